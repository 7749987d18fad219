#pragma once
// COleDispatchDriver: the class library's client of an IDispatch. It holds one dispatch pointer
// and an auto-release flag, and calls members by DISPID with typed results and parameters.
//
// InvokeHelper(dispid, flags, vtRet, pvRet, paramInfo, ...):
//   flags     DISPATCH_METHOD, DISPATCH_PROPERTYGET (or both), DISPATCH_PROPERTYPUT
//   paramInfo one byte per argument, in call order: a VARTYPE code, plus VTS_BYREF (0x40) for a
//             by-reference argument; build it from the VTS_* strings (VTS_I4 VTS_BSTR) or from
//             the bytes of a member table. Null or "" for no arguments.
//   ...       the arguments as plain C values, in call order:
//               VT_I2, VT_I4, VT_BOOL, VT_UI1: int      VT_R4, VT_R8: double (a float is promoted)
//               VT_BSTRA (14, VTS_BSTR): const char* UTF-8 text, sent as a BSTR
//               VT_BSTR (8, VTS_WBSTR):  const OLECHAR* (a BSTR or any UTF-16 text)
//               VT_DISPATCH: IDispatch*  VT_UNKNOWN: IUnknown*  VT_VARIANT: const VARIANT*
//               VT_CY: const CY*
//             by reference, the address of the caller's variable, which the server fills:
//               VTS_PI2 SHORT*  VTS_PI4 LONG*  VTS_PR4 float*  VTS_PR8 double*
//               VTS_PBOOL BOOL* (32 bits; the server's value is normalised to 0 or 1)
//               VTS_PBSTR BSTR* (the caller frees the string)  VTS_PDISPATCH IDispatch**
//               VTS_PUNKNOWN IUnknown**  VTS_PVARIANT VARIANT* (the caller clears it)
//   vtRet/pvRet the result, converted to vtRet (VT_EMPTY: no result; pvRet may be null):
//               VT_I2 SHORT*  VT_I4 LONG*  VT_R4 float*  VT_R8 double*  VT_CY CY*
//               VT_BOOL BOOL* (0 or 1)  VT_BSTR std::string* (UTF-8)
//               VT_DISPATCH IDispatch** (a new reference or null; the caller releases it)
//               VT_UNKNOWN IUnknown**  VT_VARIANT VARIANT* (overwritten without being cleared;
//               the caller clears it)
// Failures throw: COleDispatchException when the server reports an exception of its own,
// COleException (status code) otherwise, also when the result cannot be converted, and
// COleException(E_POINTER) when no dispatch pointer is held.
#include "platform/com/ComTypes.h"
#include "platform/com/Interfaces.h"
#include "platform/com/OleException.h"
#include "platform/com/Variant.h"

#include <cstdarg>

constexpr BYTE VTS_BYREF = 0x40;

#define VTS_NONE ""
#define VTS_I2 "\x02"
#define VTS_I4 "\x03"
#define VTS_R4 "\x04"
#define VTS_R8 "\x05"
#define VTS_CY "\x06"
#define VTS_WBSTR "\x08"
#define VTS_DISPATCH "\x09"
#define VTS_SCODE "\x0A"
#define VTS_BOOL "\x0B"
#define VTS_VARIANT "\x0C"
#define VTS_UNKNOWN "\x0D"
#define VTS_BSTR "\x0E"
#define VTS_UI1 "\x11"
#define VTS_PI2 "\x42"
#define VTS_PI4 "\x43"
#define VTS_PR4 "\x44"
#define VTS_PR8 "\x45"
#define VTS_PCY "\x46"
#define VTS_PWBSTR "\x48"
#define VTS_PBSTR "\x48"
#define VTS_PDISPATCH "\x49"
#define VTS_PBOOL "\x4B"
#define VTS_PVARIANT "\x4C"
#define VTS_PUNKNOWN "\x4D"

class COleDispatchDriver {
public:
    COleDispatchDriver() = default;
    // Takes over the reference that dispatch carries (released on destruction when autoRelease).
    explicit COleDispatchDriver(LPDISPATCH dispatch, BOOL autoRelease = TRUE);
    // Shares the pointer and adds a reference.
    COleDispatchDriver(const COleDispatchDriver& other);
    COleDispatchDriver(COleDispatchDriver&& other) noexcept;
    // Releases the pointer held, takes the other's pointer and adds a reference.
    COleDispatchDriver& operator=(const COleDispatchDriver& other);
    COleDispatchDriver& operator=(COleDispatchDriver&& other) noexcept;
    virtual ~COleDispatchDriver();

    // Creates the object of a class (by CLSID or ProgID) through the class registry and holds
    // its IDispatch. FALSE on failure, with the status in *error when given.
    BOOL CreateDispatch(REFCLSID clsid, COleException* error = nullptr);
    BOOL CreateDispatch(LPCTSTR progID, COleException* error = nullptr);

    void AttachDispatch(LPDISPATCH dispatch, BOOL autoRelease = TRUE); // releases the old one first
    LPDISPATCH DetachDispatch();  // gives up the pointer without releasing it
    void ReleaseDispatch();       // releases it when auto-release is on; holds null afterwards
    operator LPDISPATCH() const { return m_lpDispatch; }

    void InvokeHelper(DISPID dispid, WORD flags, VARTYPE vtRet, void* pvRet, const BYTE* paramInfo, ...);
    void InvokeHelper(DISPID dispid, WORD flags, VARTYPE vtRet, void* pvRet, const char* paramInfo, ...);
    void InvokeHelper(DISPID dispid, WORD flags, VARTYPE vtRet, void* pvRet, std::nullptr_t);
    void InvokeHelperV(DISPID dispid, WORD flags, VARTYPE vtRet, void* pvRet, const BYTE* paramInfo, va_list args);

    void GetProperty(DISPID dispid, VARTYPE vtProp, void* pvProp) const;
    void SetProperty(DISPID dispid, VARTYPE vtProp, ...); // one argument of type vtProp

    LPDISPATCH m_lpDispatch = nullptr;
    BOOL m_bAutoRelease = TRUE;
};
