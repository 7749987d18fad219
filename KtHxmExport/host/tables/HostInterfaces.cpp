// Every host interface of the member tables, and the look-ups over them.
#include "KtHxmExport/host/tables/HostTableParts.h"

#include <vector>

namespace host {
namespace {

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

} // namespace

std::span<const HostInterface> HostInterfaces()
{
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
        if (row.dispid == dispid && row.kind == kind)
            return &row;
    }
    return nullptr;
}

} // namespace host
