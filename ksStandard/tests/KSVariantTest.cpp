/*
 * Checks a holder that keeps one value together with its type and converts it on request. The As
 * functions convert or raise CKSConvertException, with an argument they return that fallback
 * instead, and the Is functions tell beforehand whether the conversion would succeed. Integers are
 * checked against the target range, doubles are cut and limited, and texts must be readable as a
 * whole. Many tests hand a lambda to ConvertError and compare the message, so the wording of the
 * exceptions is fixed here too. A raw text can be laid over a number without changing its value.
 */
#include "ksStandard/KSVariant.h"

#include "platform/tolmac/Tolmac.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

using KS::CKSString;
using KS::CKSVariant;

namespace {

std::string Text(const CKSString& s)
{
    return std::string(s.c_str());
}

// The message of the CKSConvertException that f raises, or "(none)".
std::string ConvertError(const std::function<void()>& f)
{
    try {
        // Exceptions of other types are not caught and fail the test, so (none) really means that
        // f returned.
        f();
    } catch (const KS::CKSConvertException& e) {
        return Text(e.Message());
    }
    return "(none)";
}

TEST(KSVariant, TypesAndTheirNames)
{
    struct Case {
        CKSVariant v;
        CKSVariant::DataType type;
        const char* name;
    };
    const Case cases[] = {
        {CKSVariant(), CKSVariant::eEMPTY, ""},
        {CKSVariant(1), CKSVariant::eINT, "int"},
        {CKSVariant(1U), CKSVariant::eUINT, "unsigned int"},
        {CKSVariant(1L), CKSVariant::eLONG, "long"},
        {CKSVariant(1UL), CKSVariant::eULONG, "unsigned long"},
        {CKSVariant(1LL), CKSVariant::eLONGLONG, "long long"},
        {CKSVariant(1ULL), CKSVariant::eULONGLONG, "unsigned long long"},
        {CKSVariant(1.0), CKSVariant::eDOUBLE, "double"},
        {CKSVariant(true), CKSVariant::eBOOL, "bool"},
        {CKSVariant('x'), CKSVariant::eCHAR, "char"},
        {CKSVariant("x"), CKSVariant::eSTRING, "CKSString"},
        {CKSVariant(CKSString("x")), CKSVariant::eSTRING, "CKSString"},
        {CKSVariant(static_cast<const char*>(nullptr)), CKSVariant::eSTRING, "CKSString"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.v.GetType(), c.type) << c.name;
        EXPECT_EQ(Text(c.v.GetTypeAsString()), c.name);
        // IsString tells whether the value has a text form, not whether it is stored as text; only
        // the empty variant has none.
        EXPECT_EQ(c.v.IsString(), c.type != CKSVariant::eEMPTY) << c.name;
        // This relies on the enumerators from eINT to eDOUBLE being the number types, with bool,
        // char and string outside that span. A new enumerator has to be placed accordingly.
        EXPECT_EQ(c.v.IsCalculatable(), c.type >= CKSVariant::eINT && c.type <= CKSVariant::eDOUBLE) << c.name;
    }
}

TEST(KSVariant, IntegerConversionsCheckTheRange)
{
    // char counts as signed here, from -128 to 127, so both 300 and the 200 further down are too
    // large.
    EXPECT_EQ(ConvertError([] { (void)CKSVariant(300).AsChar(); }), "Bereichsgrenze von char ~ueberschritten");
    EXPECT_EQ(ConvertError([] { (void)CKSVariant(-300).AsChar(); }), "Bereichsgrenze von char unterschritten");
    EXPECT_EQ(ConvertError([] { (void)CKSVariant(-1).AsUnsignedLong(); }),
              "Bereichsgrenze von unsigned long unterschritten");
    // The overload with a fallback returns it where the plain call raises.
    EXPECT_EQ(CKSVariant(-1).AsUnsignedLong(7), 7UL);
    EXPECT_EQ(ConvertError([] { (void)CKSVariant(4294967295U).AsLong(); }), "Bereichsgrenze von long ~ueberschritten");
    // The message names long although int was asked for; AsInt and AsLong share the upper limit
    // 2147483647.
    EXPECT_EQ(ConvertError([] { (void)CKSVariant(4294967295U).AsInt(); }), "Bereichsgrenze von long ~ueberschritten");
    EXPECT_EQ(ConvertError([] { (void)CKSVariant(-5000000000LL).AsLong(); }), "Bereichsgrenze von long unterschritten");
    EXPECT_EQ(ConvertError([] { (void)CKSVariant(5000000000LL).AsUnsignedLong(); }),
              "Bereichsgrenze von unsigned long ~ueberschritten");
    EXPECT_EQ(ConvertError([] { (void)CKSVariant(-1LL).AsUnsignedLongLong(); }),
              "Bereichsgrenze von unsigned long long unterschritten");
    EXPECT_EQ(ConvertError([] { (void)CKSVariant(18446744073709551615ULL).AsLongLong(); }),
              "Bereichsgrenze von long long ~ueberschritten");
    EXPECT_EQ(ConvertError([] { (void)CKSVariant(-1).AsBool(); }), "Bereichsgrenze von bool unterschritten");
    EXPECT_EQ(ConvertError([] { (void)CKSVariant(200U).AsChar(); }), "Bereichsgrenze von char ~ueberschritten");

    // The numbers from here to the two AsChar checks sit on the limits, which still belong to the
    // range: 2147483647 passes as long, one more would raise.
    EXPECT_EQ(CKSVariant(2147483647U).AsLong(), 2147483647L);
    EXPECT_EQ(CKSVariant(-2147483648LL).AsLong(), -2147483648L);
    EXPECT_EQ(CKSVariant(4294967295LL).AsUnsignedLong(), 4294967295UL);
    EXPECT_EQ(CKSVariant(9223372036854775807ULL).AsLongLong(), 9223372036854775807LL);
    EXPECT_EQ(CKSVariant(-128).AsChar(), static_cast<char>(-128));
    EXPECT_EQ(CKSVariant(127ULL).AsChar(), static_cast<char>(127));
    EXPECT_TRUE(CKSVariant(2).AsBool());
    EXPECT_FALSE(CKSVariant(0ULL).AsBool());
    EXPECT_EQ(CKSVariant(true).AsLong(), 1L);
    EXPECT_EQ(CKSVariant(false).AsUnsignedLongLong(), 0ULL);
    // A character converts by its signed code; unsigned targets take its bit pattern.
    EXPECT_EQ(CKSVariant(static_cast<char>(-1)).AsLong(), -1L);
    EXPECT_EQ(CKSVariant(static_cast<char>(-1)).AsUnsignedLong(), 4294967295UL);
    EXPECT_EQ(CKSVariant(static_cast<char>(-1)).AsUnsignedLongLong(), 18446744073709551615ULL);
    EXPECT_EQ(CKSVariant('A').AsChar(), 'A');
}

TEST(KSVariant, LongKeepsItsThirtyTwoBitRange)
{
    // Where long has 64 bits, the constructor gets the full number and has to raise itself, before
    // any conversion is asked for. Where long has 32 bits, the literal would be a long long and
    // select another constructor.
    EXPECT_EQ(ConvertError([] { CKSVariant v(5000000000L); }), "Bereichsgrenze von long ~ueberschritten");
    EXPECT_EQ(ConvertError([] { CKSVariant v(-5000000000L); }), "Bereichsgrenze von long unterschritten");
    EXPECT_EQ(ConvertError([] { CKSVariant v(5000000000UL); }), "Bereichsgrenze von unsigned long ~ueberschritten");
    CKSVariant v(3);
    // The range is checked before anything is stored, so the failed assignment leaves both type
    // and value.
    EXPECT_EQ(ConvertError([&] { v = 5000000000L; }), "Bereichsgrenze von long ~ueberschritten");
    EXPECT_EQ(v.GetType(), CKSVariant::eINT);  // unchanged
    EXPECT_EQ(v.AsInt(), 3);
    EXPECT_EQ(CKSVariant(-2147483648L).AsLongLong(), -2147483648LL);
    EXPECT_EQ(CKSVariant(4294967295UL).AsUnsignedLongLong(), 4294967295ULL);
}

TEST(KSVariant, DoublesTruncateAndSaturate)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Digits after the point are cut towards zero, so -2.9 becomes -2 and not -3.
    EXPECT_EQ(CKSVariant(2.9).AsLong(), 2L);
    EXPECT_EQ(CKSVariant(-2.9).AsLong(), -2L);
    EXPECT_EQ(CKSVariant(-2.9).AsInt(), -2);
    EXPECT_EQ(CKSVariant(2.9).AsUnsignedLong(), 2UL);
    EXPECT_EQ(CKSVariant(1e10).AsLongLong(), 10000000000LL);
    struct Case {
        double d;
        long asLong;
        unsigned long asULong;
        long long asLongLong;
        unsigned long long asULongLong;
    };
    // Doubles do not raise for their size as integers do. 1e20 is above even the largest unsigned
    // 64-bit value, about 1.8e19, so each target gets its maximum; -1e20 gives the minimum, which
    // is 0 for the unsigned targets, and NaN gives 0 throughout.
    const Case cases[] = {
        {1e20, INT32_MAX, UINT32_MAX, INT64_MAX, 18446744073709551615ULL},
        {-1e20, INT32_MIN, 0, INT64_MIN, 0},
        {-2.9, -2, 0, -2, 0},
        {inf, INT32_MAX, UINT32_MAX, INT64_MAX, 18446744073709551615ULL},
        {-inf, INT32_MIN, 0, INT64_MIN, 0},
        {nan, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const CKSVariant v(c.d);
        // Holds for infinity and NaN too, because limiting the value leaves no case that fails.
        EXPECT_TRUE(v.IsLong());
        EXPECT_EQ(v.AsLong(), c.asLong) << c.d;
        EXPECT_EQ(v.AsUnsignedLong(), c.asULong) << c.d;
        EXPECT_EQ(v.AsLongLong(), c.asLongLong) << c.d;
        EXPECT_EQ(v.AsUnsignedLongLong(), c.asULongLong) << c.d;
    }
    EXPECT_EQ(ConvertError([] { (void)CKSVariant(1.0).AsBool(); }), "Umwandlung in bool unzul~aessig");
    EXPECT_EQ(ConvertError([] { (void)CKSVariant(1.0).AsChar(); }), "Umwandlung in char unzul~aessig");
    // No double holds this number exactly; both sides round to 2^64 and so agree.
    EXPECT_DOUBLE_EQ(CKSVariant(18446744073709551615ULL).AsDouble(), 18446744073709551615.0);
    EXPECT_DOUBLE_EQ(CKSVariant(-7).AsDouble(), -7.0);
}

TEST(KSVariant, ConversionsThatAreNotAllowed)
{
    EXPECT_EQ(ConvertError([] { (void)CKSVariant(true).AsDouble(); }), "Umwandlung in double unzul~aessig");
    EXPECT_EQ(ConvertError([] { (void)CKSVariant('a').AsDouble(); }), "Umwandlung in double unzul~aessig");
    EXPECT_EQ(ConvertError([] { (void)CKSVariant('a').AsBool(); }), "Umwandlung in bool unzul~aessig");
    EXPECT_EQ(ConvertError([] { (void)CKSVariant(true).AsChar(); }), "Umwandlung in char unzul~aessig");
    EXPECT_EQ(ConvertError([] { (void)CKSVariant("a").AsChar(); }), "Umwandlung in char unzul~aessig");
    const CKSVariant empty;
    EXPECT_EQ(ConvertError([&] { (void)empty.AsString(); }), "Umwandlung in string unzul~aessig");
    EXPECT_EQ(ConvertError([&] { (void)empty.AsLong(); }), "Umwandlung in long unzul~aessig");
    EXPECT_EQ(ConvertError([&] { (void)empty.AsInt(); }), "Umwandlung in long unzul~aessig");
    EXPECT_EQ(ConvertError([&] { (void)empty.AsUnsignedInt(); }), "Umwandlung in unsigned long unzul~aessig");
    EXPECT_EQ(ConvertError([&] { (void)empty.AsLongLong(); }), "Umwandlung in long long unzul~aessig");
    EXPECT_EQ(ConvertError([&] { (void)empty.AsUnsignedLongLong(); }),
              "Umwandlung in unsigned long long unzul~aessig");
    EXPECT_EQ(ConvertError([&] { (void)empty.AsBool(); }), "Umwandlung in bool unzul~aessig");
    // Asking an empty variant is allowed; the answer is false where the conversion raises.
    EXPECT_FALSE(empty.IsLong());
    EXPECT_FALSE(empty.IsDouble());
    // The fallback also covers a type that has no conversion at all, not just a range or reading
    // error.
    EXPECT_EQ(empty.AsDouble(2.5), 2.5);
    EXPECT_EQ(Text(empty.AsString(CKSString("d"))), "d");
}

TEST(KSVariant, TextForms)
{
    struct Case {
        CKSVariant v;
        const char* text;
    };
    const Case cases[] = {
        {CKSVariant(-12), "-12"},
        {CKSVariant(4294967295U), "4294967295"},
        {CKSVariant(-2147483647L), "-2147483647"},
        {CKSVariant(4000000000UL), "4000000000"},
        {CKSVariant(-9223372036854775807LL), "-9223372036854775807"},
        {CKSVariant(18446744073709551615ULL), "18446744073709551615"},
        {CKSVariant(1.5), "1.500000"},
        {CKSVariant(true), "1"},
        {CKSVariant(false), "0"},
        {CKSVariant('A'), "A"},
        {CKSVariant("Wand 1"), "Wand 1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(c.v.AsString()), c.text);
        // As long as no raw text was set, it is the same as the text form.
        EXPECT_EQ(Text(c.v.GetRawString()), c.text);
    }
}

TEST(KSVariant, TextsConvertThroughTheStringReaders)
{
    EXPECT_EQ(CKSVariant("12").AsLong(), 12L);
    EXPECT_EQ(CKSVariant("-12").AsInt(), -12);
    EXPECT_EQ(CKSVariant("12").AsUnsignedLong(), 12UL);
    EXPECT_EQ(CKSVariant("-9000000000").AsLongLong(), -9000000000LL);
    EXPECT_EQ(CKSVariant("18446744073709551615").AsUnsignedLongLong(), 18446744073709551615ULL);
    EXPECT_DOUBLE_EQ(CKSVariant("2.5").AsDouble(), 2.5);

    // The text starts with valid digits, so a reader that stopped at the x would return 12 instead
    // of raising.
    const CKSVariant bad("12x");
    EXPECT_EQ(ConvertError([&] { (void)bad.AsLong(); }), "Umwandlung von string in long unzul~aessig");
    EXPECT_EQ(ConvertError([&] { (void)bad.AsUnsignedLong(); }),
              "Umwandlung von string in unsigned long unzul~aessig");
    EXPECT_EQ(ConvertError([&] { (void)bad.AsLongLong(); }), "Umwandlung von string in long long unzul~aessig");
    EXPECT_EQ(ConvertError([&] { (void)bad.AsUnsignedLongLong(); }),
              "Umwandlung von string in unsigned long long unzul~aessig");
    EXPECT_EQ(ConvertError([&] { (void)bad.AsDouble(); }), "Umwandlung von string in double unzul~aessig");
    EXPECT_EQ(ConvertError([&] { (void)bad.AsBool(); }), "Umwandlung von string in bool unzul~aessig");
    EXPECT_FALSE(bad.IsLong());
    EXPECT_FALSE(bad.IsInt());
    EXPECT_FALSE(bad.IsDouble());
    EXPECT_FALSE(bad.IsBool());
    EXPECT_EQ(bad.AsLong(-1L), -1L);
    EXPECT_EQ(bad.AsDouble(0.5), 0.5);
    EXPECT_TRUE(bad.AsBool(true));

    // A text beyond the 32-bit range is no long.
    const CKSVariant wide("5000000000");
    // The text reader reports a failed conversion here, not the range message that a number of
    // this size gives.
    EXPECT_EQ(ConvertError([&] { (void)wide.AsLong(); }), "Umwandlung von string in long unzul~aessig");
    EXPECT_FALSE(wide.IsLong());
    EXPECT_TRUE(wide.IsLongLong());
    EXPECT_EQ(wide.AsLong(3L), 3L);
}

TEST(KSVariant, IsFunctionsAgreeWithTheConversions)
{
    // The list holds values that fit one target but not another: 3000000000 is too large for int
    // but fits unsigned int, and -5000000000 fits only long long among the integer types.
    const CKSVariant values[] = {
        CKSVariant(), CKSVariant(-1), CKSVariant(3000000000U), CKSVariant(-5L), CKSVariant(4000000000UL),
        CKSVariant(-5000000000LL), CKSVariant(18446744073709551615ULL), CKSVariant(1e30), CKSVariant(true),
        CKSVariant('x'), CKSVariant("17"), CKSVariant("-17"), CKSVariant("x"), CKSVariant(""),
    };
    const auto raises = [](const std::function<void()>& f) { return ConvertError(f) != "(none)"; };
    for (const CKSVariant& v : values) {
        // The trace names the value in a failure. The fallback is needed since AsString raises for
        // the empty variant.
        SCOPED_TRACE(Text(v.GetTypeAsString()) + " " + Text(v.AsString(CKSString("?"))));
        // Each pair must agree in both directions: the Is function returns true exactly when the
        // plain As function does not raise. A change to the rules of one side needs the same
        // change on the other.
        EXPECT_EQ(v.IsInt(), !raises([&] { (void)v.AsInt(); }));
        EXPECT_EQ(v.IsUnsignedInt(), !raises([&] { (void)v.AsUnsignedInt(); }));
        EXPECT_EQ(v.IsLong(), !raises([&] { (void)v.AsLong(); }));
        EXPECT_EQ(v.IsUnsignedLong(), !raises([&] { (void)v.AsUnsignedLong(); }));
        EXPECT_EQ(v.IsLongLong(), !raises([&] { (void)v.AsLongLong(); }));
        EXPECT_EQ(v.IsUnsignedLongLong(), !raises([&] { (void)v.AsUnsignedLongLong(); }));
        EXPECT_EQ(v.IsDouble(), !raises([&] { (void)v.AsDouble(); }));
        EXPECT_EQ(v.IsBool(), !raises([&] { (void)v.AsBool(); }));
        EXPECT_EQ(v.IsChar(), !raises([&] { (void)v.AsChar(); }));
    }
}

TEST(KSVariant, EmptinessAndTheRawText)
{
    CKSVariant empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(Text(empty.GetRawString()), "");
    // The empty text counts as empty although its type is eSTRING; the number 0 does not.
    EXPECT_TRUE(CKSVariant("").IsEmpty());
    EXPECT_FALSE(CKSVariant(0).IsEmpty());

    CKSVariant text("");
    // For a text the raw text counts as content, so IsEmpty turns false.
    text.SetRawString(CKSString("roh"));
    EXPECT_FALSE(text.IsEmpty());
    EXPECT_EQ(Text(text.GetRawString()), "roh");

    // The raw text stays until the next assignment.
    CKSVariant v(5);
    EXPECT_EQ(Text(v.GetRawString()), "5");
    v.SetRawString(CKSString("fünf"));
    EXPECT_EQ(Text(v.GetRawString()), "fünf");
    // The assignment yields the assigned value and drops the raw text set before, so the next line
    // reads 6 and not fünf.
    EXPECT_EQ(v = 6, 6);
    EXPECT_EQ(Text(v.GetRawString()), "6");

    // Copies take the raw text along.
    v.SetRawString(CKSString("sechs"));
    const CKSVariant copy(v);
    EXPECT_EQ(Text(copy.GetRawString()), "sechs");
    CKSVariant assigned;
    assigned = v;
    EXPECT_EQ(Text(assigned.GetRawString()), "sechs");
    CKSVariant& alias = assigned;
    // A self-assignment through a reference; the value has to survive it.
    assigned = alias;
    EXPECT_EQ(assigned.AsInt(), 6);
}

TEST(KSVariant, AssignmentsReplaceTypeAndValue)
{
    CKSVariant v;
    // The type of the right side selects the operator, and the expression yields that same value,
    // here one beyond 32 bits.
    EXPECT_EQ(v = 5000000000LL, 5000000000LL);
    EXPECT_EQ(v = -1, -1);
    EXPECT_EQ(v.AsLongLong(0), -1LL);
    EXPECT_EQ(v.AsLongLong(), -1LL);
    EXPECT_EQ(v = 2.5, 2.5);
    EXPECT_EQ(v.GetType(), CKSVariant::eDOUBLE);
    EXPECT_EQ(v = 'c', 'c');
    EXPECT_EQ(v = true, true);
    EXPECT_EQ(Text(v = "abc"), "abc");
    EXPECT_EQ(v.GetType(), CKSVariant::eSTRING);
    EXPECT_EQ(Text(v = CKSString("def")), "def");
    EXPECT_EQ(Text(v = static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(v = 7U, 7U);
    EXPECT_EQ(v = 8UL, 8UL);
    EXPECT_EQ(v = 9ULL, 9ULL);
    EXPECT_EQ(v.GetType(), CKSVariant::eULONGLONG);
}

TEST(KSVariant, Equality)
{
    EXPECT_FALSE(CKSVariant(1) == CKSVariant(1L));  // the types differ
    EXPECT_TRUE(CKSVariant(1) == CKSVariant(1));
    EXPECT_TRUE(CKSVariant(5000000000LL) == CKSVariant(5000000000LL));
    EXPECT_FALSE(CKSVariant(5000000000LL) == CKSVariant(5000000001LL));
    // The sum is 0.30000000000000004 in binary floating point, so an exact comparison finds a
    // difference.
    EXPECT_FALSE(CKSVariant(0.1 + 0.2) == CKSVariant(0.3));  // no tolerance
    EXPECT_TRUE(CKSVariant("a") == CKSVariant(CKSString("a")));
    EXPECT_FALSE(CKSVariant("a") == CKSVariant("b"));
    EXPECT_TRUE(CKSVariant('a') == CKSVariant('a'));
    // An empty variant on the right is merely unequal; on the left, as below, it raises. The
    // operands therefore cannot be swapped freely.
    EXPECT_FALSE(CKSVariant(1) == CKSVariant());
    try {
        (void)(CKSVariant() == CKSVariant(1));
        FAIL() << "no exception";
    } catch (const KS::CKSEquationException& e) {
        EXPECT_EQ(Text(e.Message()), "Der Typ des linken Operanden ist nicht spezifiziert!");
    }
}

TEST(KSVariant, MessagesPassThroughTheTranslationService)
{
    // The German message is the key of the lookup, so a change to its wording also needs a change
    // in the catalogue.
    platform::tolmac::InstallCatalogue(
        {{"Shared",
          {{"Bereichsgrenze von char ~ueberschritten", "char range exceeded"},
           {"Der Typ des linken Operanden ist nicht spezifiziert!", "left operand has no type"}}}},
        1);
    EXPECT_EQ(ConvertError([] { (void)CKSVariant(300).AsChar(); }), "char range exceeded");
    // Texts without a translation stay as they are.
    EXPECT_EQ(ConvertError([] { (void)CKSVariant(-300).AsChar(); }), "Bereichsgrenze von char unterschritten");
    try {
        (void)(CKSVariant() == CKSVariant(1));
        // ADD_FAILURE lets the test run on, so the catalogue is still cleared at the end; FAIL
        // would return before that.
        ADD_FAILURE() << "no exception";
    } catch (const KS::CKSBaseException& e) {
        EXPECT_EQ(Text(e.Message()), "left operand has no type");
    }
    // Without this the translations would stay installed for later tests in the process, which
    // compare the German texts.
    platform::tolmac::ClearCatalogue();
}

TEST(KSVariant, EnvReplacements)
{
    EXPECT_EQ(Text(CKSVariant::csComma), "%%COMMA%%");
    EXPECT_EQ(Text(CKSVariant::csSlash), "%%SLASH%%");
    EXPECT_EQ(Text(CKSVariant::csAt), "%%AT%%");
    CKSString text("a,b/c,,d");
    CKSVariant::ReplaceCharsForEnv(text);
    EXPECT_EQ(Text(text), "a%%COMMA%%b%%SLASH%%c%%COMMA%%%%COMMA%%d");
    CKSVariant::ReplaceCharsFromEnv(text);
    // The way back restores the original only because that text held no placeholder of its own.
    EXPECT_EQ(Text(text), "a,b/c,,d");
}

} // namespace
