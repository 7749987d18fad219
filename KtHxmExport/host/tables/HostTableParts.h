#pragma once
// The member tables in groups of interfaces, one group per source of this folder. The look-ups
// of HostMemberTable.h run over all groups.
#include "KtHxmExport/host/HostMemberTable.h"

namespace host {

std::span<const HostInterface> ApplicationInterfaces();
std::span<const HostInterface> ProjectStructureInterfaces();
std::span<const HostInterface> Objects3DInterfaces();
std::span<const HostInterface> CeilingsRoomsInterfaces();
std::span<const HostInterface> WallsInterfaces();
std::span<const HostInterface> OpeningsInterfaces();
std::span<const HostInterface> RoofsInterfaces();
std::span<const HostInterface> StairsInterfaces();
std::span<const HostInterface> AnnotationsInterfaces();
std::span<const HostInterface> DrawingInterfaces();

} // namespace host
