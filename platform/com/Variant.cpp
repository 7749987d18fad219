// VARIANT: initialisation, clearing, copies and type conversion.
#include "platform/com/Variant.h"

#include "platform/com/Interfaces.h"
#include "platform/com/OleException.h"
#include "platform/com/SafeArray.h"
#include "platform/text/Locale.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>

namespace {

bool IsInterface(VARTYPE vt) { return vt == VT_DISPATCH || vt == VT_UNKNOWN; }

// A scalar read from a variant: an exact integer where the source is one (a VT_UI8 above
// INT64_MAX is kept unsigned), an exact decimal where it is a text or a currency, else a
// double.
struct Number {
    enum Kind { Signed, Unsigned, Decimal, Real };
    Kind kind = Signed;
    int64_t i = 0;   // Signed
    uint64_t u = 0;  // Unsigned: a value above INT64_MAX
    double d = 0;    // Real, and the double nearest to a Decimal
    // Decimal: -1 when negative, times digits, times 10^exponent; digits has neither leading
    // nor trailing zeros and is empty for zero (a zero keeps its sign: "-0" reads as -0.0).
    bool negative = false;
    std::string digits;
    int64_t exponent = 0;

    double AsDouble() const
    {
        return kind == Signed ? static_cast<double>(i) : kind == Unsigned ? static_cast<double>(u) : d;
    }
    bool IsZero() const
    {
        switch (kind) {
        case Signed: return i == 0;
        case Unsigned: return false;
        case Decimal: return digits.empty();
        case Real: break;
        }
        return d == 0.0;
    }
    // The decimal as the C library reads it, "-1234e-4".
    std::string DecimalText() const
    {
        const std::string sign = negative ? "-" : "";
        if (digits.empty())
            return sign + "0";
        return sign + digits + "e" + std::to_string(exponent);
    }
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

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A written exponent is read up to this size: larger ones give the same result, and every
// exponent that a text's digit count can offset stays far below it.
constexpr int64_t kWrittenExponentLimit = 1'000'000'000'000'000;

// Decimal orders of magnitude beyond which a value is the same for every target: beyond
// 10^kOrderLimit every range overflows, below 10^-kOrderLimit every target reads zero (the
// smallest double is about 4.9e-324). Such values are replaced by 1e+-(kOrderLimit + 1), so that
// the C library never sees an exponent it would clamp.
constexpr int64_t kOrderLimit = 400;

// Makes n the decimal (negative) digits * 10^exponent, without leading and trailing zeros, with
// its nearest double; DISP_E_OVERFLOW when that double would be infinite. A value too small for
// a double reads as the nearest double it has (a subnormal number, or a zero of its sign).
HRESULT SetDecimal(Number& n, bool negative, std::string digits, int64_t exponent)
{
    const size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) {
        digits.clear();
        exponent = 0;
    } else {
        const size_t last = digits.find_last_not_of('0');
        exponent += static_cast<int64_t>(digits.size() - 1 - last);
        digits = digits.substr(first, last - first + 1);
        // The value lies in [10^(order - 1), 10^order).
        const int64_t order = exponent + static_cast<int64_t>(digits.size());
        if (order > kOrderLimit || order < -kOrderLimit) {
            digits = "1";
            exponent = order > 0 ? kOrderLimit : -kOrderLimit - 2;
        }
    }
    n.kind = Number::Decimal;
    n.negative = negative;
    n.digits = std::move(digits);
    n.exponent = exponent;
    n.d = strtod_l(n.DecimalText().c_str(), nullptr, platform::text::ClassicLocale());
    return std::isinf(n.d) ? DISP_E_OVERFLOW : S_OK;
}

// Reads a decimal number: an optional sign, digits with at most one '.', at least one digit,
// and an optional exponent ('e' or 'E', an optional sign, digits). Nothing else is a number:
// no hexadecimal, no "inf" or "nan".
HRESULT ParseDecimal(const std::string& s, Number& n)
{
    size_t at = 0;
    const bool negative = at < s.size() && s[at] == '-';
    if (at < s.size() && (s[at] == '-' || s[at] == '+'))
        ++at;
    std::string digits;
    int64_t exponent = 0;
    bool point = false;
    for (; at < s.size() && (IsDigit(s[at]) || (s[at] == '.' && !point)); ++at) {
        if (s[at] == '.') {
            point = true;
        } else {
            digits += s[at];
            exponent -= point ? 1 : 0;
        }
    }
    if (digits.empty())
        return DISP_E_TYPEMISMATCH;
    if (at < s.size() && (s[at] == 'e' || s[at] == 'E')) {
        ++at;
        const bool negativeExponent = at < s.size() && s[at] == '-';
        if (at < s.size() && (s[at] == '-' || s[at] == '+'))
            ++at;
        if (at == s.size() || !IsDigit(s[at]))
            return DISP_E_TYPEMISMATCH;
        int64_t written = 0;
        for (; at < s.size() && IsDigit(s[at]); ++at)
            written = std::min<int64_t>(written * 10 + (s[at] - '0'), kWrittenExponentLimit);
        exponent += negativeExponent ? -written : written;
    }
    if (at != s.size())
        return DISP_E_TYPEMISMATCH;
    return SetDecimal(n, negative, std::move(digits), exponent);
}

// The bytes that the C library counts as white space: a text may have them before and after
// its number.
constexpr const char* kWhiteSpace = " \t\n\v\f\r";

HRESULT ParseNumber(BSTR text, Number& n)
{
    const std::string s = platform::com::Utf8FromBstr(text);
    const size_t begin = s.find_first_not_of(kWhiteSpace);
    const size_t end = s.find_last_not_of(kWhiteSpace);
    if (begin == std::string::npos)
        return DISP_E_TYPEMISMATCH;
    return ParseDecimal(s.substr(begin, end - begin + 1), n);
}

// A currency: the 64-bit integer of ten-thousandths as the exact decimal it stands for.
void ReadCurrency(const CY& cy, Number& n)
{
    const bool negative = cy.int64 < 0;
    // The magnitude in unsigned arithmetic, where INT64_MIN has one.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(cy.int64) : static_cast<uint64_t>(cy.int64);
    SetDecimal(n, negative, std::to_string(magnitude), -4);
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
    case VT_CY: ReadCurrency(v.cyVal, n); return S_OK;
    case VT_BSTR: return ParseNumber(v.bstrVal, n);
    default: return DISP_E_TYPEMISMATCH;
    }
}

using Magnitude = unsigned __int128;

// Above every 64-bit magnitude: a result that reaches it is beyond every integer range.
constexpr Magnitude kBeyond64 = static_cast<Magnitude>(1) << 65;

// The magnitude q rounded half to even, given how the dropped rest compares with a half.
Magnitude RoundHalfEven(Magnitude q, int restAgainstHalf)
{
    return restAgainstHalf > 0 || (restAgainstHalf == 0 && (q & 1) != 0) ? q + 1 : q;
}

// The magnitude of the decimal times 10^scale, rounded half to even, exactly; kBeyond64 when it
// is larger than any 64-bit integer.
Magnitude DecimalMagnitude(const Number& n, int scale)
{
    const std::string& digits = n.digits;
    const long exponent = static_cast<long>(n.exponent + scale);
    const long length = static_cast<long>(digits.size());
    const long kept = std::max(0L, std::min(length, length + exponent));
    // An integer part of more than 21 digits lies beyond 2^64.
    if (length + exponent > 21)
        return kBeyond64;
    Magnitude q = 0;
    for (long k = 0; k < kept; ++k)
        q = q * 10 + static_cast<unsigned>(digits[static_cast<size_t>(k)] - '0');
    for (long k = 0; k < exponent; ++k)
        q *= 10;
    if (kept == length)
        return std::min(q, kBeyond64);
    // The dropped rest: its first digit is that of digits[kept] when the dropped digits start
    // there, else a zero; digits ends in a non-zero digit.
    const bool startsAtKept = length + exponent >= 0;
    const char firstDropped = startsAtKept ? digits[static_cast<size_t>(kept)] : '0';
    const bool moreAfterFirst = !startsAtKept || kept + 1 < length;
    int restAgainstHalf = firstDropped > '5' ? 1 : firstDropped < '5' ? -1 : moreAfterFirst ? 1 : 0;
    return std::min(RoundHalfEven(q, restAgainstHalf), kBeyond64);
}

// The magnitude of the double times 10^scale (scale 0 or 4), rounded half to even, exactly:
// the double is m * 2^e with an integer m of at most 53 bits.
Magnitude RealMagnitude(double d, int scale)
{
    if (d == 0.0)
        return 0;
    int e = 0;
    const double fraction = std::frexp(std::fabs(d), &e);
    Magnitude m = static_cast<Magnitude>(std::ldexp(fraction, 53));
    e -= 53;
    for (int k = 0; k < scale; ++k)
        m *= 10;
    if (e >= 0)
        return e > 64 || (m << e) >= kBeyond64 ? kBeyond64 : m << e;
    const int shift = -e;
    if (shift >= 120)
        return 0;  // m < 2^67: far below a half
    const Magnitude q = m >> shift;
    const Magnitude rest = m - (q << shift);
    const Magnitude half = static_cast<Magnitude>(1) << (shift - 1);
    return RoundHalfEven(q, rest > half ? 1 : rest < half ? -1 : 0);
}

// Whether the sign and the magnitude make a number in [lo, hi]; then out is that number.
bool FitInto(bool negative, Magnitude magnitude, int64_t lo, uint64_t hi, uint64_t& bits)
{
    if (magnitude == 0) {
        bits = 0;
        return true;
    }
    if (negative) {
        const uint64_t limit = lo < 0 ? 0 - static_cast<uint64_t>(lo) : 0;
        if (magnitude > limit)
            return false;
        bits = 0 - static_cast<uint64_t>(magnitude);
        return true;
    }
    if (magnitude > hi)
        return false;
    bits = static_cast<uint64_t>(magnitude);
    return true;
}

// The number times 10^scale (0, or 4 for a currency), rounded half to even as automation
// rounds, as the 64 bits of an integer in [lo, hi].
HRESULT ToBits(const Number& n, int scale, int64_t lo, uint64_t hi, uint64_t& bits)
{
    Magnitude power = 1;
    for (int k = 0; k < scale; ++k)
        power *= 10;
    bool fits = false;
    switch (n.kind) {
    case Number::Signed: {
        const bool negative = n.i < 0;
        const Magnitude magnitude = negative ? 0 - static_cast<uint64_t>(n.i) : static_cast<uint64_t>(n.i);
        fits = FitInto(negative, magnitude * power, lo, hi, bits);
        break;
    }
    case Number::Unsigned: fits = FitInto(false, n.u * power, lo, hi, bits); break;
    case Number::Decimal: fits = FitInto(n.negative, DecimalMagnitude(n, scale), lo, hi, bits); break;
    case Number::Real:
        fits = std::isfinite(n.d) && FitInto(std::signbit(n.d), RealMagnitude(n.d, scale), lo, hi, bits);
        break;
    }
    return fits ? S_OK : DISP_E_OVERFLOW;
}

// The number as an integer in [lo, hi].
HRESULT ToInteger(const Number& n, int64_t lo, int64_t hi, int64_t& out)
{
    uint64_t bits = 0;
    const HRESULT hr = ToBits(n, 0, lo, static_cast<uint64_t>(hi), bits);
    out = static_cast<int64_t>(bits);
    return hr;
}

// The number as a 64-bit unsigned integer.
HRESULT ToUnsigned64(const Number& n, uint64_t& out)
{
    return ToBits(n, 0, 0, std::numeric_limits<uint64_t>::max(), out);
}

// The number as a currency: ten-thousandths in a 64-bit integer.
HRESULT ToCurrency(const Number& n, CY& out)
{
    uint64_t bits = 0;
    const HRESULT hr = ToBits(n, 4, std::numeric_limits<int64_t>::min(),
                              static_cast<uint64_t>(std::numeric_limits<int64_t>::max()), bits);
    out.int64 = static_cast<int64_t>(bits);
    return hr;
}

// The number as a float: a decimal rounded once, from its digits.
HRESULT ToSingle(const Number& n, FLOAT& out)
{
    double d = n.AsDouble();
    if (n.kind == Number::Decimal) {
        const float f = strtof_l(n.DecimalText().c_str(), nullptr, platform::text::ClassicLocale());
        if (std::isinf(f))
            return DISP_E_OVERFLOW;
        d = f;
    }
    if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
        return DISP_E_OVERFLOW;
    out = static_cast<float>(d);
    return S_OK;
}

// A decimal in plain notation: "-1234.5678", "12", "0.0001".
std::string PlainDecimal(const Number& n)
{
    if (n.digits.empty())
        return "0";
    std::string text = n.digits;
    if (n.exponent >= 0) {
        text.append(static_cast<size_t>(n.exponent), '0');
    } else {
        const size_t fraction = static_cast<size_t>(-n.exponent);
        if (text.size() <= fraction)
            text.insert(0, fraction - text.size() + 1, '0');
        text.insert(text.size() - fraction, 1, '.');
    }
    return (n.negative ? "-" : "") + text;
}

// Integers and currencies exactly; doubles as "%.7g" (single precision) or "%.15g" in the "C"
// locale, whatever locale is set.
std::string FormatNumber(const Number& n, VARTYPE sourceType)
{
    if (n.kind == Number::Signed)
        return std::to_string(n.i);
    if (n.kind == Number::Unsigned)
        return std::to_string(n.u);
    if (n.kind == Number::Decimal)
        return PlainDecimal(n);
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
    case VT_R4: hr = ToSingle(n, out.fltVal); break;
    case VT_R8:
    case VT_DATE: out.dblVal = n.AsDouble(); break;
    case VT_CY: hr = ToCurrency(n, out.cyVal); break;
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
