// CKSString: formatting, the message formatter, formatting constructors and number parsing.
#include "ksStandard/KSEps.h"
#include "ksStandard/KSException.h"
#include "ksStandard/KSString.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <functional>
#include <optional>
#include <string>

using KS::CKSString;
using KS::CKSStringConvertException;
using KS::CKSStringException;

namespace {

// The message of the exception that f throws, or "no exception".
template <class Exception>
std::string MessageOf(const std::function<void()>& f)
{
    // Only the named exception type is caught; any other one leaves the helper and makes the test
    // fail.
    try {
        f();
    } catch (const Exception& e) {
        return e.Message().c_str();
    }
    return "no exception";
}

// Runs one of the C argument list forms (FormatV, FormatMessageV) with the arguments given.
template <CKSString& (CKSString::*Run)(const char*, va_list)>
CKSString WithArgs(const char* format, ...)
{
    // The method is a template argument, so format stays the last named parameter, as va_start
    // requires, and one wrapper serves both methods.
    CKSString s;
    va_list args;
    va_start(args, format);
    (s.*Run)(format, args);
    va_end(args);
    return s;
}

// An unscoped enum, used below to check that %d accepts it as its integer value.
enum Color { eRed = 2 };

} // namespace

TEST(KSStringFormat, PrintfConversionsTakeTheirArgumentsKinds)
{
    // A typed pointer is needed for the "%s" case, since a bare nullptr has a type of its own
    // instead of const char*.
    const char* null = nullptr;
    struct Case {
        std::function<CKSString()> make;
        const char* expected;
    };
    // An int given for %5.1f comes out as 3.0, which a C argument list could not do because it
    // carries no types. 4294967297 is 2 to the 32nd plus 1, so cut to an int it prints as 1. 2.25
    // is exactly representable and rounds to the even digit, 2.2. %I64d is accepted next to the
    // standard conversions, and a null format gives an empty text.
    const Case cases[] = {
        {[] { return CKSString().Format("%d|%5s|%-4d|", 42, "ab", 7); }, "42|   ab|7   |"},
        {[] { return CKSString().Format("%.2f %e", 3.14159, 1500.0); }, "3.14 1.500000e+03"},
        {[] { return CKSString().Format("%2$s-%1$s", "a", "b"); }, "b-a"},
        {[] { return CKSString().Format("%ld %lu", LONG_MAX, 7ul); }, "9223372036854775807 7"},
        {[] { return CKSString().Format("%I64d %I64u", -5LL, 5ULL); }, "-5 5"},
        {[] { return CKSString().Format("%d", 4294967297LL); }, "1"},  // as int, like printf
        {[] { return CKSString().Format("%x %X %o", 255, 255u, 8); }, "ff FF 10"},
        {[] { return CKSString().Format("%c%c", 'o', 'k'); }, "ok"},
        {[] { return CKSString().Format("%*d|%.*f", 4, 1, 1, 2.25); }, "   1|2.2"},
        {[] { return CKSString().Format("%5.1f", 3); }, "  3.0"},  // an int for a double
        {[] { return CKSString().Format("%d %s", eRed, true ? "t" : "f"); }, "2 t"},
        {[] { return CKSString().Format("%ls|%s", u"Grüße", u"x"); }, "Grüße|x"},
        {[null] { return CKSString().Format("%s", null); }, "(null)"},
        {[] { return CKSString().Format("100%%"); }, "100%"},
        {[] { return CKSString().Format(nullptr); }, ""},
        {[] { return CKSString("x").AppendFormat("-%d", 5); }, "x-5"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.make().c_str(), c.expected);
}

TEST(KSStringFormat, FormatRejectsArgumentsThatDoNotFit)
{
    // Every format fault ends in the same message, which names FormatV although the call goes
    // through Format.
    const std::string error = "CKSStringException in KS::CKSString::FormatV: Fehler im Format";
    const std::function<void()> faults[] = {
        [] { CKSString().Format("%d"); },               // missing argument
        [] { CKSString().Format("%d", "text"); },       // text for a number
        [] { CKSString().Format("%s", 5); },            // number for a text
        [] { CKSString().Format("%n", nullptr); },      // writes through an argument
        [] { CKSString().Format("%3$d", 1, 2); },       // position beyond the arguments
        [] { CKSString().Format("abc%"); },             // conversion cut off
        [] { CKSString().Format("%y", 1); },            // unknown conversion
    };
    for (const auto& fault : faults)
        EXPECT_EQ(MessageOf<CKSStringException>(fault), error);
    CKSString kept("kept");
    EXPECT_THROW(kept.Format("%d"), CKSStringException);
    // A failed call leaves the old text in place, so the result has to be complete before it
    // replaces the content.
    EXPECT_STREQ(kept.c_str(), "kept");
}

TEST(KSStringFormat, FormatWithItsOwnText)
{
    CKSString s("abc");
    // Both arguments point into the string that receives the result, so the old buffer must
    // outlive the formatting.
    s.Format("%s-%s", s.c_str(), s.c_str() + 1);
    EXPECT_STREQ(s.c_str(), "abc-bc");
    CKSString shared("xy");
    const CKSString copy(shared);
    // The same overlap when appending, with a copy alongside that must stay at "xy".
    shared.AppendFormat("%s", shared.c_str());
    EXPECT_STREQ(shared.c_str(), "xyxy");
    EXPECT_STREQ(copy.c_str(), "xy");
}

TEST(KSStringFormat, CArgumentLists)
{
    EXPECT_STREQ(WithArgs<&CKSString::FormatV>("%s=%d", "n", 3).c_str(), "n=3");
    // A va_list can only be walked forwards, and each step needs the argument's type. To print
    // argument 2 first, the whole format has to be scanned for types before any argument is read.
    EXPECT_STREQ(WithArgs<&CKSString::FormatV>("%2$d%1$d", 1, 2).c_str(), "21");
    EXPECT_STREQ(WithArgs<&CKSString::FormatMessageV>("a%1!s!b%2!d!", "X", 7).c_str(), "aXb7");
    // The same reordering for the message syntax, here with %1 used after %2.
    EXPECT_STREQ(WithArgs<&CKSString::FormatMessageV>("%2!s!%1!s!", "a", "b").c_str(), "ba");
}

TEST(KSStringFormat, MessageFormatter)
{
    struct Case {
        std::function<CKSString()> make;
        const char* expected;
    };
    // A bare %1 stands for a text and may occur repeatedly; a conversion between exclamation marks
    // overrides that, so %1!5.1f! pads 2.5 to five places. %0 ends the message at once, %n is a
    // line break, and a percent sign before a punctuation mark yields the mark itself. Arguments
    // left unused are no fault.
    const Case cases[] = {
        {[] { return CKSString().FormatMessageA("a%1!s!b", "X"); }, "aXb"},
        {[] { return CKSString().FormatMessageA("%1 and %1", "X"); }, "X and X"},
        {[] { return CKSString().FormatMessageA("%2!d!/%1!5.1f!", 2.5, 3); }, "3/  2.5"},
        {[] { return CKSString().FormatMessageA("100%% %! %. %n", 0); }, "100% ! . \n"},
        {[] { return CKSString().FormatMessageA("cut%0 here"); }, "cut"},
        {[] { return CKSString().FormatMessageA("String='%1!s!'", ""); }, "String=''"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.make().c_str(), c.expected);

    const std::string error =
        "CKSStringException in KS::CKSString::FormatMessageV: Fehler in ::FormatMessageA";
    // A null message is an error here, whereas Format(nullptr) gives an empty text.
    const std::function<void()> faults[] = {
        [] { CKSString().FormatMessageA("%2", "only one"); },
        [] { CKSString().FormatMessageA("%1!s", "x"); },
        [] { CKSString().FormatMessageA("%q"); },
        [] { CKSString().FormatMessageA("end %"); },
        [] { CKSString().FormatMessageA("%1!d!", "text"); },
        [] { CKSString().FormatMessageA(nullptr); },
    };
    for (const auto& fault : faults)
        EXPECT_EQ(MessageOf<CKSStringException>(fault), error);
    CKSString kept("kept");
    EXPECT_THROW(kept.FormatMessageA("%3", 1), CKSStringException);
    // As with Format, an error must not touch the previous content.
    EXPECT_STREQ(kept.c_str(), "kept");
}

TEST(KSStringFormat, FormattingConstructors)
{
    EXPECT_STREQ(CKSString(CKSString("ab"), "[%s]").c_str(), "[ab]");
    EXPECT_STREQ(CKSString(42L, "%ld").c_str(), "42");
    EXPECT_STREQ(CKSString(42, "%04d").c_str(), "0042");
    EXPECT_STREQ(CKSString(1e-13, "%.3f").c_str(), "0.000");
    // A value close enough to zero is written as zero before formatting; otherwise the sign of
    // -1e-13 would survive the rounding.
    EXPECT_STREQ(CKSString(-1e-13, "%.3f").c_str(), "0.000");  // never "-0.000"
    EXPECT_STREQ(CKSString(0.001, "%.3f").c_str(), "0.001");
    {
        // The object changes the global tolerance for as long as it lives: -0.004 counts as zero
        // inside the braces and is printed as itself after them. The braces are therefore part of
        // the test.
        KS::CGlobalEpsDoubleConfig coarse(2);
        EXPECT_STREQ(CKSString(-0.004, "%.3f").c_str(), "0.000");
    }
    EXPECT_STREQ(CKSString(-0.004, "%.3f").c_str(), "-0.004");
}

TEST(KSStringFormat, DoubleShortenedToAWidth)
{
    struct Case {
        double value;
        const char* format;
        long width;
        const char* expected;
    };
    // The width applies to the number alone, not to the text around it. When the number is too
    // wide, its leading blanks go first: "   3.142" becomes "3.142". Then trailing zeros go, only
    // as many as needed: 2.000 becomes 2.0 for width 3 and 2 for width 1. Digits that carry value
    // are never dropped, so 0.25 stays at four characters for width 2 and -0.50 stops at -0.5 for
    // width 3.
    const Case cases[] = {
        {3.14159, "x=%8.3f m", 5, "x=3.142 m"},
        {2.0, "%.3f", 3, "2.0"},
        {2.0, "%.3f", 1, "2"},
        {-0.5, "%.2f", 3, "-0.5"},
        {0.25, "%.2f", 2, "0.25"},
        {1234.5, "%10.1f", 20, "    1234.5"},
        {7.0, "%.0f", 5, "7"},
        {1.5, "%10.3e", 3, " 1.500e+00"},  // no 'f': the number keeps its blanks
        {50.0, "%%%.1f%%", 4, "%50.0%"},
        {1e-13, "%.2f", 3, "0.0"},
        {5.0, "plain", 3, "plain"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(CKSString(c.value, c.format, c.width).c_str(), c.expected)
            << c.value << " " << c.format << " " << c.width;
}

TEST(KSStringFormat, SignedIntegers)
{
    struct Case {
        const char* text;
        std::optional<long> value;  // nullopt: the conversion fails
        const char* message;        // the exception's message, when it fails
    };
    // Blanks around the number, a sign and a hexadecimal prefix are allowed, and "0x" alone counts
    // as 0. The range is that of 32 bits even for ToLong, although long is wider here: 2147483648
    // already fails. Malformed text and a number out of range have different messages, and the
    // range is reported even when other characters follow the digits.
    const Case cases[] = {
        {" 42 ", 42, nullptr},
        {"-0x10", -16, nullptr},
        {"0X1F", 31, nullptr},
        {"0xff", 255, nullptr},
        {"+7", 7, nullptr},
        {"-2147483648", INT_MIN, nullptr},
        {"2147483647", INT_MAX, nullptr},
        {"0x", 0, nullptr},
        {"2147483648", std::nullopt,
         "CKSStringConvertException in ConvertIntValue: '2147483648' nicht im Wertebereich "
         "[-2147483648...2147483647]."},
        {"-2147483649", std::nullopt,
         "CKSStringConvertException in ConvertIntValue: '-2147483649' nicht im Wertebereich "
         "[-2147483648...2147483647]."},
        {"", std::nullopt, "CKSStringConvertException in ConvertIntValue: String=''"},
        {"-", std::nullopt, "CKSStringConvertException in ConvertIntValue: String='-'"},
        {"12a", std::nullopt, "CKSStringConvertException in ConvertIntValue: String='12a'"},
        {"1 2", std::nullopt, "CKSStringConvertException in ConvertIntValue: String='1 2'"},
        {"0x1g", std::nullopt, "CKSStringConvertException in ConvertIntValue: String='0x1g'"},
        // The text stands in the range message as it was given, percent signs included.
        {"99999999999%n%1", std::nullopt,
         "CKSStringConvertException in ConvertIntValue: '99999999999%n%1' nicht im Wertebereich "
         "[-2147483648...2147483647]."},
    };
    for (const Case& c : cases) {
        const CKSString s(c.text);
        // Asks whether a value is expected at all, not whether it differs from zero, so the case
        // "0x" with value 0 takes this branch too.
        if (c.value) {
            EXPECT_EQ(s.ToLong(), *c.value) << c.text;
            EXPECT_EQ(s.ToInt(), *c.value) << c.text;
            EXPECT_TRUE(KS::IsLong(c.text)) << c.text;
        } else {
            EXPECT_EQ(MessageOf<CKSStringConvertException>([&] { (void)s.ToLong(); }), c.message);
            // The overload with a default never throws for these texts but returns the default,
            // for malformed and out of range input alike.
            EXPECT_EQ(s.ToLong(5L), 5L) << c.text;
            EXPECT_EQ(s.ToInt(-1), -1) << c.text;
            EXPECT_FALSE(KS::IsInt(c.text)) << c.text;
        }
    }
    // 300 digits overflow any integer type and would not fit a small fixed buffer; the message
    // must still repeat all of them.
    const std::string digits(300, '9');
    EXPECT_EQ(MessageOf<CKSStringConvertException>([&] { (void)CKSString(digits.c_str()).ToLong(); }),
              "CKSStringConvertException in ConvertIntValue: '" + digits +
                  "' nicht im Wertebereich [-2147483648...2147483647].");
    // A null pointer is simply no number and must not be dereferenced.
    EXPECT_FALSE(KS::IsInt(nullptr));
}

TEST(KSStringFormat, UnsignedAnd64BitIntegers)
{
    EXPECT_EQ(CKSString("4294967295").ToUlong(), 4294967295ul);
    EXPECT_EQ(CKSString("+0x10").ToUint(), 16u);
    // For unsigned targets a minus sign is a matter of form, not of range, hence the message
    // without limits. The sign alone decides, so "-0" is turned down further below as well.
    EXPECT_EQ(MessageOf<CKSStringConvertException>([] { (void)CKSString("-1").ToUlong(); }),
              "CKSStringConvertException in ConvertIntValue: String='-1'");
    // One more than the largest 32-bit value is well formed and gets the range message instead.
    EXPECT_EQ(MessageOf<CKSStringConvertException>([] { (void)CKSString("4294967296").ToUint(); }),
              "CKSStringConvertException in ConvertIntValue: '4294967296' nicht im Wertebereich "
              "[0...4294967295].");
    EXPECT_EQ(CKSString("x").ToUlong(3ul), 3ul);
    EXPECT_TRUE(KS::IsUint("0"));
    EXPECT_FALSE(KS::IsUlong("-0"));

    // The magnitude 9223372036854775808 is one more than LLONG_MAX, so reading the digits as a
    // signed number and negating afterwards would overflow.
    EXPECT_EQ(CKSString("-9223372036854775808").ToLongLong(), LLONG_MIN);
    EXPECT_EQ(CKSString("18446744073709551615").ToULongLong(), ULLONG_MAX);
    EXPECT_EQ(MessageOf<CKSStringConvertException>(
                  [] { (void)CKSString("9223372036854775808").ToLongLong(); }),
              "CKSStringConvertException in ConvertIntValue: '9223372036854775808' nicht im "
              "Wertebereich [-9223372036854775808...9223372036854775807].");
    EXPECT_EQ(MessageOf<CKSStringConvertException>(
                  [] { (void)CKSString("18446744073709551616").ToULongLong(); }),
              "CKSStringConvertException in ConvertIntValue: '18446744073709551616' nicht im "
              "Wertebereich [0...18446744073709551615].");
    EXPECT_EQ(CKSString("").ToLongLong(9LL), 9LL);
    EXPECT_TRUE(KS::IsLongLong("-1"));
    EXPECT_TRUE(KS::IsULongLong("0xFFFFFFFFFFFFFFFF"));

    long out = 7;
    // With false as second argument a failure is only returned, and the output keeps its earlier
    // value 7. 3000000000 would fit a 64-bit long but lies beyond 2147483647.
    EXPECT_FALSE(KS::ConvertIntValue("3000000000", false, out));  // 32-bit range
    EXPECT_EQ(out, 7);
    EXPECT_TRUE(KS::ConvertIntValue(" -3 ", false, out));
    EXPECT_EQ(out, -3);
    int small = 0;
    // With true the same kind of failure throws instead of returning false.
    EXPECT_THROW(KS::ConvertIntValue("abc", true, small), CKSStringConvertException);
}

TEST(KSStringFormat, DoublesOfTheDecimalGrammarOnly)
{
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // Only plain decimal notation counts. The C library's strtod would also take "inf", "nan" and
    // "0x1p3", so its verdict alone is not enough. Digits may be missing on one side of the point
    // but not on both, and an exponent needs digits. A result too small becomes 0 (1e-400),
    // whereas one too large is an error (1e999). A comma is never a decimal point.
    const Case cases[] = {
        {" 1.5e3 ", 1500.0}, {"-2E-1", -0.2}, {".5", 0.5}, {"5.", 5.0}, {"+0", 0.0},
        {"1e-400", 0.0},     {"1.5x", std::nullopt}, {"", std::nullopt}, {"inf", std::nullopt},
        {"nan", std::nullopt}, {"0x1p3", std::nullopt}, {"1e999", std::nullopt},
        {"1,5", std::nullopt}, {".", std::nullopt}, {"e5", std::nullopt}, {"1e", std::nullopt},
        {"- 1", std::nullopt},
    };
    for (const Case& c : cases) {
        const CKSString s(c.text);
        if (c.value) {
            // Compares with a tolerance of a few units in the last place, because -0.2 has no
            // exact binary form; the default further below must come back exactly.
            EXPECT_DOUBLE_EQ(s.ToDouble(), *c.value) << c.text;
            EXPECT_TRUE(KS::IsDouble(c.text)) << c.text;
        } else {
            EXPECT_THROW((void)s.ToDouble(), CKSStringConvertException) << c.text;
            EXPECT_EQ(s.ToDouble(2.0), 2.0) << c.text;
            EXPECT_FALSE(KS::IsDouble(c.text)) << c.text;
        }
    }
    // Unlike the integer messages, this one names the method and puts no quotes around the text,
    // so an empty text leaves nothing after the equals sign.
    EXPECT_EQ(MessageOf<CKSStringConvertException>([] { (void)CKSString("1.5x").ToDouble(); }),
              "CKSStringConvertException in KS::CKSString::ToDouble: String=1.5x");
    EXPECT_EQ(MessageOf<CKSStringConvertException>([] { (void)CKSString("").ToDouble(); }),
              "CKSStringConvertException in KS::CKSString::ToDouble: String=");
}

TEST(KSStringFormat, Booleans)
{
    struct Case {
        const char* text;
        std::optional<bool> value;
    };
    // Case and surrounding blanks do not matter, but the text is matched as a whole and not read
    // as a number: "01" fails although its value would be 1.
    const Case cases[] = {
        {"1", true}, {" true ", true}, {"TRUE", true}, {"False", false}, {"0", false},
        {"yes", std::nullopt}, {"", std::nullopt}, {"01", std::nullopt},
    };
    for (const Case& c : cases) {
        const CKSString s(c.text);
        // Tests whether a result is expected; a stored false still counts as present and is
        // compared through the dereference.
        if (c.value) {
            EXPECT_EQ(s.ToBool(), *c.value) << c.text;
        } else {
            EXPECT_THROW((void)s.ToBool(), CKSStringConvertException) << c.text;
            // The default is true, so it cannot be mistaken for a false that comes from failed
            // parsing.
            EXPECT_TRUE(s.ToBool(true)) << c.text;
        }
    }
    EXPECT_EQ(MessageOf<CKSStringConvertException>([] { (void)CKSString("yes").ToBool(); }),
              "CKSStringConvertException in KS::CKSString::ToBool: String=yes");
}
