#pragma once
// CCmdTarget: the class library's base of automation objects. After EnableAutomation it answers
// IUnknown and IDispatch (and the further interface ids of its interface map) through one
// reference count, starting at 1 for its creator; the object is deleted by OnFinalRelease when
// the count reaches 0. Derived classes answer calls by overriding OnInvoke (their dispatch map).
#include "platform/com/Interfaces.h"

#include <vector>

class CCmdTarget {
public:
    CCmdTarget() : m_xDispatch(this) {}
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;
    virtual ~CCmdTarget() = default;

    void EnableAutomation() { m_automation = true; }
    bool IsAutomationEnabled() const { return m_automation; }
    // The object's IDispatch (null without automation), with a reference added when addRef.
    LPDISPATCH GetIDispatch(BOOL addRef);

    ULONG InternalAddRef();
    ULONG InternalRelease();          // OnFinalRelease at 0
    ULONG ExternalAddRef() { return InternalAddRef(); }
    ULONG ExternalRelease() { return InternalRelease(); }
    HRESULT ExternalQueryInterface(REFIID iid, void** object);
    ULONG ReferenceCount() const { return m_dwRef; }

    // Deletes the object.
    virtual void OnFinalRelease();

protected:
    // Interface map: a further interface id that the object's IDispatch answers.
    void AddDispatchInterface(REFIID iid) { m_interfaces.push_back(iid); }
    // Dispatch map: answers a call. The default knows no member (DISP_E_MEMBERNOTFOUND).
    virtual HRESULT OnInvoke(DISPID dispid, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);

    ULONG m_dwRef = 1;

private:
    struct XDispatch final : IDispatch {
        explicit XDispatch(CCmdTarget* outer) : m_outer(outer) {}
        CCmdTarget* m_outer;
        HRESULT QueryInterface(REFIID iid, void** object) override;
        ULONG AddRef() override;
        ULONG Release() override;
        HRESULT GetTypeInfoCount(UINT* count) override;
        HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
        HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* dispids) override;
        HRESULT Invoke(DISPID dispid, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                       VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) override;
    };
    friend struct XDispatch;

    XDispatch m_xDispatch;
    bool m_automation = false;
    std::vector<IID> m_interfaces;
};
