#pragma once
// The typed proxies over the host's automation interfaces: one class per interface of
// hostapi/HostMembers.def, one wrapper per member. A property get `X` is the wrapper GetX(), a
// method `X` the wrapper X(...). Each wrapper makes exactly the call of its table row (see
// HostProxy.h for the conversions, the by-reference outputs and the failures). Object results
// are new proxies of the row's interface, collections are CHostCollection<item proxy>, VARIANT
// results are owning COleVariant values (read them with HostArrays.h or HostFont.h).
//
// host::members::<interface>::<member> names every plain member (a value without parameters) of
// an interface for the model's member lists (CKtMasterObject::WriteMembers).
#include "KtHxmExport/host/HostProxy.h"
#include "KtHxmExport/host/ProxyMacros.h"

#include <string>

#define HOST_INTERFACE(Iface, Iid) class Iface;
#include "hostapi/HostMembers.def"

#define HOST_INTERFACE(Iface, Iid)                                                                 \
    class Iface : public CHostProxy {                                                              \
    public:                                                                                        \
        using CHostProxy::CHostProxy;                                                              \
        static constexpr const char* kInterfaceName = #Iface;
#define HOST_MEMBER(Iface, Kind, Name, Dispid, Result, Shape, Target, Params, ReadFor) \
    HOST_RESULT(Result, Shape, Target) HOST_WRAPPER(Kind, Name)(HOST_DECLS(Params));
#define HOST_END(Iface) };
#include "hostapi/HostMembers.def"

namespace host::members {
#define HOST_INTERFACE(Iface, Iid) namespace Iface {
#define HOST_PLAIN(Iface, Kind, Name, Dispid, Result, ReadFor) \
    inline constexpr PlainMember<::Iface> Name{#Name, vt::Result, &Row<#Iface, #Name>};
#define HOST_END(Iface) }
#include "hostapi/HostMembers.def"
} // namespace host::members
