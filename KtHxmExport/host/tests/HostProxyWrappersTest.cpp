// Every wrapper of every proxy, called once against an object that answers any call with a
// value of the row's result type: each makes exactly the call of its member table row, and
// every row of the tables has its wrapper. The wrappers are listed from hostapi/HostMembers.def.
#include "KtHxmExport/host/KeltoProxies.h"
#include "platform/com/testing/FakeDispatch.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace host::test {

using namespace comtest;

namespace {

struct Wrapper {
    const char* iface;
    const char* member;
    void (*call)(LPDISPATCH object); // the proxy takes over the reference
};

// Scratch variables for the by-reference outputs of one call.
class Scratch {
public:
    template <typename T>
    T& Out()
    {
        auto value = std::make_shared<T>();
        m_kept.push_back(value);
        return *value;
    }

private:
    std::vector<std::shared_ptr<void>> m_kept;
};

#define HOST_TEST_ARG(Type, name, ...) , HOST_TEST_##Type(__VA_ARGS__)
#define HOST_TEST_I4(...) LONG{1}
#define HOST_TEST_R4(...) 0.5f
#define HOST_TEST_BOOL(...) BOOL{0}
#define HOST_TEST_Text(...) "text"
#define HOST_TEST_I4Out(...) scratch.Out<LONG>()
#define HOST_TEST_R4Out(...) scratch.Out<float>()
#define HOST_TEST_R8Out(...) scratch.Out<double>()
#define HOST_TEST_BOOLOut(...) scratch.Out<BOOL>()
#define HOST_TEST_BSTROut(...) scratch.Out<std::string>()
#define HOST_TEST_VARIANTOut(...) scratch.Out<COleVariant>()
#define HOST_TEST_ObjectOut(Proxy) scratch.Out<Proxy>()

const Wrapper kWrappers[] = {
    // Written by hand in HostProxy.h.
    {"IObjectCollection", "Count", [](LPDISPATCH d) { IObjectCollection(d).GetCount(); }},
    {"IObjectCollection", "Item", [](LPDISPATCH d) { IObjectCollection(d).Item(1); }},
#define HOST_MEMBER(Iface, Kind, Name, Dispid, Result, Shape, Target, Params, ReadFor)          \
    {#Iface, #Name, [](LPDISPATCH d) {                                                          \
         [[maybe_unused]] Scratch scratch;                                                      \
         Iface(d).HOST_WRAPPER(Kind, Name)(HOST_DROP_FIRST(HOST_EACH(HOST_TEST_ARG, Params))); \
     }},
#include "hostapi/HostMembers.def"
};

COleVariant DefaultResult(uint16_t result)
{
    switch (result) {
    case vt::I2: return MakeI2(0);
    case vt::I4: return MakeI4(0);
    case vt::R4: return MakeR4(0);
    case vt::R8: return MakeR8(0);
    case vt::BOOL: return MakeBool(VARIANT_FALSE);
    case vt::BSTR: return MakeText("");
    default: return COleVariant(); // no result, no object, an empty variant
    }
}

VARTYPE SentType(uint16_t param)
{
    const uint16_t base = param & ~vt::ByRef;
    const VARTYPE sent = base == vt::Text ? static_cast<VARTYPE>(VT_BSTR) : static_cast<VARTYPE>(base);
    if ((param & vt::ByRef) == 0)
        return sent;
    return static_cast<VARTYPE>(sent | VT_BYREF);
}

// One wrapper's call against a fresh object.
void CheckWrapper(const Wrapper& wrapper)
{
    const HostInterface* iface = FindHostInterface(wrapper.iface);
    ASSERT_NE(iface, nullptr);
    const HostMember* row = FindHostMember(*iface, wrapper.member);
    ASSERT_NE(row, nullptr);

    auto object = FakeDispatch::Create();
    object->OnAnyCall(Answer(DefaultResult(row->result)));
    object->AddRef();
    ASSERT_NO_THROW(wrapper.call(object->AsDispatch()));

    ASSERT_EQ(object->CallCount(), 1u);
    const auto& call = object->Calls()[0];
    EXPECT_EQ(call.dispid, row->dispid);
    EXPECT_EQ(call.flags, row->kind == MemberKind::Method ? DISPATCH_METHOD : DISPATCH_PROPERTYGET);
    std::vector<VARTYPE> expected;
    for (int i = 0; i < row->paramCount; ++i)
        expected.push_back(SentType(row->params[i]));
    EXPECT_EQ(call.argTypes, expected);
    EXPECT_EQ(object->Refs(), 1u) << "the proxy released its reference";
}

TEST(EveryWrapper, MakesExactlyTheCallOfItsRow)
{
    for (const Wrapper& wrapper : kWrappers) {
        SCOPED_TRACE(std::string(wrapper.iface) + "." + wrapper.member);
        CheckWrapper(wrapper);
    }
}

TEST(EveryWrapper, EveryTableRowHasItsWrapper)
{
    std::set<std::pair<std::string, std::string>> wrapped;
    for (const Wrapper& wrapper : kWrappers)
        wrapped.insert({wrapper.iface, wrapper.member});
    for (const HostInterface& iface : HostInterfaces()) {
        if (std::string(iface.name) == "IFont")
            continue; // read through the font's own interface (HostFont.h)
        for (const HostMember& row : iface.members)
            EXPECT_TRUE(wrapped.count({iface.name, row.name})) << iface.name << "." << row.name;
    }
}

} // namespace
} // namespace host::test
