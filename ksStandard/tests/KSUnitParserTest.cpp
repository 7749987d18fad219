#include "ksStandard/KSEps.h"
#include "ksStandard/KSUnit.h"
#include "ksStandard/tests/KSUnitTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using kstest::HasExponents;
using kstest::Text;
using kstest::UnitFailure;

namespace {

constexpr double kPi = KS::CKSMath::cPI;

TEST(KSUnitParser, ReadsFactorAndExponents)
{
    struct Case {
        const char* text;
        double factor;
        int l, f, t, k;
    };
    const Case cases[] = {
        {"", 1.0, 0, 0, 0, 0},
        {"kN", 1.0, 0, 1, 0, 0},
        {"mm", 0.1, 1, 0, 0, 0},
        {"m", 100.0, 1, 0, 0, 0},
        {"ms", 0.001, 0, 0, 1, 0},
        {"MN", 1000.0, 0, 1, 0, 0},
        {"kg", 1e-5, -1, 1, 2, 0},
        {"t", 0.01, -1, 1, 2, 0},
        {"d%", 0.001, 0, 0, 0, 0},
        {"%", 0.01, 0, 0, 0, 0},
        {"cm2", 1.0, 2, 0, 0, 0},  // the prefix is raised with the symbol
        {"kN*m/Rad", kPi / 1.8, 1, 1, 0, 0},
        {"1/K", 1.0, 0, 0, 0, -1},
        {"kg/m3", 1e-11, -4, 1, 2, 0},
        {"kN*m/m2", 0.01, -1, 1, 0, 0},
        {"N/mm2", 0.1, -2, 1, 0, 0},
        {"kN/m*s", 0.01, -1, 1, 1, 0},  // '/' applies to the one factor after it
        {"Hz", 1.0, 0, 0, -1, 0},
        {"l", 1000.0, 3, 0, 0, 0},
        {"°", 1.0, 0, 0, 0, 0},  // a degree of angle, without dimension
        {"Rad", 180.0 / kPi, 0, 0, 0, 0},
        {"m-2", 1e-4, -2, 0, 0, 0},
        {"m+2", 1e4, 2, 0, 0, 0},
        {"m-", 0.01, -1, 0, 0, 0},  // the sign alone
        {"m0", 1.0, 0, 0, 0, 0},
        {"cm3*kN1", 1.0, 3, 1, 0, 0},
        {"s1", 1.0, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const CKSUnit u(1.0, KS::CKSString(c.text));
        EXPECT_NEAR(u.GetValue(), c.factor, std::fabs(c.factor) * 1e-14);
        EXPECT_TRUE(HasExponents(u, c.l, c.f, c.t, c.k));
    }
}

TEST(KSUnitParser, NegativePowerEqualsDenominator)
{
    const CKSUnit a(3.0, KS::CKSString("m-2"));
    const CKSUnit b(3.0, KS::CKSString("1/m2"));
    EXPECT_TRUE(a.CheckCompatibility(b));
    EXPECT_DOUBLE_EQ(a.GetValue(), b.GetValue());
}

TEST(KSUnitParser, ErrorsCarryCodeAndPosition)
{
    struct Case {
        const char* text;
        CKSUnitException::UNITERROR code;
        long position;
    };
    const Case cases[] = {
        {"m10", CKSUnitException::ePARSINGERROR, 2},       // one exponent digit only
        {"m2 ", CKSUnitException::ePARSINGERROR, 2},       // a blank after a complete factor
        {"s^2", CKSUnitException::eINVALID_EXPONENT, 1},
        {"kN ", CKSUnitException::eINVALID_EXPONENT, 2},
        {"m^2", CKSUnitException::eINVALID_UNIT, 1},       // its m is then taken as milli
        {"kN*", CKSUnitException::eUNEXPECTED_END, 3},     // the factor after '*' is missing
        {"kN/", CKSUnitException::eUNEXPECTED_END, 3},
        {" kN", CKSUnitException::eINVALID_UNIT, 0},
        {"kN* m", CKSUnitException::eINVALID_UNIT, 3},
        {"d", CKSUnitException::eUNEXPECTED_END, 1},       // its d is a prefix
        {"min", CKSUnitException::eINVALID_UNIT, 1},
        {"h", CKSUnitException::eINVALID_UNIT, 0},
        {"Zoll", CKSUnitException::eINVALID_UNIT, 0},
        {"Hx", CKSUnitException::eINVALID_UNIT, 0},
        {"Ra", CKSUnitException::eINVALID_UNIT, 0},
        {"/m", CKSUnitException::eINVALID_UNIT, 0},
        {"k", CKSUnitException::eUNEXPECTED_END, 1},
        {"2", CKSUnitException::eINVALID_UNIT, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto failure = UnitFailure([&] { (void)CKSUnit(1.0, KS::CKSString(c.text)); });
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->GetError(), c.code);
        const std::string expected = std::string(CKSUnitException::ErrorText(c.code)) + " (Fehler an Stelle " +
                                     std::to_string(c.position) + " im String '" + c.text + "')";
        EXPECT_EQ(Text(failure->Message()), expected);
    }
}

TEST(KSUnitParser, ExponentSumsStayWithinTheirRange)
{
    // Five factors of l9 add up to 135 in the length exponent, which does not fit.
    KS::CKSString text("l9");
    for (int n = 0; n < 4; ++n)
        text += "*l9";
    const auto failure = UnitFailure([&] { (void)CKSUnit(1.0, text); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->GetError(), CKSUnitException::eINVALID_EXPONENT);

    KS::CKSString low("1/l9");
    for (int n = 0; n < 4; ++n)
        low += "/l9";
    const auto lowFailure = UnitFailure([&] { (void)CKSUnit(1.0, low); });
    ASSERT_TRUE(lowFailure.has_value());
    EXPECT_EQ(lowFailure->GetError(), CKSUnitException::eINVALID_EXPONENT);

    // 4 * 27 = 108 still fits.
    const CKSUnit fits(1.0, KS::CKSString("l9*l9*l9*l9"));
    EXPECT_EQ(fits.GetExponents().Length, 108);
}

// A text whose factor leaves the range of a double, at either end, names no unit: it is refused
// as a parsing error at its end, for the constructors and for As alike.
TEST(KSUnitParser, FactorsOutsideTheRangeOfADoubleAreRefused)
{
    struct Case {
        const char* text;
        bool accepted;
    };
    const Case cases[] = {
        {"Mm9*Mm9*Mm9*Mm9*Mm9", false},  // 1e360
        {"g9*g9*g9*g9*g9", false},       // 1e-360: would be held as 0
        {"g9*g9*g9*g9*g4*mm", false},    // 1e-321: no longer a full double
        {"g9*g9*g9*g9", true},           // 1e-288
        {"1/Mm9/Mm9/Mm9/Mm9", true},     // 1e-288
        {"Mm9*Mm9*Mm9*Mm9", true},       // 1e288
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const KS::CKSString text(c.text);
        if (c.accepted) {
            const CKSUnit u(1.0, text);
            EXPECT_GT(u.GetValue(), 0.0);
            EXPECT_NEAR(u.As(text), 1.0, 1e-15);
            continue;
        }
        const std::string expected = std::string(CKSUnitException::ErrorText(CKSUnitException::ePARSINGERROR)) +
                                     " (Fehler an Stelle " + std::to_string(text.GetLength()) + " im String '" +
                                     c.text + "')";
        for (const auto& use : {std::function<void()>([&] { (void)CKSUnit(1.0, text); }),
                                std::function<void()>([&] { (void)CKSUnit(1.0, KS::CKSString("kN")).As(text); })}) {
            const auto failure = UnitFailure(use);
            ASSERT_TRUE(failure.has_value());
            EXPECT_EQ(failure->GetError(), CKSUnitException::ePARSINGERROR);
            EXPECT_EQ(Text(failure->Message()), expected);
        }
    }
}

// Every unit of the list whose text the parser reads gives the same factor and exponents as
// the unit number; the list names min, h, d and Zoll, which the parser does not read, and the
// temperature "°", which the parser reads as a degree of angle.
TEST(KSUnitParser, AgreesWithTheUnitList)
{
    for (int n = 0; n < CKSUnit::cUnitCount; ++n) {
        const auto unit = static_cast<CKSUnit::eUNITS>(n);
        const KS::CKSString text = CKSUnit::GetEinheitenstring(unit);
        SCOPED_TRACE(Text(text));
        const CKSUnit byNumber(1.0, unit);
        CKSUnit byText;
        const auto failure = UnitFailure([&] { byText = CKSUnit(1.0, text); });
        if (failure) {
            EXPECT_TRUE(unit == CKSUnit::eZOLL || unit == CKSUnit::eMIN || unit == CKSUnit::eH || unit == CKSUnit::eD)
                << Text(failure->Message());
            continue;
        }
        if (unit == CKSUnit::eGRAD) {
            EXPECT_FALSE(byText.CheckCompatibility(byNumber));
            EXPECT_DOUBLE_EQ(byText.GetValue(), byNumber.GetValue());
            continue;
        }
        EXPECT_TRUE(byText.GetExponents() == byNumber.GetExponents());
        EXPECT_NEAR(byText.GetValue(), byNumber.GetValue(), byNumber.GetValue() * 1e-14);
        EXPECT_NEAR(byNumber.As(text), 1.0, 1e-14);
    }
}

} // namespace
