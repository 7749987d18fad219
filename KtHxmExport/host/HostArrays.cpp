// Checked readers of the arrays that host members deliver in a VARIANT.
#include "KtHxmExport/host/HostArrays.h"

#include "platform/com/Bstr.h"
#include "platform/com/Interfaces.h"
#include "platform/com/SafeArray.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace host {
namespace {

// The array that a variant holds and the element type that the variant names; null without one,
// or when the array's own element type or element size disagrees with the variant.
SAFEARRAY* ArrayOf(const VARIANT& value, VARTYPE& elementType)
{
    if ((value.vt & VT_ARRAY) == 0)
        return nullptr;
    SAFEARRAY* array = nullptr;
    // By reference, the variant holds the address of the array pointer, so one more step is
    // needed, and either pointer may be null. The array stays the variant's in both cases; the
    // readers only borrow it and must not destroy it.
    if (value.vt & VT_BYREF)
        array = value.pparray ? *value.pparray : nullptr;
    else
        array = value.parray;
    if (array == nullptr)
        return nullptr;
    elementType = static_cast<VARTYPE>(value.vt & VT_TYPEMASK);
    VARTYPE own = VT_EMPTY;
    // The readers choose the size of their element buffers from elementType, so an array that
    // really holds another type would make SafeArrayGetElement write past them.
    if (FAILED(SafeArrayGetVartype(array, &own)) || own != elementType)
        return nullptr;
    return array;
}

// Bounds of dimension 1 of a one-dimensional array; false when they cannot be read.
bool BoundsOf(SAFEARRAY* array, LONG& lower, LONG& upper)
{
    if (SafeArrayGetDim(array) != 1)
        return false;
    LONG lo = 0;
    LONG hi = 0;
    // Both bounds go into locals first, so a failure at the second leaves the caller's variables
    // unchanged.
    if (FAILED(SafeArrayGetLBound(array, 1, &lo)) || FAILED(SafeArrayGetUBound(array, 1, &hi)))
        return false;
    lower = lo;
    upper = hi;
    return true;
}

// Answers with a new reference from QueryInterface and leaves the caller's own reference alone, so
// the caller still has to release what it holds. A null object gives an empty pointer.
platform::com::ComPtr<IDispatch> DispatchOf(IUnknown* object)
{
    platform::com::ComPtr<IDispatch> dispatch;
    if (object != nullptr && FAILED(object->QueryInterface(IID_IDispatch, dispatch.PutVoid())))
        dispatch.Reset();
    return dispatch;
}

// The element at index of an array of dispatch, unknown or variant elements, as IDispatch.
platform::com::ComPtr<IDispatch> DispatchElement(SAFEARRAY* array, VARTYPE type, LONG index)
{
    if (type == VT_DISPATCH || type == VT_UNKNOWN) {
        IUnknown* object = nullptr;
        if (FAILED(SafeArrayGetElement(array, &index, &object)) || object == nullptr)
            return {};
        // SafeArrayGetElement has added a reference to the object. Attach takes that one over
        // without adding another, and it is released on return, after DispatchOf has obtained its
        // own.
        auto owned = platform::com::ComPtr<IUnknown>::Attach(object);
        return DispatchOf(owned.Get());
    }
    COleVariant element;
    if (FAILED(SafeArrayGetElement(array, &index, static_cast<VARIANT*>(&element))))
        return {};
    // The type must match exactly, so a variant that holds its object by reference gives nothing.
    // The element keeps its own reference and releases it at the end of the scope.
    if (element.vt == VT_DISPATCH || element.vt == VT_UNKNOWN)
        return DispatchOf(element.punkVal);
    return {};
}

// The low byte of an integer element as a character; nothing for 0.
void AppendCode(std::string& text, int64_t value)
{
    // Only the low byte counts: 321 is 0x141 and gives 0x41, the letter A, while 256 has the low
    // byte 0 and adds nothing. Leaving out zeros keeps terminators and padding out of the text.
    const auto code = static_cast<unsigned char>(value & 0xFF);
    if (value != 0 && code != 0)
        text.push_back(static_cast<char>(code));
}

// Has to list the same types as the switch in IntegerElement: a type accepted only here would pass
// the check in ReadTextArray, and then each of its elements would be skipped.
bool IsIntegerType(VARTYPE type)
{
    switch (type) {
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
        return true;
    default:
        return false;
    }
}

// An integer element read into a variable of its own size.
std::optional<int64_t> IntegerElement(SAFEARRAY* array, VARTYPE type, LONG index)
{
    // SafeArrayGetElement writes as many bytes as an element has, so each case offers a variable
    // of just that size before widening to 64 bits. Reading straight into value would leave the
    // sign of negative elements unextended.
    HRESULT hr = E_FAIL;
    int64_t value = 0;
    switch (type) {
    case VT_I1: { int8_t v = 0; hr = SafeArrayGetElement(array, &index, &v); value = v; break; }
    case VT_UI1: { uint8_t v = 0; hr = SafeArrayGetElement(array, &index, &v); value = v; break; }
    case VT_I2: { int16_t v = 0; hr = SafeArrayGetElement(array, &index, &v); value = v; break; }
    case VT_UI2: { uint16_t v = 0; hr = SafeArrayGetElement(array, &index, &v); value = v; break; }
    case VT_I4:
    case VT_INT: { int32_t v = 0; hr = SafeArrayGetElement(array, &index, &v); value = v; break; }
    case VT_UI4:
    case VT_UINT: { uint32_t v = 0; hr = SafeArrayGetElement(array, &index, &v); value = v; break; }
    default: return std::nullopt;
    }
    if (FAILED(hr))
        return std::nullopt;
    return value;
}

void AppendVariant(std::string& text, const VARIANT& element)
{
    if (element.vt == VT_BSTR) {
        text += platform::com::Utf8FromBstr(element.bstrVal);
        return;
    }
    COleVariant number;
    // The type test comes first because VariantChangeType would also convert floats, dates and
    // booleans to a number. An unsigned value above 2147483647 does not fit VT_I4, so the
    // conversion fails and the element adds nothing.
    if (IsIntegerType(element.vt) && SUCCEEDED(VariantChangeType(&number, &element, 0, VT_I4)))
        AppendCode(text, number.lVal);
}

} // namespace

CHostDispatchArray ReadDispatchArray(const VARIANT& value)
{
    CHostDispatchArray result;
    VARTYPE type = VT_EMPTY;
    SAFEARRAY* array = ArrayOf(value, type);
    if (array == nullptr || (type != VT_DISPATCH && type != VT_UNKNOWN && type != VT_VARIANT))
        return result;
    LONG lower = 0;
    LONG upper = 0;
    if (!BoundsOf(array, lower, upper))
        return result;
    result.isArray = true;
    result.lowerBound = lower;
    result.upperBound = upper;
    // The 64-bit counter lets the loop end when upper is the largest LONG, where a LONG counter
    // would overflow. An empty array, such as bounds 0 and -1, never enters the loop but still has
    // isArray set.
    for (int64_t index = lower; index <= upper; ++index) {
        auto item = DispatchElement(array, type, static_cast<LONG>(index));
        // Skipped elements leave no gap, so a position in items is not an array index: with bounds
        // 1 to 3 and an empty element 2, items[1] is element 3.
        if (item)
            result.items.push_back(std::move(item));
    }
    return result;
}

std::optional<float> CHostFloatArray::At(LONG i1, LONG i2) const
{
    // Widened before subtracting, since the distance between two LONG bounds may not fit a LONG.
    const int64_t count1 = int64_t{upperBound[0]} - lowerBound[0] + 1;
    if (i1 < lowerBound[0] || i1 > upperBound[0])
        return std::nullopt;
    int64_t position = int64_t{i1} - lowerBound[0];
    if (dims == 2) {
        if (i2 < lowerBound[1] || i2 > upperBound[1])
            return std::nullopt;
        // Dimension 1 varies fastest, so each step of i2 skips a whole run of count1 values. With
        // bounds 1 to 3 and 1 to 4, At(2, 3) gives 1 + 2 * 3 = position 7.
        position += (int64_t{i2} - lowerBound[1]) * count1;
    }
    if (position < 0 || position >= static_cast<int64_t>(values.size()))
        return std::nullopt;
    return values[static_cast<size_t>(position)];
}

std::optional<CHostFloatArray> ReadFloatArray(const VARIANT& value)
{
    VARTYPE type = VT_EMPTY;
    SAFEARRAY* array = ArrayOf(value, type);
    if (array == nullptr || type != VT_R4 || SafeArrayGetElemsize(array) != sizeof(float))
        return std::nullopt;
    CHostFloatArray result;
    result.dims = SafeArrayGetDim(array);
    // Must precede the loop, because the bound arrays of the result have room for two dimensions
    // only.
    if (result.dims < 1 || result.dims > 2)
        return std::nullopt;
    for (UINT dim = 1; dim <= result.dims; ++dim) {
        if (FAILED(SafeArrayGetLBound(array, dim, &result.lowerBound[dim - 1])) ||
            FAILED(SafeArrayGetUBound(array, dim, &result.upperBound[dim - 1])))
            return std::nullopt;
    }
    const ULONG count = platform::com::SafeArrayElementCount(array);
    void* data = nullptr;
    // Locks the array until SafeArrayUnaccessData, so a return added between the two has to unlock
    // it first.
    if (FAILED(SafeArrayAccessData(array, &data)))
        return std::nullopt;
    // An array without elements still gives a result, with its bounds and no values, and differs
    // in this from nullopt.
    if (data != nullptr && count > 0) {
        result.values.resize(count);
        std::memcpy(result.values.data(), data, count * sizeof(float));
    }
    SafeArrayUnaccessData(array);
    return result;
}

std::optional<std::array<float, 16>> ReadTransformation(const VARIANT& value)
{
    const auto values = ReadFloatArray(value);
    // Only the number of values matters, not dimensions or bounds: a flat array of 16 and a 4 by 4
    // array are both accepted, and of 20 values the last four are ignored.
    if (!values || values->values.size() < 16)
        return std::nullopt;
    std::array<float, 16> matrix{};
    std::copy_n(values->values.begin(), 16, matrix.begin());
    return matrix;
}

std::optional<std::string> ReadTextArray(const VARIANT& value)
{
    VARTYPE type = VT_EMPTY;
    SAFEARRAY* array = ArrayOf(value, type);
    if (array == nullptr || (type != VT_BSTR && type != VT_VARIANT && !IsIntegerType(type)))
        return std::nullopt;
    LONG lower = 0;
    LONG upper = 0;
    if (!BoundsOf(array, lower, upper))
        return std::nullopt;
    std::string text;
    // For integer elements 72, 0 and 105 the text becomes "Hi", as the zero adds nothing.
    for (int64_t i = lower; i <= upper; ++i) {
        LONG index = static_cast<LONG>(i);
        if (type == VT_BSTR) {
            BSTR element = nullptr;
            if (SUCCEEDED(SafeArrayGetElement(array, &index, &element)))
                text += platform::com::Utf8FromBstr(element);
            // The element is a copy that belongs to this loop. It is freed after a failed read
            // too, since SysFreeString accepts null.
            SysFreeString(element);
        } else if (type == VT_VARIANT) {
            COleVariant element;
            if (SUCCEEDED(SafeArrayGetElement(array, &index, static_cast<VARIANT*>(&element))))
                AppendVariant(text, element);
        } else if (const auto code = IntegerElement(array, type, index)) {
            AppendCode(text, *code);
        }
    }
    return text;
}

} // namespace host
