/*
 * Gives the elementary functions their values, derivatives and special admissibility tests. A
 * value is the inner function's value passed through a standard math function or the integer
 * power, with no check of admissibility first. A derivative wraps an outer factor around the
 * shared inner function and goes through Chain, which multiplies it by the inner derivative.
 * Exponents and bases are copied into that tree, so changing one calls for a new derivative.
 * Nothing is simplified, so repeated differentiation makes the trees grow.
 */
#include "ksStandard/KSFktElementar.h"

#include "ksStandard/KSEps.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace KSFkt {

namespace {

double Eps()
{
    return KS::EpsDouble().AsDouble();
}

// Takes long long because long is 32 bits wide on some platforms and 64 on others, and so that
// callers can subtract 1 without overflow. 3000000000 becomes 2147483647.
int32_t ClampToInt32(long long value)
{
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// v to an integer power by repeated squaring over the bits of |n|.
double IntegerPower(double v, int32_t n)
{
    // The magnitude is formed in unsigned arithmetic, since negating the smallest int32_t would
    // overflow; here it wraps to 2147483648 as needed.
    uint32_t bits = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    double result = 1.0;
    double p = v;
    // For v = 3 and n = 5 (binary 101), result becomes 3, p goes 9, then 81, and the last bit
    // gives 3 * 81 = 243. With n = 0 the loop is skipped and the result is 1 for any v, even
    // not-a-number.
    for (; bits != 0; bits >>= 1) {
        if (bits & 1u)
            result *= p;
        p *= p;
    }
    return n < 0 ? 1.0 / result : result;
}

// The chain rule: outer factor times the inner function's derivative.
FunktionPtr Chain(FunktionPtr outer, const FunktionPtr& inner)
{
    return Produkt::Create(std::move(outer), Funktion::AbleitungVon(inner));
}

bool LogarithmAdmits(const Funktion& f, const Stelle& s)
{
    const double x = s.Wert();
    const double e = Eps();
    // Near 0 the side decides: with a tolerance of 0.01, right-sided -0.005 is admitted and
    // left-sided 0.005 is refused.
    const bool inside = x > 0.0 + e || (std::fabs(x - 0.0) <= e && s.IstRechteStelle());
    // The qualified name bypasses virtual dispatch; a plain call would come back to the
    // logarithm's own override and recurse without end.
    return inside && f.Funktion::IstZulaessig(s);
}

void LogarithmMinX(double& m)
{
    // The factor 1.1 puts the limit beyond the tolerance, so the returned minimum passes the test
    // above from either side.
    const double candidate = 0.0 + 1.1 * Eps();
    if (candidate > m)
        m = candidate;
}

} // namespace

double Sinus::Funktionswert(const Stelle& s) const
{
    return std::sin(WertVon(FktFuerX(), s));
}

FunktionPtr Sinus::Ableitung() const
{
    return Chain(Cosinus::Create(FktFuerX()), FktFuerX());
}

double Cosinus::Funktionswert(const Stelle& s) const
{
    return std::cos(WertVon(FktFuerX(), s));
}

FunktionPtr Cosinus::Ableitung() const
{
    return Chain(Negation::Create(Sinus::Create(FktFuerX())), FktFuerX());
}

bool Tangens::IstZulaessig(const Stelle& s) const
{
    const double x = s.Wert();
    // For an infinite x the distance to the pole would be not-a-number and slip through the
    // comparison below.
    if (!std::isfinite(x))
        return false;
    const double pi = KS::CKSMath::cPI;
    // Rounds to the closest pole on either side: x = 4.8 gives round(1.03) = 1 and the pole 4.712,
    // about 0.088 away.
    const double nearestPole = pi / 2.0 + std::round((x - pi / 2.0) / pi) * pi;
    if (std::fabs(x - nearestPole) <= Eps())
        return false;
    return Funktion::IstZulaessig(s);
}

double Tangens::Funktionswert(const Stelle& s) const
{
    return std::tan(WertVon(FktFuerX(), s));
}

FunktionPtr Tangens::Ableitung() const
{
    const FunktionPtr& f = FktFuerX();
    FunktionPtr cosSquared = Produkt::Create(Cosinus::Create(f), Cosinus::Create(f));
    // Built as a Quotient, 1/cos^2 gives cINFINITE near a pole and is refused there.
    return Chain(Quotient::Create(Konstante::Create(1.0), std::move(cosSquared)), f);
}

Potenz::Potenz(long exponent) : m_exponent(ClampToInt32(exponent)) {}

Potenz::Potenz(FunktionPtr inner, long exponent)
    : UnaryNode(std::move(inner)), m_exponent(ClampToInt32(exponent))
{
}

Potenz::Potenz(const Funktion& inner, long exponent)
    : UnaryNode(inner), m_exponent(ClampToInt32(exponent))
{
}

void Potenz::SetExponent(long exponent)
{
    m_exponent = ClampToInt32(exponent);
}

double Potenz::Funktionswert(const Stelle& s) const
{
    return IntegerPower(WertVon(FktFuerX(), s), m_exponent);
}

// The exponent 0 gives the outer factor 0 outright: n f^(n-1) would be 0 times infinity where
// f is 0.
FunktionPtr Potenz::Ableitung() const
{
    const FunktionPtr& f = FktFuerX();
    if (m_exponent == 0)
        return Chain(Konstante::Create(0.0), f);
    // The subtraction runs in long long, so the smallest exponent stays at the limit and does not
    // wrap. For x^3 at 2 the tree gives 3 * 2^2 * 1 = 12.
    const long lower = ClampToInt32(static_cast<long long>(m_exponent) - 1);
    FunktionPtr outer = Produkt::Create(Konstante::Create(static_cast<double>(m_exponent)),
                                        Potenz::Create(f, lower));
    return Chain(std::move(outer), f);
}

Wurzel::Wurzel(long rootExponent) : m_rootExponent(ClampToInt32(rootExponent)) {}

Wurzel::Wurzel(FunktionPtr inner, long rootExponent)
    : UnaryNode(std::move(inner)), m_rootExponent(ClampToInt32(rootExponent))
{
}

Wurzel::Wurzel(const Funktion& inner, long rootExponent)
    : UnaryNode(inner), m_rootExponent(ClampToInt32(rootExponent))
{
}

void Wurzel::SetWurzelexponent(long rootExponent)
{
    m_rootExponent = ClampToInt32(rootExponent);
}

double Wurzel::Funktionswert(const Stelle& s) const
{
    const double v = WertVon(FktFuerX(), s);
    if (m_rootExponent == 2)
        return std::sqrt(v);
    // A negative value with a fractional exponent gives not-a-number, so the third root of -8 is
    // not -2.
    return std::pow(v, 1.0 / m_rootExponent);
}

FunktionPtr Wurzel::Ableitung() const
{
    const FunktionPtr& f = FktFuerX();
    const long n = m_rootExponent;
    const long lower = ClampToInt32(static_cast<long long>(n) - 1);
    // Uses 1 / (n * n-th root of f^(n-1)). For the third root at 8 this is 1 / (3 * 4), about
    // 0.083.
    FunktionPtr root = Wurzel::Create(Potenz::Create(f, lower), n);
    FunktionPtr denominator = Produkt::Create(Konstante::Create(static_cast<double>(n)), std::move(root));
    return Chain(Quotient::Create(Konstante::Create(1.0), std::move(denominator)), f);
}

double Exponential::Funktionswert(const Stelle& s) const
{
    return std::pow(m_base, WertVon(FktFuerX(), s));
}

FunktionPtr Exponential::Ableitung() const
{
    const FunktionPtr& f = FktFuerX();
    // The factor ln(base) is computed once, here. For 2^x at 3 the result is 8 * 0.693, about
    // 5.55.
    FunktionPtr outer = Produkt::Create(Exponential::Create(f, m_base), Konstante::Create(std::log(m_base)));
    return Chain(std::move(outer), f);
}

bool LogNaturalis::IstZulaessig(const Stelle& s) const
{
    return LogarithmAdmits(*this, s);
}

double LogNaturalis::Funktionswert(const Stelle& s) const
{
    return std::log(WertVon(FktFuerX(), s));
}

FunktionPtr LogNaturalis::Ableitung() const
{
    const FunktionPtr& f = FktFuerX();
    // As a Quotient this refuses positions where f is within the tolerance of 0, including the
    // right-sided 0 that the logarithm of x itself admits.
    return Chain(Quotient::Create(Konstante::Create(1.0), Potenz::Create(f, 1L)), f);
}

// Replaces only the lower limit; the upper one still comes from the inner function through
// UnaryBase.
void LogNaturalis::CalcZulaessigMinX(double& m) const
{
    LogarithmMinX(m);
}

bool Logarithmus::IstZulaessig(const Stelle& s) const
{
    return LogarithmAdmits(*this, s);
}

double Logarithmus::Funktionswert(const Stelle& s) const
{
    // Change of base: for base 2 the value 8 gives 2.079 / 0.693 = 3, up to rounding. Base 1 makes
    // the divisor 0.
    return std::log(WertVon(FktFuerX(), s)) / std::log(m_base);
}

FunktionPtr Logarithmus::Ableitung() const
{
    const FunktionPtr& f = FktFuerX();
    FunktionPtr denominator = Produkt::Create(Potenz::Create(f, 1L), Konstante::Create(std::log(m_base)));
    return Chain(Quotient::Create(Konstante::Create(1.0), std::move(denominator)), f);
}

void Logarithmus::CalcZulaessigMinX(double& m) const
{
    LogarithmMinX(m);
}

} // namespace KSFkt
