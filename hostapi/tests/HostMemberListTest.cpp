// The members that the exporter's model classes call, listed once more interface by interface
// from the callers' side, must agree with the member tables: same DISPID, kind, result type and
// parameter types for every member listed.
//
// The list is written in a small notation, one clause per group of members, clauses separated
// by ';':   <get|method> <dispids> <result> [(<parameters>)]
//   dispids     "2", "2,3", "4-7" or mixed ("1,3-40,54")
//   result      a type or alternatives "R8|BOOL|I4" (a group of several types); "void" for none
//   parameters  types in call order; "&" marks by reference, "*N" repeats ("R4&*4")
// Types: I2 I4 R4 R8 BSTR DISPATCH BOOL VARIANT void.
#include "hostapi/HostMemberTable.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace host {
namespace {

struct ListedInterface {
    const char* name;
    const char* members;
};

// Each entry becomes one test of its own. The check runs from this list to the tables only: a
// listed member without a table row fails, but a table row that is not listed here goes unnoticed.
// A clause without parentheses states that the member takes no parameters.
const ListedInterface kListed[] = {
    {"IObjectCollection", "get 1 I4; method 0 DISPATCH (I4)"},
    {"IKelto", "get 148 BSTR; get 149 I4; get 21 DISPATCH"},
    {"IProject", "get 2,3 I4; get 4-7 I2; get 8 BSTR; get 9,10 R4; get 11,12 BSTR; get 13-18 R4"},
    {"IBuilding", "get 2 DISPATCH; get 8 I4; method 16 VARIANT"},
    {"IStory", "get 2 DISPATCH; get 3,4,5 DISPATCH; get 6 R4; get 7 BSTR; get 8 R4; get 9 BSTR; "
               "get 10-13 DISPATCH; get 15 DISPATCH; get 16-22 R4; get 23-25 BSTR; get 26 I4; "
               "get 28 DISPATCH; get 29 DISPATCH; get 47 DISPATCH; method 51 I4; "
               "method 53 VARIANT; method 55 DISPATCH"},
    {"IWall", "get 2 I4; get 3 R4; get 4-9 DISPATCH; get 10 I4; get 12,13 R4; get 14 BSTR; "
              "method 18 BOOL (R4&*4); get 20 DISPATCH; method 23 I4; method 34 void (I4&*2)"},
    {"IWallSegment", "get 1 I4; get 2,3,4 DISPATCH; get 7,8 R4; get 9 I4; get 10 R4; get 11 BSTR; "
                     "get 13 DISPATCH; get 14,15 BOOL; get 16 DISPATCH; get 18 I4; "
                     "method 20 BOOL (R4&*4); method 23 I4; method 25 BOOL"},
    {"ILambdaH", "get 1,2 R4"},
    {"IWindow", "get 2 I4; get 3,4,5 R4; get 6,7 BOOL; get 8,9,10 DISPATCH; get 12 BSTR; get 13 R4; "
                "get 14 BSTR; get 15 I4; method 18 BOOL (R4&*2); "
                "method 20 BOOL (DISPATCH&*2, R4&*2); get 21 I4; method 23 BSTR (I4); "
                "method 24 DISPATCH; method 25 BOOL; method 26 VARIANT; method 27 BOOL; "
                "method 28-31 BSTR; method 32 BOOL (BOOL&*2)"},
    {"IWindowConstruction", "get 1-27 R8; get 29 R8; get 30-39 I4; get 40-51 BOOL"},
    {"IDoor", "get 2 I4; get 3,4,5 DISPATCH; get 6,7 I4; get 8-11 R4; get 12,13 BOOL; "
              "get 14,15,16 DISPATCH; get 18 BSTR; get 19 R4; get 20 BSTR; get 21 I4; "
              "method 24 BOOL (R4&*2); method 25 BOOL (DISPATCH&*2, R4&*2); method 27 R4; "
              "method 29 BOOL (BOOL&, I4&*2, BSTR&*6)"},
    {"IHole", "get 2,3 DISPATCH; get 4,5 BOOL; get 6-12 R4; get 13 I4; "
              "method 17 BOOL (DISPATCH&*2, R4&*2); method 18 BOOL (R4&*2); method 19,20 DISPATCH"},
    {"IContur", "get 1 DISPATCH; get 2 BOOL; get 3 DISPATCH"},
    {"IVirtualWall", "get 1 BOOL; get 2 R4; get 3,4 I4; get 5,6 DISPATCH; get 7 I4; "
                     "method 10 BOOL (R4&*4)"},
    {"ISupport", "get 2 I4; get 3-6 R4; get 7 BOOL; get 8,9 DISPATCH; get 11 BSTR; get 12 I4; "
                 "method 15 BOOL (R4&*2)"},
    {"IUnterUeberZug", "get 1 BOOL; get 2-4 R4; get 5,6,10,11,13,14,16,17,19,20 I4; get 7 DISPATCH; "
                       "get 8,9,12,15,18 DISPATCH; get 22 I4; method 24 BOOL (R4&*8)"},
    {"IRoom", "get 26 I4"},
    {"IRoof", "get 2,3,4 DISPATCH; get 5 I4; get 6-26 R8; get 32,33 DISPATCH; get 36 I4; "
              "method 38 BSTR (I4); method 40 BOOL"},
    {"IRoofWindow", "get 1 I4; get 2,3 R4; get 4,5 BOOL; get 6 DISPATCH; get 8 BSTR; get 9 R4; "
                    "get 10 BSTR; get 12 I4; get 16 I4; method 15 BOOL (R4&*3); "
                    "method 18 BSTR (I4); method 19 DISPATCH; method 21 BOOL (BOOL&*2); "
                    "method 24 BOOL (BOOL&, R8&, BOOL&, R8&*3)"},
    {"IGaube", "get 1 DISPATCH; get 2 I4; get 3,4 DISPATCH; get 5,6,7 DISPATCH; get 9 I4; get 10 I4; "
               "method 12 BSTR (I4); method 15,17,19,21,23,25,27,29,31,33,35,37,41,43 R8; "
               "method 45,47,49,51,53 BOOL; method 55 BOOL (R8&*2)"},
    {"IRoofConstruction", "get 1,3-40,54 R8|BOOL|I4; method 47 BOOL (I4&); "
                          "method 48 BOOL (I4, R8&*2); method 49 BOOL (I4, R8&); "
                          "method 50 BOOL (I4, I4&); method 51,52 BOOL (I4, I4, R8&); "
                          "method 55,65 BOOL (I4, I4, R4&*3); method 56 I4; method 57 I4 (I4); "
                          "method 58,59 R8 (I4); method 60,61 I4 (I4); method 64 I4 (I4, I4); "
                          "method 66 I4; method 73 BOOL"},
    {"IRoofArea", "get 7 I4"},
    {"IStairCase", "get 2-7 R4; get 8 I4; get 9 DISPATCH; get 14-23 R4; get 24 I4; "
                   "method 26 BSTR (I4); method 27 DISPATCH; method 29 DISPATCH (BOOL, R4, BOOL, R4); "
                   "method 32 BSTR; method 34 BOOL (R8&*2); method 35 BOOL (I4, R8&)"},
    {"IPlatform", "get 1 I4; get 2 I2; get 3 I4; get 4 I2; get 5,6 R4; get 7 I4; get 8,9 R4; "
                  "get 10 BOOL; get 11 DISPATCH; method 15 DISPATCH (R4, R4); method 18 I4"},
    {"IPolygonWendelConstruction", "get 1-12,15-32,34-37 I4|R4|BOOL|BSTR; method 38 DISPATCH"},
    {"ITerrain", "get 2,3 R4; get 4 DISPATCH; get 5,6 I4; get 7 BOOL; get 8 I4; get 9-13 R4; "
                 "get 15 I4; get 16,17 BSTR; get 19 R4; get 20 BSTR; get 21 R4; get 22 BSTR; "
                 "get 24 DISPATCH; get 25 I4; method 27 void (R4&*9); method 31 DISPATCH; "
                 "method 33 void (I4&*2)"},
    {"IDwelling", "get 1,2 BSTR; get 3 BOOL; get 4,5,6 DISPATCH"},
    {"ICut", "get 1 I4; get 4 DISPATCH; method 5 BOOL (R4&*4)"},
    {"IDimension", "get 2,3 I2; get 4 R4; get 5 BOOL; get 6 DISPATCH; get 7 I4; "
                   "method 10 BOOL (R4&*4); method 12 void (BOOL&*3); method 14 I4; "
                   "method 16 void (R4&*3)"},
    {"ILabel", "get 18 I2; get 19 R4; get 20 BOOL; get 21 I4; get 22,23 I2; get 24 BSTR; "
               "get 25 VARIANT; get 26 I4; get 27-30 R4; get 31 BOOL"},
    {"ILabeling", "get 2 VARIANT; get 3 BSTR; get 4 I4; get 5 R4; get 6 DISPATCH; get 7 I4; "
                  "method 10 BOOL (R4&*2)"},
    {"IPolygon2D", "get 18 I4; get 19 I2; get 20 I4; get 21 I2; get 22 R4; get 23 BOOL; get 24 I2; "
                   "get 25 I4; get 26 I2; get 27 DISPATCH"},
    {"IPoint2D", "get 1,2 R4"},
    {"IPoly2DWithHoles", "get 1 DISPATCH; get 2 I4; method 0 DISPATCH (I4)"},
    {"IObject3D", "get 1,2 I4; get 4 BOOL; get 5 DISPATCH; get 6 BOOL; get 7 BSTR; get 8,9 DISPATCH; "
                  "get 10-15 BOOL; get 16 I4; get 17,18 R4; get 19 BOOL; method 22 DISPATCH; "
                  "method 25,27 BOOL (VARIANT&); method 26 BOOL (R4&*6); "
                  "method 30 void (BOOL, R4&*3); method 31 BOOL; method 36 I4; method 39 BSTR; "
                  "method 41 BOOL; method 45 DISPATCH (I4); method 46,47 DISPATCH; "
                  "method 48,49 BOOL; method 51 DISPATCH"},
    {"IObjectConstructor", "get 1,2 BSTR; get 3 I4; get 4 DISPATCH; get 5 I4; method 14 DISPATCH; "
                           "method 19 I4; method 26 DISPATCH"},
    {"IMaterial", "get 1,2 I4; get 3 BOOL; get 4-8 R4; get 9 I4"},
    {"ITexture", "get 2,3 BOOL; get 4 I4; get 5-9 R4; get 10 BOOL; get 11 BSTR"},
};

// One listed member group, parsed.
struct Clause {
    // ParseClause changes this only for "method"; the word "get" relies on the default.
    MemberKind kind = MemberKind::Get;
    std::vector<int32_t> dispids;
    // The accepted alternatives: a row agrees when its result equals one of them, so a group such
    // as "R8|BOOL|I4" does not pin the type of a single member.
    std::vector<uint16_t> results;
    // One code for each parameter after the repeats are written out, with vt::ByRef already added,
    // so that the size can be compared with a row's paramCount.
    std::vector<uint16_t> params;
};

// An unknown word gives nullopt rather than 0, because 0 is the valid code of "void". Words must
// match exactly, including case. vt::CY and vt::Text have no word here, so a member that uses them
// cannot be listed without a new entry.
std::optional<uint16_t> TypeCode(const std::string& word)
{
    struct Named {
        const char* word;
        uint16_t code;
    };
    static const Named types[] = {{"I2", vt::I2},     {"I4", vt::I4},         {"R4", vt::R4},
                                  {"R8", vt::R8},     {"BSTR", vt::BSTR},     {"DISPATCH", vt::DISPATCH},
                                  {"BOOL", vt::BOOL}, {"VARIANT", vt::VARIANT}, {"void", vt::Void}};
    for (const Named& t : types) {
        if (word == t.word)
            return t.code;
    }
    return std::nullopt;
}

std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    // isspace is undefined for negative values other than EOF, hence the cast of a possibly signed
    // char. For blank text b runs up to e, the second loop does nothing and the result is empty.
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

// Pieces come back trimmed, so the spaces after ';' and ',' in the list do no harm. Empty text
// gives no pieces and a separator at the very end adds none, but two separators in a row give an
// empty piece between them.
std::vector<std::string> Split(const std::string& s, char sep)
{
    std::vector<std::string> parts;
    std::stringstream in(s);
    for (std::string part; std::getline(in, part, sep);)
        parts.push_back(Trim(part));
    return parts;
}

std::vector<int32_t> ParseDispids(const std::string& text)
{
    std::vector<int32_t> ids;
    for (const std::string& piece : Split(text, ',')) {
        const size_t dash = piece.find('-');
        // Without a dash, substr takes the whole piece, as npos means up to the end. A leading
        // minus would count as the dash and leave stoi an empty text, which throws, so the
        // notation has no negative DISPIDs.
        const int32_t first = std::stoi(piece.substr(0, dash));
        const int32_t last = dash == std::string::npos ? first : std::stoi(piece.substr(dash + 1));
        // Both ends belong to the range: "4-7" gives 4, 5, 6 and 7.
        for (int32_t id = first; id <= last; ++id)
            ids.push_back(id);
    }
    return ids;
}

std::vector<uint16_t> ParseParams(const std::string& text)
{
    std::vector<uint16_t> params;
    for (const std::string& piece : Split(text, ',')) {
        std::string word = piece;
        int repeat = 1;
        // The repeat count is cut off before the '&' is looked for, since '&' is the last
        // character only once "*N" is gone. For "R4&*4" this leaves repeat 4 and "R4&", then the
        // flag 0x40 and "R4" with code 4, so 0x44 is added four times.
        if (const size_t star = word.find('*'); star != std::string::npos) {
            repeat = std::stoi(word.substr(star + 1));
            word = word.substr(0, star);
        }
        uint16_t flag = 0;
        if (!word.empty() && word.back() == '&') {
            flag = vt::ByRef;
            word.pop_back();
        }
        const auto code = TypeCode(word);
        if (!code)
            throw std::invalid_argument("unknown parameter type " + word);
        params.insert(params.end(), repeat, static_cast<uint16_t>(*code | flag));
    }
    return params;
}

Clause ParseClause(const std::string& text)
{
    Clause clause;
    std::string head = text;
    // The parameters are taken out first because they contain spaces, which would upset the split
    // of the head into words. "method 25 BOOL (DISPATCH&*2, R4&*2)" leaves the head "method 25
    // BOOL" and the four codes 0x49, 0x49, 0x44, 0x44.
    if (const size_t open = text.find('('); open != std::string::npos) {
        const size_t close = text.find(')', open);
        clause.params = ParseParams(text.substr(open + 1, close - open - 1));
        head = Trim(text.substr(0, open));
    }
    const std::vector<std::string> words = Split(head, ' ');
    // A list of DISPIDs must be written without spaces: "get 2, 3 I4" splits into four words and
    // is rejected here, as is a doubled space, which yields an empty word.
    if (words.size() != 3)
        throw std::invalid_argument("clause needs kind, dispids and result: " + text);
    if (words[0] == "method")
        clause.kind = MemberKind::Method;
    else if (words[0] != "get")
        throw std::invalid_argument("unknown kind " + words[0]);
    clause.dispids = ParseDispids(words[1]);
    for (const std::string& alt : Split(words[2], '|')) {
        const auto code = TypeCode(alt);
        if (!code)
            throw std::invalid_argument("unknown result type " + alt);
        clause.results.push_back(*code);
    }
    return clause;
}

TEST(HostMemberList, NotationIsRead)
{
    const Clause c = ParseClause("method 55,65 BOOL (I4, I4, R4&*3)");
    EXPECT_EQ(c.kind, MemberKind::Method);
    EXPECT_EQ(c.dispids, (std::vector<int32_t>{55, 65}));
    EXPECT_EQ(c.results, (std::vector<uint16_t>{vt::BOOL}));
    const uint16_t r4ref = vt::R4 | vt::ByRef;
    EXPECT_EQ(c.params, (std::vector<uint16_t>{vt::I4, vt::I4, r4ref, r4ref, r4ref}));
    EXPECT_EQ(ParseDispids("1,3-5,9"), (std::vector<int32_t>{1, 3, 4, 5, 9}));
    // The clause has its three words and a valid kind and DISPID, so the exception comes from the
    // look-up of the result type.
    EXPECT_THROW(ParseClause("get 1 FLOAT"), std::invalid_argument);
}

// GoogleTest finds this overload through the namespace of the type. Without it a parameter would
// be printed as the raw bytes of its two pointers.
void PrintTo(const ListedInterface& listed, std::ostream* os) { *os << listed.name; }

class HostMemberListAgreement : public ::testing::TestWithParam<ListedInterface> {};

TEST_P(HostMemberListAgreement, EveryListedMemberMatchesItsTableRow)
{
    const ListedInterface& listed = GetParam();
    const HostInterface* iface = FindHostInterface(listed.name);
    // ASSERT rather than EXPECT, as iface is dereferenced below.
    ASSERT_NE(iface, nullptr) << listed.name << " has no member table";
    for (const std::string& text : Split(listed.members, ';')) {
        // The two traces add the clause and the DISPID to each failure message below, since one
        // clause can stand for dozens of members.
        SCOPED_TRACE(text);
        const Clause clause = ParseClause(text);
        for (int32_t dispid : clause.dispids) {
            SCOPED_TRACE("DISPID " + std::to_string(dispid));
            // The kind is part of the key: a property listed as "get" is not satisfied by a method
            // with the same DISPID. A missing row ends the test of this interface, so its later
            // clauses stay unchecked until the row is there.
            const HostMember* row = FindHostMember(*iface, dispid, clause.kind);
            ASSERT_NE(row, nullptr) << "no table row";
            bool resultListed = false;
            for (uint16_t result : clause.results)
                resultListed = resultListed || result == row->result;
            EXPECT_TRUE(resultListed) << row->name << " returns vt " << row->result;
            // The counts must agree before the loop runs: it indexes the row's fixed array of
            // kMaxMemberParams codes by the length of the listed parameters. For "method 18 BOOL
            // (R4&*4)" the row needs paramCount 4, and each of its first four codes must be 0x44.
            ASSERT_EQ(row->paramCount, clause.params.size()) << row->name;
            for (size_t i = 0; i < clause.params.size(); ++i)
                EXPECT_EQ(row->params[i], clause.params[i]) << row->name << " parameter " << i;
        }
    }
}

// The interface name becomes the last part of the test's name, so that one interface can be run by
// a filter. GoogleTest demands distinct names made of letters, digits and underscores, so an
// interface may appear only once in kListed.
std::string InterfaceName(const ::testing::TestParamInfo<ListedInterface>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(ByInterface, HostMemberListAgreement, ::testing::ValuesIn(kListed),
                         InterfaceName);

} // namespace
} // namespace host
