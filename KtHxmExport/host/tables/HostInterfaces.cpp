// Every host interface of the member tables, and the look-ups over them.
#include "KtHxmExport/host/tables/HostTableParts.h"

#include <vector>

namespace host {
namespace {

// Joins the interface groups into one list on first use and answers the look-ups by linear search,
// where the first match wins and a miss gives nullptr. Callers find an interface first and then
// search its rows.
std::vector<HostInterface> CollectInterfaces()
{
    std::vector<HostInterface> all;
    for (auto group : {ApplicationInterfaces, ProjectStructureInterfaces, Objects3DInterfaces,
                       CeilingsRoomsInterfaces, WallsInterfaces, OpeningsInterfaces, RoofsInterfaces,
                       StairsInterfaces, AnnotationsInterfaces, DrawingInterfaces}) {
        auto part = group();
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

constexpr HostEvent kHostEvents[] = {
    {"ProgramExit", 1},
    {"ProjectClosed", 18},
    {"NewCurrentProject", 24},
};

} // namespace

const char* HostEventInterfaceId() { return "{BFB60CB0-BF84-5B0F-8C6E-07A2B1F22309}"; }

std::span<const HostEvent> HostEvents() { return kHostEvents; }

std::span<const HostInterface> HostInterfaces()
{
    // Built once, at the first call, and const afterwards, so pointers from FindHostInterface()
    // stay valid until static destruction.
    static const std::vector<HostInterface> all = CollectInterfaces();
    return all;
}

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
    for (const HostMember& row : iface.members) {
        // The DISPID alone does not decide: in IKelto, 171 as Method finds
        // AvailablePfostenObjects, while 171 as Get returns nullptr.
        if (row.dispid == dispid && row.kind == kind)
            return &row;
    }
    return nullptr;
}

} // namespace host
