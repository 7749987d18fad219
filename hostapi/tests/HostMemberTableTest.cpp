// The member tables as data: their form, their references between interfaces, the look-ups.
#include "hostapi/HostMemberTable.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <utility>

namespace host {
namespace {

// A DISPATCH or VARIANT result needs a shape that says what it holds; the row test demands Plain
// from the other result types and from no others.
bool IsObjectResult(uint16_t result) { return result == vt::DISPATCH || result == vt::VARIANT; }

// The by-value and by-reference sets differ: R8, BSTR and VARIANT pass only with ByRef and Text
// only without it, so a bare BSTR fails and so does Text | ByRef. A new parameter type in the
// tables has to be added on the right side here.
bool IsKnownParam(uint16_t code)
{
    const uint16_t base = code & ~vt::ByRef;
    if ((code & vt::ByRef) != 0)
        return base == vt::R4 || base == vt::R8 || base == vt::I4 || base == vt::BOOL ||
               base == vt::BSTR || base == vt::DISPATCH || base == vt::VARIANT;
    return base == vt::I4 || base == vt::R4 || base == vt::BOOL || base == vt::DISPATCH ||
           base == vt::Text;
}

TEST(HostMemberTable, EveryRowIsWellFormed)
{
    // Without this check an empty table would pass, because the loop below would run no
    // expectation.
    ASSERT_FALSE(HostInterfaces().empty());
    std::set<std::string> names;
    for (const HostInterface& iface : HostInterfaces()) {
        SCOPED_TRACE(iface.name);
        EXPECT_TRUE(names.insert(iface.name).second) << "interface listed twice";
        ASSERT_FALSE(iface.members.empty());
        std::set<std::string> members;
        // The key is DISPID plus kind, as in the look-up: one DISPID may serve a Get row and a
        // Method row, but not two rows of the same kind.
        std::set<std::pair<int32_t, MemberKind>> ids;
        int32_t lastDispid = -1;
        for (const HostMember& row : iface.members) {
            SCOPED_TRACE(row.name);
            EXPECT_TRUE(members.insert(row.name).second) << "member name twice";
            EXPECT_TRUE(ids.insert({row.dispid, row.kind}).second) << "DISPID and kind twice";
            // Equal neighbours pass because a get and a method may share a DISPID: 2, 2, 10 is in
            // order, while 10 followed by 2 fails.
            EXPECT_GE(row.dispid, lastDispid) << "rows out of DISPID order";
            lastDispid = row.dispid;
            EXPECT_TRUE(row.kind == MemberKind::Get || row.kind == MemberKind::Method);
            EXPECT_LE(row.paramCount, kMaxMemberParams);
            if (row.kind == MemberKind::Get) {
                EXPECT_EQ(row.paramCount, 0) << "a property get takes no parameters";
            }
            for (int i = 0; i < row.paramCount; ++i)
                EXPECT_TRUE(IsKnownParam(row.params[i])) << "parameter " << i;
            // Slots past paramCount have to be zero: a row with two parameters has 0 from
            // params[2] on, so a count that is too small for its list shows up here.
            for (int i = row.paramCount; i < kMaxMemberParams; ++i)
                EXPECT_EQ(row.params[i], 0) << "unused parameter slot " << i;
            // Works in both directions: a Plain DISPATCH row fails, and so does a BSTR row with an
            // array shape.
            EXPECT_EQ(row.shape == ResultShape::Plain, !IsObjectResult(row.result));
            // Fatal, because the next line builds a std::string, which must not be given a null
            // pointer.
            ASSERT_NE(row.readFor, nullptr);
            EXPECT_NE(std::string(row.readFor), "");
        }
    }
}

// Accepts the braced form only: 38 characters are two braces, 32 hexadecimal digits and four
// dashes, in groups of 8-4-4-4-12. With the brace at index 0, the dashes fall on 9, 14, 19 and 24.
// Upper and lower case digits both pass.
bool IsGuidText(const char* text)
{
    if (text == nullptr)
        return false;
    const std::string s(text);
    if (s.size() != 38 || s.front() != '{' || s.back() != '}')
        return false;
    for (size_t i = 1; i < 37; ++i) {
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        // The cast keeps a negative char value out of isxdigit, whose behaviour is undefined for
        // it.
        if (dash ? s[i] != '-' : !std::isxdigit(static_cast<unsigned char>(s[i])))
            return false;
    }
    return true;
}

TEST(HostMemberTable, InterfaceIdentifiersAreDistinctGuids)
{
    // Seeded with the event interface's identifier, so an interface of the table that reuses it
    // fails as a duplicate too.
    std::set<std::string> iids{HostEventInterfaceId()};
    EXPECT_TRUE(IsGuidText(HostEventInterfaceId()));
    for (const HostInterface& iface : HostInterfaces()) {
        SCOPED_TRACE(iface.name);
        ASSERT_TRUE(IsGuidText(iface.iid));
        EXPECT_TRUE(iids.insert(iface.iid).second) << "identifier used twice";
    }
    EXPECT_STREQ(FindHostInterface("IFont")->iid, "{BEF6E002-A874-101A-8BBA-00AA00300CAB}")
        << "the font object answers the standard OLE font interface";
}

TEST(HostMemberTable, HostEventsHaveTheirDispids)
{
    const auto events = HostEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_STREQ(events[0].name, "ProgramExit");
    EXPECT_EQ(events[0].dispid, 1);
    EXPECT_STREQ(events[1].name, "ProjectClosed");
    EXPECT_EQ(events[1].dispid, 18);
    EXPECT_STREQ(events[2].name, "NewCurrentProject");
    EXPECT_EQ(events[2].dispid, 24);
}

TEST(HostMemberTable, ObjectResultsNameKnownInterfaces)
{
    for (const HostInterface& iface : HostInterfaces()) {
        for (const HostMember& row : iface.members) {
            SCOPED_TRACE(std::string(iface.name) + "." + row.name);
            // The shape decides what target may be: plain rows and arrays of numbers or texts must
            // leave it null, while object rows must name an interface that the table itself
            // contains, so a misspelt target fails here.
            switch (row.shape) {
            case ResultShape::Plain:
            case ResultShape::NumberArray:
            case ResultShape::TextArray:
                EXPECT_EQ(row.target, nullptr);
                break;
            case ResultShape::Object:
            case ResultShape::ObjectArray:
                ASSERT_NE(row.target, nullptr);
                EXPECT_NE(FindHostInterface(row.target), nullptr);
                break;
            case ResultShape::Collection:
            case ResultShape::AnyObject:
                // mixed items and collection items leave the target open
                if (row.target != nullptr) {
                    EXPECT_NE(FindHostInterface(row.target), nullptr);
                }
                break;
            }
            // Arrays travel inside a VARIANT, while a single object or a collection travels as
            // DISPATCH. AnyObject is bound to neither by these two checks.
            if (row.shape == ResultShape::ObjectArray || row.shape == ResultShape::NumberArray ||
                row.shape == ResultShape::TextArray) {
                EXPECT_EQ(row.result, vt::VARIANT);
            }
            if (row.shape == ResultShape::Collection || row.shape == ResultShape::Object) {
                EXPECT_EQ(row.result, vt::DISPATCH);
            }
        }
    }
}

TEST(HostMemberTable, LookUpByNameAndByDispid)
{
    const HostInterface* wall = FindHostInterface("IWall");
    ASSERT_NE(wall, nullptr);
    // A prefix of a real name and an empty name must find nothing: the whole name has to match.
    EXPECT_EQ(FindHostInterface("IWal"), nullptr);
    EXPECT_EQ(FindHostInterface(""), nullptr);

    struct Case {
        const char* member;
        int32_t dispid;
        MemberKind kind;
    };
    const Case cases[] = {
        {"Type", 2, MemberKind::Get},
        {"ID", 10, MemberKind::Get},
        {"GetPosition", 18, MemberKind::Method},
        {"GetLayerInfo", 37, MemberKind::Method},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        const HostMember* byName = FindHostMember(*wall, c.member);
        ASSERT_NE(byName, nullptr);
        EXPECT_EQ(byName->dispid, c.dispid);
        // Comparing pointers shows that both look-ups reach the same row, not merely an equal one.
        EXPECT_EQ(FindHostMember(*wall, c.dispid, c.kind), byName);
    }
    EXPECT_EQ(FindHostMember(*wall, "type"), nullptr) << "member names are case-sensitive";
    EXPECT_EQ(FindHostMember(*wall, 18, MemberKind::Get), nullptr) << "the kind is part of the key";
    EXPECT_EQ(FindHostMember(*wall, 11, MemberKind::Get), nullptr) << "members not called are absent";
}

TEST(HostMemberTable, ParametersKeepCallOrderAndReferenceFlags)
{
    const HostMember* extended = FindHostMember(*FindHostInterface("IDoor"), "GetExtendedData");
    ASSERT_NE(extended, nullptr);
    ASSERT_EQ(extended->paramCount, 9);
    EXPECT_EQ(extended->params[0], vt::BOOL | vt::ByRef);
    EXPECT_EQ(extended->params[1], vt::I4 | vt::ByRef);
    EXPECT_EQ(extended->params[2], vt::I4 | vt::ByRef);
    for (int i = 3; i < 9; ++i)
        EXPECT_EQ(extended->params[i], vt::BSTR | vt::ByRef);

    const HostMember* registerEx = FindHostMember(*FindHostInterface("IKelto"), "RegisterClientEx");
    ASSERT_NE(registerEx, nullptr);
    EXPECT_EQ(registerEx->dispid, 303);
    ASSERT_EQ(registerEx->paramCount, 3);
    EXPECT_EQ(registerEx->params[0], vt::I4);
    EXPECT_EQ(registerEx->params[1], vt::Text);
    EXPECT_EQ(registerEx->params[2], vt::Text);

    const HostMember* extend = FindHostMember(*FindHostInterface("IObject3D"), "Extend");
    ASSERT_NE(extend, nullptr);
    ASSERT_EQ(extend->paramCount, 4);
    EXPECT_EQ(extend->params[0], vt::BOOL) << "the flag goes by value";
    EXPECT_EQ(extend->params[3], vt::R4 | vt::ByRef);
}

} // namespace
} // namespace host
