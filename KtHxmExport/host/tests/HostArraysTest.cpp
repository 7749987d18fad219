// Reading the arrays and fonts that host members deliver in a VARIANT.
#include "KtHxmExport/host/HostArrays.h"
#include "KtHxmExport/host/HostFont.h"
#include "KtHxmExport/host/KeltoProxies.h"
#include "platform/com/testing/FakeDispatch.h"
#include "platform/com/Bstr.h"
#include "platform/com/SafeArray.h"

#include <gtest/gtest.h>

#include <vector>

namespace host::test {

using namespace comtest;

namespace {

using platform::com::ComPtr;

// A variant holding a one-dimensional array of vt from lower bound `lower` with `count` elements.
COleVariant ArrayVariant(VARTYPE vt, LONG lower, ULONG count)
{
    COleVariant v;
    // The elements start out zeroed, so an array of objects holds null pointers until a test puts
    // something in. v owns the array and destroys it.
    v.parray = SafeArrayCreateVector(vt, lower, count);
    v.vt = static_cast<VARTYPE>(VT_ARRAY | vt);
    return v;
}

// The values fill the array in memory order, where the first dimension varies fastest. With dims
// 2, count1 is the extent of dimension 1 and the other follows: six values with count1 3 give 3 x
// 2. count1 must then be non-zero and divide the number of values, because the copy writes all of
// them.
COleVariant FloatArray(const std::vector<float>& values, UINT dims = 1, ULONG count1 = 0)
{
    SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(values.size()), 0}, {1, 0}};
    if (dims == 2) {
        bounds[0].cElements = count1;
        bounds[1].cElements = static_cast<ULONG>(values.size()) / count1;
    }
    COleVariant v;
    v.parray = SafeArrayCreate(VT_R4, dims, bounds);
    v.vt = VT_ARRAY | VT_R4;
    void* data = nullptr;
    // Access locks the array for the direct copy; it must be unlocked again before v can destroy
    // it.
    SafeArrayAccessData(v.parray, &data);
    std::copy(values.begin(), values.end(), static_cast<float*>(data));
    SafeArrayUnaccessData(v.parray);
    return v;
}

ComPtr<FakeDispatch> ObjectWithId(LONG id)
{
    auto object = FakeDispatch::Create();
    object->Returns(2, DISPATCH_PROPERTYGET, MakeI4(id)); // IObject3D.ID
    return object;
}

std::vector<LONG> IdsOf(CHostObjectArray<IObject3D>& array)
{
    std::vector<LONG> ids;
    for (IObject3D& object : array.items)
        ids.push_back(object.GetID());
    return ids;
}

TEST(HostObjectArray, ReadsTheObjectsOfADispatchArrayInIndexOrder)
{
    auto a = ObjectWithId(7);
    auto b = ObjectWithId(8);
    COleVariant v = ArrayVariant(VT_DISPATCH, 3, 3);
    LONG index = 3;
    // Putting an element adds a reference for the array, so a and b keep their own.
    SafeArrayPutElement(v.parray, &index, a->AsDispatch());
    index = 5;
    SafeArrayPutElement(v.parray, &index, b->AsDispatch()); // index 4 stays empty
    {
        // The proxies in array must be gone before the counts are read, hence the inner block.
        // v.Clear() then destroys the SAFEARRAY with its references, and the test's single one is
        // left.
        auto array = ReadObjectArray<IObject3D>(v);
        EXPECT_TRUE(array.isArray);
        EXPECT_EQ(array.lowerBound, 3);
        EXPECT_EQ(array.upperBound, 5);
        EXPECT_TRUE(array.VisitsIndexes());
        // The bounds span three indices but items has two entries: an empty element is dropped, so
        // a position in items is not an array index.
        EXPECT_EQ(IdsOf(array), (std::vector<LONG>{7, 8}));
    }
    v.Clear();
    EXPECT_EQ(a->Refs(), 1u);
    EXPECT_EQ(b->Refs(), 1u);
}

TEST(HostObjectArray, ReadsVariantAndUnknownElements)
{
    auto a = ObjectWithId(1);
    auto b = ObjectWithId(2);
    COleVariant v = ArrayVariant(VT_VARIANT, 0, 4);
    COleVariant first = MakeObject(a->AsDispatch());
    COleVariant number = MakeI4(99);
    COleVariant last;
    last.vt = VT_UNKNOWN;
    // An IDispatch pointer is also an IUnknown pointer; the AddRef below gives last its own
    // reference, which its destructor releases.
    last.punkVal = b->AsDispatch();
    b->AddRef();
    // Index 2 is skipped in the loop and stays VT_EMPTY. Neither it nor the number at index 1
    // gives an item, so just the objects at 0 and 3 come back.
    const VARIANT* elements[] = {&first, &number, nullptr, &last};
    for (LONG i = 0; i < 4; ++i) {
        if (elements[i] != nullptr)
            SafeArrayPutElement(v.parray, &i, elements[i]);
    }
    auto array = ReadObjectArray<IObject3D>(v);
    EXPECT_EQ(IdsOf(array), (std::vector<LONG>{1, 2}));
}

TEST(HostObjectArray, AnythingButAOneDimensionalObjectArrayIsNoArray)
{
    SAFEARRAYBOUND square[2] = {{2, 0}, {2, 0}};
    COleVariant twoDims;
    twoDims.parray = SafeArrayCreate(VT_DISPATCH, 2, square);
    twoDims.vt = VT_ARRAY | VT_DISPATCH;
    // Taking these integers for interface pointers would call through meaningless addresses, so
    // the array's own element type counts as well as the variant's type.
    COleVariant mislabelled = ArrayVariant(VT_I4, 0, 3);
    mislabelled.vt = VT_ARRAY | VT_DISPATCH; // the array itself holds integers
    COleVariant numbers = ArrayVariant(VT_I4, 0, 3);
    COleVariant empty;
    COleVariant text = MakeText("x");
    for (const COleVariant* value : {&twoDims, &mislabelled, &numbers, &empty, &text}) {
        auto array = ReadObjectArray<IObject3D>(*value);
        EXPECT_FALSE(array.isArray) << "variant type " << value->vt;
        EXPECT_TRUE(array.items.empty());
        // isArray and VisitsIndexes() answer separate questions: a loop over the indices makes one
        // pass here, whereas the empty array in the next test gives none.
        EXPECT_TRUE(array.VisitsIndexes()) << "no array still gives the one index 0";
    }
}

TEST(HostObjectArray, AnEmptyArrayVisitsNoIndex)
{
    COleVariant v = ArrayVariant(VT_DISPATCH, 0, 0);
    auto array = ReadObjectArray<IObject3D>(v);
    EXPECT_TRUE(array.isArray);
    EXPECT_FALSE(array.VisitsIndexes());
}

TEST(HostObjectArray, AnArrayByReferenceIsRead)
{
    auto a = ObjectWithId(5);
    COleVariant inner = ArrayVariant(VT_DISPATCH, 1, 1);
    LONG index = 1;
    SafeArrayPutElement(inner.parray, &index, a->AsDispatch());
    // byRef borrows the array through a pointer to inner.parray. It is a plain VARIANT without a
    // destructor, so inner alone frees the array and has to outlive its use here.
    VARIANT byRef;
    VariantInit(&byRef);
    byRef.vt = VT_ARRAY | VT_DISPATCH | VT_BYREF;
    byRef.pparray = &inner.parray;
    auto array = ReadObjectArray<IObject3D>(byRef);
    EXPECT_EQ(IdsOf(array), (std::vector<LONG>{5}));
}

TEST(HostFloatArray, TransformationNeedsSixteenFloats)
{
    std::vector<float> sixteen(16);
    for (int i = 0; i < 16; ++i)
        sixteen[i] = static_cast<float>(i + 1);
    std::vector<float> twenty = sixteen;
    // The four extra values are -1, so a 16 at position 15 shows that the first sixteen are taken
    // and the surplus is ignored.
    twenty.resize(20, -1.0f);

    auto matrix = ReadTransformation(FloatArray(sixteen));
    ASSERT_TRUE(matrix.has_value());
    EXPECT_FLOAT_EQ((*matrix)[0], 1.0f);
    EXPECT_FLOAT_EQ((*matrix)[15], 16.0f);
    auto first16 = ReadTransformation(FloatArray(twenty));
    ASSERT_TRUE(first16.has_value());
    EXPECT_FLOAT_EQ((*first16)[15], 16.0f);
    auto square = ReadTransformation(FloatArray(sixteen, 2, 4));
    ASSERT_TRUE(square.has_value()) << "a 4 x 4 array";

    EXPECT_FALSE(ReadTransformation(FloatArray(std::vector<float>(15, 1.0f))).has_value());
    EXPECT_FALSE(ReadTransformation(ArrayVariant(VT_R8, 0, 16)).has_value()) << "doubles are not floats";
    EXPECT_FALSE(ReadTransformation(COleVariant()).has_value());
}

TEST(HostFloatArray, TwoDimensionsAreReadWithCheckedIndices)
{
    // three coordinates of two points: dimension 1 varies fastest
    auto points = ReadFloatArray(FloatArray({1, 2, 3, 4, 5, 6}, 2, 3));
    ASSERT_TRUE(points.has_value());
    EXPECT_EQ(points->dims, 2u);
    EXPECT_EQ(points->upperBound[0], 2);
    EXPECT_EQ(points->upperBound[1], 1);
    // Element (i, j) lies at offset i + 3 * j: (0, 1) is offset 3 with value 4, (2, 1) is offset 5
    // with value 6.
    EXPECT_EQ(points->At(0, 1), 4.0f);
    EXPECT_EQ(points->At(2, 1), 6.0f);
    // Offset 3 would still lie inside the six floats, so checking the flat offset is not enough;
    // an index is held against its own dimension.
    EXPECT_FALSE(points->At(3, 0).has_value());
    EXPECT_FALSE(points->At(0, 2).has_value());
    EXPECT_FALSE(points->At(-1, 0).has_value());
}

TEST(HostTextArray, JoinsTextsInIndexOrder)
{
    COleVariant texts = ArrayVariant(VT_BSTR, 1, 3);
    const char* parts[] = {"Sub Main#", "", "End Sub"};
    for (LONG i = 1; i <= 3; ++i) {
        // The array stores a copy of the string, so part may free its own at the end of the pass.
        platform::com::Bstr part(parts[i - 1]);
        SafeArrayPutElement(texts.parray, &i, part.get());
    }
    EXPECT_EQ(ReadTextArray(texts), "Sub Main#End Sub");
    // An empty array gives an empty text, which differs from the missing value that a non-array
    // gives.
    EXPECT_EQ(ReadTextArray(ArrayVariant(VT_BSTR, 0, 0)), "");
}

TEST(HostTextArray, IntegerElementsGiveOneCharacterEach)
{
    COleVariant codes = ArrayVariant(VT_I4, 0, 4);
    // The zero codes are dropped and the low byte of the others is taken: 0x100 + 'K' is 0x14B,
    // whose low byte 0x4B is 'K'. Four elements thus give three characters.
    const LONG values[] = {'O', 0, 0x100 + 'K', 'k'};
    for (LONG i = 0; i < 4; ++i)
        SafeArrayPutElement(codes.parray, &i, &values[i]);
    EXPECT_EQ(ReadTextArray(codes), "OKk");

    COleVariant bytes = ArrayVariant(VT_UI1, 0, 2);
    const BYTE b[] = {'h', 'i'};
    for (LONG i = 0; i < 2; ++i)
        SafeArrayPutElement(bytes.parray, &i, &b[i]);
    EXPECT_EQ(ReadTextArray(bytes), "hi");
}

TEST(HostTextArray, OtherVariantsAreNoText)
{
    EXPECT_FALSE(ReadTextArray(COleVariant()).has_value());
    EXPECT_FALSE(ReadTextArray(MakeText("not an array")).has_value());
    EXPECT_FALSE(ReadTextArray(ArrayVariant(VT_R4, 0, 2)).has_value());
}

// A font object with getters that a test may make fail.
class FakeFont final : public IFont {
public:
    HRESULT failing = S_OK; // what the failing getters answer
    bool failSize = false;
    bool failName = false;
    // The one reference of the test itself; a count back at 1 means that whatever was taken has
    // been released.
    ULONG refs = 1;

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_IFont) {
            *object = static_cast<IFont*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; } // lives on the test's stack
    HRESULT get_Name(BSTR* name) override
    {
        if (failName)
            return E_FAIL;
        *name = platform::com::BstrFromUtf8("Arial Ünicode");
        return S_OK;
    }
    HRESULT get_Size(CY* size) override
    {
        // S_FALSE passes the SUCCEEDED macro, so this catches a reader that does not compare with
        // S_OK. The size stays unwritten.
        if (failSize)
            return S_FALSE;
        // CY counts ten-thousandths, so 120000 is a size of 12.
        size->int64 = 120000;
        return S_OK;
    }
    HRESULT get_Bold(BOOL* bold) override { *bold = -1; return S_OK; }
    HRESULT get_Italic(BOOL* italic) override { *italic = 0; return S_OK; }
    HRESULT get_Underline(BOOL* underline) override { *underline = 1; return S_OK; }
    HRESULT get_Strikethrough(BOOL* strike) override { *strike = 0; return S_OK; }
    HRESULT get_Weight(SHORT* weight) override { *weight = 700; return S_OK; }
    HRESULT get_Charset(SHORT* charset) override { *charset = 0; return S_OK; }
};

TEST(HostFont, ReadsEveryValueOfTheFont)
{
    FakeFont font;
    COleVariant v;
    v.vt = VT_UNKNOWN;
    v.punkVal = &font;
    // v releases its punkVal when it is destroyed, so it needs a reference of its own.
    font.AddRef();
    auto found = FontOf(v);
    ASSERT_TRUE(found);
    const CHostFontValues values = ReadFont(*found.Get());
    EXPECT_EQ(values.bold, 1) << "a non-zero BOOL is 1";
    EXPECT_EQ(values.italic, 0);
    EXPECT_EQ(values.underline, 1);
    EXPECT_EQ(values.strikeThrough, 0);
    EXPECT_EQ(values.weight, 700);
    EXPECT_EQ(values.charset, 0);
    EXPECT_EQ(values.name, "Arial Ünicode");
    ASSERT_TRUE(values.size.has_value());
    EXPECT_EQ(values.size->Hi(), 0);
    EXPECT_EQ(values.size->Lo(), 120000u);
}

TEST(HostFont, AGetterThatDoesNotAnswerSOkLeavesItsValueOut)
{
    FakeFont font;
    // One getter answers S_FALSE and the other E_FAIL; both values are left out, while bold is
    // still read.
    font.failSize = true;
    font.failName = true;
    const CHostFontValues values = ReadFont(font);
    EXPECT_FALSE(values.size.has_value());
    EXPECT_FALSE(values.name.has_value());
    EXPECT_TRUE(values.bold.has_value());
}

TEST(HostFont, AVariantWithoutFontGivesNoFont)
{
    auto notAFont = FakeDispatch::Create();
    COleVariant object = MakeObject(notAFont->AsDispatch());
    EXPECT_FALSE(FontOf(object));
    EXPECT_FALSE(FontOf(MakeI4(3)));
    EXPECT_FALSE(FontOf(COleVariant()));
    EXPECT_FALSE(FontOf(MakeObject(nullptr)));
}

TEST(HostFont, TheLabelsFontIsReadThroughItsVariant)
{
    FakeFont font;
    auto label = FakeDispatch::Create();
    label->On(25, DISPATCH_PROPERTYGET, [&](std::vector<VARIANT*>&, VARIANT* result, EXCEPINFO*) {
        result->vt = VT_UNKNOWN;
        result->punkVal = &font;
        font.AddRef();
        return S_OK;
    });
    // The proxy takes over one reference and releases it, so label needs to keep another.
    label->AddRef();
    ILabel proxy(label->AsDispatch());
    {
        // value and found both hold a reference to font and must be gone before refs is checked.
        COleVariant value = proxy.GetFont();
        auto found = FontOf(value);
        ASSERT_TRUE(found);
        EXPECT_EQ(ReadFont(*found.Get()).weight, 700);
    }
    EXPECT_EQ(font.refs, 1u) << "the variant and the font interface were released";
}

} // namespace
} // namespace host::test
