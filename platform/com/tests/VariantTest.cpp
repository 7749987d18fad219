#include "platform/com/Com.h"
#include "platform/com/testing/FakeDispatch.h"

#include <gtest/gtest.h>

using namespace platform::com;

namespace {

VARIANT Make(VARTYPE vt)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    return v;
}

VARIANT I4(LONG value) { VARIANT v = Make(VT_I4); v.lVal = value; return v; }
VARIANT R8(double value) { VARIANT v = Make(VT_R8); v.dblVal = value; return v; }
VARIANT R4(float value) { VARIANT v = Make(VT_R4); v.fltVal = value; return v; }
VARIANT Bool(VARIANT_BOOL value) { VARIANT v = Make(VT_BOOL); v.boolVal = value; return v; }
VARIANT Text(const char* utf8) { VARIANT v = Make(VT_BSTR); v.bstrVal = BstrFromUtf8(utf8); return v; }

} // namespace

TEST(Variant, NumberConversions)
{
    struct Case {
        const char* name;
        VARIANT source;
        VARTYPE target;
        HRESULT hr;
        double value; // of the result, read as a number
    } cases[] = {
        {"I4 to I2", I4(-32768), VT_I2, S_OK, -32768},
        {"I4 too large for I2", I4(40000), VT_I2, DISP_E_OVERFLOW, 0},
        {"R8 half rounds to even", R8(2.5), VT_I4, S_OK, 2},
        {"R8 half rounds to even (odd)", R8(3.5), VT_I4, S_OK, 4},
        {"R8 too large for I4", R8(3e9), VT_I4, DISP_E_OVERFLOW, 0},
        {"R8 too large for R4", R8(1e300), VT_R4, DISP_E_OVERFLOW, 0},
        {"text to R8", Text(" 12.5 "), VT_R8, S_OK, 12.5},
        {"text to I4", Text("-7"), VT_I4, S_OK, -7},
        {"text that is no number", Text("12,5"), VT_R8, DISP_E_TYPEMISMATCH, 0},
        {"empty text", Text(""), VT_I4, DISP_E_TYPEMISMATCH, 0},
        {"BOOL true to I4", Bool(VARIANT_TRUE), VT_I4, S_OK, -1},
        {"I4 to BOOL", I4(5), VT_BOOL, S_OK, -1},
        {"empty to I4", Make(VT_EMPTY), VT_I4, S_OK, 0},
        {"null to I4", Make(VT_NULL), VT_I4, DISP_E_TYPEMISMATCH, 0},
        {"R4 to R8", R4(0.5f), VT_R8, S_OK, 0.5},
        {"I4 to CY", I4(12), VT_CY, S_OK, 120000},
    };
    for (auto& c : cases) {
        VARIANT out;
        VariantInit(&out);
        EXPECT_EQ(VariantChangeType(&out, &c.source, 0, c.target), c.hr) << c.name;
        if (c.hr == S_OK) {
            EXPECT_EQ(out.vt, c.target) << c.name;
            double value = 0;
            switch (out.vt) {
            case VT_I2: value = out.iVal; break;
            case VT_I4: value = out.lVal; break;
            case VT_R4: value = out.fltVal; break;
            case VT_R8: value = out.dblVal; break;
            case VT_BOOL: value = out.boolVal; break;
            case VT_CY: value = static_cast<double>(out.cyVal.int64); break;
            default: ADD_FAILURE() << c.name;
            }
            EXPECT_EQ(value, c.value) << c.name;
        } else {
            EXPECT_EQ(out.vt, VT_EMPTY) << c.name; // a failed conversion leaves the target alone
        }
        VariantClear(&out);
        VariantClear(&c.source);
    }
}

TEST(Variant, ConversionToText)
{
    struct Case {
        VARIANT source;
        USHORT flags;
        const char* text;
    } cases[] = {
        {I4(-42), 0, "-42"},
        {R8(0.25), 0, "0.25"},
        {R4(1.5f), 0, "1.5"},
        {Bool(VARIANT_TRUE), 0, "-1"},
        {Bool(VARIANT_FALSE), VARIANT_ALPHABOOL, "False"},
        {Make(VT_EMPTY), 0, ""},
    };
    for (auto& c : cases) {
        VARIANT out;
        VariantInit(&out);
        ASSERT_EQ(VariantChangeType(&out, &c.source, c.flags, VT_BSTR), S_OK) << c.text;
        EXPECT_EQ(Utf8FromBstr(out.bstrVal), c.text);
        VariantClear(&out);
    }
}

TEST(Variant, ConversionInPlaceAndByReference)
{
    VARIANT v = Text("8");
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I2), S_OK); // the string is freed, not leaked
    EXPECT_EQ(v.vt, VT_I2);
    EXPECT_EQ(v.iVal, 8);

    float value = 2.75f;
    VARIANT ref = Make(VT_R4 | VT_BYREF);
    ref.pfltVal = &value;
    VARIANT out;
    VariantInit(&out);
    ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_R8), S_OK);
    EXPECT_EQ(out.dblVal, 2.75);
    EXPECT_EQ(VariantClear(&ref), S_OK); // by reference: nothing released
    EXPECT_EQ(value, 2.75f);
}

TEST(Variant, CopiesOwnTheirContents)
{
    comtest::FakeDispatch object;
    VARIANT d = Make(VT_DISPATCH);
    d.pdispVal = &object;
    object.AddRef();
    {
        COleVariant copy(d);
        EXPECT_EQ(object.Outstanding(), 2);
        COleVariant moved(std::move(copy));
        EXPECT_EQ(object.Outstanding(), 2);
    }
    EXPECT_EQ(object.Outstanding(), 1);
    VARIANT asUnknown;
    VariantInit(&asUnknown);
    ASSERT_EQ(VariantChangeType(&asUnknown, &d, 0, VT_UNKNOWN), S_OK);
    EXPECT_EQ(object.Outstanding(), 2);
    VariantClear(&asUnknown);
    VariantClear(&d);
    EXPECT_EQ(object.Outstanding(), 0);

    VARIANT s = Text("Wand");
    VARIANT t;
    VariantInit(&t);
    ASSERT_EQ(VariantCopy(&t, &s), S_OK);
    EXPECT_NE(t.bstrVal, s.bstrVal);
    EXPECT_EQ(Utf8FromBstr(t.bstrVal), "Wand");
    VariantClear(&s);
    VariantClear(&t);

    COleVariant arrays;
    arrays.vt = VT_ARRAY | VT_R4;
    arrays.parray = SafeArrayCreateVector(VT_R4, 0, 3);
    COleVariant arrayCopy(arrays);
    EXPECT_NE(arrayCopy.parray, arrays.parray);
    EXPECT_EQ(SafeArrayElementCount(arrayCopy.parray), 3u);
}

TEST(Variant, ChangeTypeOfTheClassLibraryThrows)
{
    COleVariant v("keine Zahl");
    try {
        v.ChangeType(VT_I4);
        FAIL() << "no exception";
    } catch (const COleException& e) {
        EXPECT_EQ(e.m_sc, DISP_E_TYPEMISMATCH);
    }
}
