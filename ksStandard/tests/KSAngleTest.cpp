// Angles and tolerant numbers: comparisons, arithmetic, reduction, trigonometry, directions.
#include "ksStandard/KSAngle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <type_traits>

using namespace KS;

// An added data member or virtual method would make these types larger than one double and stop
// the build here.
static_assert(sizeof(Deg) == sizeof(double) && sizeof(Rad) == sizeof(double) &&
              sizeof(CKSDoubleProxy) == sizeof(double));
static_assert(std::is_trivially_copyable_v<Deg> && std::is_trivially_copyable_v<CKSDoubleProxy>);

// The allowed difference depends on the type: for degrees 4e-11 still counts as equal and 1e-10
// does not, for radians 5e-13 does and 5e-12 does not.
TEST(KSAngle, ComparisonsUseTheTypesTolerance)
{
    EXPECT_TRUE(Deg(10.0) == 10.0 + 4e-11);
    EXPECT_FALSE(Deg(10.0) == 10.0 + 1e-10);
    // The operators compare the stored numbers without reducing them to one turn, so 350 and -10
    // differ here although IsEqual treats them as the same direction.
    EXPECT_FALSE(Deg(350.0) == Deg(-10.0));
    EXPECT_TRUE(Deg(10.0) != Deg(10.1));
    EXPECT_TRUE(Deg(1.0) < Deg(2.0));
    // Ordering follows the same tolerance: values that count as equal are not less than one
    // another, while <= holds even if the right side is smaller by 4e-11.
    EXPECT_FALSE(Deg(1.0) < 1.0 + 4e-11);
    EXPECT_TRUE(Deg(1.0) <= 1.0 - 4e-11);
    EXPECT_TRUE(Rad(1.0) == 1.0 + 5e-13);
    EXPECT_FALSE(Rad(1.0) == 1.0 + 5e-12);

    const CKSDoubleProxy p = 1.0;
    EXPECT_TRUE(p == 1.0 + 1e-13);
    EXPECT_FALSE(1.0 < p);
    EXPECT_FALSE(1.0 > p);
    EXPECT_TRUE(1.0 <= p);
    EXPECT_TRUE(1.0 >= p);
    EXPECT_TRUE(1.0 == p);
    EXPECT_TRUE(0.5 < p);
    EXPECT_TRUE(p > 0.5);
    EXPECT_TRUE(p == CKSDoubleProxy(1.0 + 1e-13));
}

TEST(KSAngle, Arithmetic)
{
    // The steps give (10 + 5 - 1) * 2 / 4 = 7. Every value on the way is exact in binary, which is
    // why exact comparison is enough.
    Deg d(10.0);
    d += 5.0;
    d -= Deg(1.0);
    d *= 2.0;
    d /= 4.0;
    EXPECT_EQ(d.AsDouble(), 7.0);
    EXPECT_EQ((d + Deg(1.0)).AsDouble(), 8.0);
    EXPECT_EQ((-d).AsDouble(), -7.0);
    EXPECT_EQ((d - 2.0).AsDouble(), 5.0);
    EXPECT_EQ((d * 2.0).AsDouble(), 14.0);
    EXPECT_EQ((10.0 - d).AsDouble(), 3.0);
    EXPECT_EQ((14.0 / d).AsDouble(), 2.0);
    EXPECT_EQ((2.0 * Rad(1.5)).AsDouble(), 3.0);
    d.Init(3.0);
    EXPECT_EQ(d.AsDouble(), 3.0);

    CKSDoubleProxy p(3.0);
    p *= CKSDoubleProxy(2.0);
    p /= 4.0;
    EXPECT_EQ(p.ToDouble(), 1.5);
    EXPECT_EQ((p * CKSDoubleProxy(2.0)).ToDouble(), 3.0);
    EXPECT_EQ((p / CKSDoubleProxy(0.5)).ToDouble(), 3.0);
    double plain = 1.0;
    // Here the plain double is the target and the proxy, holding 1.5, the right operand: 1 + 1.5 =
    // 2.5, * 1.5 = 3.75, - 1.5 = 2.25, / 1.5 = 1.5.
    EXPECT_EQ(plain += p, 2.5);
    EXPECT_EQ(plain *= p, 3.75);
    EXPECT_EQ(plain -= p, 2.25);
    EXPECT_EQ(plain /= p, 1.5);
    p = 4.0;
    EXPECT_EQ(static_cast<double>(p), 4.0);
}

TEST(KSAngle, ConversionAndTrigonometry)
{
    EXPECT_DOUBLE_EQ(Deg(180.0).ToRad().AsDouble(), CKSMath::cPI);
    EXPECT_DOUBLE_EQ(Rad(CKSMath::cPI / 2).ToDeg().AsDouble(), 90.0);
    EXPECT_DOUBLE_EQ(RadToDeg(Rad(CKSMath::cPI)).AsDouble(), 180.0);
    EXPECT_DOUBLE_EQ(DegToRad(Deg(90.0)).AsDouble(), CKSMath::cPI / 2);
    // Building a Deg from a Rad converts the value instead of taking over the bare number: 1
    // radian becomes about 57.3 degrees.
    EXPECT_DOUBLE_EQ(Deg(Rad(1.0)).AsDouble(), 180.0 / CKSMath::cPI);
    EXPECT_NEAR(Deg(30.0).sin(), 0.5, 1e-15);
    EXPECT_NEAR(Deg(60.0).cos(), 0.5, 1e-15);
    EXPECT_NEAR(Deg(45.0).tan(), 1.0, 1e-15);
    EXPECT_NEAR(Deg(45.0).cot(), 1.0, 1e-15);
    EXPECT_NEAR(Rad(0.5).tanh() * Rad(0.5).coth(), 1.0, 1e-15);
    EXPECT_DOUBLE_EQ(Rad(0.5).sinh(), std::sinh(0.5));

    Deg d;
    // The inverse functions store their result in the object they are called on, in its own unit:
    // acot(0) leaves 90 in a Deg and pi / 2 in a Rad.
    d.acot(0.0);
    EXPECT_TRUE(d == 90.0);
    d.atan2(1.0, 0.0);
    EXPECT_TRUE(d == 90.0);
    d.asin(0.5);
    EXPECT_TRUE(d == 30.0);
    d.acos(0.5);
    EXPECT_TRUE(d == 60.0);
    d.atan(1.0);
    EXPECT_TRUE(d == 45.0);
    Rad r;
    r.acot(0.0);
    EXPECT_TRUE(r == CKSMath::cPI / 2);
    r.atan2(0.0, -1.0);
    EXPECT_TRUE(r == CKSMath::cPI);
}

TEST(KSAngle, ReduceBringsIntoOneTurn)
{
    struct Case {
        double value;
        double base;
        double expected;
    };
    // Both ends of the turn are kept as they are: with base 0, neither 0 nor 360 is moved. From
    // -540 one turn up reaches the base -180 and stops there; 725 goes down two turns to 5.
    const Case cases[] = {
        {370.0, 0.0, 10.0},  {360.0, 0.0, 360.0}, {-0.5, 0.0, 359.5},
        {0.0, 0.0, 0.0},     {725.0, -180.0, 5.0}, {-540.0, -180.0, -180.0},
        {1e12 + 10.0, 0.0, std::fmod(1e12 + 10.0, 360.0)},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(Deg(c.value).Reduce(c.base).AsDouble(), c.expected) << c.value;
    EXPECT_NEAR(Rad(7.0).Reduce(0.0).AsDouble(), 7.0 - 2 * CKSMath::cPI, 1e-15);

    // Values the stepping could never bring home end without hanging.
    const double inf = std::numeric_limits<double>::infinity();
    // Infinity and NaN come back unchanged. For the two calls whose result is dropped, returning
    // at all is the test: near 1e300 or 1e20 adding 360 does not change a double.
    EXPECT_EQ(Deg(inf).Reduce(0.0).AsDouble(), inf);
    EXPECT_TRUE(std::isnan(Deg(std::nan("")).Reduce(0.0).AsDouble()));
    (void)Deg(1e300).Reduce(0.0);
    (void)Deg(5.0).Reduce(1e20);
    EXPECT_FALSE(Deg(inf).IsEqual(Deg(0.0)));
}

TEST(KSAngle, Directions)
{
    // Whole turns do not matter for a direction: 350 and -10 are 360 apart, 10 and 730 are 720
    // apart.
    EXPECT_TRUE(Deg(350.0).IsEqual(Deg(-10.0)));
    EXPECT_TRUE(Deg(10.0).IsEqual(730.0));
    EXPECT_FALSE(Deg(10.0).IsEqual(190.0));
    EXPECT_TRUE(Deg(10.0).IsParallel(190.0));
    EXPECT_TRUE(Deg(10.0).IsParallel(-170.0));
    EXPECT_FALSE(Deg(10.0).IsParallel(100.0));
    // A right angle counts on either side: -80 lies 90 below 10, and 280 lies 270 above it.
    EXPECT_TRUE(Deg(10.0).IsOrthogonal(-80.0));
    EXPECT_TRUE(Deg(10.0).IsOrthogonal(280.0));
    EXPECT_FALSE(Deg(10.0).IsOrthogonal(10.0));
}

TEST(KSAngle, Between)
{
    struct Case {
        double self;
        double lo;
        double hi;
        bool includeLo;
        bool includeHi;
        bool expected;
    };
    // The range runs upwards from lo to hi, through 0 where lo is the larger: 350 to 20 covers 30
    // degrees, with 10 inside and 30 outside. An end belongs to it if its flag is set; where both
    // ends are the same direction, as 10 and 370, one set flag is enough.
    const Case cases[] = {
        {10.0, 350.0, 20.0, false, false, true},
        {30.0, 350.0, 20.0, false, false, false},
        {350.0, 350.0, 20.0, true, false, true},
        {350.0, 350.0, 20.0, false, false, false},
        {20.0, 350.0, 20.0, false, true, true},
        {20.0, 350.0, 20.0, false, false, false},
        {5.0, 10.0, 10.0, true, true, false},   // lo equal to hi, this elsewhere
        {10.0, 10.0, 370.0, false, true, true},  // equal to both
        {180.0, 90.0, 270.0, false, false, true},
        {0.0, 270.0, 90.0, false, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Deg(c.self).IsBetween(c.lo, c.hi, c.includeLo, c.includeHi), c.expected)
            << c.self << " in " << c.lo << ".." << c.hi;
}

TEST(KSAngle, AnglesBetweenDirections)
{
    // Between 10 and 300 there are 290 degrees one way and 70 the other; the first method gives
    // the smaller angle, the second the larger.
    EXPECT_DOUBLE_EQ(Deg(10.0).GetInnenwinkelZu(Deg(300.0)).AsDouble(), 70.0);
    EXPECT_DOUBLE_EQ(Deg(10.0).GetUeberstumpfenWinkelZu(Deg(300.0)).AsDouble(), 290.0);
    // These two treat the directions as crossing lines, which form 135 and 180 - 135 = 45 degrees.
    EXPECT_DOUBLE_EQ(Deg(0.0).GetSpitzenWinkelZu(Deg(135.0)).AsDouble(), 45.0);
    EXPECT_DOUBLE_EQ(Deg(0.0).GetStumpfenWinkelZu(Deg(135.0)).AsDouble(), 135.0);
    EXPECT_DOUBLE_EQ(Deg(0.0).GetInnenwinkelZu(Deg(180.0)).AsDouble(), 180.0);
    EXPECT_DOUBLE_EQ(Deg(720.0).GetInnenwinkelZu(Deg(-45.0)).AsDouble(), 45.0);
}
