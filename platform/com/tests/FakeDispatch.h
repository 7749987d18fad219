#pragma once
// A test server object: answers Invoke through a handler that the test sets, and counts its
// references so that tests can check that every reference is given back.
#include "platform/com/Com.h"

#include <functional>

namespace comtest {

class FakeDispatch final : public IDispatch {
public:
    using Handler = std::function<HRESULT(DISPID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*)>;

    explicit FakeDispatch(Handler handler = {}) : m_handler(std::move(handler)) {}
    ~FakeDispatch() = default; // tests own it on the stack; references are only counted

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_IDispatch || (m_extra != GUID_NULL && iid == m_extra)) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override { return --m_refs; }
    HRESULT GetTypeInfoCount(UINT* count) override { *count = 0; return S_OK; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID dispid, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* info,
                   UINT*) override
    {
        ++calls;
        lastDispid = dispid;
        lastFlags = flags;
        return m_handler ? m_handler(dispid, flags, params, result, info) : S_OK;
    }

    void SetHandler(Handler handler) { m_handler = std::move(handler); }
    void AnswerAlso(REFIID iid) { m_extra = iid; }
    // References beyond the one the test holds.
    long Outstanding() const { return static_cast<long>(m_refs) - 1; }

    int calls = 0;
    DISPID lastDispid = DISPID_UNKNOWN;
    WORD lastFlags = 0;

private:
    ULONG m_refs = 1;
    Handler m_handler;
    IID m_extra = GUID_NULL;
};

} // namespace comtest
