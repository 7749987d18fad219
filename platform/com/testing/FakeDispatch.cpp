// The fake automation object of the tests and benchmarks.
#include "platform/com/testing/FakeDispatch.h"

#include "platform/com/Bstr.h"

#include <algorithm>
#include <memory>

namespace comtest {

// The object is born with m_refs at 1, and Attach hands that reference to the returned pointer, so
// no AddRef is made here.
platform::com::ComPtr<FakeDispatch> FakeDispatch::Create()
{
    auto* object = new FakeDispatch();
    object->m_deleteOnLastRelease = true;
    object->m_unanswered = DISP_E_MEMBERNOTFOUND;
    return platform::com::ComPtr<FakeDispatch>::Attach(object);
}

FakeDispatch::~FakeDispatch()
{
    // FindConnectionPoint hands out counted references, so the connection point can outlive this
    // object. Its sinks are let go and its pointer to m_container, a member that dies here, is cut
    // first.
    if (m_events) {
        m_events->DisconnectAll();
        m_events->DetachContainer();
    }
}

ULONG FakeDispatch::Release()
{
    // The count is kept in a local because m_refs can't be read once the object has deleted
    // itself.
    const ULONG refs = --m_refs;
    if (refs == 0 && m_deleteOnLastRelease)
        delete this;
    return refs;
}

void FakeDispatch::Returns(DISPID dispid, WORD flags, const VARIANT& value) { On(dispid, flags, Answer(value)); }

void FakeDispatch::OfferEvents(REFIID iid) { m_events = platform::com::ConnectionPoint::Create(&m_container, iid); }

HRESULT FakeDispatch::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    // The container is a separate subobject with its own address, but it forwards all three
    // IUnknown methods here. Asking it for IID_IUnknown therefore gives the same pointer as asking
    // the object itself, as COM identity requires.
    if (iid == IID_IConnectionPointContainer && m_events) {
        *object = static_cast<IConnectionPointContainer*>(&m_container);
    } else if (iid == IID_IUnknown || iid == IID_IDispatch ||
               std::find(m_extraIids.begin(), m_extraIids.end(), iid) != m_extraIids.end()) {
        *object = static_cast<IDispatch*>(this);
    } else {
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

HRESULT FakeDispatch::GetTypeInfoCount(UINT* count)
{
    if (count == nullptr)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT FakeDispatch::Invoke(DISPID dispid, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                             EXCEPINFO* info, UINT*)
{
    ++calls;
    lastDispid = dispid;
    lastFlags = flags;
    if (m_raw)
        return m_raw(dispid, flags, params, result, info);
    Call call{dispid, flags, {}};
    std::vector<VARIANT*> args;
    if (params != nullptr) {
        // DISPPARAMS holds arguments last first: for f(a, b), rgvarg[1] is a and rgvarg[0] is b,
        // so i = 2 pushes a and i = 1 pushes b. The pointers lead to the caller's own variants, so
        // a handler can write through them.
        for (UINT i = params->cArgs; i > 0; --i) {
            args.push_back(&params->rgvarg[i - 1]);
            call.argTypes.push_back(params->rgvarg[i - 1].vt);
        }
    }
    m_calls.push_back(call);
    if (result != nullptr)
        VariantInit(result);
    // The flags must match exactly: a handler set for DISPATCH_METHOD (1) isn't found by a call
    // with method and property-get combined (3), which goes on to m_fallback.
    const auto found = m_handlers.find({dispid, flags});
    if (found != m_handlers.end())
        return found->second(args, result, info);
    if (m_fallback)
        return m_fallback(args, result, info);
    return m_unanswered;
}

HRESULT FakeDispatch::Container::FindConnectionPoint(REFIID iid, IConnectionPoint** point)
{
    const auto& events = m_owner.m_events;
    if (point == nullptr)
        return E_POINTER;
    *point = nullptr;
    if (!events || !(iid == events->Iid()))
        return CONNECT_E_NOCONNECTION;
    events->AddRef();
    *point = events.Get();
    return S_OK;
}

namespace {

template <typename T>
COleVariant MakeValue(VARTYPE type, T VARIANT::*field, T value)
{
    COleVariant v;
    v.vt = type;
    v.*field = value;
    return v;
}

} // namespace

COleVariant MakeI2(SHORT value) { return MakeValue(VT_I2, &VARIANT::iVal, value); }
COleVariant MakeI4(LONG value) { return MakeValue(VT_I4, &VARIANT::lVal, value); }
COleVariant MakeR4(float value) { return MakeValue(VT_R4, &VARIANT::fltVal, value); }
COleVariant MakeR8(double value) { return MakeValue(VT_R8, &VARIANT::dblVal, value); }
COleVariant MakeBool(VARIANT_BOOL value) { return MakeValue(VT_BOOL, &VARIANT::boolVal, value); }

COleVariant MakeText(const std::string& utf8)
{
    // The new BSTR goes into the variant without a copy, and the variant frees it when cleared.
    return MakeValue(VT_BSTR, &VARIANT::bstrVal, platform::com::BstrFromUtf8(utf8));
}

COleVariant MakeObject(IDispatch* object)
{
    if (object != nullptr)
        object->AddRef();
    return MakeValue(VT_DISPATCH, &VARIANT::pdispVal, object);
}

FakeDispatch::Handler Answer(const VARIANT& value)
{
    // Copies of the handler share this one variant, while each call gives the caller a copy of its
    // own to clear.
    auto kept = std::make_shared<COleVariant>(value);
    return [kept](std::vector<VARIANT*>&, VARIANT* result, EXCEPINFO*) {
        return result != nullptr ? VariantCopy(result, kept.get()) : S_OK;
    };
}

} // namespace comtest
