/*
 * Checks tolerant comparisons, rounding to decimal places and to whole numbers, and a few
 * calculations on lengths and ratios against fixed expected values. Table-driven tests stream the
 * input into the failure message, so a failing row can be found without a debugger. The
 * expectations assume the default tolerances, except inside one block that replaces the global one
 * for its own scope. Inputs sit close to a limit on purpose, so even a small change in a tolerance
 * or in the order of rounding steps can turn a row over.
 */
#include "ksStandard/KSNumeric.h"

#include "ksStandard/KSAngle.h"
#include "ksStandard/KSEps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(KSNumeric, ComparisonsFollowTheToleranceOfTheArgumentType)
{
    // Within EpsDouble (1e-12) but clearly outside it.
    EXPECT_TRUE(KS::Equal(1.0, 1.0 + 5e-13));
    EXPECT_FALSE(KS::Equal(1.0, 1.0 + 5e-12));
    // A gap of 5e-13 counts as equality, so neither Less nor Greater holds, while LessEqual holds
    // even with the slightly larger value on the left.
    EXPECT_FALSE(KS::Less(1.0, 1.0 + 5e-13));
    EXPECT_TRUE(KS::Less(1.0, 1.0 + 5e-12));
    EXPECT_TRUE(KS::LessEqual(1.0 + 5e-13, 1.0));
    EXPECT_FALSE(KS::Greater(1.0 + 5e-13, 1.0));
    EXPECT_TRUE(KS::GreaterEqual(1.0, 1.0 + 5e-13));
    EXPECT_TRUE(KS::NotEqual(1.0, 1.1));

    // Degrees use EpsDeg (about 5.7e-11): a difference that EpsDouble would see.
    EXPECT_TRUE(KS::Equal(KS::Deg(10.0), KS::Deg(10.0 + 4e-11)));
    // The same gap of 4e-11 is forty times EpsDouble, so plain doubles differ where the degrees
    // above are equal.
    EXPECT_FALSE(KS::Equal(10.0, 10.0 + 4e-11));
    // Plain values, no reduction to one turn.
    EXPECT_FALSE(KS::Equal(KS::Deg(350.0), KS::Deg(-10.0)));
    EXPECT_TRUE(KS::Less(KS::Deg(-10.0), KS::Deg(350.0)));
    EXPECT_TRUE(KS::Equal(KS::Rad(1.0), KS::Rad(1.0 + 5e-13)));
    EXPECT_TRUE(KS::Greater(KS::Rad(1.0), KS::Rad(0.5)));
}

TEST(KSNumeric, NotANumberIsNeverEqualLessOrGreater)
{
    EXPECT_FALSE(KS::Equal(kNaN, 1.0));
    EXPECT_FALSE(KS::Less(kNaN, 1.0));
    EXPECT_FALSE(KS::Greater(kNaN, 1.0));
    EXPECT_TRUE(KS::NotEqual(kNaN, 1.0));
    // The built-in <= and >= give false for NaN. Here both hold, as the negations of Greater and
    // Less, so a caller can't use them to reject NaN.
    EXPECT_TRUE(KS::LessEqual(kNaN, 1.0));
    EXPECT_TRUE(KS::GreaterEqual(kNaN, 1.0));
}

TEST(KSNumeric, ToleranceIsReadAtEachCall)
{
    EXPECT_FALSE(KS::Equal(1.0, 1.0005));
    {
        // Replaces the tolerance until the end of this block. The gap of 0.0005 now counts as
        // equal, and Left and Right step 0.0011 away from 1.0, which is beyond that gap.
        KS::CGlobalEpsDoubleConfig scoped(3);
        EXPECT_TRUE(KS::Equal(1.0, 1.0005));
        EXPECT_DOUBLE_EQ(KS::Left(1.0), 0.9989);
        EXPECT_DOUBLE_EQ(KS::Right(1.0), 1.0011);
        EXPECT_EQ(KS::CleanNull(1e-4), 0.0);
    }
    // Leaving the block has restored the earlier tolerance. A comparison that cached the value
    // would fail here or inside the block.
    EXPECT_FALSE(KS::Equal(1.0, 1.0005));
    EXPECT_EQ(KS::CleanNull(1e-4), 1e-4);
}

TEST(KSNumeric, RoundToPlaces)
{
    struct Case {
        double x;
        long places;
        double expected;
    };
    // Halves go away from zero, and negative places round left of the decimal point: 1250 at -2 is
    // 12.5 hundreds, which becomes 13 and so 1300. EXPECT_DOUBLE_EQ treats 0.0 and -0.0 as equal,
    // so the sign of a zero result isn't checked.
    const Case cases[] = {
        {2.5, 0, 3.0},        {-2.5, 0, -3.0},   {1.005, 2, 1.01},  // the nudge lifts 100.49999999999999
        {1234.0, -2, 1200.0}, {1250.0, -2, 1300.0}, {-1250.0, -2, -1300.0},
        {0.125, 2, 0.13},     {2.4999, 0, 2.0},  {-2.4999, 0, -2.0},
        {3.14159, 3, 3.142},  {0.0, 5, 0.0},     {-0.0, 0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(KS::Round(c.x, c.places), c.expected) << c.x << " at " << c.places;
}

TEST(KSNumeric, FloorAndCeilToPlacesAbsorbTheNudge)
{
    EXPECT_DOUBLE_EQ(KS::Floor(2.9999999999999, 0L), 3.0);
    EXPECT_DOUBLE_EQ(KS::Floor(2.99, 0L), 2.0);
    EXPECT_DOUBLE_EQ(KS::Floor(1.2345, 2L), 1.23);
    // Floor goes towards minus infinity, not towards zero: -123.45 hundredths become -124.
    EXPECT_DOUBLE_EQ(KS::Floor(-1.2345, 2L), -1.24);
    EXPECT_DOUBLE_EQ(KS::Ceil(3.0000000000001, 0L), 3.0);
    EXPECT_DOUBLE_EQ(KS::Ceil(3.01, 0L), 4.0);
    EXPECT_DOUBLE_EQ(KS::Ceil(1.2345, 2L), 1.24);
    EXPECT_DOUBLE_EQ(KS::Ceil(1234.0, -2L), 1300.0);
}

TEST(KSNumeric, WholeNumberResults)
{
    struct Case {
        double x;
        long round, floor, ceil;
    };
    // Negative halves separate the three functions: -2.5 rounds and floors to -3 but ceils to -2.
    // The last two rows are the ends of the 32-bit range, which must come through unchanged.
    const Case cases[] = {
        {2.5, 3, 2, 3},
        {-2.5, -3, -3, -2},
        {-0.0, 0, 0, 0},
        {2.9999999999999996, 3, 3, 3},  // stored just below 3: still 3
        {2.9999999999999, 3, 3, 3},
        {3.0000000000001, 3, 3, 3},
        {2.99, 3, 2, 3},
        {3.01, 3, 3, 4},
        {-7.0, -7, -7, -7},
        {2147483647.0, INT32_MAX, INT32_MAX, INT32_MAX},
        {-2147483648.0, INT32_MIN, INT32_MIN, INT32_MIN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KS::Round(c.x), c.round) << c.x;
        EXPECT_EQ(KS::Floor(c.x), c.floor) << c.x;
        EXPECT_EQ(KS::Ceil(c.x), c.ceil) << c.x;
    }
}

TEST(KSNumeric, WholeNumberResultsSaturateOutsideThe32BitRange)
{
    // 3e9 would fit a 64-bit long, yet the limit is 32 bits on every platform. Casting an
    // out-of-range double or a NaN to an integer is undefined in C++, so these inputs have to be
    // handled before any cast.
    const double values[] = {3e9, -3e9, 1e300, -1e300, kInf, -kInf, kNaN};
    const long expected[] = {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN, 0};
    for (size_t n = 0; n < std::size(values); ++n) {
        EXPECT_EQ(KS::Round(values[n]), expected[n]) << values[n];
        EXPECT_EQ(KS::Floor(values[n]), expected[n]) << values[n];
        EXPECT_EQ(KS::Ceil(values[n]), expected[n]) << values[n];
    }
}

TEST(KSNumeric, IstVielfaches)
{
    struct Case {
        double a, b;
        long places;
        bool expected;
    };
    // Both values are compared as whole numbers at the given places: 7.5 and 2.5 at one place are
    // 75 and 25, remainder 0, while 10.0 and 0.3 are 100 and 3, remainder 1. Signs don't matter,
    // and 0 is a multiple of 2.5.
    const Case cases[] = {
        {7.5, 2.5, 1, true},
        {7.5, 2.0, 1, false},
        {-7.5, 2.5, 1, true},
        {7.5, -2.5, 1, true},
        {0.0, 2.5, 1, true},
        {10.0, 0.3, 1, false},
        {0.9, 0.3, 1, true},   // 9 and 3 after rounding, despite 0.9/0.3 != 3 in doubles
        {1.0, 0.04, 1, false}, // the divisor rounds to 0: no multiple
        {5.0, 0.0, 2, false},
        {-1e300, -1.0, 0, false},  // saturated at the 32-bit end: no trap, not a multiple
    };
    for (const Case& c : cases)
        EXPECT_EQ(KS::IstVielfaches(c.a, c.b, c.places), c.expected) << c.a << " / " << c.b;
}

TEST(KSNumeric, Sections)
{
    // 10 / 3 is 3.33, rounded up to 4 sections of 2.5, so no section exceeds the maximum of 3.
    EXPECT_EQ(KS::SectionCount(10.0, 3.0, 1), 4);
    EXPECT_DOUBLE_EQ(KS::SectionLength(10.0, 3.0, 1), 2.5);
    // The minimum count wins when it is larger: 6 instead of 4.
    EXPECT_EQ(KS::SectionCount(10.0, 3.0, 6), 6);
    EXPECT_DOUBLE_EQ(KS::SectionLength(10.0, 3.0, 6), 10.0 / 6.0);
    // A maximum of 0 means no limit, and even a minimum of 0 still gives one section, which keeps
    // the length finite.
    EXPECT_EQ(KS::SectionCount(10.0, 0.0, 0), 1);
    EXPECT_DOUBLE_EQ(KS::SectionLength(10.0, 0.0, 0), 10.0);
    // The count 2 + 0.5 ties with 2.5.
    EXPECT_DOUBLE_EQ(KS::SectionLength(10.0, 5.0, 2.5), 4.0);
    // Exactly divisible lengths need no extra section.
    EXPECT_EQ(KS::SectionCount(9.0, 3.0, 1), 3);
    EXPECT_DOUBLE_EQ(KS::SectionLength(9.0, 3.0, 1), 3.0);
    // A length of 0 without a maximum: the minimum count, no fault.
    EXPECT_EQ(KS::SectionCount(0.0, 0.0, 2), 2);
}

TEST(KSNumeric, EtaAusZwei)
{
    struct Case {
        double a, b, expected;
    };
    // Swapping the arguments keeps the result, as 2.0 with 0.5 and 0.5 with 2.0 both give 2.5. One
    // negative argument is enough to make it 0.
    const Case cases[] = {
        {0.3, 0.0, 0.3},  {0.5, 0.5, 0.75}, {1.0, 1.0, 1.0},        {2.0, 0.5, 2.5},
        {0.5, 2.0, 2.5},  {2.0, 2.0, 1.0 + std::sqrt(8.0)},         {-0.1, 0.5, 0.0},
        {0.5, -0.1, 0.0}, {0.0, 0.0, 0.0},  {1.0, 3.0, 5.0},        {3.0, 1.0, 5.0},
    };
    // After the table, 0.999999 and 1.000001 probe both sides of b = 1, where 1 and 1.000002 are
    // expected, so a jump between the branches would show.
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(KS::EtaAusZwei(c.a, c.b), c.expected) << c.a << ", " << c.b;
    // The branches meet on a = 1: 1 for b <= 1 and 2b - 1 above.
    for (double b : {0.0, 0.25, 0.999999, 1.000001, 1.5, 4.0})
        EXPECT_NEAR(KS::EtaAusZwei(1.0, b), b <= 1.0 ? 1.0 : 2.0 * b - 1.0, 1e-9) << b;
}

} // namespace
