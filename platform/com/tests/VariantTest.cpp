/*
 * Checks how VARIANTs are converted, copied and cleared. Many tests are tables: rows of source,
 * target type and expected outcome, which ExpectConversions runs through VariantChangeType and
 * compares as the text that Shown makes. The small builders return raw VARIANTs that free nothing
 * by themselves, so a string, object or array in one needs one VariantClear; ExpectConversions
 * does this for its rows, the other tests by hand. Shown prints floating-point values with
 * snprintf, which follows the process locale, so the test that changes the locale has to set "C"
 * again.
 */
#include "platform/com/Com.h"
#include "platform/com/testing/FakeDispatch.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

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
// Allocates a BSTR that the returned variant owns. Plain assignment of a VARIANT copies the
// pointer and not the string, so VariantClear may run on one of the copies, not on each.
VARIANT Text(const char* utf8) { VARIANT v = Make(VT_BSTR); v.bstrVal = BstrFromUtf8(utf8); return v; }
VARIANT I8(int64_t value) { VARIANT v = Make(VT_I8); v.llVal = value; return v; }
// The unsigned value keeps its 64 bits in the signed llVal, so UINT64_MAX is stored as -1; Shown
// casts it back.
VARIANT UI8(uint64_t value) { VARIANT v = Make(VT_UI8); v.llVal = static_cast<LONGLONG>(value); return v; }

VARIANT Currency(int64_t tenThousandths) { VARIANT v = Make(VT_CY); v.cyVal.int64 = tenThousandths; return v; }

// The converted value as a text: integers and currencies (in ten-thousandths) in decimal,
// doubles with 17 significant digits, texts as they stand.
std::string Shown(const VARIANT& v)
{
    char buffer[64];
    switch (v.vt) {
    case VT_I2: return std::to_string(v.iVal);
    case VT_BOOL: return std::to_string(v.boolVal);
    case VT_I4: return std::to_string(v.lVal);
    case VT_UI4: return std::to_string(v.ulVal);
    case VT_I8: return std::to_string(v.llVal);
    case VT_UI8: return std::to_string(static_cast<uint64_t>(v.llVal));
    case VT_CY: return std::to_string(v.cyVal.int64);
    // Nine significant digits tell neighbouring floats apart, as 17 do for doubles, so a result
    // that is off in its last bit shows as a different text.
    case VT_R4: std::snprintf(buffer, sizeof buffer, "%.9g", v.fltVal); return buffer;
    case VT_R8: std::snprintf(buffer, sizeof buffer, "%.17g", v.dblVal); return buffer;
    case VT_BSTR: return Utf8FromBstr(v.bstrVal);
    default: return "type " + std::to_string(v.vt);
    }
}

// One row of a table. Copying a row copies the pointer in `source`, so a string is freed through a
// single copy: the one in the vector that ExpectConversions receives.
struct Conversion {
    std::string name;
    VARIANT source;
    VARTYPE target;
    HRESULT hr;
    std::string value;  // as Shown gives it, when hr is S_OK
};

// Uses the table up: the sources are cleared, so a list can be run once. A failed conversion must
// also leave the destination VT_EMPTY, as VariantInit made it, which is why `out` starts afresh
// for each row.
void ExpectConversions(std::vector<Conversion>& cases)
{
    for (auto& c : cases) {
        VARIANT out;
        VariantInit(&out);
        EXPECT_EQ(VariantChangeType(&out, &c.source, 0, c.target), c.hr) << c.name;
        if (c.hr == S_OK) {
            EXPECT_EQ(out.vt, c.target) << c.name;
            EXPECT_EQ(Shown(out), c.value) << c.name;
        } else {
            EXPECT_EQ(out.vt, VT_EMPTY) << c.name;
        }
        VariantClear(&out);
        VariantClear(&c.source);
    }
}


} // namespace

TEST(Variant, NumberConversions)
{
    // 40000 exceeds 32767 and 3e9 exceeds 2147483647; both are refused, not wrapped. Halves go to
    // the even neighbour. True is -1, and I4 5 becomes that same -1 as a BOOL. A currency counts
    // ten-thousandths, so 12 is stored as 120000. VT_EMPTY converts as 0, while VT_NULL is a
    // mismatch.
    std::vector<Conversion> cases = {
        {"I4 to I2", I4(-32768), VT_I2, S_OK, "-32768"},
        {"I4 too large for I2", I4(40000), VT_I2, DISP_E_OVERFLOW, ""},
        {"R8 half rounds to even", R8(2.5), VT_I4, S_OK, "2"},
        {"R8 half rounds to even (odd)", R8(3.5), VT_I4, S_OK, "4"},
        {"R8 too large for I4", R8(3e9), VT_I4, DISP_E_OVERFLOW, ""},
        {"R8 too large for R4", R8(1e300), VT_R4, DISP_E_OVERFLOW, ""},
        {"text to R8", Text(" 12.5 "), VT_R8, S_OK, "12.5"},
        {"text to I4", Text("-7"), VT_I4, S_OK, "-7"},
        {"text that is no number", Text("12,5"), VT_R8, DISP_E_TYPEMISMATCH, ""},
        {"empty text", Text(""), VT_I4, DISP_E_TYPEMISMATCH, ""},
        {"BOOL true to I4", Bool(VARIANT_TRUE), VT_I4, S_OK, "-1"},
        {"I4 to BOOL", I4(5), VT_BOOL, S_OK, "-1"},
        {"empty to I4", Make(VT_EMPTY), VT_I4, S_OK, "0"},
        {"null to I4", Make(VT_NULL), VT_I4, DISP_E_TYPEMISMATCH, ""},
        {"R4 to R8", R4(0.5f), VT_R8, S_OK, "0.5"},
        {"I4 to CY", I4(12), VT_CY, S_OK, "120000"},
    };
    ExpectConversions(cases);
}

TEST(Variant, ConversionToText)
{
    // Without flags a BOOL is written as its number, -1 for true; VARIANT_ALPHABOOL asks for the
    // word. VT_EMPTY gives an empty text, not an error. None of these sources owns memory, so
    // clearing `out` is enough.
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
    // Source and destination are one variant here, so the text has to be read before it is freed
    // and overwritten by the number.
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I2), S_OK); // the string is freed, not leaked
    EXPECT_EQ(v.vt, VT_I2);
    EXPECT_EQ(v.iVal, 8);

    float value = 2.75f;
    // With VT_BYREF the variant holds a pointer to the test's own float: conversion reads through
    // it, and clearing must leave the float alone.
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
    // The reference that `d` owns until VariantClear(&d). The count runs from 1 here to 2 with the
    // copy, stays at 2 through the move, and is 1 again when the scope ends.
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
    // Setting vt and parray directly hands the array to the COleVariant, whose destructor destroys
    // it. The copy needs an array of its own, or both destructors would destroy the same one.
    arrays.vt = VT_ARRAY | VT_R4;
    arrays.parray = SafeArrayCreateVector(VT_R4, 0, 3);
    COleVariant arrayCopy(arrays);
    EXPECT_NE(arrayCopy.parray, arrays.parray);
    EXPECT_EQ(SafeArrayElementCount(arrayCopy.parray), 3u);
}

TEST(Variant, ChangeTypeOfTheClassLibraryThrows)
{
    // VariantChangeType returns its failure as an HRESULT; the class member has to throw instead,
    // with that same code in m_sc.
    COleVariant v("keine Zahl");
    try {
        v.ChangeType(VT_I4);
        FAIL() << "no exception";
    } catch (const COleException& e) {
        EXPECT_EQ(e.m_sc, DISP_E_TYPEMISMATCH);
    }
}

TEST(Variant, SixtyFourBitIntegersConvertExactlyOrOverflow)
{
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr uint64_t kUMax = std::numeric_limits<uint64_t>::max();
    // Doubles just below 2^63 lie 1024 apart, so INT64_MAX turned into a double rounds up to 2^63,
    // and a range check with > against it would let 2^63 through. 9223372036854774784 is 2^63 -
    // 1024, the largest double that fits an I8. Texts of 19 or 20 digits lose their last digits on
    // the way through a double, so they have to be read as integers. A -1 overflows UI8 and must
    // not wrap to 2^64 - 1.
    std::vector<Conversion> cases = {
        {"R8 2^63 to I8", R8(9223372036854775808.0), VT_I8, DISP_E_OVERFLOW, ""},
        {"R8 -2^63 to I8", R8(-9223372036854775808.0), VT_I8, S_OK, std::to_string(kMin)},
        {"R8 below 2^63 to I8", R8(9223372036854774784.0), VT_I8, S_OK, "9223372036854774784"},
        {"text 2^63 to I8", Text("9223372036854775808"), VT_I8, DISP_E_OVERFLOW, ""},
        {"text INT64_MAX to I8", Text("9223372036854775807"), VT_I8, S_OK, std::to_string(kMax)},
        {"text below INT64_MIN to I8", Text("-9223372036854775809"), VT_I8, DISP_E_OVERFLOW, ""},
        {"text INT64_MIN to I8", Text("-9223372036854775808"), VT_I8, S_OK, std::to_string(kMin)},
        {"R8 2^63 to UI8", R8(9223372036854775808.0), VT_UI8, S_OK, "9223372036854775808"},
        {"R8 1.8e19 to UI8", R8(1.8e19), VT_UI8, S_OK, "18000000000000000000"},
        {"R8 2^64 to UI8", R8(18446744073709551616.0), VT_UI8, DISP_E_OVERFLOW, ""},
        {"R8 -1 to UI8", R8(-1.0), VT_UI8, DISP_E_OVERFLOW, ""},
        {"text UINT64_MAX to UI8", Text("18446744073709551615"), VT_UI8, S_OK, std::to_string(kUMax)},
        {"text 2^64 to UI8", Text("18446744073709551616"), VT_UI8, DISP_E_OVERFLOW, ""},
        {"text -1 to UI8", Text("-1"), VT_UI8, DISP_E_OVERFLOW, ""},
        {"UI8 UINT64_MAX to I8", UI8(kUMax), VT_I8, DISP_E_OVERFLOW, ""},
        {"UI8 INT64_MAX to I8", UI8(static_cast<uint64_t>(kMax)), VT_I8, S_OK, std::to_string(kMax)},
        {"I8 -1 to UI8", I8(-1), VT_UI8, DISP_E_OVERFLOW, ""},
        {"UI8 UINT64_MAX kept", UI8(kUMax), VT_UI8, S_OK, std::to_string(kUMax)},
    };
    ExpectConversions(cases);
    // The largest UI8 reads as a double and as its text.
    VARIANT big = UI8(kUMax);
    // UINT64_MAX has no double of its own and rounds to 2^64. Its text still has to end in 615,
    // not 616, so it must come from the integer.
    VARIANT out;
    VariantInit(&out);
    ASSERT_EQ(VariantChangeType(&out, &big, 0, VT_R8), S_OK);
    EXPECT_EQ(out.dblVal, 18446744073709551616.0);
    ASSERT_EQ(VariantChangeType(&out, &big, 0, VT_BSTR), S_OK);
    EXPECT_EQ(Utf8FromBstr(out.bstrVal), "18446744073709551615");
    VariantClear(&out);
}

TEST(Variant, ReferencesAreFollowedOneLevel)
{
    // A by-reference variant that points at itself, or at another by-reference variant, is
    // refused, never followed without end.
    VARIANT self = Make(VT_VARIANT | VT_BYREF);
    self.pvarVal = &self;
    VARIANT out;
    VariantInit(&out);
    EXPECT_EQ(VariantCopyInd(&out, &self), E_INVALIDARG);
    EXPECT_EQ(VariantChangeType(&out, &self, 0, VT_I4), E_INVALIDARG);
    EXPECT_EQ(out.vt, VT_EMPTY);

    VARIANT value = I4(7);
    VARIANT inner = Make(VT_VARIANT | VT_BYREF);
    inner.pvarVal = &value;
    VARIANT outer = Make(VT_VARIANT | VT_BYREF);
    // From `outer` to the value takes two steps and is refused, even though this chain ends; from
    // `inner` it takes one and gives 7.
    outer.pvarVal = &inner;
    EXPECT_EQ(VariantCopyInd(&out, &outer), E_INVALIDARG);
    ASSERT_EQ(VariantCopyInd(&out, &inner), S_OK);
    EXPECT_EQ(out.vt, VT_I4);
    EXPECT_EQ(out.lVal, 7);
}

TEST(Variant, ADestinationHoldingALockedArrayStaysAsItWas)
{
    SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, 2);
    ASSERT_NE(array, nullptr);
    // A locked array cannot be destroyed, yet `dest` has to let go of it before taking a new
    // value. Copy and conversion below are valid in themselves, so the lock is what makes them
    // fail. `dest` must then keep its type and pointer, or nothing would own the array any longer.
    ASSERT_EQ(SafeArrayLock(array), S_OK);
    VARIANT dest = Make(VT_ARRAY | VT_I4);
    dest.parray = array;
    VARIANT text = Text("5");
    VARIANT number = I4(5);
    EXPECT_EQ(VariantCopy(&dest, &text), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(dest.vt, VT_ARRAY | VT_I4);
    EXPECT_EQ(dest.parray, array);
    EXPECT_EQ(VariantChangeType(&dest, &number, 0, VT_R8), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(dest.vt, VT_ARRAY | VT_I4);
    EXPECT_EQ(dest.parray, array);
    // The lock has to go first: clearing `dest` destroys the array it owns, which would be refused
    // while locked.
    ASSERT_EQ(SafeArrayUnlock(array), S_OK);
    EXPECT_EQ(VariantClear(&dest), S_OK);
    VariantClear(&text);
}

TEST(Variant, NumbersInTextsIgnoreTheProcessLocale)
{
    // A caller that sets a locale with a decimal comma changes nothing: texts read and are
    // written with '.'.
    setenv("LOCPATH", KS_TEST_LOCALES, 1);
    // Needs LOCPATH set beforehand, since the C library looks there when it loads a locale. Unless
    // the comma is really in force, the checks that follow would prove nothing, hence the ASSERTs.
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "no locale de_DE.UTF-8 in " KS_TEST_LOCALES;
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    // Under this locale strtod would stop at the '.' and read 1, and it would take "1,5" for 1.5,
    // which has to stay a mismatch.
    VARIANT text = Text("1.5");
    VARIANT out;
    VariantInit(&out);
    EXPECT_EQ(VariantChangeType(&out, &text, 0, VT_R8), S_OK);
    EXPECT_EQ(out.dblVal, 1.5);
    VARIANT comma = Text("1,5");
    EXPECT_EQ(VariantChangeType(&out, &comma, 0, VT_R8), DISP_E_TYPEMISMATCH);
    VARIANT number = R8(2.5);
    EXPECT_EQ(VariantChangeType(&out, &number, 0, VT_BSTR), S_OK);
    EXPECT_EQ(Utf8FromBstr(out.bstrVal), "2.5");
    // As a double 0.1f is about 0.10000000149; the text has to follow the float's own precision.
    VARIANT single = R4(0.1f);
    EXPECT_EQ(VariantChangeType(&out, &single, 0, VT_BSTR), S_OK);
    EXPECT_EQ(Utf8FromBstr(out.bstrVal), "0.1");
    VARIANT large = R8(1.5e300);
    EXPECT_EQ(VariantChangeType(&out, &large, 0, VT_BSTR), S_OK);
    EXPECT_EQ(Utf8FromBstr(out.bstrVal), "1.5e+300");
    // The locale belongs to the whole process: left as it is, Shown would print a comma in later
    // tests.
    std::setlocale(LC_NUMERIC, "C");
    VariantClear(&out);
    VariantClear(&text);
    VariantClear(&comma);
}


TEST(Variant, WhiteSpaceBeforeASignKeepsTheSign)
{
    // Every byte that the C library skips as white space, before and after the number: a minus
    // sign behind it still makes the number negative.
    std::vector<Conversion> cases;
    // strtoull accepts a minus sign and negates modulo 2^64: "-18446744073709551615" comes back as
    // 1, "-9223372036854775809" as 9223372036854775807 and "-10000000000000000000" as
    // 8446744073709551616. Each of these would fit the integer target of its row, so a sign
    // overlooked behind white space would yield a plausible number where an overflow is due.
    for (const char space : std::string(" \t\n\v\f\r")) {
        const std::string shown = "byte " + std::to_string(static_cast<int>(space)) + ": ";
        const auto text = [&](const std::string& number) { return Text((space + number).c_str()); };
        cases.push_back({shown + "-(2^64-1) to I4", text("-18446744073709551615"), VT_I4, DISP_E_OVERFLOW, ""});
        cases.push_back({shown + "-(2^64-1) to R8", text("-18446744073709551615"), VT_R8, S_OK, "-1.8446744073709552e+19"});
        cases.push_back({shown + "-(2^64-1) to UI8", text("-18446744073709551615"), VT_UI8, DISP_E_OVERFLOW, ""});
        cases.push_back({shown + "below INT64_MIN to I8", text("-9223372036854775809"), VT_I8, DISP_E_OVERFLOW, ""});
        cases.push_back({shown + "-10^19 to UI8", text("-10000000000000000000"), VT_UI8, DISP_E_OVERFLOW, ""});
        cases.push_back({shown + "-7 to I4", text("-7"), VT_I4, S_OK, "-7"});
        cases.push_back({shown + "-7 to UI4", text("-7"), VT_UI4, DISP_E_OVERFLOW, ""});
        cases.push_back({shown + "-7 behind it", Text(("-7" + std::string(1, space)).c_str()), VT_I4, S_OK, "-7"});
    }
    ExpectConversions(cases);
}

TEST(Variant, TextsAndCurrenciesConvertExactly)
{
    // These are also the limits of a currency, an int64_t count of ten-thousandths. An I8 is
    // multiplied by 10000: 922337203685477 gives 9223372036854770000 and fits, while one more
    // gives 9223372036854780000 and does not.
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    // A detour through double would spoil several rows. Near 9.2e14 doubles are 0.125 apart, so
    // 922337203685476.5001 would become 922337203685476.5 and round to the even 922337203685476;
    // 2^53 + 1 would turn into 2^53. Range is judged after rounding: 32767.5 becomes 32768 and
    // overflows I2, "-0.4" becomes 0 and fits UI8, and "922337203685477.58075" is
    // 9223372036854775807.5 ten-thousandths, which rounds past INT64_MAX.
    std::vector<Conversion> cases = {
        // Currency to integers: the exact value rounded half to even.
        {"CY 922337203685476.5001 to I8", Currency(9223372036854765001), VT_I8, S_OK, "922337203685477"},
        {"CY 2.5 to I4", Currency(25000), VT_I4, S_OK, "2"},
        {"CY 3.5 to I4", Currency(35000), VT_I4, S_OK, "4"},
        {"CY -2.5 to I4", Currency(-25000), VT_I4, S_OK, "-2"},
        {"CY -0.5001 to I4", Currency(-5001), VT_I4, S_OK, "-1"},
        {"CY INT64_MIN to I8", Currency(kMin), VT_I8, S_OK, "-922337203685478"},
        {"CY 32767.5 to I2", Currency(327675000), VT_I2, DISP_E_OVERFLOW, ""},
        // Currency to text: every decimal, none more.
        {"CY 1234567890123.4567 to text", Currency(12345678901234567), VT_BSTR, S_OK, "1234567890123.4567"},
        {"CY 12 to text", Currency(120000), VT_BSTR, S_OK, "12"},
        {"CY 1.5 to text", Currency(15000), VT_BSTR, S_OK, "1.5"},
        {"CY -0.0001 to text", Currency(-1), VT_BSTR, S_OK, "-0.0001"},
        {"CY INT64_MIN to text", Currency(kMin), VT_BSTR, S_OK, "-922337203685477.5808"},
        {"CY 0.1 to R8", Currency(1000), VT_R8, S_OK, "0.10000000000000001"},
        // The range of a currency: +-922337203685477.5807.
        {"text CY max", Text("922337203685477.5807"), VT_CY, S_OK, std::to_string(kMax)},
        {"text CY min", Text("-922337203685477.5808"), VT_CY, S_OK, std::to_string(kMin)},
        {"text beyond CY max", Text("922337203685477.5808"), VT_CY, DISP_E_OVERFLOW, ""},
        {"text rounding beyond CY max", Text("922337203685477.58075"), VT_CY, DISP_E_OVERFLOW, ""},
        {"text half of the last place to even", Text("0.00015"), VT_CY, S_OK, "2"},
        {"text half of the last place to zero", Text("0.00005"), VT_CY, S_OK, "0"},
        {"I8 largest CY", I8(922337203685477), VT_CY, S_OK, "9223372036854770000"},
        {"I8 beyond CY", I8(922337203685478), VT_CY, DISP_E_OVERFLOW, ""},
        {"I8 smallest CY", I8(-922337203685477), VT_CY, S_OK, "-9223372036854770000"},
        {"I8 below CY", I8(-922337203685478), VT_CY, DISP_E_OVERFLOW, ""},
        {"R8 922337203685477.5 to CY", R8(922337203685477.5), VT_CY, S_OK, "9223372036854775000"},
        {"R8 -922337203685477.5 to CY", R8(-922337203685477.5), VT_CY, S_OK, "-9223372036854775000"},
        {"R8 1/32 to CY, half to even", R8(0.03125), VT_CY, S_OK, "312"},
        {"R8 3/32 to CY, half to even", R8(0.09375), VT_CY, S_OK, "938"},
        {"R8 9.3e14 to CY", R8(9.3e14), VT_CY, DISP_E_OVERFLOW, ""},
        // Texts beyond 2^53 with a fraction or an exponent, exactly.
        {"2^53 + 1 with a fraction to I8", Text("9007199254740993.0"), VT_I8, S_OK, "9007199254740993"},
        {"2^53 + 1 with an exponent to I8", Text("9.007199254740993e15"), VT_I8, S_OK, "9007199254740993"},
        {"2^53 + 1.5 to I8, half to even", Text("900719925474099.35e1"), VT_I8, S_OK, "9007199254740994"},
        {"2^53 + 1.5000001 to I8", Text("9007199254740993.5000001"), VT_I8, S_OK, "9007199254740994"},
        {"2^53 + 2.5 to I8, half to even", Text("9007199254740994.5"), VT_I8, S_OK, "9007199254740994"},
        {"UINT64_MAX + 0.4 to UI8", Text("18446744073709551615.4"), VT_UI8, S_OK, "18446744073709551615"},
        {"UINT64_MAX + 0.5 to UI8", Text("18446744073709551615.5"), VT_UI8, DISP_E_OVERFLOW, ""},
        {"1e19 to UI8", Text("1e19"), VT_UI8, S_OK, "10000000000000000000"},
        {"1e30 to UI8", Text("1e30"), VT_UI8, DISP_E_OVERFLOW, ""},
        {"INT64_MIN - 0.5 to I8, half to even", Text("-9223372036854775808.5"), VT_I8, S_OK, std::to_string(kMin)},
        {"-0.4 to UI8", Text("-0.4"), VT_UI8, S_OK, "0"},
        {"1e5 to I4", Text("1e5"), VT_I4, S_OK, "100000"},
        {"1e-5 to I4", Text("1e-5"), VT_I4, S_OK, "0"},
        {"2.5e-1000000 to I4", Text("2.5e-1000000"), VT_I4, S_OK, "0"},
        {"+3 to I4", Text("+3"), VT_I4, S_OK, "3"},
        {"1. to I4", Text("1."), VT_I4, S_OK, "1"},
        {".5 to R8", Text(".5"), VT_R8, S_OK, "0.5"},
        // Underflow is no overflow.
        {"1e-310 to R8", Text("1e-310"), VT_R8, S_OK, "9.9999999999999694e-311"},
        {"smallest subnormal to R8", Text("4.9406564584124654e-324"), VT_R8, S_OK, "4.9406564584124654e-324"},
        {"1e-400 to R8", Text("1e-400"), VT_R8, S_OK, "0"},
        {"1e-50 to R4", Text("1e-50"), VT_R4, S_OK, "0"},
        {"1e400 to R8", Text("1e400"), VT_R8, DISP_E_OVERFLOW, ""},
        {"largest float to R4", Text("3.40282347e38"), VT_R4, S_OK, "3.40282347e+38"},
        {"3.5e38 to R4", Text("3.5e38"), VT_R4, DISP_E_OVERFLOW, ""},
        {"R8 1e-310 to text", R8(1e-310), VT_BSTR, S_OK, "9.99999999999997e-311"},
        // No hexadecimal, no infinity, no "not a number".
        {"0x10 to I4", Text("0x10"), VT_I4, DISP_E_TYPEMISMATCH, ""},
        {"0x10 to R8", Text("0x10"), VT_R8, DISP_E_TYPEMISMATCH, ""},
        {"0x1p3 to R8", Text("0x1p3"), VT_R8, DISP_E_TYPEMISMATCH, ""},
        {"inf to R8", Text("inf"), VT_R8, DISP_E_TYPEMISMATCH, ""},
        {"-Infinity to R8", Text("-Infinity"), VT_R8, DISP_E_TYPEMISMATCH, ""},
        {"nan to R8", Text("nan"), VT_R8, DISP_E_TYPEMISMATCH, ""},
        {"nan to I4", Text("NAN"), VT_I4, DISP_E_TYPEMISMATCH, ""},
        {"a point alone", Text("."), VT_R8, DISP_E_TYPEMISMATCH, ""},
        {"an exponent without digits", Text("1e"), VT_R8, DISP_E_TYPEMISMATCH, ""},
        {"two signs", Text("--1"), VT_I4, DISP_E_TYPEMISMATCH, ""},
        {"a blank inside", Text("1 2"), VT_I4, DISP_E_TYPEMISMATCH, ""},
    };
    ExpectConversions(cases);

    // A subnormal double goes to text and back unchanged.
    VARIANT tiny = R8(1e-310);
    VARIANT text;
    VariantInit(&text);
    // The text reads 9.99999999999997e-311. Fifteen digits are enough to get back: 1e-310 is about
    // 2 * 10^13 steps of the smallest subnormal, so no other double lies nearer to that text.
    ASSERT_EQ(VariantChangeType(&text, &tiny, 0, VT_BSTR), S_OK);
    VARIANT back;
    VariantInit(&back);
    ASSERT_EQ(VariantChangeType(&back, &text, 0, VT_R8), S_OK);
    EXPECT_EQ(back.dblVal, 1e-310);
    VariantClear(&text);
}

TEST(Variant, TextsOfAnyLengthConvertAsTheValueTheyStandFor)
{
    // Digits and exponent are out of range taken alone and cancel only together, so neither may be
    // cut off or clamped before they are combined. In `half` the 5 stands at place 300001 after
    // the point, and the exponent 300000 brings it back to 0.5.
    const std::string zeros100001(100001, '0');
    const std::string zeros300000(300000, '0');
    const std::string zeros200000(200000, '0');
    const std::string one = "1" + zeros100001 + "e-100001";           // 10^100001 * 10^-100001
    const std::string half = "0." + zeros300000 + "5e300000";         // 5 * 10^-300001 * 10^300000
    const std::string oneAndHalf = "0." + zeros300000 + "15e300001";  // 1.5
    // The 1 at place 200002 after the point decides the rounding: exactly 2.5 goes to the even 2,
    // anything above it to 3. A parser may drop far digits, but not the fact that one of them was
    // not zero.
    const std::string twoAndAHair = "2.5" + zeros200000 + "1";        // just above 2.5
    const std::string twoAndAHalf = "2.5" + zeros200000;              // exactly 2.5
    // The exponent is 10^30, more than a 64-bit integer holds; if it wrapped, an overflow could
    // pass for an ordinary number.
    const std::string hugeExponent = "1e1" + std::string(30, '0');
    const std::string tinyExponent = "1e-1" + std::string(30, '0');
    // The tiny number rounds to 0 as R8 and I4 but is true as a BOOL, so truth cannot be taken
    // from the rounded value. A zero stays 0 under the huge exponent and is no overflow. The sign
    // of a zero survives in R4 and R8 and prints as "-0"; I4 and CY have no negative zero.
    std::vector<Conversion> cases = {
        {"10^100001 e-100001 to I4", Text(one.c_str()), VT_I4, S_OK, "1"},
        {"10^100001 e-100001 to R8", Text(one.c_str()), VT_R8, S_OK, "1"},
        {"10^100001 e-100001 to CY", Text(one.c_str()), VT_CY, S_OK, "10000"},
        {"300000 fraction zeros then 5e300000 to R8", Text(half.c_str()), VT_R8, S_OK, "0.5"},
        {"300000 fraction zeros then 5e300000 to I4, half to even", Text(half.c_str()), VT_I4, S_OK, "0"},
        {"300000 fraction zeros then 5e300000 to CY", Text(half.c_str()), VT_CY, S_OK, "5000"},
        {"300000 fraction zeros then 15e300001 to I4, half to even", Text(oneAndHalf.c_str()), VT_I4, S_OK, "2"},
        {"2.5 and a far last digit to I4", Text(twoAndAHair.c_str()), VT_I4, S_OK, "3"},
        {"2.5 and 200000 zeros to I4", Text(twoAndAHalf.c_str()), VT_I4, S_OK, "2"},
        {"a 31-digit exponent to R8", Text(hugeExponent.c_str()), VT_R8, DISP_E_OVERFLOW, ""},
        {"a 31-digit exponent to I4", Text(hugeExponent.c_str()), VT_I4, DISP_E_OVERFLOW, ""},
        {"a 31-digit exponent to CY", Text(hugeExponent.c_str()), VT_CY, DISP_E_OVERFLOW, ""},
        {"a 31-digit negative exponent to R8", Text(tinyExponent.c_str()), VT_R8, S_OK, "0"},
        {"a 31-digit negative exponent to I4", Text(tinyExponent.c_str()), VT_I4, S_OK, "0"},
        {"a 31-digit negative exponent is no zero", Text(tinyExponent.c_str()), VT_BOOL, S_OK, "-1"},
        {"zero with a 31-digit exponent to R8", Text(("0" + hugeExponent.substr(1)).c_str()), VT_R8, S_OK, "0"},
        {"10^399 to R8", Text(("1" + std::string(399, '0')).c_str()), VT_R8, DISP_E_OVERFLOW, ""},
        {"10^-401 to R8", Text(("0." + std::string(400, '0') + "1").c_str()), VT_R8, S_OK, "0"},
        // A zero keeps its sign, whether written or reached by underflow.
        {"-0.0 to R8", Text("-0.0"), VT_R8, S_OK, "-0"},
        {"-0 to R4", Text("-0"), VT_R4, S_OK, "-0"},
        {"-1e-400 to R8", Text("-1e-400"), VT_R8, S_OK, "-0"},
        {"-0.0 to I4", Text("-0.0"), VT_I4, S_OK, "0"},
        {"-0.0 to CY", Text("-0.0"), VT_CY, S_OK, "0"},
        {"+0.0 to R8", Text("+0.0"), VT_R8, S_OK, "0"},
    };
    ExpectConversions(cases);
}

TEST(Variant, TruthWordsAreNoNumbers)
{
    // Seven spellings, one with blanks around it, against four targets. VARIANT_ALPHABOOL can
    // write such a word, but reading one is a mismatch, even when the target is VT_BOOL.
    std::vector<Conversion> cases;
    for (const char* word : {"True", "TRUE", "true", "False", "FALSE", "false", " True "})
        for (VARTYPE target : {VT_I4, VT_R8, VT_BOOL, VT_CY})
            cases.push_back({std::string(word) + " to type " + std::to_string(target), Text(word), target,
                             DISP_E_TYPEMISMATCH, ""});
    ExpectConversions(cases);
}
