/*
 * Provides tolerant comparisons, nudged rounding, saturating 32-bit conversion and the section
 * arithmetic built on them. The comparisons delegate to the shared tolerance objects, while the
 * rounding functions derive their nudge from the same tolerance at the time of the call. Rounding
 * scales by a power of ten, shifts by the nudge, cuts to a whole number and scales back; the
 * overloads returning long then pass through WholeToLong.
 */
#include "ksStandard/KSNumeric.h"

#include "ksStandard/KSAngle.h"
#include "ksStandard/KSEps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace KS {

namespace {

double Eps()
{
    return EpsDouble().AsDouble();
}

// The nudge of the tolerant results: slightly more than the tolerance itself.
double Nudge()
{
    return 1.1 * Eps();
}

} // namespace

namespace detail {

double PowerOfTen(long places)
{
    // Beyond a few hundred places the result is infinite or zero anyway.
    const long clamped = std::clamp(places, -1000L, 1000L);
    return PowerOfTenForPlaces(static_cast<int>(-clamped));
}

long TruncToLong(double r)
{
    // Tested first because not-a-number fails both range checks below and would reach the cast,
    // which is undefined for it.
    if (std::isnan(r))
        return 0;
    if (r >= 2147483648.0)
        return INT32_MAX;
    // The lower limit lies one beyond INT32_MIN because truncation still brings -2147483648.5 back
    // into range.
    if (r <= -2147483649.0)
        return INT32_MIN;
    return static_cast<long>(r);
}

long WholeToLong(double r)
{
    // A whole number that arrives as 2.9999999999 would truncate to 2; shifted to 3.0999999999 it
    // gives 3.
    return TruncToLong(r >= 0.0 ? r + 0.1 : r - 0.1);
}

} // namespace detail

bool Equal(double a, double b) { return EpsDouble().Equal(a, b); }
bool NotEqual(double a, double b) { return EpsDouble().NotEqual(a, b); }
bool Less(double a, double b) { return EpsDouble().Less(a, b); }
bool GreaterEqual(double a, double b) { return EpsDouble().GreaterEqual(a, b); }
bool Greater(double a, double b) { return EpsDouble().Greater(a, b); }
bool LessEqual(double a, double b) { return EpsDouble().LessEqual(a, b); }

bool Equal(const Rad& a, const Rad& b) { return EpsRad().Equal(a, b); }
bool NotEqual(const Rad& a, const Rad& b) { return EpsRad().NotEqual(a, b); }
bool Less(const Rad& a, const Rad& b) { return EpsRad().Less(a, b); }
bool GreaterEqual(const Rad& a, const Rad& b) { return EpsRad().GreaterEqual(a, b); }
bool Greater(const Rad& a, const Rad& b) { return EpsRad().Greater(a, b); }
bool LessEqual(const Rad& a, const Rad& b) { return EpsRad().LessEqual(a, b); }

bool Equal(const Deg& a, const Deg& b) { return EpsDeg().Equal(a, b); }
bool NotEqual(const Deg& a, const Deg& b) { return EpsDeg().NotEqual(a, b); }
bool Less(const Deg& a, const Deg& b) { return EpsDeg().Less(a, b); }
bool GreaterEqual(const Deg& a, const Deg& b) { return EpsDeg().GreaterEqual(a, b); }
bool Greater(const Deg& a, const Deg& b) { return EpsDeg().Greater(a, b); }
bool LessEqual(const Deg& a, const Deg& b) { return EpsDeg().LessEqual(a, b); }

double Left(double x)
{
    return x - Nudge();
}

double Right(double x)
{
    return x + Nudge();
}

// The nudge is added after scaling, so it counts in units of the last kept place. With 2 places,
// 1.005 scales to 100.49999999999999; adding 0.5 alone would floor to 100, while a nudge larger
// than that error gives 101 and so 1.01.
double Round(double x, long places)
{
    const double f = detail::PowerOfTen(places);
    // "Not below zero" also takes a not-a-number x down the first branch.
    const double r = !(x < 0.0) ? std::floor(x * f + 0.5 + Nudge()) : std::ceil(x * f - 0.5 - Nudge());
    return r / f;
}

double Floor(double x, long places)
{
    const double f = detail::PowerOfTen(places);
    return std::floor(x * f + Nudge()) / f;
}

double Ceil(double x, long places)
{
    const double f = detail::PowerOfTen(places);
    return std::ceil(x * f - Nudge()) / f;
}

long Round(double x)
{
    return detail::WholeToLong(Round(x, 0L));
}

long Floor(double x)
{
    return detail::WholeToLong(std::floor(x + Nudge()));
}

long Ceil(double x)
{
    return detail::WholeToLong(std::ceil(x - Nudge()));
}

double CleanNull(double x)
{
    return Equal(x, 0.0) ? 0.0 : x;
}

bool IstVielfaches(double a, double b, long places)
{
    const double f = detail::PowerOfTen(places);
    const long ia = detail::TruncToLong(Round(a, places) * f);
    const long ib = detail::TruncToLong(Round(b, places) * f);
    // No multiple of nothing; INT32_MIN / -1 only stands for saturated values here.
    if (ib == 0 || (ia == INT32_MIN && ib == -1))
        return false;
    return ia % ib == 0;
}

double SectionLength(double length, double maxLength, double minCount)
{
    const double frac = minCount - std::trunc(minCount);
    const double c = Greater(minCount, 0.0) ? minCount : 1.0;
    const double d = maxLength <= 0.0 ? length : maxLength;
    const double n = static_cast<double>(Ceil(length / d)) + frac;
    return c > n ? length / c : length / n;
}

double SectionLength(double length, double maxLength, int minCount)
{
    return SectionLength(length, maxLength, static_cast<double>(minCount));
}

long SectionCount(double length, double maxLength, int minCount)
{
    const long m = minCount > 0 ? minCount : 1;
    const double d = maxLength <= 0.0 ? length : maxLength;
    return std::max(Ceil(length / d), m);
}

// The branches meet where a ratio equals 1, so the result does not jump there. Examples: 0.5 and
// 0.5 give 0.75, 1.2 and 0.5 give 1.3, 1.5 and 1.5 give about 2.41. A ratio below zero by more
// than the tolerance gives 0.
double EtaAusZwei(double a, double b)
{
    const double eps = Eps();
    if (a < -eps || b < -eps)
        return 0.0;
    if (a > 1.0 && b <= 1.0)
        return a + a * b - b;
    if (a <= 1.0 && b > 1.0)
        return b + a * b - a;
    if (a > 1.0 && b > 1.0)
        return 1.0 + std::sqrt(4.0 * (a - 1.0) * (a - 1.0) + 4.0 * (b - 1.0) * (b - 1.0));
    const double v = a + b - a * b;
    return std::fabs(v) <= eps ? 0.0 : v;
}

} // namespace KS
