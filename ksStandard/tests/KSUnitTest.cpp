/*
 * Exercises quantities that consist of a value in base units and four whole-number exponents for
 * length, force, time and temperature. The base units are cm, kN, s and K, so 1.5 m is held as 150
 * with length exponent 1, and many expected numbers follow from that scaling. The tests build
 * quantities from unit numbers or unit texts, combine, compare and round them, and write them out
 * again as text. Misuse raises CKSUnitException: ExpectCode checks just its code, while tests that
 * also check the wording call UnitFailure themselves.
 */
#include "ksStandard/KSEps.h"
#include "ksStandard/KSNumeric.h"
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

using U = CKSUnit;

KS::CKSString S(const char* text)
{
    return KS::CKSString(text);
}

// Runs f and checks the code of the exception it raises. The ASSERT guards the access to the empty
// result, but it leaves only this helper, so the calling test carries on after a failure.
template <class F>
void ExpectCode(F&& f, CKSUnitException::UNITERROR code)
{
    const auto failure = UnitFailure(f);
    ASSERT_TRUE(failure.has_value()) << "no CKSUnitException";
    EXPECT_EQ(failure->GetError(), code);
}

TEST(KSUnit, BuildsInBaseUnitsAndConverts)
{
    const U length(1.5, U::eM);
    EXPECT_DOUBLE_EQ(length.GetValue(), 150.0);
    EXPECT_TRUE(HasExponents(length, 1, 0, 0, 0));
    EXPECT_DOUBLE_EQ(length.As(U::eMM), 1500.0);
    EXPECT_DOUBLE_EQ(length.As(S("mm")), 1500.0);
    // An inch is 2.54 cm, and the value is already held in cm.
    EXPECT_DOUBLE_EQ(length.As(U::eZOLL), 150.0 / 2.54);
    const auto failure = UnitFailure([&] { (void)length.As(U::eKN); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->GetError(), CKSUnitException::eNOT_COMPATIBLE);
    EXPECT_EQ(Text(failure->Message()), "Einheiten nicht kompatibel.");
    ExpectCode([&] { (void)length.As(S("kN")); }, CKSUnitException::eNOT_COMPATIBLE);

    // Text and number give the same quantity.
    const U fromText(1.5, S("m"));
    EXPECT_TRUE(fromText == length);

    // Unit 1 is dimensionless and held in degrees; unit 30 is a temperature.
    const U angle(90.0, U::eRAD);
    // 90 rad times 180 / pi gives about 5156.62 degrees.
    EXPECT_NEAR(angle.GetValue(), 5156.620156177409, 1e-9);
    EXPECT_TRUE(HasExponents(angle, 0, 0, 0, 0));
    const U temperature(20.0, U::eGRAD);
    EXPECT_TRUE(HasExponents(temperature, 0, 0, 0, 1));
    EXPECT_FALSE(temperature.CheckCompatibility(angle));
    EXPECT_TRUE(temperature.CheckCompatibility(U::eK));
    // The same sign means two things: as a unit text "°" is an angle without dimension, while the
    // unit number eGRAD is a temperature. They are therefore not compatible.
    EXPECT_FALSE(temperature.CheckCompatibility(S("°")));
    ExpectCode([&] { (void)temperature.As(S("°")); }, CKSUnitException::eNOT_COMPATIBLE);

    // Mass is held as kN s2 / cm.
    EXPECT_DOUBLE_EQ(U(2.0, U::eT).As(U::eKG), 2000.0);
    // One cubic metre is held as 1e6 cm3 and a litre is 1000 cm3, which leaves 1000.
    EXPECT_DOUBLE_EQ(U(1.0, U::eM3).As(U::eL), 1000.0);
    EXPECT_DOUBLE_EQ(U(2.0, U::eH).As(U::eMIN), 120.0);
}

TEST(KSUnit, UnitNumbersOutsideTheListAreRefused)
{
    // One number lies below the list and two above it. The text lookup, the constructor and As
    // each have to refuse them, as a cast can produce such values at any of these entries.
    for (int n : {-1, 54, 1000}) {
        const auto unit = static_cast<U::eUNITS>(n);
        const auto failure = UnitFailure([&] { (void)U::GetEinheitenstring(unit); });
        ASSERT_TRUE(failure.has_value()) << n;
        EXPECT_EQ(failure->GetError(), CKSUnitException::eNOT_SUPPORTED);
        EXPECT_EQ(Text(failure->Message()), "Einheit nicht unterstützt.");
        ExpectCode([&] { (void)U(1.0, unit); }, CKSUnitException::eNOT_SUPPORTED);
        ExpectCode([&] { (void)U(1.0, U::eM).As(unit); }, CKSUnitException::eNOT_SUPPORTED);
    }
    EXPECT_EQ(Text(U::GetEinheitenstring(U::eNONE)), "");
    EXPECT_EQ(Text(U::GetEinheitenstring(U::eGRAD)), "°");
    EXPECT_EQ(Text(U::GetEinheitenstring(U::eM2_KN)), "m2/kN");
}

TEST(KSUnit, ArithmeticKeepsTheDimensions)
{
    const U moment(2.0, U::eKNM);
    const U arm(3.0, U::eM);
    const U product = moment * arm;
    // 2 kNm is held as 200 kN cm and 3 m as 300 cm, so the product is 60000 kN cm2. One kNm2 is
    // 10000 of these, which gives the 6 below.
    EXPECT_DOUBLE_EQ(product.GetValue(), 60000.0);
    EXPECT_TRUE(HasExponents(product, 2, 1, 0, 0));
    EXPECT_DOUBLE_EQ(product.As(U::eKNM2), 6.0);
    EXPECT_TRUE(HasExponents(product / arm, 1, 1, 0, 0));
    EXPECT_DOUBLE_EQ((product / arm).As(U::eKNM), 2.0);

    EXPECT_DOUBLE_EQ((arm + U(50.0, U::eCM)).As(U::eM), 3.5);
    EXPECT_DOUBLE_EQ((arm - U(50.0, U::eCM)).As(U::eM), 2.5);
    EXPECT_DOUBLE_EQ((-arm).As(U::eM), -3.0);
    EXPECT_DOUBLE_EQ((arm * 2.0).As(U::eM), 6.0);
    EXPECT_DOUBLE_EQ((2.0 * arm).As(U::eM), 6.0);
    EXPECT_DOUBLE_EQ((arm / 2.0).As(U::eM), 1.5);
    EXPECT_DOUBLE_EQ(fabs(-arm).As(U::eM), 3.0);
    // Dividing a plain number by a quantity negates its exponents: 1 / 300 per cm is 1 / 3 per
    // metre.
    const U perLength = 1.0 / arm;
    EXPECT_TRUE(HasExponents(perLength, -1, 0, 0, 0));
    EXPECT_DOUBLE_EQ(perLength.As(U::e1_M), 1.0 / 3.0);

    // Sums of incompatible quantities raise before anything changes.
    U sum(1.0, U::eM);
    ExpectCode([&] { sum += U(1.0, U::eKN); }, CKSUnitException::eNOT_COMPATIBLE);
    ExpectCode([&] { sum -= U(1.0, U::eKN); }, CKSUnitException::eNOT_COMPATIBLE);
    EXPECT_DOUBLE_EQ(sum.As(U::eM), 1.0);

    U rest(7.0, U::eM);
    // Mod changes the object itself: 700 cm modulo 200 cm leaves 100 cm.
    rest.Mod(U(2.0, U::eM));
    EXPECT_DOUBLE_EQ(rest.As(U::eM), 1.0);
    ExpectCode([&] { rest.Mod(U(1.0, U::eS)); }, CKSUnitException::eNOT_COMPATIBLE);
}

TEST(KSUnit, PowersAndRoots)
{
    EXPECT_TRUE(HasExponents(pow(U(3.0, U::eM), 2), 2, 0, 0, 0));
    EXPECT_DOUBLE_EQ(pow(U(3.0, U::eM), 2).As(U::eM2), 9.0);
    EXPECT_DOUBLE_EQ(pow(U(2.0, U::eM), -1).As(U::e1_M), 0.5);
    // The zeroth power multiplies each exponent by 0, so the dimension disappears.
    EXPECT_TRUE(HasExponents(pow(U(2.0, U::eM), 0), 0, 0, 0, 0));

    const U area(4.0, U::eM2);
    // The root is taken of the base value and the exponents are halved: 4 m2 is 40000 cm2, its
    // root 200 cm, and length 2 becomes 1.
    const U side = sqrt(area);
    EXPECT_DOUBLE_EQ(side.GetValue(), 200.0);
    EXPECT_TRUE(HasExponents(side, 1, 0, 0, 0));

    // A length exponent of 1 cannot be halved to a whole number. A negative value, tested further
    // down, raises the same code.
    const auto odd = UnitFailure([] { (void)sqrt(U(4.0, U::eM)); });
    ASSERT_TRUE(odd.has_value());
    EXPECT_EQ(odd->GetError(), CKSUnitException::eSQRT);
    EXPECT_EQ(Text(odd->Message()), "Fehler bei der Wurzelermittlung.");
    ExpectCode([] { (void)sqrt(U(-4.0, U::eM2)); }, CKSUnitException::eSQRT);

    // A real exponent is accepted as long as the resulting exponents are whole, here 2 * 0.5 = 1.
    const U root = pow(U(9.0, U::eM2), 0.5);
    EXPECT_TRUE(HasExponents(root, 1, 0, 0, 0));
    EXPECT_DOUBLE_EQ(root.As(U::eM), 3.0);

    U quarter(9.0, U::eM2);
    // 2 * 0.25 = 0.5 is not whole, so the call raises and must leave the quantity as it was.
    const auto fractional = UnitFailure([&] { quarter.Pow(0.25); });
    ASSERT_TRUE(fractional.has_value());
    EXPECT_EQ(fractional->GetError(), CKSUnitException::ePOW_EXPONENT);
    EXPECT_EQ(Text(fractional->Message()),
              "Ungültiger Exponent beim Potenzieren. Keine gebrochene Exponenten zulässig.");
    EXPECT_DOUBLE_EQ(quarter.As(U::eM2), 9.0);  // unchanged
}

TEST(KSUnit, ExponentsAreCheckedAtBothEndsOfTheirRange)
{
    const std::string overflow = "Ungültiger Exponent beim Potenzieren. Pufferüberlauf im Exponent.";
    // Exponents run from -128 to 127, and both ends can be reached. The value is no obstacle here:
    // 100 to the power of 127 is 1e254, which a double still holds.
    const U big = pow(U(1.0, U::eM), 127);
    EXPECT_EQ(big.GetExponents().Length, 127);
    const U small = pow(U(1.0, U::eM), -128);
    EXPECT_EQ(small.GetExponents().Length, -128);

    struct Case {
        const char* what;
        std::function<void()> run;
    };
    // Each case lands just outside the range or far beyond it. A quotient subtracts exponents, so
    // 127 - (-1) = 128 is too large, and the reciprocal of -128 would be 128 as well. For m2 the
    // power counts twice: 2 * 64 = 128 and 2 * -65 = -130. With -64.5 the result is -129, a whole
    // number, so the overflow text is expected and not the one about fractional exponents.
    const Case cases[] = {
        {"product above", [&] { (void)(big * U(1.0, U::eM)); }},
        {"product below", [&] { (void)(small * U(1.0, U::e1_M)); }},
        {"quotient above", [&] { (void)(big / U(1.0, U::e1_M)); }},
        {"quotient below", [&] { (void)(small / U(1.0, U::eM)); }},
        {"reciprocal of -128", [&] { (void)(1.0 / small); }},
        {"integer power above", [] { (void)pow(U(1.0, U::eM2), 64); }},
        {"integer power below", [] { (void)pow(U(1.0, U::eM2), -65); }},
        {"power of INT_MIN", [] { (void)pow(U(1.0, U::eM), INT32_MIN); }},
        {"real power above", [] { (void)pow(U(1.0, U::eM2), 64.0); }},
        {"real power below", [] { (void)pow(U(1.0, U::eM2), -64.5); }},
    };
    for (const Case& c : cases) {
        const auto failure = UnitFailure(c.run);
        ASSERT_TRUE(failure.has_value()) << c.what;
        EXPECT_EQ(failure->GetError(), CKSUnitException::ePOW_EXPONENT) << c.what;
        EXPECT_EQ(Text(failure->Message()), overflow) << c.what;
    }
    // 2 * -64 is exactly -128, the last value that fits.
    EXPECT_EQ(pow(U(1.0, U::eM2), -64.0).GetExponents().Length, -128);
    EXPECT_EQ(pow(U(1.0, U::eM), 127.0).GetExponents().Length, 127);
}

TEST(KSUnit, ExactComparisonsNeedCompatibleQuantities)
{
    const U a(1.0, U::eM);
    const U b(100.0, U::eCM);
    // A difference of 1e-14 is many times the spacing of doubles near 1, so the exact operators
    // must see it, although the tolerant functions accept even 1e-13 m as equal.
    const U c(1.0 + 1e-14, U::eM);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_TRUE(a < c);
    EXPECT_TRUE(c > a);
    EXPECT_TRUE(a <= b);
    EXPECT_TRUE(a >= b);
    EXPECT_TRUE(a.IsPositive());
    EXPECT_TRUE((-a).IsNegative());
    EXPECT_FALSE(U(0.0, U::eM).IsPositive());
    // Comparing different dimensions raises instead of answering false, for equality as well as
    // for order.
    ExpectCode([&] { (void)(a == U(1.0, U::eKN)); }, CKSUnitException::eNOT_COMPATIBLE);
    ExpectCode([&] { (void)(a < U(1.0, U::eKN)); }, CKSUnitException::eNOT_COMPATIBLE);
}

TEST(KSUnit, TolerantComparisonsInAUnit)
{
    EXPECT_TRUE(KS::Equal(U(1.0, U::eM), U(100.0, U::eCM)));
    // 1e-13 m apart: equal in metres, the preferred unit of a length.
    EXPECT_TRUE(KS::Equal(U(1.0, U::eM), U(1.0 + 1e-13, U::eM)));
    // In millimetres the same difference exceeds the tolerance.
    EXPECT_FALSE(KS::Equal(U(1.0, U::eM), U(1.0 + 1e-13, U::eM), U::eMM));
    // The tolerance applies to the numbers in the chosen unit: 1e-13 m is 1e-10 mm, which is large
    // enough there to count as less.
    EXPECT_TRUE(KS::Less(U(1.0, U::eM), U(1.0 + 1e-13, U::eM), S("mm")));
    // The first operand is the larger one, yet in metres the two count as equal, so LessEqual
    // holds and Greater below does not.
    EXPECT_TRUE(KS::LessEqual(U(1.0 + 1e-13, U::eM), U(1.0, U::eM)));
    EXPECT_TRUE(KS::GreaterEqual(U(1.0, U::eM), U(1.0 + 1e-13, U::eM)));
    EXPECT_FALSE(KS::Greater(U(1.0 + 1e-13, U::eM), U(1.0, U::eM)));
    EXPECT_TRUE(KS::NotEqual(U(1.0, U::eM), U(2.0, U::eM), U::eCM));

    ExpectCode([] { (void)KS::Equal(U(1.0, U::eM), U(1.0, U::eKN)); }, CKSUnitException::eNOT_COMPATIBLE);
    // The operands match each other here, but the unit of comparison has to match them too.
    ExpectCode([] { (void)KS::Equal(U(1.0, U::eM), U(1.0, U::eM), U::eKN); }, CKSUnitException::eNOT_COMPATIBLE);
    // A first operand without a preferred unit.
    const U odd = U(1.0, U::eM3) * U(1.0, U::eKN);
    // Without a preferred unit there is nothing to measure the tolerance in, so the short form
    // raises even for identical operands. Naming a unit makes the comparison possible.
    ExpectCode([&] { (void)KS::Equal(odd, odd); }, CKSUnitException::eNOT_SUPPORTED);
    EXPECT_TRUE(KS::Equal(odd, odd, S("cm3*kN1")));
}

TEST(KSUnit, LeftRightAndRoundingInAUnit)
{
    const U a(2.0, U::eM);
    // Left and Right shift by 1.1e-12 in the unit of comparison, not in cm. For a length without a
    // given unit that is the metre; with eMM the same number is a shift a thousand times smaller.
    EXPECT_DOUBLE_EQ(KS::Left(a).As(U::eM), 2.0 - 1.1e-12);
    EXPECT_DOUBLE_EQ(KS::Right(a, U::eMM).As(U::eMM), 2000.0 + 1.1e-12);
    EXPECT_DOUBLE_EQ(KS::Right(a, S("cm")).As(U::eCM), 200.0 + 1.1e-12);

    const U b(1.2345, U::eM);
    // Digits count in the given unit: 1.2345 m becomes 1.23 with two decimals, and 123.45 cm
    // becomes 123 with none. A negative count rounds before the decimal point, so Floor takes
    // 1234.5 mm down to the tens, 1230.
    EXPECT_DOUBLE_EQ(KS::Round(b, U::eM, 2).As(U::eM), 1.23);
    EXPECT_DOUBLE_EQ(KS::Round(b, S("cm"), 0).As(U::eCM), 123.0);
    EXPECT_DOUBLE_EQ(KS::Floor(b, U::eMM, -1).As(U::eMM), 1230.0);
    EXPECT_DOUBLE_EQ(KS::Ceil(b, S("m"), 1).As(U::eM), 1.3);
    ExpectCode([&] { (void)KS::Round(b, U::eKN, 2); }, CKSUnitException::eNOT_COMPATIBLE);
}

TEST(KSUnit, PreferredUnits)
{
    struct Case {
        U quantity;
        U::eUNITS unit;
        const char* text;
    };
    // The preferred unit follows from the exponents alone, not from the unit used to build the
    // quantity. Millimetres therefore report metres, tonnes report kilograms, and radians count as
    // dimensionless.
    const Case cases[] = {
        {U(1.0, U::eNONE), U::eNONE, "1"},
        {U(1.0, U::eRAD), U::eNONE, "1"},
        {U(1.0, U::eMM), U::eM, "m"},
        {U(1.0, U::eMM2), U::eCM2, "cm2"},
        {U(1.0, U::eKNCM), U::eKNM, "kN*m"},
        {U(1.0, U::eKN_CM2), U::eN_MM2, "N/mm2"},
        {U(1.0, U::eT), U::eKG, "kg"},
        {U(1.0, U::eGRAD), U::eK, "K"},
        {U(1.0, U::e1_K), U::e1_K, "1/K"},
        {U(1.0, U::eM_KN), U::eM_KN, "m/kN"},
        {U(1.0, U::eHZ), U::eHZ, "Hz"},
        {U(1.0, U::eKG_M3), U::eKG_M3, "kg/m3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.quantity.GetCommonUnit(), c.unit) << c.text;
        EXPECT_EQ(Text(c.quantity.GetCommonUnitstring()), c.text);
    }

    // No preferred unit: built from the base units, and readable again.
    struct Built {
        U quantity;
        const char* text;
    };
    // Built texts list length, force, time and temperature in that order, leave out those with
    // exponent 0, and write an exponent of 1 as well.
    const Built built[] = {
        {U(1.0, U::eM3) * U(1.0, U::eKN), "cm3*kN1"},
        {U(1.0, U::eS), "s1"},
        {U(1.0, U::eM) / U(1.0, U::eS) / U(1.0, U::eK), "cm1*s-1*K-1"},
    };
    for (const Built& b : built) {
        // A unit number can name only units from the list, so this call raises where the text form
        // can still describe the quantity.
        ExpectCode([&] { (void)b.quantity.GetCommonUnit(); }, CKSUnitException::eNOT_SUPPORTED);
        const KS::CKSString text = b.quantity.GetCommonUnitstring();
        EXPECT_EQ(Text(text), b.text);
        // The text uses base units, whose factor is 1, so converting to it gives back the stored
        // value.
        EXPECT_DOUBLE_EQ(b.quantity.As(text), b.quantity.GetValue());
    }
}

TEST(KSUnit, BuiltUnitTextsWithExponentsOfTwoDigitsStayReadable)
{
    // An exponent is one digit in a unit text; larger ones are written as several factors.
    const U cm4(1.0, U::eCM4);
    struct Case {
        U quantity;
        const char* text;
    };
    // Exponents are split into nines and a remainder. The first case adds up to 1 + 4 + 4 + 1 =
    // 10, written as 9 and 1, and the second to 1 + 12 = 13, written as 9 and 4. The third is 0 -
    // 20, written as -9, -9 and -2, each part carrying its own sign.
    const Case cases[] = {
        {U(2.0, U::eCM) * cm4 * cm4 * U(1.0, U::eCM), "cm9*cm1"},
        {U(2.0, U::eM) * cm4 * cm4 * cm4, "cm9*cm4"},
        {U(3.0, U::eKN) / (cm4 * cm4 * cm4 * cm4 * cm4), "cm-9*cm-9*cm-2*kN1"},
        {pow(U(2.0, U::eS), 10), "s9*s1"},
    };
    for (const Case& c : cases) {
        const KS::CKSString text = c.quantity.GetCommonUnitstring();
        EXPECT_EQ(Text(text), c.text);
        EXPECT_DOUBLE_EQ(c.quantity.As(text), c.quantity.GetValue()) << c.text;
    }
}

TEST(KSUnit, SetReplacesValueAndDimension)
{
    U u(5.0, U::eKN);
    u.Set(2.0, U::eM);
    EXPECT_DOUBLE_EQ(u.As(U::eCM), 200.0);
    // Nothing of the earlier metres may remain: the length exponent goes from 1 to -1 and force
    // appears.
    u.Set(3.0, S("kN/m"));
    EXPECT_TRUE(HasExponents(u, -1, 1, 0, 0));
    EXPECT_DOUBLE_EQ(u.As(U::eKN_M), 3.0);
    // An unreadable text has taken the value already.
    ExpectCode([&] { u.Set(7.0, S("xy")); }, CKSUnitException::eINVALID_UNIT);
    EXPECT_DOUBLE_EQ(u.GetValue(), 7.0);

    // A unit without a number gives a zero that still has its dimension, so it can start a sum of
    // compatible quantities.
    const U zero(U::eKN_M2);
    EXPECT_DOUBLE_EQ(zero.GetValue(), 0.0);
    EXPECT_TRUE(HasExponents(zero, -2, 1, 0, 0));
    EXPECT_TRUE(HasExponents(U(S("kg")), -1, 1, 2, 0));
}

TEST(KSUnit, ExceptionTexts)
{
    // The message grows with the constructor used: the text of the code alone, then a detail after
    // a blank, then position and unit text in parentheses.
    const CKSUnitException plain(CKSUnitException::eNOT_COMPATIBLE);
    EXPECT_EQ(Text(plain.Message()), "Einheiten nicht kompatibel.");
    const CKSUnitException detail(CKSUnitException::eSQRT, S("x"));
    EXPECT_EQ(Text(detail.Message()), "Fehler bei der Wurzelermittlung. x");
    const CKSUnitException where(CKSUnitException::eINVALID_UNIT, S("kN?"), 2);
    EXPECT_EQ(Text(where.Message()), "Ungültige Einheit bei Einheitenstring. (Fehler an Stelle 2 im String 'kN?')");
    CKSUnitException reset(detail);
    // Without an argument SetError drops the detail and keeps the code.
    reset.SetError();
    EXPECT_EQ(Text(reset.Message()), "Fehler bei der Wurzelermittlung.");
    EXPECT_EQ(reset.GetError(), CKSUnitException::eSQRT);
    // A handler that knows only the base class must still get the full text, hence the catch by
    // reference to CKSBaseException.
    try {
        throw CKSUnitException(CKSUnitException::eINVALID_DIMENSION);
    } catch (const KS::CKSBaseException& e) {
        EXPECT_EQ(Text(e.Message()), "Ungültige Dimension bei Einheitenstring.");
    }

    const KS::CKSMathException math(KS::CKSMathException::eDIVISION_BY_ZERO, S("Division durch 0"));
    // The copy must keep both the type and the text, as a thrown exception may be copied on its
    // way to the handler.
    KS::CKSMathException copy(math);
    EXPECT_EQ(copy.Typ(), KS::CKSMathException::eDIVISION_BY_ZERO);
    EXPECT_EQ(Text(copy.Message()), "Division durch 0");
}

} // namespace
