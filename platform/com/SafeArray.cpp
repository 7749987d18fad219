// SAFEARRAY of one or two dimensions: creation, bounds, checked element access and copies.
#include "platform/com/SafeArray.h"

#include "platform/com/Interfaces.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Bytes of one element of the type; 0 for a type that arrays do not hold.
ULONG ElementSize(VARTYPE vt)
{
    // The 0 of the default case is what makes SafeArrayCreate refuse a type, so a type becomes
    // storable by being listed here.
    switch (vt) {
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return 2;
    case VT_I4:
    case VT_UI4:
    case VT_R4:
    case VT_INT:
    case VT_UINT:
    case VT_ERROR:
        return 4;
    case VT_R8:
    case VT_CY:
    case VT_I8:
    case VT_UI8:
    case VT_DATE:
        return 8;
    case VT_BSTR:
        return sizeof(BSTR);
    case VT_DISPATCH:
    case VT_UNKNOWN:
        return sizeof(IUnknown*);
    case VT_VARIANT:
        return sizeof(VARIANT);
    default:
        return 0;
    }
}

// The flags mark the types whose elements own a string, a reference or a variant. SafeArrayDestroy
// visits the elements only when one is set, so a type that gets a case in ClearElement needs a
// flag here as well.
USHORT FeaturesOf(VARTYPE vt)
{
    switch (vt) {
    case VT_BSTR: return FADF_BSTR;
    case VT_DISPATCH: return FADF_DISPATCH;
    case VT_UNKNOWN: return FADF_UNKNOWN;
    case VT_VARIANT: return FADF_VARIANT;
    default: return 0;
    }
}

char* ElementAt(SAFEARRAY* array, size_t position)
{
    // position counts elements, not bytes, in memory order. It is not checked here; callers take
    // it from Position or from a loop over the element count.
    return static_cast<char*>(array->pvData) + position * array->cbElements;
}

// Releases what one element holds and zeroes it.
void ClearElement(SAFEARRAY* array, char* element)
{
    // The storage is raw bytes, so pointers are read out with memcpy rather than through a cast.
    switch (array->vt) {
    case VT_BSTR: {
        BSTR s;
        std::memcpy(&s, element, sizeof s);
        SysFreeString(s);
        break;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: {
        IUnknown* p;
        std::memcpy(&p, element, sizeof p);
        if (p)
            p->Release();
        break;
    }
    case VT_VARIANT:
        VariantClear(reinterpret_cast<VARIANT*>(element));
        break;
    default:
        break;
    }
    // After zeroing, a string or interface element is null and a variant is VT_EMPTY, so clearing
    // the element again releases nothing.
    std::memset(element, 0, array->cbElements);
}

// Writes a copy of the element value at source into target (zeroed storage of the same type).
HRESULT CopyElementInto(VARTYPE vt, ULONG size, char* target, const char* source)
{
    // target is overwritten without being released, so it must not own anything yet.
    switch (vt) {
    case VT_BSTR: {
        BSTR s;
        std::memcpy(&s, source, sizeof s);
        // Copying by stored length keeps zero characters inside the string. A null string stays
        // null, which the next check tells apart from a failed allocation.
        BSTR copy = s ? SysAllocStringLen(s, SysStringLen(s)) : nullptr;
        if (s && !copy)
            return E_OUTOFMEMORY;
        std::memcpy(target, &copy, sizeof copy);
        return S_OK;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: {
        IUnknown* p;
        std::memcpy(&p, source, sizeof p);
        // An interface element is shared, not cloned: the copy is the same pointer with one more
        // reference.
        if (p)
            p->AddRef();
        std::memcpy(target, &p, sizeof p);
        return S_OK;
    }
    case VT_VARIANT: {
        auto* v = reinterpret_cast<VARIANT*>(target);
        // VariantCopy clears its target before writing, so the target has to be a valid empty
        // variant first.
        VariantInit(v);
        return VariantCopy(v, reinterpret_cast<const VARIANT*>(source));
    }
    default:
        std::memcpy(target, source, size);
        return S_OK;
    }
}

// Position of the element at the indices in memory; false when an index is out of bounds.
bool Position(const SAFEARRAY* array, const LONG* indices, size_t& position)
{
    // The first index varies fastest. With 3 elements from 1 and 4 elements from 0, the indices
    // {2, 3} give (2 - 1) * 1 + 3 * 3 = 10.
    position = 0;
    size_t stride = 1;
    for (USHORT d = 0; d < array->cDims; ++d) {
        const SAFEARRAYBOUND& b = array->rgsabound[d];
        // The difference is taken in 64 bits, because an index far above a negative lower bound
        // would overflow a LONG.
        int64_t offset = static_cast<int64_t>(indices[d]) - b.lLbound;
        if (offset < 0 || offset >= static_cast<int64_t>(b.cElements))
            return false;
        position += static_cast<size_t>(offset) * stride;
        stride *= b.cElements;
    }
    return true;
}

} // namespace

namespace platform::com {

ULONG SafeArrayElementCount(const SAFEARRAY* array)
{
    if (!array)
        return 0;
    // One empty dimension makes the whole product 0. For arrays from SafeArrayCreate the product
    // fits, since that function limits it.
    ULONG count = 1;
    for (USHORT d = 0; d < array->cDims; ++d)
        count *= array->rgsabound[d].cElements;
    return count;
}

} // namespace platform::com

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds)
{
    ULONG size = ElementSize(vt);
    if (size == 0 || dims == 0 || dims > kSafeArrayMaxDims || !bounds)
        return nullptr;
    uint64_t count = 1;
    for (UINT d = 0; d < dims; ++d) {
        // The upper bound of each dimension must still be a LONG, also for an empty dimension
        // (lower bound - 1): else it wraps and a reader walks from the lower bound to LONG max.
        const int64_t upper = static_cast<int64_t>(bounds[d].lLbound) + bounds[d].cElements - 1;
        if (upper > std::numeric_limits<LONG>::max() || upper < std::numeric_limits<LONG>::min())
            return nullptr;
        // Checking after each factor keeps count small enough that the next 64-bit product cannot
        // overflow. The limit is 2147483647 bytes in total, so a VT_I4 array holds at most
        // 536870911 elements.
        count *= bounds[d].cElements;
        if (count > std::numeric_limits<int32_t>::max() / size)
            return nullptr;
    }
    // The zeroed header starts with no locks and a null pvData.
    auto* array = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY)));
    if (!array)
        return nullptr;
    array->cDims = static_cast<USHORT>(dims);
    array->fFeatures = FeaturesOf(vt);
    array->cbElements = size;
    array->vt = vt;
    for (UINT d = 0; d < dims; ++d)
        array->rgsabound[d] = bounds[d];
    // An array without elements is valid and keeps pvData null. Otherwise the storage is zeroed,
    // which is the state that CopyElementInto and ClearElement rely on.
    if (count > 0) {
        array->pvData = std::calloc(static_cast<size_t>(count), size);
        if (!array->pvData) {
            std::free(array);
            return nullptr;
        }
    }
    return array;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG count)
{
    SAFEARRAYBOUND bound{count, lowerBound};
    return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* array)
{
    if (!array)
        return S_OK;
    // A locked array is left whole, since a holder of the lock may still be using its data; the
    // caller has to unlock it and destroy it again.
    if (array->cLocks > 0)
        return DISP_E_ARRAYISLOCKED;
    ULONG count = platform::com::SafeArrayElementCount(array);
    // The elements must let go of what they own before the storage is freed. Plain numbers own
    // nothing and skip the walk.
    if (array->fFeatures & (FADF_BSTR | FADF_DISPATCH | FADF_UNKNOWN | FADF_VARIANT)) {
        for (ULONG i = 0; i < count; ++i)
            ClearElement(array, ElementAt(array, i));
    }
    std::free(array->pvData);
    std::free(array);
    return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** copy)
{
    if (!copy)
        return E_POINTER;
    *copy = nullptr;
    if (!source)
        return S_OK;
    // The copy gets the same type and bounds but starts unlocked, whatever the lock count of the
    // source.
    SAFEARRAY* target = SafeArrayCreate(source->vt, source->cDims, source->rgsabound);
    if (!target)
        return E_OUTOFMEMORY;
    ULONG count = platform::com::SafeArrayElementCount(source);
    for (ULONG i = 0; i < count; ++i) {
        HRESULT hr = CopyElementInto(source->vt, source->cbElements, ElementAt(target, i), ElementAt(source, i));
        if (FAILED(hr)) {
            // Elements not reached yet are still zero, so destroying the partial copy releases
            // just what was copied into it.
            SafeArrayDestroy(target);
            return hr;
        }
    }
    *copy = target;
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* array) { return array ? array->cDims : 0; }

UINT SafeArrayGetElemsize(SAFEARRAY* array) { return array ? array->cbElements : 0; }

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt)
{
    if (!array || !vt)
        return E_INVALIDARG;
    *vt = array->vt;
    return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound)
{
    if (!array || !bound)
        return E_INVALIDARG;
    // Dimensions are numbered from 1 for callers, while rgsabound starts at 0.
    if (dim < 1 || dim > array->cDims)
        return DISP_E_BADINDEX;
    *bound = array->rgsabound[dim - 1].lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound)
{
    if (!array || !bound)
        return E_INVALIDARG;
    if (dim < 1 || dim > array->cDims)
        return DISP_E_BADINDEX;
    // A lower bound of 1 with 5 elements gives 5. An empty dimension gives the lower bound minus
    // 1, so a loop from lower to upper bound does not run.
    const SAFEARRAYBOUND& b = array->rgsabound[dim - 1];
    *bound = static_cast<LONG>(static_cast<int64_t>(b.lLbound) + b.cElements - 1);
    return S_OK;
}

HRESULT SafeArrayPtrOfIndex(SAFEARRAY* array, const LONG* indices, void** element)
{
    if (!array || !indices || !element)
        return E_INVALIDARG;
    size_t position = 0;
    // The result points into the array's own storage: no copy is made, no reference added and no
    // lock taken, so it must not be used after the array is destroyed.
    if (!Position(array, indices, position))
        return DISP_E_BADINDEX;
    *element = ElementAt(array, position);
    return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* array, const LONG* indices, void* value)
{
    if (!value)
        return E_INVALIDARG;
    void* element = nullptr;
    HRESULT hr = SafeArrayPtrOfIndex(array, indices, &element);
    if (FAILED(hr))
        return hr;
    // The caller owns the copy and must free the string, release the reference or clear the
    // variant. Whatever value held before is overwritten without being released.
    return CopyElementInto(array->vt, array->cbElements, static_cast<char*>(value), static_cast<const char*>(element));
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, const LONG* indices, const void* value)
{
    void* element = nullptr;
    HRESULT hr = SafeArrayPtrOfIndex(array, indices, &element);
    if (FAILED(hr))
        return hr;
    // For strings and interfaces a null value is itself the value to store. The other types are
    // read through the pointer, so they need one.
    if (!value && array->vt != VT_BSTR && array->vt != VT_DISPATCH && array->vt != VT_UNKNOWN)
        return E_INVALIDARG;
    // Build the copy first, so that a failed copy leaves the element as it was.
    alignas(VARIANT) char copy[sizeof(VARIANT)] = {};
    // The buffer is sized and aligned for a VARIANT and starts zeroed, as CopyElementInto expects
    // of its target.
    switch (array->vt) {
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_UNKNOWN:
        // The value is the string or interface pointer itself.
        hr = CopyElementInto(array->vt, array->cbElements, copy, reinterpret_cast<const char*>(&value));
        break;
    default:
        hr = CopyElementInto(array->vt, array->cbElements, copy, static_cast<const char*>(value));
        break;
    }
    if (FAILED(hr))
        return hr;
    // The old value goes only after the new one has been copied, so storing an element's own
    // string back into it works.
    ClearElement(array, static_cast<char*>(element));
    // This moves ownership from the buffer to the element, which is why copy is not cleared
    // afterwards.
    std::memcpy(element, copy, array->cbElements);
    return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* array)
{
    if (!array)
        return E_INVALIDARG;
    // Locks are counted, so each one needs its own SafeArrayUnlock before SafeArrayDestroy accepts
    // the array.
    ++array->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* array)
{
    if (!array)
        return E_INVALIDARG;
    // An unlock without a matching lock is refused, which keeps the count from passing below zero.
    if (array->cLocks == 0)
        return E_UNEXPECTED;
    --array->cLocks;
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data)
{
    if (!array || !data)
        return E_INVALIDARG;
    // Access counts as a lock and must be ended with SafeArrayUnaccessData. The data pointer is
    // null for an array without elements.
    ++array->cLocks;
    *data = array->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) { return SafeArrayUnlock(array); }
