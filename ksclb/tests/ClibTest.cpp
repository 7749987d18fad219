// Rounding, signs, trigonometry in degrees, the environment and system error texts.
#include "ksclb/ksclb.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

TEST(Clib, Rounding)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { double x; long p; double result; };
    // p is the power of ten to round to: 2 rounds 1234 to hundreds, -2 keeps two decimals. Halves
    // go up, towards plus infinity, so -2.5 gives -2. The double nearest to 1.005 lies just below
    // it and gives 1.0, while 0.125 is exact and gives 0.13. Where 10^p is beyond the range of a
    // double, x comes back unchanged.
    const Case prounds[] = {
        {2.5, 0, 3.0}, {-2.5, 0, -2.0}, {1234, 2, 1200}, {1.005, -2, 1.0}, {0.125, -2, 0.13},
        {0.0, 2, 0.0}, {inf, 0, inf}, {1e300, -400, 1e300}, {5.0, 400, 5.0},
    };
    for (const Case& c : prounds)
        EXPECT_DOUBLE_EQ(pround(c.x, c.p), c.result) << c.x << " " << c.p;
    // NaN compares unequal even to itself, so it cannot stand in the table.
    EXPECT_TRUE(std::isnan(pround(NAN, 1)));

    // Here p counts significant digits: 12345.678 becomes 12300 with 3 and 12345.7 with 6. 1e-320
    // is a subnormal number and has to survive the scaling.
    const Case sigs[] = {
        {12345.678, 3, 12300}, {12345.678, 6, 12345.7}, {0.012345, 2, 0.012}, {-0.5, 1, -0.5},
        {0.0, 3, 0.0}, {-inf, 3, -inf}, {1e-320, 3, 1e-320}, {123.0, 400, 123.0},
    };
    for (const Case& c : sigs)
        EXPECT_DOUBLE_EQ(RoundSig(c.x, c.p), c.result) << c.x << " " << c.p;
    EXPECT_TRUE(std::isnan(RoundSig(NAN, 3)));
    // A plain cast of 0.1f would give 0.10000000149...; the function gives the double of the short
    // decimal number instead.
    EXPECT_EQ(FloatToDouble(0.1f), 0.1);
    EXPECT_EQ(FloatToDouble(1234.5678f), 1234.5677); // the float is 1234.567749...

    EXPECT_EQ(lsgn(-7), -1);
    EXPECT_EQ(lsgn(0), 0);
    EXPECT_EQ(fsgn(2.0), 1.0);
    EXPECT_EQ(fsgn(NAN), 0.0);
    EXPECT_EQ(ks_isinf(NAN), 0);
    // Minus infinity gives 1 as well, not -1, so the result carries no sign.
    EXPECT_EQ(ks_isinf(-inf), 1);
    EXPECT_NE(ks_isnan(NAN), 0);
    EXPECT_EQ(ks_isnan(1.0), 0);
}

TEST(Clib, TrigonometryInDegrees)
{
    // Multiples of 90 degrees are compared exactly: going through radians, the sine of 180 would
    // come out near 1.2e-16 instead of 0.
    EXPECT_EQ(sin_deg(450), 1.0);
    EXPECT_EQ(sin_deg(-90), -1.0);
    EXPECT_EQ(sin_deg(180), 0.0);
    EXPECT_EQ(cos_deg(-90), 0.0);
    EXPECT_EQ(cos_deg(540), -1.0);
    EXPECT_EQ(cos_deg(720), 1.0);
    // Far angles are reduced exactly instead of giving fixed values.
    EXPECT_EQ(sin_deg(199890), 1.0);
    EXPECT_EQ(sin_deg(200000), sin_deg(200)); // 200000 = 555 * 360 + 200
    // fmod is exact, so even at 1e17, where neighbouring doubles are 16 apart, both sides see the
    // same angle.
    EXPECT_EQ(cos_deg(1e17), cos_deg(std::fmod(1e17, 360.0)));
    EXPECT_NEAR(tan_deg(45), 1.0, 1e-15);
    EXPECT_NEAR(sin_deg(30), 0.5, 1e-15);
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        EXPECT_TRUE(std::isnan(sin_deg(bad)));
        EXPECT_TRUE(std::isnan(cos_deg(bad)));
        EXPECT_TRUE(std::isnan(tan_deg(bad)));
    }
    EXPECT_NEAR(asin_deg(1), 90.0, 1e-12);
    EXPECT_NEAR(acos_deg(0), 90.0, 1e-12);
    EXPECT_NEAR(atan_deg(1), 45.0, 1e-12);
    // The arguments are y, then x: (1, -1) lies in the second quadrant, where atan of the quotient
    // would give -45.
    EXPECT_NEAR(atan2_deg(1, -1), 135.0, 1e-12);
}

TEST(Clib, EnvironmentAndErrors)
{
    // '=' is allowed in a value but not in a name, where it would end the name early.
    EXPECT_EQ(ks_putenv("KSCLB_TEST_VALUE", "a=b"), 0);
    EXPECT_STREQ(ks_getenv("KSCLB_TEST_VALUE", "none"), "a=b");
    EXPECT_STREQ(ks_getenv("KSCLB_TEST_MISSING", "none"), "none");
    EXPECT_EQ(ks_putenv("BAD=NAME", "x"), EINVAL);
    EXPECT_EQ(ks_putenv(nullptr, "x"), EINVAL);
    ::unsetenv("KSCLB_TEST_VALUE");

    // The text ends with a line feed; an unknown code gives an empty text, not a substitute
    // message.
    EXPECT_EQ(CKSWinError::GetFormattedMsg(ENOENT), "No such file or directory\n");
    EXPECT_EQ(CKSWinError::GetFormattedMsg(99999), "");
    CKSWinError error(EACCES);
    EXPECT_EQ(error.GetCode(), static_cast<unsigned long>(EACCES));
    error = ENOENT;
    EXPECT_EQ(static_cast<unsigned long>(error), static_cast<unsigned long>(ENOENT));
    EXPECT_EQ(error.GetFormattedMsg(), "No such file or directory\n");
    ks_wait(1);
    ks_pause();
}
