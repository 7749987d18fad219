#pragma once
// The fake automation object of the tests and benchmarks (library kscomtesting, not part of
// ksplatform). It answers Invoke either through one raw handler that takes every call as it comes,
// or by DISPID and kind from handlers that a test installs; it counts its references and its calls
// and can answer further interface identifiers (all with its IDispatch) and act as a connection
// point container for one event interface.
//
// Two ways to own it: on the stack (or as a static), where references are only counted and
// Outstanding() tells how many a test has not given back, and through Create(), where the last
// Release deletes it.
#include "platform/com/ComPtr.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/Interfaces.h"
#include "platform/com/Variant.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace comtest {

class FakeDispatch final : public IDispatch {
public:
    struct Call {
        DISPID dispid;
        WORD flags;
        std::vector<VARTYPE> argTypes; // in call order
    };
    // Takes every call as it comes; result is passed on untouched.
    using RawHandler = std::function<HRESULT(DISPID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*)>;
    // The arguments in call order; the handler fills result (may be null for no result).
    using Handler = std::function<HRESULT(std::vector<VARIANT*>& args, VARIANT* result, EXCEPINFO* info)>;

    // An object owned by its holder: references are only counted. A call that no handler takes
    // is answered with S_OK.
    explicit FakeDispatch(RawHandler raw = {}) : m_raw(std::move(raw)) {}
    ~FakeDispatch();
    FakeDispatch(const FakeDispatch&) = delete;
    FakeDispatch& operator=(const FakeDispatch&) = delete;

    // An object that the last Release deletes. A call that no handler takes is answered with
    // DISP_E_MEMBERNOTFOUND, as a host answers a member it does not have.
    static platform::com::ComPtr<FakeDispatch> Create();

    // A raw handler takes every call before any handler by DISPID; such calls are counted
    // (calls, lastDispid, lastFlags) but not recorded in Calls().
    void SetHandler(RawHandler raw) { m_raw = std::move(raw); }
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
    // References beyond the one the holder has.
    long Outstanding() const { return static_cast<long>(m_refs) - 1; }

    // Every call since the object was made, and the DISPID and kind of the last one.
    int calls = 0;
    DISPID lastDispid = DISPID_UNKNOWN;
    WORD lastFlags = 0;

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

    IDispatch* AsDispatch() { return this; }

private:
    // The connection point container: an interface of the same object, with its references.
    class Container final : public IConnectionPointContainer {
    public:
        explicit Container(FakeDispatch& owner) : m_owner(owner) {}
        HRESULT QueryInterface(REFIID iid, void** object) override { return m_owner.QueryInterface(iid, object); }
        ULONG AddRef() override { return m_owner.AddRef(); }
        ULONG Release() override { return m_owner.Release(); }
        HRESULT EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
        HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

    private:
        FakeDispatch& m_owner;
    };

    ULONG m_refs = 1;
    bool m_deleteOnLastRelease = false;
    HRESULT m_unanswered = S_OK;
    RawHandler m_raw;
    std::map<std::pair<DISPID, WORD>, Handler> m_handlers;
    Handler m_fallback;
    std::vector<Call> m_calls;
    std::vector<IID> m_extraIids;
    platform::com::ComPtr<platform::com::ConnectionPoint> m_events;
    Container m_container{*this};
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

} // namespace comtest
