// Tolerances: powers of ten, tolerant comparisons, the process-wide values and their overrides.
#include "ksStandard/KSAngle.h"
#include "ksStandard/KSEps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace KS;

// An int argument counts decimal places, so n gives 10^-n: 3 gives 0.001 and -2 gives 100. A
// double argument is the tolerance itself, which makes the argument's type decide between 1 (0.1)
// and 1.0 (1.0).
TEST(KSEps, PowersOfTen)
{
    struct Case {
        int places;
        double eps;
    };
    for (const Case c : {Case{3, 0.001}, Case{0, 1.0}, Case{-2, 100.0}, Case{12, 1e-12}, Case{1, 0.1}}) {
        EXPECT_DOUBLE_EQ(CEps(c.places).AsDouble(), c.eps) << c.places;
        CEps e(0.5);
        e.Init(c.places);
        EXPECT_DOUBLE_EQ(e.AsDouble(), c.eps) << c.places;
    }
    CEps any(0.25);
    EXPECT_EQ(any.AsDouble(), 0.25);
    // The double literal matters here: the int -1 would mean 10^1.
    any.Init(-1.0);  // any value is taken
    EXPECT_EQ(any.AsDouble(), -1.0);
}

// With a tolerance of 0.001, values 0.001 apart count as equal, and Less or Greater needs a larger
// gap such as 0.0011.
TEST(KSEps, TolerantComparisons)
{
    const CEps e(3);
    EXPECT_TRUE(e.Equal(1.0, 1.001));
    EXPECT_FALSE(e.Equal(1.0, 1.0011));
    EXPECT_TRUE(e.NotEqual(1.0, 1.0011));
    EXPECT_FALSE(e.Less(1.0, 1.001));
    EXPECT_TRUE(e.Less(1.0, 1.0011));
    EXPECT_TRUE(e.LessEqual(1.0005, 1.0));
    EXPECT_FALSE(e.Greater(1.0005, 1.0));
    EXPECT_TRUE(e.Greater(1.0011, 1.0));
    EXPECT_TRUE(e.GreaterEqual(0.9995, 1.0));
    // Left and Right step 1.1 tolerances away, 0.0011 here, so the result is clearly less or
    // greater than the start and not equal to it.
    EXPECT_DOUBLE_EQ(e.Left(1.0), 0.9989);
    EXPECT_DOUBLE_EQ(e.Right(1.0), 1.0011);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Comparisons with NaN fail, so Equal, Less and Greater are false while their opposites are
    // true. A true GreaterEqual therefore does not prove that both operands are numbers.
    EXPECT_FALSE(e.Equal(nan, 1.0));
    EXPECT_FALSE(e.Less(nan, 1.0));
    EXPECT_FALSE(e.Greater(nan, 1.0));
    EXPECT_TRUE(e.NotEqual(nan, 1.0));
    EXPECT_TRUE(e.GreaterEqual(nan, 1.0));
    EXPECT_TRUE(e.LessEqual(nan, 1.0));

    // Angles by their plain values, not reduced to one turn.
    EXPECT_TRUE(e.Equal(Deg(10.0), Deg(10.0005)));
    // Both angles point the same way, but their values differ by 360.
    EXPECT_FALSE(e.Equal(Deg(350.0), Deg(-10.0)));
    EXPECT_TRUE(e.Less(Rad(1.0), Rad(1.1)));
    EXPECT_DOUBLE_EQ(e.Right(Deg(2.0)), 2.0011);
    EXPECT_DOUBLE_EQ(e.Left(Rad(2.0)), 1.9989);
}

TEST(KSEps, ValuesOfTheLoadedLibrary)
{
    EXPECT_EQ(CGlobalEpsConfig::EpsDouble.AsDouble(), 1e-12);
    EXPECT_EQ(CGlobalEpsConfig::EpsRad.AsDouble(), 1e-12);
    // The degree tolerance is 1e-12 rad converted: 1e-12 * 180 / pi. The comparison is exact, so
    // the order of the arithmetic matters.
    EXPECT_EQ(CGlobalEpsConfig::EpsDeg.AsDouble(), 1.8e-10 / (4.0 * std::atan(1.0)));
    EXPECT_NEAR(CGlobalEpsConfig::EpsDeg.AsDouble(), 5.729577951308232e-11, 1e-25);
    EXPECT_EQ(CKSMath::cPI, 4.0 * std::atan(1.0));
    EXPECT_EQ(CKSMath::cPI, 3.141592653589793);
    EXPECT_EQ(CKSMath::cINFINITE, 9.9999999999e30);
    EXPECT_EQ(CKSMath::cEULER, 2.718281828459045);
    // Addresses are compared because an override has to be visible through both the function and
    // the static member.
    EXPECT_EQ(&EpsDouble(), &CGlobalEpsConfig::EpsDouble);
    EXPECT_EQ(&EpsDeg(), &CGlobalEpsConfig::EpsDeg);
    EXPECT_EQ(&EpsRad(), &CGlobalEpsConfig::EpsRad);
}

// Each override object saves the current tolerance and puts it back in its destructor. The values
// are process-wide, so a scope left without restoring would change the results of later tests.
TEST(KSEps, ScopedOverridesRestoreInReverseOrder)
{
    const double deg = EpsDeg().AsDouble();
    {
        CGlobalEpsDoubleConfig outer(6);
        EXPECT_DOUBLE_EQ(EpsDouble().AsDouble(), 1e-6);
        {
            CGlobalEpsDoubleConfig inner(0.5);
            EXPECT_EQ(EpsDouble().AsDouble(), 0.5);
            // On leaving the block, copy is destroyed before inner, and the tolerance ends at the
            // 1e-6 set by outer.
            CGlobalEpsDoubleConfig copy(inner);  // restores what inner saved
            EXPECT_EQ(EpsDouble().AsDouble(), 0.5);
        }
        EXPECT_DOUBLE_EQ(EpsDouble().AsDouble(), 1e-6);
        CGlobalEpsDegConfig degrees(1);
        CGlobalEpsRadConfig radians(2);
        EXPECT_DOUBLE_EQ(EpsDeg().AsDouble(), 0.1);
        EXPECT_DOUBLE_EQ(EpsRad().AsDouble(), 0.01);
        // The gap of 0.05 lies within the 0.1 set above; under the default degree tolerance the
        // two would differ.
        EXPECT_TRUE(Deg(10.0) == 10.05);  // read at each comparison
    }
    EXPECT_EQ(EpsDouble().AsDouble(), 1e-12);
    EXPECT_EQ(EpsDeg().AsDouble(), deg);
    EXPECT_EQ(EpsRad().AsDouble(), 1e-12);
}
