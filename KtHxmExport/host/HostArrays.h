#pragma once
// Readers of the arrays that host members deliver in a VARIANT: arrays of objects (the 3D objects
// of a building, story or room), arrays of floats (a transformation, the geodetic points) and the
// macro text of a window. Every reader checks the variant's type, the number of dimensions and
// the bounds before it reads, and never reads past the end of an array: a variant of another
// kind is "no array", and elements that cannot be read are skipped.
#include "KtHxmExport/host/HostProxy.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Variant.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace host {

// The objects of a one-dimensional array of objects, in index order.
template <typename T>
struct CHostObjectArray {
    bool isArray = false;  // the variant held a one-dimensional array of objects
    LONG lowerBound = 0;   // bounds of dimension 1; both 0 when there is no array
    LONG upperBound = 0;
    std::vector<T> items;  // the elements that could be read and hold an interface

    // Whether the index loop of a reader runs at all: true for a non-empty array and, with the
    // bounds 0 and 0, also when there is no array; false only for an empty array.
    bool VisitsIndexes() const { return upperBound >= lowerBound; }
};

// The same without the item proxy type (the elements' dispatch references).
struct CHostDispatchArray {
    bool isArray = false;
    LONG lowerBound = 0;
    LONG upperBound = 0;
    std::vector<platform::com::ComPtr<IDispatch>> items;
};

// Reads a VARIANT holding an array (VT_ARRAY, or by reference) of VT_DISPATCH, VT_UNKNOWN or
// VT_VARIANT elements of one dimension. Elements that are empty, hold no interface or do not
// answer IDispatch are left out.
CHostDispatchArray ReadDispatchArray(const VARIANT& value);

template <typename T>
CHostObjectArray<T> ReadObjectArray(const VARIANT& value)
{
    CHostDispatchArray raw = ReadDispatchArray(value);
    CHostObjectArray<T> result;
    result.isArray = raw.isArray;
    result.lowerBound = raw.lowerBound;
    result.upperBound = raw.upperBound;
    result.items.reserve(raw.items.size());
    for (auto& item : raw.items)
        result.items.push_back(T(item.Detach()));
    return result;
}

// A float array of one or two dimensions, its values copied in memory order (dimension 1 varies
// fastest).
struct CHostFloatArray {
    UINT dims = 0;
    LONG lowerBound[2] = {0, 0};
    LONG upperBound[2] = {0, 0}; // a dimension without elements has upper = lower - 1
    std::vector<float> values;

    // The value at the indices (i2 is ignored for one dimension); nullopt out of bounds.
    std::optional<float> At(LONG i1, LONG i2 = 0) const;
};

// Reads a VARIANT holding exactly an array of R4 (VT_ARRAY | VT_R4, or by reference) of one or
// two dimensions; nullopt for anything else.
std::optional<CHostFloatArray> ReadFloatArray(const VARIANT& value);

// A transformation: the first 16 floats (a 4 x 4 matrix, row by row) of an R4 array of at
// least 16 values; nullopt when the variant holds no such array, and the matrix is left out.
std::optional<std::array<float, 16>> ReadTransformation(const VARIANT& value);

// The macro text of a window: the elements of a one-dimensional array joined in index order.
// Text elements (VT_BSTR, or VT_VARIANT holding a text) are appended as they stand; integer
// elements (I2, I4, UI1, ...) each give one character, the value's low byte, when they are not 0.
// Elements that cannot be read are skipped; an empty array gives the empty text; nullopt when the
// variant holds no such array.
std::optional<std::string> ReadTextArray(const VARIANT& value);

} // namespace host
