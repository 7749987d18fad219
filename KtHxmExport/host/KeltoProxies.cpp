// The wrappers of the typed proxies, one per line of hostapi/HostMembers.def: each makes the call
// of its row.
#include "KtHxmExport/host/KeltoProxies.h"

#define HOST_MEMBER(Iface, Kind, Name, Dispid, Result, Shape, Target, Params, ReadFor)           \
    HOST_RESULT(Result, Shape, Target) Iface::HOST_WRAPPER(Kind, Name)(HOST_DECLS(Params))          \
    {                                                                                            \
        return host::Call<HOST_CALL_TYPE(Result, Shape, Target)>(*this, host::Row<#Iface, #Name>() \
                                                                 HOST_EACH(HOST_PASS, Params));    \
    }
#include "hostapi/HostMembers.def"
