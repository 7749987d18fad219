// VARIANT: initialisation, clearing, copies and type conversion.
#include "platform/com/Variant.h"

#include "platform/com/Interfaces.h"
#include "platform/com/OleException.h"
#include "platform/com/SafeArray.h"
#include "platform/text/Locale.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

bool IsInterface(VARTYPE vt) { return vt == VT_DISPATCH || vt == VT_UNKNOWN; }

// A scalar read from a variant: an exact integer where the source is one (a VT_UI8 above
// INT64_MAX is kept unsigned), else a double.
struct Number {
    enum Kind { Signed, Unsigned, Real };
    Kind kind = Signed;
    int64_t i = 0;   // Signed
    uint64_t u = 0;  // Unsigned: a value above INT64_MAX
    double d = 0;    // Real
    // A Real read from a text of digits beyond every 64-bit integer: its double is rounded, so
    // it converts to no integer type.
    bool beyondIntegers = false;

    double AsDouble() const
    {
        return kind == Signed ? static_cast<double>(i) : kind == Unsigned ? static_cast<double>(u) : d;
    }
    bool IsZero() const { return kind == Signed ? i == 0 : kind == Unsigned ? false : d == 0.0; }
};

void SetInteger(Number& n, uint64_t value)
{
    if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        n.kind = Number::Unsigned;
        n.u = value;
    } else {
        n.i = static_cast<int64_t>(value);
    }
}

// Reads a text of digits as an exact integer: 1 read, 0 not a text of digits, -1 digits beyond
// every 64-bit integer.
int ParseInteger(const std::string& s, Number& n)
{
    errno = 0;
    char* stop = nullptr;
    const long long integer = std::strtoll(s.c_str(), &stop, 10);
    if (stop == s.c_str() || *stop != 0)
        return 0;
    if (errno == 0) {
        n.i = integer;
        return 1;
    }
    if (s[0] == '-')
        return -1;
    errno = 0;
    const unsigned long long positive = std::strtoull(s.c_str(), &stop, 10);
    if (errno != 0)
        return -1;
    SetInteger(n, positive);
    return 1;
}

HRESULT ParseNumber(BSTR text, Number& n)
{
    std::string s = platform::com::Utf8FromBstr(text);
    size_t begin = s.find_first_not_of(" \t");
    size_t end = s.find_last_not_of(" \t");
    if (begin == std::string::npos)
        return DISP_E_TYPEMISMATCH;
    s = s.substr(begin, end - begin + 1);
    if (s == "True" || s == "true" || s == "TRUE") {
        n.i = -1;
        return S_OK;
    }
    if (s == "False" || s == "false" || s == "FALSE") {
        n.i = 0;
        return S_OK;
    }
    const int integer = ParseInteger(s, n);
    if (integer > 0)
        return S_OK;
    // Read with '.', whatever locale the process has set.
    errno = 0;
    char* stop = nullptr;
    double value = strtod_l(s.c_str(), &stop, platform::text::ClassicLocale());
    if (*stop != 0)
        return DISP_E_TYPEMISMATCH;
    if (errno == ERANGE || !std::isfinite(value))
        return DISP_E_OVERFLOW;
    n.kind = Number::Real;
    n.d = value;
    n.beyondIntegers = integer < 0;
    return S_OK;
}

// Reads a scalar source (not by reference). VT_EMPTY is zero.
HRESULT ReadNumber(const VARIANT& v, Number& n)
{
    switch (v.vt) {
    case VT_EMPTY: n.i = 0; return S_OK;
    case VT_I1: n.i = static_cast<signed char>(v.bVal); return S_OK;
    case VT_UI1: n.i = v.bVal; return S_OK;
    case VT_I2: n.i = v.iVal; return S_OK;
    case VT_UI2: n.i = v.uiVal; return S_OK;
    case VT_I4: n.i = v.lVal; return S_OK;
    case VT_INT: n.i = v.intVal; return S_OK;
    case VT_UI4: n.i = v.ulVal; return S_OK;
    case VT_UINT: n.i = v.uintVal; return S_OK;
    case VT_ERROR: n.i = v.scode; return S_OK;
    case VT_I8: n.i = v.llVal; return S_OK;
    case VT_UI8: SetInteger(n, static_cast<uint64_t>(v.llVal)); return S_OK;
    case VT_BOOL: n.i = v.boolVal ? -1 : 0; return S_OK;
    case VT_R4: n.kind = Number::Real; n.d = v.fltVal; return S_OK;
    case VT_R8:
    case VT_DATE: n.kind = Number::Real; n.d = v.dblVal; return S_OK;
    case VT_CY:
        if (v.cyVal.int64 % 10000 == 0) {
            n.i = v.cyVal.int64 / 10000;
        } else {
            n.kind = Number::Real;
            n.d = static_cast<double>(v.cyVal.int64) / 10000.0;
        }
        return S_OK;
    case VT_BSTR: return ParseNumber(v.bstrVal, n);
    default: return DISP_E_TYPEMISMATCH;
    }
}

// A double rounded half to even, as automation rounds, when it lies in [lo, hi + 1); the
// bounds are integers of the form -2^k, 0 and 2^k - 1, so hi + 1 is exact as a double (2^64
// for the largest).
bool RoundInto(const Number& n, double lo, double hiPlusOne, double& rounded)
{
    if (n.beyondIntegers || !std::isfinite(n.d))
        return false;
    rounded = std::nearbyint(n.d);
    return rounded >= lo && rounded < hiPlusOne;
}

// The number as an integer in [lo, hi].
HRESULT ToInteger(const Number& n, int64_t lo, int64_t hi, int64_t& out)
{
    switch (n.kind) {
    case Number::Signed:
        if (n.i < lo || n.i > hi)
            return DISP_E_OVERFLOW;
        out = n.i;
        return S_OK;
    case Number::Unsigned: return DISP_E_OVERFLOW;
    case Number::Real: break;
    }
    double r = 0;
    // (double)hi rounds INT64_MAX up to 2^63, which + 1 leaves as it is: the bound stays exact.
    if (!RoundInto(n, static_cast<double>(lo), static_cast<double>(hi) + 1.0, r))
        return DISP_E_OVERFLOW;
    out = static_cast<int64_t>(r);
    return S_OK;
}

// The number as a 64-bit unsigned integer.
HRESULT ToUnsigned64(const Number& n, uint64_t& out)
{
    switch (n.kind) {
    case Number::Signed:
        if (n.i < 0)
            return DISP_E_OVERFLOW;
        out = static_cast<uint64_t>(n.i);
        return S_OK;
    case Number::Unsigned: out = n.u; return S_OK;
    case Number::Real: break;
    }
    double r = 0;
    if (!RoundInto(n, 0.0, 18446744073709551616.0, r))
        return DISP_E_OVERFLOW;
    out = static_cast<uint64_t>(r);
    return S_OK;
}

// As "%.7g" (single precision) or "%.15g" in the "C" locale, whatever locale is set.
std::string FormatNumber(const Number& n, VARTYPE sourceType)
{
    if (n.kind == Number::Signed)
        return std::to_string(n.i);
    if (n.kind == Number::Unsigned)
        return std::to_string(n.u);
    char buffer[64];
    const auto done = std::to_chars(buffer, buffer + sizeof buffer, n.d, std::chars_format::general,
                                    sourceType == VT_R4 ? 7 : 15);
    return std::string(buffer, done.ptr);
}

HRESULT ToString(const VARIANT& v, USHORT flags, VARIANT& out)
{
    std::string text;
    if (v.vt == VT_BOOL && (flags & VARIANT_ALPHABOOL)) {
        text = v.boolVal ? "True" : "False";
    } else if (v.vt != VT_EMPTY) {
        Number n;
        HRESULT hr = ReadNumber(v, n);
        if (FAILED(hr))
            return hr;
        text = FormatNumber(n, v.vt);
    }
    out.vt = VT_BSTR;
    out.bstrVal = platform::com::BstrFromUtf8(text);
    return out.bstrVal ? S_OK : E_OUTOFMEMORY;
}

HRESULT ToInterface(const VARIANT& v, VARTYPE vt, VARIANT& out)
{
    out.vt = vt;
    out.punkVal = nullptr;
    if (v.vt == VT_EMPTY)
        return S_OK;
    if (!IsInterface(v.vt))
        return DISP_E_TYPEMISMATCH;
    if (!v.punkVal)
        return S_OK;
    void* p = nullptr;
    HRESULT hr = v.punkVal->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &p);
    if (FAILED(hr))
        return DISP_E_TYPEMISMATCH;
    out.punkVal = static_cast<IUnknown*>(p);
    return S_OK;
}

// Converts a value source (not by reference, not an array) into out, which is VT_EMPTY.
HRESULT Convert(const VARIANT& v, USHORT flags, VARTYPE vt, VARIANT& out)
{
    if (v.vt == VT_NULL)
        return DISP_E_TYPEMISMATCH;
    if (vt == VT_BSTR)
        return ToString(v, flags, out);
    if (IsInterface(vt))
        return ToInterface(v, vt, out);
    Number n;
    HRESULT hr = ReadNumber(v, n);
    if (FAILED(hr))
        return hr;
    int64_t i = 0;
    auto integer = [&](int64_t lo, int64_t hi) { return ToInteger(n, lo, hi, i); };
    switch (vt) {
    case VT_EMPTY: return S_OK;
    case VT_I1: hr = integer(-128, 127); out.bVal = static_cast<BYTE>(i); break;
    case VT_UI1: hr = integer(0, 255); out.bVal = static_cast<BYTE>(i); break;
    case VT_I2: hr = integer(-32768, 32767); out.iVal = static_cast<SHORT>(i); break;
    case VT_UI2: hr = integer(0, 65535); out.uiVal = static_cast<USHORT>(i); break;
    case VT_I4: hr = integer(std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()); out.lVal = static_cast<LONG>(i); break;
    case VT_INT: hr = integer(std::numeric_limits<INT>::min(), std::numeric_limits<INT>::max()); out.intVal = static_cast<INT>(i); break;
    case VT_UI4: hr = integer(0, std::numeric_limits<ULONG>::max()); out.ulVal = static_cast<ULONG>(i); break;
    case VT_UINT: hr = integer(0, std::numeric_limits<UINT>::max()); out.uintVal = static_cast<UINT>(i); break;
    case VT_I8: hr = integer(std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()); out.llVal = i; break;
    case VT_UI8: {
        uint64_t u = 0;
        hr = ToUnsigned64(n, u);
        out.llVal = static_cast<LONGLONG>(u);
        break;
    }
    case VT_BOOL: out.boolVal = n.IsZero() ? VARIANT_FALSE : VARIANT_TRUE; break;
    case VT_R4: {
        double d = n.AsDouble();
        if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
            return DISP_E_OVERFLOW;
        out.fltVal = static_cast<float>(d);
        break;
    }
    case VT_R8:
    case VT_DATE: out.dblVal = n.AsDouble(); break;
    case VT_CY: {
        const double scaled = n.AsDouble() * 10000.0;
        if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18)
            return DISP_E_OVERFLOW;
        out.cyVal.int64 = n.kind == Number::Signed ? n.i * 10000 : static_cast<int64_t>(std::nearbyint(scaled));
        break;
    }
    default: return DISP_E_BADVARTYPE;
    }
    if (FAILED(hr))
        return hr;
    out.vt = vt;
    return S_OK;
}

} // namespace

void VariantInit(VARIANT* var)
{
    var->vt = VT_EMPTY;
    var->wReserved1 = var->wReserved2 = var->wReserved3 = 0;
    var->llVal = 0;
}

HRESULT VariantClear(VARIANT* var)
{
    if (!var)
        return E_INVALIDARG;
    if (!(var->vt & VT_BYREF)) {
        if (var->vt & VT_ARRAY) {
            HRESULT hr = SafeArrayDestroy(var->parray);
            if (FAILED(hr))
                return hr;
        } else if (var->vt == VT_BSTR) {
            SysFreeString(var->bstrVal);
        } else if (IsInterface(var->vt) && var->punkVal) {
            var->punkVal->Release();
        }
    }
    VariantInit(var);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src)
{
    if (!dest || !src)
        return E_INVALIDARG;
    if (dest == src)
        return S_OK;
    VARIANT copy = *src;
    if (!(src->vt & VT_BYREF)) {
        if (src->vt & VT_ARRAY) {
            HRESULT hr = SafeArrayCopy(src->parray, &copy.parray);
            if (FAILED(hr))
                return hr;
        } else if (src->vt == VT_BSTR && src->bstrVal) {
            copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
            if (!copy.bstrVal)
                return E_OUTOFMEMORY;
        } else if (IsInterface(src->vt) && src->punkVal) {
            src->punkVal->AddRef();
        }
    }
    // A destination that cannot be cleared (it holds a locked array) stays as it was.
    HRESULT hr = VariantClear(dest);
    if (FAILED(hr)) {
        VariantClear(&copy);
        return hr;
    }
    *dest = copy;
    return S_OK;
}

HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src)
{
    if (!dest || !src)
        return E_INVALIDARG;
    if (!(src->vt & VT_BYREF))
        return VariantCopy(dest, src);
    if (!src->byref)
        return E_INVALIDARG;
    VARTYPE vt = src->vt & ~VT_BYREF;
    if (vt == VT_VARIANT) {
        // One level only, as automation has it: a reference to a reference (also one to
        // itself) is refused rather than followed.
        const VARIANT* target = src->pvarVal;
        if (target->vt & VT_BYREF)
            return E_INVALIDARG;
        return VariantCopy(dest, target);
    }
    // A value view of what the reference points at; VariantCopy then copies it deeply.
    VARIANT view;
    VariantInit(&view);
    view.vt = vt;
    if (vt & VT_ARRAY) {
        view.parray = *src->pparray;
    } else {
        switch (vt) {
        case VT_I1:
        case VT_UI1: view.bVal = *src->pbVal; break;
        case VT_I2:
        case VT_UI2: view.iVal = *src->piVal; break;
        case VT_BOOL: view.boolVal = *src->pboolVal; break;
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_ERROR: view.lVal = *src->plVal; break;
        case VT_R4: view.fltVal = *src->pfltVal; break;
        case VT_R8:
        case VT_DATE: view.dblVal = *src->pdblVal; break;
        case VT_I8:
        case VT_UI8: view.llVal = *static_cast<const LONGLONG*>(src->byref); break;
        case VT_CY: view.cyVal = *src->pcyVal; break;
        case VT_BSTR: view.bstrVal = *src->pbstrVal; break;
        case VT_DISPATCH:
        case VT_UNKNOWN: view.punkVal = *src->ppunkVal; break;
        default: return DISP_E_BADVARTYPE;
        }
    }
    return VariantCopy(dest, &view);
}

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt)
{
    if (!dest || !src)
        return E_INVALIDARG;
    VARIANT value;
    VariantInit(&value);
    HRESULT hr = VariantCopyInd(&value, src);
    if (FAILED(hr))
        return hr;
    VARIANT out;
    VariantInit(&out);
    if (value.vt == vt) {
        out = value; // already of the type: hand over what it holds
        VariantInit(&value);
    } else if ((value.vt & VT_ARRAY) || (vt & (VT_ARRAY | VT_BYREF))) {
        hr = DISP_E_TYPEMISMATCH;
    } else {
        hr = Convert(value, flags, vt, out);
    }
    VariantClear(&value);
    if (SUCCEEDED(hr))
        hr = VariantClear(dest); // fails for a locked array, which then stays where it is
    if (FAILED(hr)) {
        VariantClear(&out);
        return hr;
    }
    *dest = out;
    return S_OK;
}

COleVariant& COleVariant::operator=(COleVariant&& src) noexcept
{
    if (&src != this) {
        VariantClear(this);
        static_cast<VARIANT&>(*this) = src;
        VariantInit(&src);
    }
    return *this;
}

void COleVariant::ChangeType(VARTYPE vartype, VARIANT* src)
{
    HRESULT hr = VariantChangeType(this, src ? src : this, 0, vartype);
    if (FAILED(hr))
        AfxThrowOleException(hr);
}
