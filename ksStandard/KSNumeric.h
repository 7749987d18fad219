// Numeric helpers of ksStandard: tolerant comparisons against the process-wide tolerances,
// rounding to decimal places with a small nudge that absorbs representation errors, conversion
// of rounded values to 32-bit integers, whole multiples, equal sections and the combined ratio η.
#pragma once

namespace KS {

class Deg;
class Rad;

// Tolerant comparisons: equal when |a - b| <= eps; a < b only when a < b - eps; the non-strict
// forms are the negations of the strict ones. The tolerance (EpsDouble, EpsRad, EpsDeg by the
// argument type) is read at every call. Angles are compared by their plain values.
bool Equal(double a, double b);
bool NotEqual(double a, double b);
bool Less(double a, double b);
bool GreaterEqual(double a, double b);
bool Greater(double a, double b);
bool LessEqual(double a, double b);

bool Equal(const Rad& a, const Rad& b);
bool NotEqual(const Rad& a, const Rad& b);
bool Less(const Rad& a, const Rad& b);
bool GreaterEqual(const Rad& a, const Rad& b);
bool Greater(const Rad& a, const Rad& b);
bool LessEqual(const Rad& a, const Rad& b);

bool Equal(const Deg& a, const Deg& b);
bool NotEqual(const Deg& a, const Deg& b);
bool Less(const Deg& a, const Deg& b);
bool GreaterEqual(const Deg& a, const Deg& b);
bool Greater(const Deg& a, const Deg& b);
bool LessEqual(const Deg& a, const Deg& b);

// x - 1.1 eps and x + 1.1 eps: the nearest values clearly below and clearly above x.
double Left(double x);
double Right(double x);

// Rounding to `places` decimal places (negative: tens, hundreds, ...), halves away from zero.
double Round(double x, long places);
double Floor(double x, long places);
double Ceil(double x, long places);

// The same to a whole number, returned as a 32-bit value. Values beyond the 32-bit range
// saturate at its ends; not-a-number gives 0.
long Round(double x);
long Floor(double x);
long Ceil(double x);

// 0.0 when x is tolerantly zero, else x unchanged.
double CleanNull(double x);

// Whether a is a whole multiple of b at `places` decimal places. A divisor that rounds to 0
// gives false.
bool IstVielfaches(double a, double b, long places);

// Division of a length into equal sections no longer than maxLength, at least minCount of them.
double SectionLength(double length, double maxLength, int minCount);
double SectionLength(double length, double maxLength, double minCount);
long SectionCount(double length, double maxLength, int minCount);

// Combined value η of two ratios measured against 1.
double EtaAusZwei(double a, double b);

namespace detail {
// 10^places by square-and-multiply (reciprocal for negative places).
double PowerOfTen(long places);
// A whole-number double moved 0.1 away from zero and truncated, saturated to 32 bits.
long WholeToLong(double r);
// Truncation toward zero saturated to 32 bits (not-a-number gives 0).
long TruncToLong(double r);
} // namespace detail

} // namespace KS
