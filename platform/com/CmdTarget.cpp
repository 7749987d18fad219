// CCmdTarget: reference counting and the IDispatch of automation objects.
#include "platform/com/CmdTarget.h"

#include "platform/com/OleException.h"

#include <algorithm>

// Gives a C++ object an IDispatch through the embedded m_xDispatch, which passes each IUnknown
// call and Invoke on to the outer CCmdTarget, so both share m_dwRef. EnableAutomation must come
// first: until then GetIDispatch gives null and only IUnknown is answered. Invoke checks the
// request, holds a reference and hands the call to the virtual OnInvoke.
LPDISPATCH CCmdTarget::GetIDispatch(BOOL addRef)
{
    if (!m_automation)
        return nullptr;
    if (addRef)
        InternalAddRef();
    return &m_xDispatch;
}

ULONG CCmdTarget::InternalAddRef() { return ++m_dwRef; }

ULONG CCmdTarget::InternalRelease()
{
    // A surplus release stays at 0; without this check the unsigned count would wrap and
    // OnFinalRelease could run again later.
    if (m_dwRef == 0)
        return 0;
    // The count is kept in a local because OnFinalRelease may delete the object that holds
    // m_dwRef.
    ULONG refs = --m_dwRef;
    if (refs == 0)
        OnFinalRelease();
    return refs;
}

HRESULT CCmdTarget::ExternalQueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Ids from AddDispatchInterface get the same IDispatch pointer, so they must name interfaces
    // called through Invoke alone.
    bool answered = iid == IID_IUnknown ||
                    (m_automation && (iid == IID_IDispatch ||
                                      std::find(m_interfaces.begin(), m_interfaces.end(), iid) != m_interfaces.end()));
    if (!answered)
        return E_NOINTERFACE;
    *object = static_cast<IDispatch*>(&m_xDispatch);
    InternalAddRef();
    return S_OK;
}

void CCmdTarget::OnFinalRelease() { delete this; }

HRESULT CCmdTarget::OnInvoke(DISPID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*) { return DISP_E_MEMBERNOTFOUND; }

HRESULT CCmdTarget::XDispatch::QueryInterface(REFIID iid, void** object) { return m_outer->ExternalQueryInterface(iid, object); }

ULONG CCmdTarget::XDispatch::AddRef() { return m_outer->ExternalAddRef(); }

ULONG CCmdTarget::XDispatch::Release() { return m_outer->ExternalRelease(); }

HRESULT CCmdTarget::XDispatch::GetTypeInfoCount(UINT* count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT CCmdTarget::XDispatch::GetTypeInfo(UINT, LCID, ITypeInfo** info)
{
    if (info)
        *info = nullptr;
    return E_NOTIMPL;
}

HRESULT CCmdTarget::XDispatch::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

HRESULT CCmdTarget::XDispatch::Invoke(DISPID dispid, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                      EXCEPINFO* excepInfo, UINT*)
{
    if (riid != IID_NULL)
        return DISP_E_UNKNOWNINTERFACE;
    // A property put names its new value, so named arguments pass only with that flag.
    if (params && params->cNamedArgs > 0 && !(flags & DISPATCH_PROPERTYPUT))
        return DISP_E_NONAMEDARGS;
    // The object stays alive while it answers, even when the call releases it.
    m_outer->InternalAddRef();
    HRESULT hr;
    try {
        hr = m_outer->OnInvoke(dispid, flags, params, result, excepInfo);
    } catch (const std::exception& e) {
        hr = platform::com::FillExcepInfo(excepInfo, e, "");
    } catch (...) {
        hr = E_UNEXPECTED;
    }
    // This may delete the outer object and this XDispatch inside it; only the local hr is used
    // afterwards.
    m_outer->InternalRelease();
    return hr;
}
