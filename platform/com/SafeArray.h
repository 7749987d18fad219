#pragma once
// SAFEARRAY: arrays of one or two dimensions with bounds, as the automation layer passes them in
// a VARIANT (vt = VT_ARRAY | element type). Every element access checks the dimension count
// and the bounds.
//
// Dimensions are numbered from 1. An index vector lists one index per dimension in dimension
// order (indices[0] is the index in dimension 1). In memory dimension 1 varies fastest: the
// element (i1, i2) of a two-dimensional array lies at position
// (i1 - lbound1) + (i2 - lbound2) * count1.
#include "platform/com/ComTypes.h"
#include "platform/com/Variant.h"

struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
};

constexpr USHORT kSafeArrayMaxDims = 2;

// Feature flags: what the elements hold, and so how they are copied and released.
constexpr USHORT FADF_BSTR = 0x0100;
constexpr USHORT FADF_UNKNOWN = 0x0200;
constexpr USHORT FADF_DISPATCH = 0x0400;
constexpr USHORT FADF_VARIANT = 0x0800;

struct SAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    void* pvData;
    SAFEARRAYBOUND rgsabound[kSafeArrayMaxDims]; // rgsabound[0] is dimension 1
    VARTYPE vt;                                  // element type
};
using LPSAFEARRAY = SAFEARRAY*;

// Element types: VT_I2, VT_I4, VT_R4, VT_R8, VT_CY, VT_BOOL (VARIANT_BOOL), VT_BSTR, VT_DISPATCH,
// VT_UNKNOWN, VT_VARIANT, VT_UI1, VT_I1, VT_UI2, VT_UI4, VT_INT, VT_UINT, VT_I8, VT_UI8.
// Creation gives zeroed elements; null for an unknown type, no or more than two dimensions, or
// a size that does not fit.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds);
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG count);
// Releases the elements (strings, interfaces, variants) and the array; DISP_E_ARRAYISLOCKED
// while locked. Null is allowed.
HRESULT SafeArrayDestroy(SAFEARRAY* array);
HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** copy);

UINT SafeArrayGetDim(SAFEARRAY* array);
UINT SafeArrayGetElemsize(SAFEARRAY* array);
HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt);
// Bounds of dimension dim (1-based): DISP_E_BADINDEX for a dimension that does not exist.
HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound);
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound);

// Copies the element at the indices into *value (a new BSTR, an AddRef'd interface, a deep copy
// of a variant); DISP_E_BADINDEX out of bounds. The caller owns what it receives.
HRESULT SafeArrayGetElement(SAFEARRAY* array, const LONG* indices, void* value);
// Stores a copy of *value at the indices, releasing what was there. For VT_BSTR, VT_DISPATCH and
// VT_UNKNOWN, value is the BSTR or the interface pointer itself (not its address).
HRESULT SafeArrayPutElement(SAFEARRAY* array, const LONG* indices, const void* value);
// Address of an element inside the array (no copy); DISP_E_BADINDEX out of bounds.
HRESULT SafeArrayPtrOfIndex(SAFEARRAY* array, const LONG* indices, void** element);

HRESULT SafeArrayLock(SAFEARRAY* array);
HRESULT SafeArrayUnlock(SAFEARRAY* array);
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);

namespace platform::com {
// The number of elements of all dimensions; 0 for null.
ULONG SafeArrayElementCount(const SAFEARRAY* array);
} // namespace platform::com
