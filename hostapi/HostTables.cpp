// The member tables, made from HostMembers.def, and the look-ups over them.
#include "hostapi/HostMemberMacros.h"
#include "hostapi/HostMemberTable.h"

#include <algorithm>

namespace host {
namespace {

// A target interface name, or none for an empty one.
constexpr const char* TargetOrNull(const char* name)
{
    // An empty Target argument is stringized to "", while a row without a target interface holds
    // nullptr, so the first character decides.
    return name[0] == '\0' ? nullptr : name;
}

struct ParamCodes {
    template <typename... Code>
    constexpr explicit ParamCodes(Code... values) : count(sizeof...(values)), codes{static_cast<uint16_t>(values)...}
    {
        static_assert(sizeof...(values) <= kMaxMemberParams, "too many parameters for a table row");
    }
    // Codes past the given values stay 0, which is also vt::Void, so count alone tells where the
    // list ends.
    uint8_t count;
    uint16_t codes[kMaxMemberParams];
};

constexpr HostMember MakeMember(const char* name, int32_t dispid, MemberKind kind, uint16_t result,
                                ResultShape shape, const char* target, const char* readFor, ParamCodes params)
{
    HostMember row{name, dispid, kind, result, shape, target, params.count, {}, readFor};
    for (int i = 0; i < params.count; ++i)
        row.params[i] = params.codes[i];
    return row;
}

#define HOST_CODE_I4 vt::I4
#define HOST_CODE_R4 vt::R4
#define HOST_CODE_BOOL vt::BOOL
#define HOST_CODE_Text vt::Text
#define HOST_CODE_I4Out (vt::I4 | vt::ByRef)
#define HOST_CODE_R4Out (vt::R4 | vt::ByRef)
#define HOST_CODE_R8Out (vt::R8 | vt::ByRef)
#define HOST_CODE_BOOLOut (vt::BOOL | vt::ByRef)
#define HOST_CODE_BSTROut (vt::BSTR | vt::ByRef)
#define HOST_CODE_VARIANTOut (vt::VARIANT | vt::ByRef)
#define HOST_CODE_ObjectOut (vt::DISPATCH | vt::ByRef)
// The comma in front lets codes be joined by plain repetition: (I4, n), (R4Out, x) gives ", vt::I4
// , (vt::R4 | vt::ByRef)", and HOST_DROP_FIRST removes the empty piece before the first comma. A
// type word without its own HOST_CODE_ macro stops the build.
#define HOST_CODE(Type, ...) , HOST_CODE_##Type

#define HOST_WITH_BY_HAND
// First pass over the list: one array per interface, named k plus the interface name, left open
// for its member rows until HOST_END closes it.
#define HOST_INTERFACE(Iface, Iid) constexpr HostMember k##Iface[] = {
#define HOST_MEMBER(Iface, Kind, Name, Dispid, Result, Shape, Target, Params, ReadFor)                        \
    MakeMember(#Name, Dispid, MemberKind::Kind, vt::Result, ResultShape::Shape, TargetOrNull(#Target), ReadFor, \
               ParamCodes(HOST_DROP_FIRST(HOST_EACH(HOST_CODE, Params)))),
#define HOST_END(Iface) };
#include "hostapi/HostMembers.def"

#define HOST_WITH_BY_HAND
// Second pass: each interface becomes one entry whose span views the array made by the first pass,
// so the order of the two passes matters.
#define HOST_INTERFACE(Iface, Iid) {#Iface, k##Iface, Iid},
constexpr HostInterface kInterfaces[] = {
#include "hostapi/HostMembers.def"
};

constexpr HostEvent kHostEvents[] = {
    {"ProgramExit", 1},
    {"ProjectClosed", 18},
    {"NewCurrentProject", 24},
};

} // namespace

const char* HostEventInterfaceId() { return "{BFB60CB0-BF84-5B0F-8C6E-07A2B1F22309}"; }

std::span<const HostEvent> HostEvents() { return kHostEvents; }

std::span<const HostInterface> HostInterfaces() { return kInterfaces; }

const HostInterface* FindHostInterface(std::string_view name)
{
    for (const HostInterface& iface : HostInterfaces()) {
        if (name == iface.name)
            return &iface;
    }
    return nullptr;
}

const HostMember* FindHostMember(const HostInterface& iface, std::string_view member)
{
    for (const HostMember& row : iface.members) {
        if (member == row.name)
            return &row;
    }
    return nullptr;
}

const HostMember* FindHostMember(const HostInterface& iface, int32_t dispid, MemberKind kind)
{
    // The rows are in DISPID order; a DISPID may have a row of each kind.
    const auto before = [](const HostMember& row, int32_t id) { return row.dispid < id; };
    // lower_bound lands on the first row with this DISPID and the loop stays within its equals:
    // with rows 7 Method and 7 Get, a search for 7 Get starts at the Method row and steps once. A
    // row out of order could be missed.
    for (auto it = std::lower_bound(iface.members.begin(), iface.members.end(), dispid, before);
         it != iface.members.end() && it->dispid == dispid; ++it) {
        if (it->kind == kind)
            return &*it;
    }
    return nullptr;
}

} // namespace host
