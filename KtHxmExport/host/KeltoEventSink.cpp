// The receiver of the host's events.
#include "KtHxmExport/host/KeltoEventSink.h"

#include "hostapi/HostMemberTable.h"
#include "platform/com/ConnectionPoint.h"

#include <stdexcept>
#include <string_view>

namespace {

// Receives the host's automation events and passes three of them, chosen by DISPID, to the owner.
// The DISPIDs are looked up by name in the host's event table, and a name missing there raises
// logic_error. Advise opens the connection and keeps its cookie, which doubles as the advised
// flag. OnInvoke forwards only while an owner is set, and Unadvise drops the owner before it
// closes the connection. The owner is a borrowed pointer, so it must be detached before it is
// destroyed.
DISPID EventDispid(std::string_view name)
{
    for (const host::HostEvent& event : host::HostEvents()) {
        if (name == event.name)
            return event.dispid;
    }
    throw std::logic_error("unknown host event " + std::string(name));
}

} // namespace

void CKtKeltoEventSink::Releaser::operator()(CKtKeltoEventSink* sink) const
{
    if (sink != nullptr)
        sink->InternalRelease();
}

CKtKeltoEventSink::CKtKeltoEventSink()
{
    EnableAutomation();
    AddDispatchInterface(EventInterfaceId());
}

CKtKeltoEventSink::CKtKeltoEventSink(CKtHostEventOwner* owner) : CKtKeltoEventSink()
{
    m_owner = owner;
}

const IID& CKtKeltoEventSink::EventInterfaceId()
{
    static const IID iid = [] {
        IID parsed{};
        if (!platform::com::GuidFromString(host::HostEventInterfaceId(), parsed))
            throw std::logic_error("malformed host event interface identifier");
        return parsed;
    }();
    return iid;
}

BOOL CKtKeltoEventSink::Advise(LPUNKNOWN host)
{
    if (host == nullptr || IsAdvised())
        return FALSE;
    DWORD cookie = 0;
    // GetIDispatch(FALSE) lends the pointer without adding a reference; the TRUE asks for the
    // connection's own reference, and Unadvise must pass the same value to keep the count
    // balanced.
    if (!AfxConnectionAdvise(host, EventInterfaceId(), GetIDispatch(FALSE), TRUE, &cookie))
        return FALSE;
    m_cookie = cookie;
    return TRUE;
}

BOOL CKtKeltoEventSink::Unadvise(LPUNKNOWN host)
{
    DetachOwner();
    if (host == nullptr || !IsAdvised())
        return FALSE;
    const DWORD cookie = m_cookie;
    // Cleared before the call, so the sink counts as not advised even when the host refuses, and a
    // second Unadvise returns FALSE.
    m_cookie = 0;
    return AfxConnectionUnadvise(host, EventInterfaceId(), GetIDispatch(FALSE), TRUE, cookie);
}

HRESULT CKtKeltoEventSink::OnInvoke(DISPID dispid, WORD flags, DISPPARAMS* params, VARIANT* result,
                                    EXCEPINFO* excepInfo)
{
    static const DISPID programExit = EventDispid("ProgramExit");
    static const DISPID projectClosed = EventDispid("ProjectClosed");
    static const DISPID newCurrentProject = EventDispid("NewCurrentProject");

    if (dispid != programExit && dispid != projectClosed && dispid != newCurrentProject)
        return CCmdTarget::OnInvoke(dispid, flags, params, result, excepInfo);
    // These three DISPIDs are answered as method calls only; a pure property access is turned away
    // before the owner is touched.
    if ((flags & DISPATCH_METHOD) == 0)
        return DISP_E_MEMBERNOTFOUND;
    if (result != nullptr)
        VariantInit(result);
    // The owner may disconnect while it handles the event; the call keeps the sink alive.
    CKtHostEventOwner* owner = m_owner;
    if (owner == nullptr)
        return S_OK;
    if (dispid == programExit)
        owner->OnHostProgramExit();
    else if (dispid == projectClosed)
        owner->OnHostProjectClosed();
    else
        owner->OnHostNewCurrentProject();
    return S_OK;
}

CKtEventSinkPtr MakeKeltoEventSink(CKtHostEventOwner* owner)
{
    return CKtEventSinkPtr(new CKtKeltoEventSink(owner));
}
