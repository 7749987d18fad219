// COleDispatchDriver: the client side of IDispatch with typed arguments and results.
#include "platform/com/DispatchDriver.h"

#include "platform/com/Bstr.h"
#include "platform/com/ClassRegistry.h"

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Calls with up to 16 arguments use the arrays inside ArgumentList; the 17th moves all of them to
// the heap.
constexpr size_t kLocalArgs = 16;

// The arguments of one call, built from the parameter codes and the caller's values, and
// what has to be done with them after the call: strings made for the call are freed, BOOL
// outputs are copied back into the caller's 32-bit variables.
class ArgumentList {
public:
    explicit ArgumentList(size_t count) : m_count(count)
    {
        // The heap arrays must exist before the first Args() call, which picks its array by
        // whether m_heapArgs is set. Neither array moves later, so pointers into Bools() hold for
        // the whole call.
        if (count > kLocalArgs) {
            m_heapArgs = std::make_unique<VARIANT[]>(count);
            m_heapBools = std::make_unique<VARIANT_BOOL[]>(count);
        }
        // Every slot starts as VT_EMPTY, so the destructor can clear the whole list even when Read
        // throws halfway.
        for (size_t i = 0; i < count; ++i)
            VariantInit(&Args()[i]);
    }
    // A copy would free the same strings and references twice, and its BOOL slots would point into
    // the original.
    ArgumentList(const ArgumentList&) = delete;
    ArgumentList& operator=(const ArgumentList&) = delete;
    ~ArgumentList()
    {
        // Values were made or referenced for the call; by-reference slots point at the caller's.
        for (size_t i = 0; i < m_count; ++i) {
            VARIANT& v = Args()[i];
            if (!(v.vt & VT_BYREF))
                VariantClear(&v);
        }
    }

    VARIANT* Args() { return m_heapArgs ? m_heapArgs.get() : m_localArgs; }
    VARIANT_BOOL* Bools() { return m_heapBools ? m_heapBools.get() : m_localBools; }

    // Reads the argument with parameter code `code` into slot (arguments go in reverse order).
    void Read(size_t slot, BYTE code, va_list& args)
    {
        VARIANT& v = Args()[slot];
        if (code & VTS_BYREF) {
            ReadByReference(slot, static_cast<VARTYPE>(code & ~VTS_BYREF), args);
            return;
        }
        // Variable arguments arrive promoted: SHORT, BYTE and BOOL as int, float as double. Each
        // case must take exactly one argument of the promoted type, or the ones after it are
        // misread.
        switch (code) {
        case VT_I2: v.vt = VT_I2; v.iVal = static_cast<SHORT>(va_arg(args, int)); break;
        case VT_I4: v.vt = VT_I4; v.lVal = static_cast<LONG>(va_arg(args, int)); break;
        case VT_UI1: v.vt = VT_UI1; v.bVal = static_cast<BYTE>(va_arg(args, int)); break;
        case VT_ERROR: v.vt = VT_ERROR; v.scode = static_cast<SCODE>(va_arg(args, int)); break;
        case VT_BOOL: v.vt = VT_BOOL; v.boolVal = va_arg(args, int) ? VARIANT_TRUE : VARIANT_FALSE; break;
        case VT_R4: v.vt = VT_R4; v.fltVal = static_cast<float>(va_arg(args, double)); break;
        case VT_R8: v.vt = VT_R8; v.dblVal = va_arg(args, double); break;
        case VT_CY: {
            // Currency comes by address, and a null address counts as 0.
            const CY* cy = va_arg(args, const CY*);
            v.vt = VT_CY;
            v.cyVal.int64 = cy ? cy->int64 : 0;
            break;
        }
        case VT_BSTRA: {
            const char* text = va_arg(args, const char*);
            // vt is set only once the string exists; if making it throws, the slot is still
            // VT_EMPTY and there is nothing to free.
            v.bstrVal = platform::com::BstrFromUtf8(text ? text : "");
            v.vt = VT_BSTR;
            break;
        }
        case VT_BSTR: {
            // A copy: the caller may pass any UTF-16 text, not only a BSTR with its length.
            const OLECHAR* text = va_arg(args, const OLECHAR*);
            v.bstrVal = SysAllocString(text ? text : u"");
            v.vt = VT_BSTR;
            break;
        }
        case VT_DISPATCH:
        case VT_UNKNOWN: {
            // va_arg must name the pointer type the caller passed. The reference added here is the
            // one that VariantClear releases in the destructor.
            IUnknown* object = code == VT_DISPATCH ? va_arg(args, IDispatch*) : va_arg(args, IUnknown*);
            if (object)
                object->AddRef();
            v.vt = code;
            v.punkVal = object;
            break;
        }
        case VT_VARIANT: {
            const VARIANT* value = va_arg(args, const VARIANT*);
            // The slot gets its own copy, so clearing it leaves the caller's value alone. A null
            // pointer leaves the slot VT_EMPTY.
            if (value) {
                HRESULT hr = VariantCopy(&v, value);
                if (FAILED(hr))
                    AfxThrowOleException(hr);
            }
            break;
        }
        default:
            AfxThrowOleException(DISP_E_BADVARTYPE);
        }
    }

    // After the call: BOOL outputs go back into the caller's variables as 0 or 1.
    void CopyBack()
    {
        // Any nonzero VARIANT_BOOL becomes 1, so VARIANT_TRUE (-1) does not reach the caller as
        // -1.
        for (auto& [slot, target] : m_boolOutputs)
            *target = Bools()[slot] ? 1 : 0;
    }

private:
    void ReadByReference(size_t slot, VARTYPE vt, va_list& args)
    {
        VARIANT& v = Args()[slot];
        // The VT_BYREF bit tells the server to write through the pointer, and keeps the destructor
        // from clearing what belongs to the caller.
        v.vt = static_cast<VARTYPE>(vt | VT_BYREF);
        switch (vt) {
        case VT_I2: v.piVal = va_arg(args, SHORT*); break;
        case VT_I4: v.plVal = va_arg(args, LONG*); break;
        case VT_UI1: v.pbVal = va_arg(args, BYTE*); break;
        case VT_R4: v.pfltVal = va_arg(args, float*); break;
        case VT_R8: v.pdblVal = va_arg(args, double*); break;
        case VT_CY: v.pcyVal = va_arg(args, CY*); break;
        case VT_BSTR: v.pbstrVal = va_arg(args, BSTR*); break;
        case VT_DISPATCH: v.ppdispVal = va_arg(args, IDispatch**); break;
        case VT_UNKNOWN: v.ppunkVal = va_arg(args, IUnknown**); break;
        case VT_VARIANT: v.pvarVal = va_arg(args, VARIANT*); break;
        case VT_BOOL: {
            // The caller's BOOL is 32 bits; the server writes a VARIANT_BOOL.
            BOOL* target = va_arg(args, BOOL*);
            // The server also sees the caller's present value: a BOOL of 5 goes in as VARIANT_TRUE
            // and, if left alone, comes back as 1.
            Bools()[slot] = target && *target ? VARIANT_TRUE : VARIANT_FALSE;
            v.pboolVal = &Bools()[slot];
            // A null target is allowed: the server then writes into the scratch slot and nothing
            // is copied back.
            if (target)
                m_boolOutputs.emplace_back(slot, target);
            break;
        }
        default:
            v.vt = VT_EMPTY;
            AfxThrowOleException(DISP_E_BADVARTYPE);
        }
        // byref views whichever pointer was stored above. A null one is refused before the server
        // is called; BOOL is exempt because its slot points into Bools().
        if (!v.byref && vt != VT_BOOL) {
            v.vt = VT_EMPTY;
            AfxThrowOleException(E_POINTER);
        }
    }

    size_t m_count;
    VARIANT m_localArgs[kLocalArgs];
    VARIANT_BOOL m_localBools[kLocalArgs] = {};
    std::unique_ptr<VARIANT[]> m_heapArgs;
    std::unique_ptr<VARIANT_BOOL[]> m_heapBools;
    // Pairs the slot in Bools() with the caller's variable, for CopyBack.
    std::vector<std::pair<size_t, BOOL*>> m_boolOutputs;
};

[[noreturn]] void ThrowDispatchException(EXCEPINFO& info)
{
    // A server may leave the record unfilled until asked, so this has to run before any field is
    // read.
    if (info.pfnDeferredFillIn)
        info.pfnDeferredFillIn(&info);
    COleDispatchException e(platform::com::Utf8FromBstr(info.bstrDescription), info.dwHelpContext, info.wCode);
    // wCode and scode are alternatives: with wCode 1001 m_scError is 0, with wCode 0 it takes
    // scode.
    e.m_scError = info.wCode ? 0 : info.scode;
    e.m_strSource = platform::com::Utf8FromBstr(info.bstrSource);
    e.m_strHelpFile = platform::com::Utf8FromBstr(info.bstrHelpFile);
    // The exception holds its own UTF-8 copies by now, so the server's strings can go before the
    // throw.
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrHelpFile);
    throw e;
}

// Stores the call's result (owned by `result`) into the caller's variable of type vtRet.
void StoreResult(VARIANT& result, VARTYPE vtRet, void* pvRet)
{
    // What pvRet held before is overwritten, not cleared, so the caller must pass a VARIANT that
    // owns nothing. Emptying result afterwards keeps the guard in InvokeHelperV from freeing what
    // was handed over.
    if (vtRet == VT_VARIANT) {
        *static_cast<VARIANT*>(pvRet) = result; // the caller takes over what it holds
        VariantInit(&result);
        return;
    }
    bool isInterface = vtRet == VT_DISPATCH || vtRet == VT_UNKNOWN;
    if (isInterface && (result.vt == VT_EMPTY || result.vt == VT_NULL)) {
        *static_cast<IUnknown**>(pvRet) = nullptr; // the server has no such object
        return;
    }
    // Converts in place when the server answers with another type: a VT_I4 of 7 asked for as VT_R8
    // is stored as 7.0.
    if (result.vt != vtRet) {
        HRESULT hr = VariantChangeType(&result, &result, 0, vtRet);
        if (FAILED(hr))
            AfxThrowOleException(hr);
    }
    // pvRet is untyped, so the caller's variable must match vtRet exactly. Two differ from the
    // VARIANT field: VT_BOOL writes a 32-bit BOOL, and VT_BSTR assigns to a std::string, which
    // must already be constructed.
    switch (vtRet) {
    case VT_I2: *static_cast<SHORT*>(pvRet) = result.iVal; break;
    case VT_I4: *static_cast<LONG*>(pvRet) = result.lVal; break;
    case VT_UI1: *static_cast<BYTE*>(pvRet) = result.bVal; break;
    case VT_ERROR: *static_cast<SCODE*>(pvRet) = result.scode; break;
    case VT_R4: *static_cast<float*>(pvRet) = result.fltVal; break;
    case VT_R8: *static_cast<double*>(pvRet) = result.dblVal; break;
    case VT_CY: *static_cast<CY*>(pvRet) = result.cyVal; break;
    case VT_BOOL: *static_cast<BOOL*>(pvRet) = result.boolVal ? 1 : 0; break;
    case VT_BSTR: *static_cast<std::string*>(pvRet) = platform::com::Utf8FromBstr(result.bstrVal); break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
        *static_cast<IUnknown**>(pvRet) = result.punkVal; // the reference goes to the caller
        // Without this the guard would release the reference just given to the caller.
        VariantInit(&result);
        break;
    default:
        AfxThrowOleException(DISP_E_BADVARTYPE);
    }
}

// Clears a VARIANT on every way out of a scope.
struct VariantGuard {
    // Being a reference, it sees the final state: after StoreResult has emptied the VARIANT, there
    // is nothing left to clear.
    VARIANT& v;
    ~VariantGuard() { VariantClear(&v); }
};

} // namespace

// Adds no reference: with autoRelease the driver takes over the caller's, without it the caller
// must keep the object alive.
COleDispatchDriver::COleDispatchDriver(LPDISPATCH dispatch, BOOL autoRelease)
    : m_lpDispatch(dispatch), m_bAutoRelease(autoRelease)
{
}

// The copy adds a reference of its own, so it must release it, whatever the other driver's flag
// says.
COleDispatchDriver::COleDispatchDriver(const COleDispatchDriver& other)
    : m_lpDispatch(other.m_lpDispatch), m_bAutoRelease(TRUE)
{
    if (m_lpDispatch)
        m_lpDispatch->AddRef();
}

// The reference and its release flag move together; the other driver is left null, so its
// destructor releases nothing.
COleDispatchDriver::COleDispatchDriver(COleDispatchDriver&& other) noexcept
    : m_lpDispatch(std::exchange(other.m_lpDispatch, nullptr)), m_bAutoRelease(other.m_bAutoRelease)
{
}

COleDispatchDriver& COleDispatchDriver::operator=(const COleDispatchDriver& other)
{
    LPDISPATCH dispatch = other.m_lpDispatch; // read before releasing: other may be this driver
    // Adding before releasing makes self-assignment work: a count of 1 goes to 2 and back to 1,
    // not to 0.
    if (dispatch)
        dispatch->AddRef();
    ReleaseDispatch();
    m_lpDispatch = dispatch;
    m_bAutoRelease = TRUE;
    return *this;
}

COleDispatchDriver& COleDispatchDriver::operator=(COleDispatchDriver&& other) noexcept
{
    // Moving a driver onto itself would otherwise release its object and leave it empty.
    if (&other != this) {
        ReleaseDispatch();
        m_lpDispatch = std::exchange(other.m_lpDispatch, nullptr);
        m_bAutoRelease = other.m_bAutoRelease;
    }
    return *this;
}

COleDispatchDriver::~COleDispatchDriver() { ReleaseDispatch(); }

// Creates the object through IUnknown and then asks it for IDispatch. On failure the status goes
// into error, if given, and the driver keeps the object it had.
BOOL COleDispatchDriver::CreateDispatch(REFCLSID clsid, COleException* error)
{
    IUnknown* unknown = nullptr;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&unknown));
    IDispatch* dispatch = nullptr;
    if (SUCCEEDED(hr)) {
        hr = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
        // Runs whether or not IDispatch was answered; if it was not, this drops the only reference
        // taken here.
        unknown->Release();
    }
    if (FAILED(hr)) {
        if (error)
            error->m_sc = hr;
        return FALSE;
    }
    // Hands over the reference from QueryInterface and releases the object held before.
    AttachDispatch(dispatch, TRUE);
    return TRUE;
}

BOOL COleDispatchDriver::CreateDispatch(LPCTSTR progID, COleException* error)
{
    CLSID clsid;
    std::u16string name = platform::com::Utf16FromUtf8(progID ? progID : "");
    // A leading brace selects the CLSID form; anything else is looked up as a ProgID. A null
    // progID becomes the empty name.
    HRESULT hr = name.starts_with(u"{") ? CLSIDFromString(name.c_str(), &clsid) : CLSIDFromProgID(name.c_str(), &clsid);
    if (FAILED(hr)) {
        if (error)
            error->m_sc = hr;
        return FALSE;
    }
    return CreateDispatch(clsid, error);
}

void COleDispatchDriver::AttachDispatch(LPDISPATCH dispatch, BOOL autoRelease)
{
    ReleaseDispatch();
    m_lpDispatch = dispatch;
    m_bAutoRelease = autoRelease;
}

// The caller takes over the pointer and any reference the driver was to release.
LPDISPATCH COleDispatchDriver::DetachDispatch() { return std::exchange(m_lpDispatch, nullptr); }

void COleDispatchDriver::ReleaseDispatch()
{
    // The member is cleared first, so code that runs during Release already finds the driver
    // empty.
    LPDISPATCH dispatch = std::exchange(m_lpDispatch, nullptr);
    if (dispatch && m_bAutoRelease)
        dispatch->Release();
}

void COleDispatchDriver::InvokeHelper(DISPID dispid, WORD flags, VARTYPE vtRet, void* pvRet, const BYTE* paramInfo, ...)
{
    va_list args;
    va_start(args, paramInfo);
    try {
        InvokeHelperV(dispid, flags, vtRet, pvRet, paramInfo, args);
    } catch (...) {
        // Failed calls are reported by exception, so va_end is needed on this way out as well.
        va_end(args);
        throw;
    }
    va_end(args);
}

// Takes parameter codes written as a string literal, whose characters are read as bytes.
void COleDispatchDriver::InvokeHelper(DISPID dispid, WORD flags, VARTYPE vtRet, void* pvRet, const char* paramInfo, ...)
{
    va_list args;
    va_start(args, paramInfo);
    try {
        InvokeHelperV(dispid, flags, vtRet, pvRet, reinterpret_cast<const BYTE*>(paramInfo), args);
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
}

void COleDispatchDriver::InvokeHelper(DISPID dispid, WORD flags, VARTYPE vtRet, void* pvRet, std::nullptr_t)
{
    // A bare nullptr would fit both pointer overloads equally well; the cast picks the BYTE one
    // and means no parameters.
    InvokeHelper(dispid, flags, vtRet, pvRet, static_cast<const BYTE*>(nullptr));
}

// Reads the arguments, calls the server, copies BOOL outputs back, turns a failure into an
// exception and only then stores the result. On a failed call pvRet is left untouched.
void COleDispatchDriver::InvokeHelperV(DISPID dispid, WORD flags, VARTYPE vtRet, void* pvRet, const BYTE* paramInfo,
                                       va_list args)
{
    if (!m_lpDispatch)
        AfxThrowOleException(E_POINTER);
    // The codes form a zero-terminated string with one byte per parameter, so its length is the
    // argument count. No code may be 0.
    size_t count = paramInfo ? std::strlen(reinterpret_cast<const char*>(paramInfo)) : 0;
    ArgumentList list(count);
    va_list copy;
    // Where va_list is an array type, a parameter of that type is really a pointer and cannot bind
    // to the va_list& that Read takes; a local copy can.
    va_copy(copy, args);
    try {
        // Values can only be read front to back, so the slots run backwards: with three
        // parameters, i = 0, 1, 2 fill slots 2, 1, 0.
        for (size_t i = 0; i < count; ++i)
            list.Read(count - 1 - i, paramInfo[i], copy); // rgvarg holds the last argument first
    } catch (...) {
        va_end(copy);
        throw;
    }
    va_end(copy);

    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params{list.Args(), nullptr, static_cast<UINT>(count), 0};
    // A property put must name its new value DISPID_PROPERTYPUT. That value is the last parameter
    // and so sits in slot 0, where named arguments belong.
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        params.rgdispidNamedArgs = &putId;
        params.cNamedArgs = 1;
    }
    VARIANT result;
    VariantInit(&result);
    // Frees the result on each way out, including the throws below.
    VariantGuard guard{result};
    EXCEPINFO info{};
    UINT argErr = 0;
    HRESULT hr = m_lpDispatch->Invoke(dispid, IID_NULL, 0, flags, &params, vtRet == VT_EMPTY ? nullptr : &result,
                                      &info, &argErr);
    // Comes before the status checks, so BOOL outputs reach the caller even when the call failed.
    list.CopyBack();
    // Only this status says that the server filled in info; other failures carry just their code.
    if (hr == DISP_E_EXCEPTION)
        ThrowDispatchException(info);
    if (FAILED(hr))
        AfxThrowOleException(hr);
    // With a null pvRet the result is dropped and the guard frees it.
    if (vtRet != VT_EMPTY && pvRet)
        StoreResult(result, vtRet, pvRet);
}

void COleDispatchDriver::GetProperty(DISPID dispid, VARTYPE vtProp, void* pvProp) const
{
    // InvokeHelper is not const, but the call leaves the driver's own members as they are.
    const_cast<COleDispatchDriver*>(this)->InvokeHelper(dispid, DISPATCH_PROPERTYGET, vtProp, pvProp, nullptr);
}

void COleDispatchDriver::SetProperty(DISPID dispid, VARTYPE vtProp, ...)
{
    // One code and the terminating 0 make a parameter string of length 1: VT_I4 gives {3, 0}. The
    // caller must pass exactly one value, of the type that Read expects for vtProp.
    BYTE paramInfo[2] = {static_cast<BYTE>(vtProp), 0};
    WORD flags = DISPATCH_PROPERTYPUT;
    va_list args;
    va_start(args, vtProp);
    try {
        InvokeHelperV(dispid, flags, VT_EMPTY, nullptr, paramInfo, args);
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
}
