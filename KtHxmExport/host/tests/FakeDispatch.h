#pragma once
// A small automation object for the tests of the host proxies: it answers Invoke by DISPID and
// kind from handlers that a test installs, records every call (DISPID, kind, argument types in
// call order) and counts its references. It can answer further interface identifiers (all with
// its IDispatch) and act as a connection point container for one event interface.
#include "platform/com/ComPtr.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/Interfaces.h"
#include "platform/com/Variant.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace host::test {

class FakeDispatch final : public IDispatch, public IConnectionPointContainer {
public:
    struct Call {
        DISPID dispid;
        WORD flags;
        std::vector<VARTYPE> argTypes; // in call order
    };
    // The arguments in call order; the handler fills result (may be null for no result).
    using Handler = std::function<HRESULT(std::vector<VARIANT*>& args, VARIANT* result, EXCEPINFO* info)>;

    static platform::com::ComPtr<FakeDispatch> Create();

    void On(DISPID dispid, WORD flags, Handler handler) { m_handlers[{dispid, flags}] = std::move(handler); }
    // Answers with a copy of value.
    void Returns(DISPID dispid, WORD flags, const VARIANT& value);
    // Answers every call that no handler takes.
    void OnAnyCall(Handler handler) { m_fallback = std::move(handler); }
    void AnswerInterface(REFIID iid) { m_extraIids.push_back(iid); }
    // Makes the object a connection point container for iid.
    void OfferEvents(REFIID iid);
    platform::com::ConnectionPoint* Events() const { return m_events.Get(); }

    const std::vector<Call>& Calls() const { return m_calls; }
    void ClearCalls() { m_calls.clear(); }
    size_t CallCount() const { return m_calls.size(); }
    ULONG Refs() const { return m_refs; }

    // IUnknown
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override;
    // IDispatch
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID dispid, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* info, UINT* argErr) override;
    // IConnectionPointContainer
    HRESULT EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

    // Turns calls of the container's IUnknown methods into those of the IDispatch base.
    IDispatch* AsDispatch() { return this; }

private:
    FakeDispatch() = default;
    ~FakeDispatch();

    ULONG m_refs = 1;
    std::map<std::pair<DISPID, WORD>, Handler> m_handlers;
    Handler m_fallback;
    std::vector<Call> m_calls;
    std::vector<IID> m_extraIids;
    platform::com::ComPtr<platform::com::ConnectionPoint> m_events;
};

// Variant makers for handlers.
COleVariant MakeI2(SHORT value);
COleVariant MakeI4(LONG value);
COleVariant MakeR4(float value);
COleVariant MakeR8(double value);
COleVariant MakeBool(VARIANT_BOOL value);
COleVariant MakeText(const std::string& utf8);
COleVariant MakeObject(IDispatch* object); // adds a reference
// A handler that answers with a copy of value and keeps value alive for as long as it lives.
FakeDispatch::Handler Answer(const VARIANT& value);

} // namespace host::test
