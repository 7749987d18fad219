#pragma once
// VARIANT: a tagged value of the automation layer, and the functions that initialise, copy,
// clear and convert it. A VARIANT owns what it holds (a BSTR, a reference on an interface, an
// array) unless it is by reference (VT_BYREF), in which case it only points at the caller's
// variable.
#include "platform/com/Bstr.h"
#include "platform/com/ComTypes.h"

struct IUnknown;
struct IDispatch;
struct SAFEARRAY;

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VOID = 24,
    VT_HRESULT = 25,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};

// A narrow (UTF-8) text parameter of the dispatch driver: passed as const char*, it reaches the
// server as a VT_BSTR. It is a parameter code only; no VARIANT ever holds it.
constexpr VARTYPE VT_BSTRA = 14;

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        FLOAT fltVal;
        DOUBLE dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        CY cyVal;
        DOUBLE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        INT intVal;
        UINT uintVal;
        ULONG ulVal;
        USHORT uiVal;
        BYTE* pbVal;
        SHORT* piVal;
        LONG* plVal;
        FLOAT* pfltVal;
        DOUBLE* pdblVal;
        VARIANT_BOOL* pboolVal;
        SCODE* pscode;
        CY* pcyVal;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        SAFEARRAY** pparray;
        VARIANT* pvarVal;
        void* byref;
    };
};
using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;

// Flags of VariantChangeType.
constexpr USHORT VARIANT_NOVALUEPROP = 0x1;
constexpr USHORT VARIANT_ALPHABOOL = 0x2;

void VariantInit(VARIANT* var);
// Releases what the variant holds (string, interface, array) and leaves it VT_EMPTY.
HRESULT VariantClear(VARIANT* var);
// Clears dest, then makes it a deep copy of src (strings and arrays copied, interfaces AddRef'd).
// A dest that cannot be cleared (DISP_E_ARRAYISLOCKED) is left as it was, with that error.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
// As VariantCopy, but a by-reference source is copied as the value it points to. A reference
// to a variant that is itself by reference is refused (E_INVALIDARG).
HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src);
// Converts src to the type vt into dest (dest may be src). Numbers convert with range checks
// (DISP_E_OVERFLOW; VT_UI8 holds 0 to 2^64 - 1, VT_CY +-922337203685477.5807) and round half to
// even, exactly: texts and currencies as the decimals they stand for, doubles as the binary
// fractions they are. Texts are decimal numbers with '.' (an optional sign, digits with at most
// one point, an optional exponent), with white space (" \t\n\v\f\r") allowed before and
// after, whatever locale the process has set; anything else, hexadecimal, "inf" and "nan"
// included, truth words ("True", "false") too, is DISP_E_TYPEMISMATCH. Texts of any length
// convert as the value they stand for, however many digits they or their exponents have. A
// text too large for a double is DISP_E_OVERFLOW, one too small reads as the nearest double (a
// subnormal number, or a zero of the text's sign, as "-0.0" is). Numbers are written with '.':
// integers and currencies exactly, doubles with 15 significant digits (floats with 7). BOOL
// becomes VARIANT_TRUE / VARIANT_FALSE, VT_UNKNOWN becomes VT_DISPATCH by QueryInterface,
// VT_EMPTY becomes the zero value of the target. Arrays are not converted. On failure, and
// where dest cannot be cleared, dest stays as it was.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt);

// The class library's owning variant: initialised on construction, cleared on destruction.
class COleVariant : public VARIANT {
public:
    COleVariant() { VariantInit(this); }
    COleVariant(const VARIANT& src) { VariantInit(this); VariantCopy(this, &src); }
    COleVariant(const COleVariant& src) : COleVariant(static_cast<const VARIANT&>(src)) {}
    COleVariant(COleVariant&& src) noexcept : VARIANT(src) { VariantInit(&src); }
    explicit COleVariant(LONG value) { VariantInit(this); vt = VT_I4; lVal = value; }
    explicit COleVariant(SHORT value) { VariantInit(this); vt = VT_I2; iVal = value; }
    explicit COleVariant(float value) { VariantInit(this); vt = VT_R4; fltVal = value; }
    explicit COleVariant(double value) { VariantInit(this); vt = VT_R8; dblVal = value; }
    explicit COleVariant(const char* utf8) { VariantInit(this); vt = VT_BSTR; bstrVal = platform::com::BstrFromUtf8(utf8 ? utf8 : ""); }
    COleVariant& operator=(const VARIANT& src) { if (&src != this) VariantCopy(this, &src); return *this; }
    COleVariant& operator=(const COleVariant& src) { return *this = static_cast<const VARIANT&>(src); }
    COleVariant& operator=(COleVariant&& src) noexcept;
    ~COleVariant() { VariantClear(this); }

    void Clear() { VariantClear(this); }
    // Gives up what it holds without releasing it.
    VARIANT Detach() { VARIANT v = *this; VariantInit(this); return v; }
    // Converts in place; throws COleException when the conversion fails.
    void ChangeType(VARTYPE vartype, VARIANT* src = nullptr);
};
