/*
 * Checks the SafeArray functions on arrays that each test makes and destroys itself: bounds and
 * memory layout, refused creations, and who owns the elements. An index is an array of LONG with
 * one entry per dimension, counted from that dimension's lower bound. Strings and objects go in
 * and come out as copies or added references, so whoever reads one has to free or release it, and
 * destroying the array gives back what it holds.
 */
#include "platform/com/Com.h"
#include "platform/com/testing/FakeDispatch.h"

#include <gtest/gtest.h>

#include <limits>

using namespace platform::com;

TEST(SafeArray, TwoDimensionsBoundsAndLayout)
{
    // Dimension 1: 0..2 (x, y, z), dimension 2: 1..4 (points).
    SAFEARRAYBOUND bounds[2] = {{3, 0}, {4, 1}};
    SAFEARRAY* a = SafeArrayCreate(VT_R4, 2, bounds);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(SafeArrayGetDim(a), 2u);
    EXPECT_EQ(SafeArrayGetElemsize(a), 4u);
    LONG lo = 99, hi = 99;
    EXPECT_EQ(SafeArrayGetLBound(a, 2, &lo), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(a, 2, &hi), S_OK);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 4);
    EXPECT_EQ(SafeArrayGetUBound(a, 3, &hi), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayGetLBound(a, 0, &lo), DISP_E_BADINDEX);

    for (LONG p = 1; p <= 4; ++p)
        for (LONG c = 0; c < 3; ++c) {
            LONG at[2] = {c, p};
            // The value names its indices: point 4, coordinate 2 gives 42 and lies at data[(4 - 1)
            // * 3 + 2], which is data[11].
            float value = static_cast<float>(p * 10 + c);
            ASSERT_EQ(SafeArrayPutElement(a, at, &value), S_OK);
        }
    // Dimension 1 varies fastest: point p is three consecutive floats.
    float* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(a, reinterpret_cast<void**>(&data)), S_OK);
    EXPECT_EQ(data[0], 10.0f);
    EXPECT_EQ(data[2], 12.0f);
    EXPECT_EQ(data[3], 20.0f);
    EXPECT_EQ(data[11], 42.0f);
    // `data` points into the array while it is locked, so destruction is refused until the lock is
    // given back. The second unlock below finds no lock left to undo.
    EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
    ASSERT_EQ(SafeArrayUnaccessData(a), S_OK);
    EXPECT_EQ(SafeArrayUnaccessData(a), E_UNEXPECTED);

    // Indices out of bounds in either dimension are refused; the value stays untouched.
    LONG outside[][2] = {{-1, 1}, {3, 1}, {0, 0}, {0, 5}, {2147483647, 1}};
    for (auto& at : outside) {
        float value = -1;
        EXPECT_EQ(SafeArrayGetElement(a, at, &value), DISP_E_BADINDEX) << at[0] << "," << at[1];
        EXPECT_EQ(value, -1);
        EXPECT_EQ(SafeArrayPutElement(a, at, &value), DISP_E_BADINDEX);
    }
    EXPECT_EQ(SafeArrayDestroy(a), S_OK);
}

TEST(SafeArray, CreationIsRefusedForWhatItCannotHold)
{
    SAFEARRAYBOUND three[3] = {{1, 0}, {1, 0}, {1, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_R4, 3, three), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_R4, 0, three), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_NULL, 1, three), nullptr);
    // 2^16 * 2^16 elements of 8 bytes make 2^35 bytes; in 32-bit arithmetic the product would wrap
    // to 0 and pass for an empty array.
    SAFEARRAYBOUND huge[2] = {{0x10000, 0}, {0x10000, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_R8, 2, huge), nullptr);
    // Two elements starting at 2147483647 would need the upper bound 2147483648, one more than a
    // LONG holds.
    SAFEARRAYBOUND pastEnd{2, 2147483647};
    EXPECT_EQ(SafeArrayCreate(VT_I4, 1, &pastEnd), nullptr);
    // Empty at the lowest lower bound: its upper bound (lower - 1) is no LONG.
    SAFEARRAYBOUND emptyAtMin{0, std::numeric_limits<LONG>::min()};
    EXPECT_EQ(SafeArrayCreate(VT_DISPATCH, 1, &emptyAtMin), nullptr);
    SAFEARRAYBOUND emptyAboveMin{0, std::numeric_limits<LONG>::min() + 1};
    SAFEARRAY* lowest = SafeArrayCreate(VT_DISPATCH, 1, &emptyAboveMin);
    ASSERT_NE(lowest, nullptr);
    LONG upper = 0;
    EXPECT_EQ(SafeArrayGetUBound(lowest, 1, &upper), S_OK);
    EXPECT_EQ(upper, std::numeric_limits<LONG>::min());
    SafeArrayDestroy(lowest);

    // An empty array: upper bound below lower bound.
    SAFEARRAY* empty = SafeArrayCreateVector(VT_DISPATCH, 0, 0);
    ASSERT_NE(empty, nullptr);
    LONG lo = 5, hi = 5;
    SafeArrayGetLBound(empty, 1, &lo);
    SafeArrayGetUBound(empty, 1, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, -1);
    LONG at = 0;
    IDispatch* item = nullptr;
    EXPECT_EQ(SafeArrayGetElement(empty, &at, &item), DISP_E_BADINDEX);
    SafeArrayDestroy(empty);
}

TEST(SafeArray, ElementsOfStringsAndObjectsAreCopiesAndReferences)
{
    comtest::FakeDispatch first, second;
    SAFEARRAY* objects = SafeArrayCreateVector(VT_DISPATCH, 1, 2);
    LONG at = 1;
    ASSERT_EQ(SafeArrayPutElement(objects, &at, static_cast<IDispatch*>(&first)), S_OK);
    EXPECT_EQ(first.Outstanding(), 1);
    ASSERT_EQ(SafeArrayPutElement(objects, &at, static_cast<IDispatch*>(&second)), S_OK);
    EXPECT_EQ(first.Outstanding(), 0); // replaced elements are released
    IDispatch* got = nullptr;
    ASSERT_EQ(SafeArrayGetElement(objects, &at, &got), S_OK);
    EXPECT_EQ(got, &second);
    // One reference is the array's and one is that of `got`. Once `got` is released, the copied
    // array brings the count back to 2, and destroying both arrays takes it to 0.
    EXPECT_EQ(second.Outstanding(), 2);
    got->Release();

    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(objects, &copy), S_OK);
    EXPECT_EQ(second.Outstanding(), 2);
    SafeArrayDestroy(copy);
    SafeArrayDestroy(objects);
    EXPECT_EQ(second.Outstanding(), 0);

    SAFEARRAY* texts = SafeArrayCreateVector(VT_BSTR, 0, 2);
    Bstr text("Fenster");
    LONG index = 0;
    ASSERT_EQ(SafeArrayPutElement(texts, &index, text.get()), S_OK);
    BSTR read = nullptr;
    ASSERT_EQ(SafeArrayGetElement(texts, &index, &read), S_OK);
    // `read` is a string of its own, so freeing it leaves the array's element intact.
    EXPECT_NE(read, text.get());
    EXPECT_EQ(Utf8FromBstr(read), "Fenster");
    SysFreeString(read);
    index = 1;
    ASSERT_EQ(SafeArrayGetElement(texts, &index, &read), S_OK);
    EXPECT_EQ(read, nullptr); // never set
    SafeArrayDestroy(texts);

    VARTYPE vt = VT_EMPTY;
    // A null array has no type to report, which is an error, but destroying it counts as done.
    EXPECT_EQ(SafeArrayGetVartype(nullptr, &vt), E_INVALIDARG);
    EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
}
