// VARIANT: initialisation, clearing, copies and type conversion.
#include "platform/com/Variant.h"

#include "platform/com/Interfaces.h"
#include "platform/com/OleException.h"
#include "platform/com/SafeArray.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

bool IsInterface(VARTYPE vt) { return vt == VT_DISPATCH || vt == VT_UNKNOWN; }

// A scalar read from a variant: an exact integer where the source is one, else a double.
struct Number {
    bool integral = true;
    int64_t i = 0;
    double d = 0;
    double AsDouble() const { return integral ? static_cast<double>(i) : d; }
};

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
    // strtod and strtoll read '.' as the decimal point: nothing here calls setlocale.
    errno = 0;
    char* stop = nullptr;
    long long integer = std::strtoll(s.c_str(), &stop, 10);
    if (*stop == 0 && errno == 0) {
        n.i = integer;
        return S_OK;
    }
    errno = 0;
    double value = std::strtod(s.c_str(), &stop);
    if (*stop != 0)
        return DISP_E_TYPEMISMATCH;
    if (errno == ERANGE || !std::isfinite(value))
        return DISP_E_OVERFLOW;
    n.integral = false;
    n.d = value;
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
    case VT_UI8:
        if (static_cast<uint64_t>(v.llVal) > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return DISP_E_OVERFLOW;
        n.i = v.llVal;
        return S_OK;
    case VT_BOOL: n.i = v.boolVal ? -1 : 0; return S_OK;
    case VT_R4: n.integral = false; n.d = v.fltVal; return S_OK;
    case VT_R8:
    case VT_DATE: n.integral = false; n.d = v.dblVal; return S_OK;
    case VT_CY:
        if (v.cyVal.int64 % 10000 == 0) {
            n.i = v.cyVal.int64 / 10000;
        } else {
            n.integral = false;
            n.d = static_cast<double>(v.cyVal.int64) / 10000.0;
        }
        return S_OK;
    case VT_BSTR: return ParseNumber(v.bstrVal, n);
    default: return DISP_E_TYPEMISMATCH;
    }
}

// The number as an integer in [lo, hi]; doubles round half to even, as automation does.
HRESULT ToInteger(const Number& n, int64_t lo, int64_t hi, int64_t& out)
{
    if (n.integral) {
        if (n.i < lo || n.i > hi)
            return DISP_E_OVERFLOW;
        out = n.i;
        return S_OK;
    }
    if (!std::isfinite(n.d))
        return DISP_E_OVERFLOW;
    double r = std::nearbyint(n.d);
    if (r < static_cast<double>(lo) || r > static_cast<double>(hi))
        return DISP_E_OVERFLOW;
    out = static_cast<int64_t>(r);
    return S_OK;
}

std::string FormatNumber(const Number& n, VARTYPE sourceType)
{
    if (n.integral)
        return std::to_string(n.i);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, sourceType == VT_R4 ? "%.7g" : "%.15g", n.d);
    return buffer;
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
    case VT_UI8: hr = integer(0, std::numeric_limits<int64_t>::max()); out.llVal = i; break;
    case VT_BOOL: out.boolVal = (n.integral ? n.i != 0 : n.d != 0.0) ? VARIANT_TRUE : VARIANT_FALSE; break;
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
        double scaled = n.integral ? static_cast<double>(n.i) * 10000.0 : n.d * 10000.0;
        if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18)
            return DISP_E_OVERFLOW;
        out.cyVal.int64 = n.integral ? n.i * 10000 : static_cast<int64_t>(std::nearbyint(scaled));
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
    VariantClear(dest);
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
    if (vt == VT_VARIANT)
        return VariantCopyInd(dest, src->pvarVal);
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
    if (FAILED(hr)) {
        VariantClear(&out);
        return hr;
    }
    VariantClear(dest);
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
