/*
 * Checks the number formatter in two ways. The KSNum2Str tests compare its text with fixed
 * expectations: rows pass through CheckRows, which builds a formatter with Made, runs the row's
 * call and converts the result with S, while a few cases drive a formatter directly. The
 * KSNum2StrDifferential tests feed seeded random values to the formatter and to printf or
 * to_chars. Before comparing, they adjust the reference where the two conventions differ and skip
 * values on which the rounding may disagree.
 */
#include "ksStandard/KSNum2Str.h"

#include "ksStandard/KSEps.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using KS::CKSNum2Str;
using KS::CKSString;

std::string S(const CKSString& text)
{
    return text.c_str();
}

// The format must take an int for its asterisk and then a double, in that order. Text beyond 2047
// characters would be cut without notice; the longest use, 1e307 with two places, needs 311.
std::string Printf(const char* format, int places, double v)
{
    char buffer[2048];
    std::snprintf(buffer, sizeof buffer, format, places, v);
    return buffer;
}

// One table entry. A null setup leaves the formatter as constructed. Since expected is a bare
// pointer, its text must live until CheckRows returns; a temporary string written inside the
// call's argument list does, because it lasts to the end of the full expression.
struct Row {
    const char* name;
    std::function<void(CKSNum2Str&)> setup;
    std::function<CKSString(const CKSNum2Str&)> format;
    const char* expected;
};

// The places go in through the constructor before setup runs, so a row can still override them, as
// "below inf" does by setting 0 in a table of 2. The test for an empty setup is needed because
// calling an empty std::function throws.
CKSNum2Str Made(long places, const std::function<void(CKSNum2Str&)>& setup)
{
    CKSNum2Str f(places);
    if (setup)
        setup(f);
    return f;
}

auto Dbl(double v)
{
    return [v](const CKSNum2Str& f) { return f(v); };
}

// Keeps the exact argument type, so a bool, a signed and an unsigned 64-bit value each reach the
// formatter as what they are, without first being converted to one common type.
template <typename T>
auto Int(T v)
{
    return [v](const CKSNum2Str& f) { return f(v); };
}

// Each row gets a fresh formatter, so no setting leaks into the next one. EXPECT rather than
// ASSERT lets the remaining rows run after a failure, and the row name tells which one it was.
void CheckRows(long places, const std::vector<Row>& rows)
{
    for (const Row& row : rows)
        EXPECT_EQ(S(row.format(Made(places, row.setup))), row.expected) << row.name;
}

TEST(KSNum2Str, DecimalFormFillAndZeroOutput)
{
    using F = CKSNum2Str;
    // -0.001 rounds to zero at two places, so its minus is dropped unless eUNVERAENDERT is set.
    // With a limit of 1e-10, 0.0001 switches to exponential form instead of showing 0.00, but
    // 1e-12 lies below the limit and stays 0.00. For width 10, 123456789.00 has 12 characters and
    // loses its places; 12345678901 has 11 even without places, so it turns exponential, or stays
    // too long under eNUR_STELLEN.
    CheckRows(2, {
        {"plain", nullptr, Dbl(3.14159), "3.14"},
        {"right", [](F& f) { f.SetGesamtbreite(8); f.SetAuffuellung(F::eRECHTSBUENDIG); }, Dbl(3.14159), "    3.14"},
        {"left", [](F& f) { f.SetGesamtbreite(8); f.SetAuffuellung(F::eLINKSBUENDIG); }, Dbl(3.14159), "3.14    "},
        {"centre", [](F& f) { f.SetGesamtbreite(9); f.SetAuffuellung(F::eZENTRIERT); }, Dbl(3.14159), "   3.14  "},
        {"zero fill", [](F& f) { f.SetGesamtbreite(10); f.SetAuffuellung(F::eNULLEN); f.SetPlusVorzeichen(true);
                                 // The width includes sign and suffix: "+", "0003.14" and "mm"
                                 // make exactly 10 characters.
                                 f.SetNachsilbe("mm"); }, Dbl(3.14159), "+0003.14mm"},
        {"-0 plain", nullptr, Dbl(-0.001), "0.00"},
        {"-0 plus", [](F& f) { f.SetPlusVorzeichen(true); }, Dbl(-0.001), "+0.00"},
        {"-0 kept", [](F& f) { f.SetAusgabeBeiNull(F::eUNVERAENDERT); }, Dbl(-0.001), "-0.00"},
        {"-0 empty", [](F& f) { f.SetAusgabeBeiNull(F::eLEER); }, Dbl(-0.001), ""},
        {"-0 dash", [](F& f) { f.SetAusgabeBeiNull(F::eSTRICH); }, Dbl(-0.001), "-"},
        {"expo zero", [](F& f) { f.SetUmschaltenVonNullAufExpoBis(1e-10); }, Dbl(0.0001), "1.000E-4"},
        {"tiny zero", [](F& f) { f.SetUmschaltenVonNullAufExpoBis(1e-10); }, Dbl(1e-12), "0.00"},
        {"fit places", [](F& f) { f.SetGesamtbreite(10); }, Dbl(123456789.0), "123456789"},
        {"fit expo", [](F& f) { f.SetGesamtbreite(10); }, Dbl(1.2345678901e10), "1.235E10"},
        {"fit places only", [](F& f) { f.SetGesamtbreite(10); f.SetEinpassung(F::eNUR_STELLEN); },
         Dbl(1.2345678901e10), "12345678901"},
        {"not fitted", [](F& f) { f.SetGesamtbreite(10); f.SetEinpassung(F::eNICHT_EINPASSEN); },
         Dbl(1.2345678901e10), "12345678901.00"},
        {"prefix", [](F& f) { f.SetVorsilbe("ca. "); }, Dbl(2.0), "ca. 2.00"},
        {"inf text", [](F& f) { f.SetUmschaltenAufUnendlichAb(1e30, "unendlich"); }, Dbl(2e31), "unendlich"},
        {"-inf text", [](F& f) { f.SetUmschaltenAufUnendlichAb(1e30, "unendlich"); }, Dbl(-2e31), "-unendlich"},
        {"below inf", [](F& f) { f.SetUmschaltenAufUnendlichAb(1e30, "unendlich"); f.SetNachkommastellen(0); },
         Dbl(1e29), "99999999999999991433150857216"},
        {"int ignores places", nullptr, Int(42), "42"},
    });
    // At three places 2.5 is first filled to "0002.500" and then cut to "0002.5", so the result
    // may be shorter than the set width. A minus takes one place of the fill, giving "-002.500"
    // and then "-002.5".
    CheckRows(3, {
        {"drop zeros", [](F& f) { f.SetNachkommanullenLoeschen(true); }, Dbl(2.5), "2.5"},
        {"drop point", [](F& f) { f.SetNachkommanullenLoeschen(true); }, Dbl(2.0), "2"},
        // Zero fill comes first, as printf pads, and the zeros are dropped from its text.
        {"fill then drop", [](F& f) { f.SetNachkommanullenLoeschen(true); f.SetGesamtbreite(8); f.SetAuffuellung(F::eNULLEN); },
         Dbl(2.5), "0002.5"},
        {"fill then drop negative", [](F& f) { f.SetNachkommanullenLoeschen(true); f.SetGesamtbreite(8); f.SetAuffuellung(F::eNULLEN); },
         Dbl(-2.5), "-002.5"},
    });
    // The filled text is "0000002.00"; dropping both zeros takes the point along and leaves seven
    // characters.
    CheckRows(2, {
        {"fill then drop point", [](F& f) { f.SetNachkommanullenLoeschen(true); f.SetGesamtbreite(10); f.SetAuffuellung(F::eNULLEN); },
         Dbl(2.0), "0000002"},
    });
    // "0.000000" already has eight characters, so no fill zeros are added and a single 0 is left
    // after the drop.
    CheckRows(6, {
        {"fill then drop zero", [](F& f) { f.SetNachkommanullenLoeschen(true); f.SetGesamtbreite(8); f.SetAuffuellung(F::eNULLEN); },
         Dbl(0.0), "0"},
    });
    // Negative places round before the point, here to hundreds. -1250 is a tie and goes away from
    // zero to -1300; rounding ties to even would give -1200.
    CheckRows(-2, {
        {"neg places double", nullptr, Dbl(1234.0), "1200"},
        {"neg places int", nullptr, Int(1234), "1200"},
        {"neg places half up", nullptr, Int(-1250), "-1300"},
    });
}

TEST(KSNum2Str, ExponentialForm)
{
    using F = CKSNum2Str;
    // The mantissa shows three decimals although the tables pass 0 places, so the places setting
    // does not control it here. An integer that is too wide becomes exponential only under
    // eGANZZAHL_EXPONENT: 123456 in width 4 gives 1E5, since 1.2E5 would need five characters.
    auto expo = [](F& f) { f.SetZahlensystem(F::eEXPONENTIAL); };
    CheckRows(0, {
        {"big", expo, Dbl(12345.678), "1.235E4"},
        {"small", expo, Dbl(0.00012), "1.200E-4"},
        {"negative", expo, Dbl(-0.00012), "-1.200E-4"},
        {"zero", expo, Dbl(0.0), "0.000E0"},
        {"lower", [](F& f) { f.SetZahlensystem(F::eEXPONENTIAL); f.SetGrossbuchstaben(false); }, Dbl(12345.678), "1.235e4"},
        {"integer", expo, Int(12345), "1.235E4"},
        {"integer fitted", [](F& f) { f.SetGesamtbreite(4); f.SetEinpassung(F::eGANZZAHL_EXPONENT); }, Int(123456), "1E5"},
        {"integer not fitted", [](F& f) { f.SetGesamtbreite(4); }, Int(123456), "123456"},
    });
}

TEST(KSNum2Str, LettersAndRomanNumerals)
{
    using F = CKSNum2Str;
    // Letters count without a zero digit: Z is 26 and AA is 1*26+1 = 27, which is why 0 needs its
    // own sign "_". Zero fill pads with A, so 1 in width 3 reads AAA, the same text as 703. The
    // magnitude of INT64_MIN is 2^63, which int64_t cannot hold, so negating it in the signed type
    // would overflow.
    auto letters = [](F& f) { f.SetZahlensystem(F::eBUCHSTABEN); };
    // From 4000 on, the thousands are written as a decimal count before a single M: 4321 is 4M
    // followed by CCCXXI. Up to 3999 the M is repeated. Zero has no numeral and gives empty text.
    auto roman = [](F& f) { f.SetZahlensystem(F::eROEMISCH); };
    CheckRows(0, {
        {"A", letters, Int(1), "A"},
        {"Z", letters, Int(26), "Z"},
        {"AA", letters, Int(27), "AA"},
        {"zero", letters, Int(0), "_"},
        {"negative", letters, Int(-3), "-C"},
        {"lower", [](F& f) { f.SetZahlensystem(F::eBUCHSTABEN); f.SetGrossbuchstaben(false); }, Int(28), "ab"},
        {"filled", [](F& f) { f.SetZahlensystem(F::eBUCHSTABEN); f.SetAuffuellung(F::eNULLEN); f.SetGesamtbreite(3); },
         Int(1), "AAA"},
        {"bool", letters, Int(true), "A"},
        {"INT64_MIN", letters, Int(std::numeric_limits<int64_t>::min()), "-CRPXNLSKVLJFHH"},
        {"UINT64_MAX", letters, Int(std::numeric_limits<uint64_t>::max()), "GKGWBYLWRXTLPO"},
        {"IV", roman, Int(4), "IV"},
        {"IX", roman, Int(9), "IX"},
        {"3999", roman, Int(3999), "MMMCMXCIX"},
        {"1994", roman, Int(1994), "MCMXCIV"},
        {"4000", roman, Int(4000), "4M"},
        {"4321", roman, Int(4321), "4MCCCXXI"},
        {"zero roman", roman, Int(0), ""},
        {"-5", roman, Int(-5), "-V"},
        {"lower roman", [](F& f) { f.SetZahlensystem(F::eROEMISCH); f.SetGrossbuchstaben(false); }, Int(14), "xiv"},
        {"UINT64_MAX roman", roman, Int(std::numeric_limits<uint64_t>::max()), "18446744073709551MDCXV"},
        {"INT64_MIN roman", roman, Int(std::numeric_limits<int64_t>::min()), "-9223372036854775MDCCCVIII"},
        {"aligned roman", [](F& f) { f.SetZahlensystem(F::eROEMISCH); f.SetGesamtbreite(5); f.SetAuffuellung(F::eRECHTSBUENDIG); },
         Int(4), "   IV"},
        {"double letters", letters, Dbl(3.0), ""},
    });
}

TEST(KSNum2Str, IntegersKeepEveryDigit)
{
    using F = CKSNum2Str;
    // These values catch a detour through double, which would turn INT64_MAX into
    // 9223372036854775808, and a cut to 32 bits, which would turn 2^32 into 0.
    CheckRows(2, {
        {"UINT32_MAX", nullptr, Int(std::numeric_limits<uint32_t>::max()), "4294967295"},
        {"2^32", nullptr, Int(int64_t{1} << 32), "4294967296"},
        {"INT64_MAX", nullptr, Int(std::numeric_limits<int64_t>::max()), "9223372036854775807"},
        {"INT64_MIN", nullptr, Int(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
        {"UINT64_MAX", nullptr, Int(std::numeric_limits<uint64_t>::max()), "18446744073709551615"},
        {"plus", [](F& f) { f.SetPlusVorzeichen(true); }, Int(7), "+7"},
        {"zero plus", [](F& f) { f.SetPlusVorzeichen(true); }, Int(0), "+0"},
        {"zero fill", [](F& f) { f.SetGesamtbreite(6); f.SetAuffuellung(F::eNULLEN); }, Int(-42), "-00042"},
        {"zero empty", [](F& f) { f.SetAusgabeBeiNull(F::eLEER); }, Int(0), ""},
        {"bool", nullptr, Int(true), "1"},
    });
    // The rounded result, 2*10^19, is larger than UINT64_MAX, so it cannot be held in a 64-bit
    // integer on the way to the text.
    CheckRows(-19, {
        {"UINT64_MAX to 10^19", nullptr, Int(std::numeric_limits<uint64_t>::max()), "20000000000000000000"},
    });
    // Rounding to a multiple of 10^30 leaves 0, as the value is far below half that step.
    CheckRows(-30, {
        {"beyond the value", nullptr, Int(std::numeric_limits<int64_t>::max()), "0"},
    });
}

TEST(KSNum2Str, NonFiniteAndExtremeValues)
{
    using F = CKSNum2Str;
    const double inf = std::numeric_limits<double>::infinity();
    auto infText = [](F& f) { f.SetUmschaltenAufUnendlichAb(1e30, "unendlich"); };
    // Infinity counts as beyond the 1e30 limit and takes the replacement text with its sign, while
    // NaN is not treated as zero and so is not blanked. For 1e307, scaling by 100 to round would
    // overflow double to infinity, so the full digits must still appear.
    CheckRows(2, {
        {"-inf stays signed", nullptr, Dbl(-inf), "-inf"},
        {"nan not blanked", [](F& f) { f.SetAusgabeBeiNull(F::eLEER); }, Dbl(std::nan("")), "nan"},
        {"inf meets the rule", infText, Dbl(inf), "unendlich"},
        {"-inf meets the rule", infText, Dbl(-inf), "-unendlich"},
        {"+inf with plus", [](F& f) { f.SetUmschaltenAufUnendlichAb(1e30, "unendlich"); f.SetPlusVorzeichen(true); },
         Dbl(inf), "+unendlich"},
        {"no inf from rounding", nullptr, Dbl(1e307), Printf("%.*f", 2, 1e307).c_str()},
        {"exponential of inf", [](F& f) { f.SetZahlensystem(F::eEXPONENTIAL); }, Dbl(-inf), "-INF"},
    });
    // 10^400 is beyond the range of double, yet the result must be a plain 0.
    CheckRows(-400, {
        {"places beyond the value", nullptr, Dbl(1234.5), "0"},
    });
    const std::string tens = S(CKSNum2Str(-300)(3e300));
    EXPECT_EQ(tens.size(), 301u);
    EXPECT_EQ(tens[0], '3');
    // Huge settings act as 1074 places.
    const std::string text = S(CKSNum2Str(2000000000L)(0.5));
    // "0." plus 1074 places. No finite double needs more decimals, since the smallest step is
    // 2^-1074.
    EXPECT_EQ(text.size(), 1076u);
    // Fitting still works from the huge setting: width 5 leaves room for "0." and three places.
    CKSNum2Str fitted(2000000000L);
    fitted.SetGesamtbreite(5);
    EXPECT_EQ(S(fitted(0.5)), "0.500");
}

TEST(KSNum2Str, WidthsCountCharacters)
{
    // The suffix has three characters but four bytes in UTF-8. With "21.5" that makes seven, so
    // three fill characters are due; counting bytes would give only two.
    CKSNum2Str f(1);
    f.SetNachsilbe(" °C");
    f.SetGesamtbreite(10);
    f.SetAuffuellung(CKSNum2Str::eRECHTSBUENDIG);
    EXPECT_EQ(S(f(21.5)), "   21.5 °C");
    f.SetAuffuellung(CKSNum2Str::eNULLEN);
    EXPECT_EQ(S(f(21.5)), "00021.5 °C");
}

TEST(KSNum2Str, OtherArgumentsAndUnits)
{
    // Prefix and width are set to show that characters and strings ignore both. A null character
    // gives empty text.
    CKSNum2Str f(2);
    f.SetVorsilbe("x");
    f.SetGesamtbreite(8);
    EXPECT_EQ(S(f('a')), "a");
    EXPECT_EQ(S(f('\0')), "");
    EXPECT_EQ(S(f(CKSString("Text"))), "Text");

    // A variant is formatted by the type it holds: 1.5 gets the two places, 7 and true are treated
    // as integers, text passes through, and an empty variant gives empty text.
    CKSNum2Str plain(2);
    EXPECT_EQ(S(plain(KS::CKSVariant())), "");
    EXPECT_EQ(S(plain(KS::CKSVariant(1.5))), "1.50");
    EXPECT_EQ(S(plain(KS::CKSVariant(7))), "7");
    EXPECT_EQ(S(plain(KS::CKSVariant(CKSString("abc")))), "abc");
    EXPECT_EQ(S(plain(KS::CKSVariant(true))), "1");

    // The value is converted to the set unit before it is rounded: 1234 mm is 1.234 m or 123.4 cm.
    // A force cannot be converted to a length, so that call throws.
    CKSNum2Str metres(3);
    metres.SetEinheit(CKSUnit::eM);
    EXPECT_EQ(S(metres(CKSUnit(1234.0, CKSUnit::eMM))), "1.234");
    metres.SetEinheit(CKSString("cm"));
    EXPECT_EQ(S(metres.GetEinheit()), "cm");
    EXPECT_EQ(S(metres(CKSUnit(1234.0, CKSUnit::eMM))), "123.400");
    EXPECT_THROW(metres(CKSUnit(1.0, CKSUnit::eKN)), CKSUnitException);
    EXPECT_EQ(S(CKSNum2Str().GetEinheit()), S(CKSUnit::GetEinheitenstring(CKSUnit::eNONE)));
}

TEST(KSNum2Str, SignificantDigitsFromSamples)
{
    // Samples accumulate, so each GetNum2Str reflects those added so far and the order of these
    // steps matters. With 12345 added, 1234.5 is still rounded only to a whole number, 1235;
    // allowing rounding before the point takes it to hundreds, 1200.
    KS::CConfigNum2Str_GeltendeZiffern config;
    for (double x : {0.0123, 45.6, 789.0})
        config.AddZahl(x);
    EXPECT_EQ(S(config.GetNum2Str()(3.14159)), "3");
    config.AddZahl(12345.0);
    EXPECT_EQ(S(config.GetNum2Str()(1234.5)), "1235");
    config.SetVorkommastellenRunden(true);
    EXPECT_EQ(S(config.GetNum2Str()(1234.5)), "1200");

    KS::CConfigNum2Str_GeltendeZiffern small;
    small.AddZahl(0.0123);
    // A NaN sample must not disturb the places derived from the real one.
    small.AddZahl(std::nan(""));
    EXPECT_EQ(S(small.GetNum2Str()(0.0123456)), "0.01");
    KS::CConfigNum2Str_GeltendeZiffern none;
    EXPECT_EQ(S(none.GetNum2Str()(1.0)), "1.00");
}

// --- The formatter against the C library where both must agree ---

bool ShowsZero(const std::string& text)
{
    // Works on finished number text, so it also recognises values that only became zero through
    // rounding, such as "-0.00", whatever the sign or fill.
    return text.find_first_of("123456789") == std::string::npos;
}

std::string DropZeros(std::string text)
{
    // Without this check "100" would shrink to "1". Once a point is present the search below
    // cannot fail, as the point itself is not a zero; "2.00" becomes "2." and then "2".
    if (text.find('.') == std::string::npos)
        return text;
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.')
        text.pop_back();
    return text;
}

TEST(KSNum2StrDifferential, DecimalFormAgreesWithPrintfAndToChars)
{
    std::mt19937_64 rng(20261212);
    std::uniform_real_distribution<double> exponent(-6.0, 8.0);
    std::uniform_int_distribution<int> places(0, 17);
    int checked = 0;
    for (int i = 0; i < 20000; ++i) {
        // Drawing the exponent evenly, not the value, gives small and large magnitudes equal
        // weight between 1e-6 and 1e8.
        const double v = (rng() & 1 ? -1.0 : 1.0) * std::pow(10.0, exponent(rng));
        const int p = places(rng);
        const double scaled = std::fabs(v) * std::pow(10.0, p);
        // From 2^52 on a double has no fractional part, so the tie check below would say nothing.
        if (scaled >= 4503599627370496.0) // 2^52
            continue;
        const double fraction = scaled - std::floor(scaled);
        // Near a tie the two sides may differ: printf rounds the exact binary value and sends true
        // ties to even, so 1234.5 gives 1234 there but 1235 from the formatter.
        if (std::fabs(fraction - 0.5) < 1e-4)
            continue;
        ++checked;

        std::string reference = Printf("%.*f", p, v);
        char chars[512];
        // to_chars writes no terminator, so the string must end at done.ptr. Comparing both
        // library results first makes sure that the reference itself is sound.
        const auto done = std::to_chars(chars, chars + sizeof chars, v, std::chars_format::fixed, p);
        ASSERT_EQ(std::string(chars, done.ptr), reference) << v;
        // printf keeps the minus of a negative value that rounds to zero; the formatter drops it
        // by default.
        if (ShowsZero(reference) && reference[0] == '-')
            reference.erase(0, 1);
        ASSERT_EQ(S(CKSNum2Str(p)(v)), reference) << v << " places " << p;

        CKSNum2Str plus(p);
        plus.SetPlusVorzeichen(true);
        std::string plusReference = Printf("%+.*f", p, v);
        if (ShowsZero(plusReference))
            plusReference[0] = '+';
        ASSERT_EQ(S(plus(v)), plusReference) << v << " places " << p;

        CKSNum2Str filled(p);
        filled.SetGesamtbreite(30);
        filled.SetAuffuellung(CKSNum2Str::eNULLEN);
        filled.SetEinpassung(CKSNum2Str::eNICHT_EINPASSEN);
        std::string filledReference = Printf("%030.*f", p, v);
        // Only the minus is removed, with no zero put in its place, so a negative value that
        // rounds to zero is expected to be 29 characters wide, not 30.
        if (ShowsZero(filledReference) && filledReference[0] == '-')
            filledReference.erase(0, 1);
        ASSERT_EQ(S(filled(v)), filledReference) << v << " places " << p;

        CKSNum2Str dropped(p);
        dropped.SetNachkommanullenLoeschen(true);
        std::string droppedReference = DropZeros(Printf("%.*f", p, v));
        if (ShowsZero(droppedReference) && droppedReference[0] == '-')
            droppedReference.erase(0, 1);
        ASSERT_EQ(S(dropped(v)), droppedReference) << v << " places " << p;

        CKSNum2Str filledDropped(p);
        filledDropped.SetGesamtbreite(12);
        filledDropped.SetAuffuellung(CKSNum2Str::eNULLEN);
        // Width 12 is often too small for up to 17 places. printf then exceeds the width and keeps
        // the places, so fitting must be off for the texts to match.
        filledDropped.SetEinpassung(CKSNum2Str::eNICHT_EINPASSEN);
        filledDropped.SetNachkommanullenLoeschen(true);
        std::string filledDroppedReference = DropZeros(Printf("%012.*f", p, v));
        if (ShowsZero(filledDroppedReference) && filledDroppedReference[0] == '-')
            filledDroppedReference.erase(0, 1);
        ASSERT_EQ(S(filledDropped(v)), filledDroppedReference) << v << " places " << p;
    }
    // Guards against the skips above quietly emptying the test.
    EXPECT_GT(checked, 10000);
}

TEST(KSNum2StrDifferential, IntegersAgreeWithToChars)
{
    // Edges where a digit is added or a type ends; -(2^53)-1 is an integer that double cannot
    // represent.
    std::vector<int64_t> values = {0, 1, -1, 9, 10, 99, 100, std::numeric_limits<int32_t>::max(),
                                   std::numeric_limits<int32_t>::min(), int64_t{1} << 32, -(int64_t{1} << 53) - 1,
                                   std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()};
    std::mt19937_64 rng(7);
    // The right shift by 0 to 62 bits keeps the sign and spreads the values over all lengths;
    // unshifted, nearly all would have 18 or 19 digits.
    for (int i = 0; i < 5000; ++i)
        values.push_back(static_cast<int64_t>(rng()) >> (rng() % 63));
    CKSNum2Str plain;
    CKSNum2Str plus;
    plus.SetPlusVorzeichen(true);
    for (int64_t v : values) {
        char chars[32];
        const std::string reference(chars, std::to_chars(chars, chars + sizeof chars, v).ptr);
        ASSERT_EQ(S(plain(static_cast<long long>(v))), reference);
        ASSERT_EQ(S(plus(static_cast<long long>(v))), (v >= 0 ? "+" : "") + reference);
        // Reuses the same bits as an unsigned value, so negative inputs test the upper half of the
        // range: -1 becomes 18446744073709551615.
        const uint64_t u = static_cast<uint64_t>(v);
        const std::string unsignedReference(chars, std::to_chars(chars, chars + sizeof chars, u).ptr);
        ASSERT_EQ(S(plain(static_cast<unsigned long long>(u))), unsignedReference);
    }
}

// printf writes a signed exponent of at least two digits. Reading it as an integer and printing it
// again turns "1.200E-04" into "1.200E-4" and "E+04" into "E4". The value must be finite, or there
// is no exponent to read.
std::string PrintfExponential(int places, double v)
{
    std::string text = Printf("%.*E", places, v);
    const size_t e = text.find('E');
    const int exponent = std::stoi(text.substr(e + 1));
    return text.substr(0, e + 1) + std::to_string(exponent);
}

TEST(KSNum2StrDifferential, ExponentialFormAgreesWithPrintf)
{
    std::mt19937_64 rng(99);
    std::uniform_real_distribution<double> exponent(-30.0, 30.0);
    int checked = 0;
    for (int i = 0; i < 20000; ++i) {
        const double v = (rng() & 1 ? -1.0 : 1.0) * std::pow(10.0, exponent(rng));
        const int digits = 1 + static_cast<int>(rng() % 10);
        const double l = std::log10(std::fabs(v));
        // Close to a power of ten a tiny error in log10 can push floor(l) to the wrong exponent,
        // which would spoil the mantissa computed from it.
        if (std::fabs(l - std::round(l)) < 1e-9)
            continue;
        const double mantissa = std::fabs(v) / std::pow(10.0, std::floor(l));
        const double scaled = mantissa * std::pow(10.0, digits - 1);
        // Skips near ties in the last shown digit, where the rounding rules may differ.
        if (std::fabs(scaled - std::floor(scaled) - 0.5) < 1e-4)
            continue;
        // One significant digit stands before the point, so printf gets one place fewer than the
        // formatter's digit count.
        const std::string reference = PrintfExponential(digits - 1, v);
        // Mantissas that round up to 10 are not renormalised; printf moves them to the next power.
        if (std::stoi(reference.substr(reference.find('E') + 1)) != static_cast<int>(std::floor(l)))
            continue;
        ++checked;
        CKSNum2Str f;
        f.SetZahlensystem(CKSNum2Str::eEXPONENTIAL);
        f.SetGeltendeZiffern(digits);
        ASSERT_EQ(S(f(v)), reference) << v << " digits " << digits;
    }
    EXPECT_GT(checked, 10000);
}

} // namespace
