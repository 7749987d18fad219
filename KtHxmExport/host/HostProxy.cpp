// The call mechanism of the typed host proxies and the collection proxy.
#include "KtHxmExport/host/HostProxy.h"

#include "platform/com/Interfaces.h"

#include <stdexcept>

LONG IObjectCollection::GetCount()
{
    return host::Call<LONG>(*this, host::Row<"IObjectCollection", "Count">());
}

// The proxy returned owns its reference to the item. CHostCollection::Item detaches that reference
// and passes it to a proxy of the item's own type.
CHostProxy IObjectCollection::Item(LONG index)
{
    return host::Call<CHostProxy>(*this, host::Row<"IObjectCollection", "Item">(), index);
}

namespace host {

// Row keeps the returned reference in a static, so table rows have to stay in place for the rest
// of the program.
const HostMember& RequireHostMember(std::string_view iface, std::string_view member)
{
    const HostInterface* table = FindHostInterface(iface);
    const HostMember* row = table ? FindHostMember(*table, member) : nullptr;
    if (row == nullptr)
        throw std::logic_error("no member table row for " + std::string(iface) + "." + std::string(member));
    return *row;
}

IID HostInterfaceId(std::string_view iface)
{
    const HostInterface* table = FindHostInterface(iface);
    IID iid{};
    if (table == nullptr || table->iid == nullptr || !platform::com::GuidFromString(table->iid, iid))
        throw std::logic_error("no interface identifier for " + std::string(iface));
    return iid;
}

LPDISPATCH QueryDispatch(const COleDispatchDriver& object, REFIID iid)
{
    if (object.m_lpDispatch == nullptr)
        return nullptr;
    void* answer = nullptr;
    if (FAILED(object.m_lpDispatch->QueryInterface(iid, &answer)))
        return nullptr;
    // The caller owns this reference; QueryAs gives it to a proxy. The cast holds only for an iid
    // whose interface derives from IDispatch.
    return static_cast<LPDISPATCH>(answer);
}

namespace detail {

// Must not return: after a wrong number of arguments CheckCall would go on to index the row's
// parameters.
void ThrowMismatch(const HostMember& row, const char* what)
{
    throw std::logic_error(std::string("host call ") + row.name + " (DISPID " + std::to_string(row.dispid) +
                           "): the wrapper's " + what + " does not fit the member table");
}

ParamBytes::ParamBytes(const HostMember& row)
{
    // Copying stops at kMaxMemberParams, and bytes is one longer and starts zeroed, so a 0 always
    // ends the list: two parameters fill bytes[0] and bytes[1], and bytes[2] stays 0.
    for (int i = 0; i < row.paramCount && i < kMaxMemberParams; ++i)
        bytes[i] = static_cast<BYTE>(row.params[i]);
}

} // namespace detail
} // namespace host
