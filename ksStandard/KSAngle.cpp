// Angles: conversion, reduction to one turn, trigonometry and the tests of plane directions.
#include "ksStandard/KSAngle.h"

#include <cmath>

namespace KS {
namespace {

constexpr double kFullTurnDeg = 360.0;
constexpr double kFullTurnRad = 2.0 * CKSMath::cPI;
// Far more turns than any angle of a drawing: such a value is brought near with fmod first,
// so that the stepping loops below stay short.
constexpr double kFarTurns = 1e6;
constexpr int kMaxSteps = 4 * static_cast<int>(kFarTurns);

double DegToRadValue(double degrees) { return degrees * CKSMath::cPI / 180.0; }
double RadToDegValue(double radians) { return radians * 180.0 / CKSMath::cPI; }

// Brings value into [base, base + turn], both ends included, by whole turns. Values that are
// not finite stay as they are; a base so large that a turn is below its precision ends the
// stepping after a bounded number of steps.
double ReduceInto(double value, double base, double turn)
{
    if (!std::isfinite(value) || !std::isfinite(base))
        return value;
    if (std::fabs(value - base) > kFarTurns * turn)
        value = base + std::fmod(value - base, turn);
    for (int step = 0; value < base && step < kMaxSteps; ++step)
        value += turn;
    for (int step = 0; value > base + turn && step < kMaxSteps; ++step)
        value -= turn;
    return value;
}

// Steps x (not negative) down by period while it is above period: the result lies in
// (0, period] (or is 0 when x was 0).
double StepDown(double x, double period)
{
    if (!std::isfinite(x))
        return x;
    if (x > kFarTurns * period)
        x = std::fmod(x, period) + period;
    for (int step = 0; x > period && step < kMaxSteps; ++step)
        x -= period;
    return x;
}

double EpsDegValue()
{
    return CGlobalEpsConfig::EpsDeg.AsDouble();
}

} // namespace

// --- Deg -------------------------------------------------------------------------------------

Deg::Deg(const Rad& r) noexcept : CKSTolerantValue(RadToDegValue(r.AsDouble())) {}

Deg& Deg::Reduce(double base) noexcept
{
    m_value = ReduceInto(m_value, base, kFullTurnDeg);
    return *this;
}

Rad Deg::ToRad() const noexcept { return Rad(DegToRadValue(m_value)); }

double Deg::sin() const noexcept { return std::sin(DegToRadValue(m_value)); }
double Deg::cos() const noexcept { return std::cos(DegToRadValue(m_value)); }
double Deg::tan() const noexcept { return std::tan(DegToRadValue(m_value)); }
double Deg::sinh() const noexcept { return std::sinh(DegToRadValue(m_value)); }
double Deg::cosh() const noexcept { return std::cosh(DegToRadValue(m_value)); }
double Deg::tanh() const noexcept { return std::tanh(DegToRadValue(m_value)); }
double Deg::cot() const noexcept { return 1.0 / std::tan(DegToRadValue(m_value)); }
double Deg::coth() const noexcept { return 1.0 / std::tanh(DegToRadValue(m_value)); }
void Deg::asin(double x) noexcept { m_value = RadToDegValue(std::asin(x)); }
void Deg::acos(double x) noexcept { m_value = RadToDegValue(std::acos(x)); }
void Deg::atan(double x) noexcept { m_value = RadToDegValue(std::atan(x)); }
void Deg::atan2(double y, double x) noexcept { m_value = RadToDegValue(std::atan2(y, x)); }
void Deg::acot(double x) noexcept { m_value = 90.0 - RadToDegValue(std::atan(x)); }

bool Deg::IsEqual(const Deg& other) const noexcept
{
    const double x = StepDown(std::fabs(m_value - other.m_value) + 180.0, 360.0);
    return std::fabs(x - 180.0) <= EpsDegValue();
}

bool Deg::IsParallel(const Deg& other) const noexcept
{
    const double x = StepDown(std::fabs(m_value - other.m_value) + 90.0, 180.0);
    return std::fabs(x - 90.0) <= EpsDegValue();
}

bool Deg::IsOrthogonal(const Deg& other) const noexcept
{
    const double x = StepDown(std::fabs(m_value - other.m_value), 180.0);
    return std::fabs(x - 90.0) <= EpsDegValue();
}

bool Deg::IsBetween(const Deg& lo, const Deg& hi, bool includeLo, bool includeHi) const noexcept
{
    if (IsEqual(lo))
        return IsEqual(hi) ? (includeLo || includeHi) : includeLo;
    if (IsEqual(hi))
        return includeHi;
    if (lo.IsEqual(hi))
        return false;
    Deg self(*this);
    Deg upper(hi);
    self.Reduce(lo.m_value);
    upper.Reduce(lo.m_value);
    return self.m_value < upper.m_value;
}

Deg Deg::GetInnenwinkelZu(const Deg& other) const noexcept
{
    double r = ReduceInto(other.m_value - m_value, 0.0, 360.0);
    if (r > 180.0 + EpsDegValue())
        r = 360.0 - r;
    return Deg(r);
}

Deg Deg::GetUeberstumpfenWinkelZu(const Deg& other) const noexcept
{
    return Deg(360.0 - GetInnenwinkelZu(other).m_value);
}

Deg Deg::GetSpitzenWinkelZu(const Deg& other) const noexcept
{
    double r = GetInnenwinkelZu(other).m_value;
    if (r > 90.0 + EpsDegValue())
        r = 180.0 - r;
    return Deg(r);
}

Deg Deg::GetStumpfenWinkelZu(const Deg& other) const noexcept
{
    return Deg(180.0 - GetSpitzenWinkelZu(other).m_value);
}

// --- Rad -------------------------------------------------------------------------------------

Rad::Rad(const Deg& d) noexcept : CKSTolerantValue(DegToRadValue(d.AsDouble())) {}

Rad& Rad::Reduce(double base) noexcept
{
    m_value = ReduceInto(m_value, base, kFullTurnRad);
    return *this;
}

Deg Rad::ToDeg() const noexcept { return Deg(RadToDegValue(m_value)); }

double Rad::sin() const noexcept { return std::sin(m_value); }
double Rad::cos() const noexcept { return std::cos(m_value); }
double Rad::tan() const noexcept { return std::tan(m_value); }
double Rad::sinh() const noexcept { return std::sinh(m_value); }
double Rad::cosh() const noexcept { return std::cosh(m_value); }
double Rad::tanh() const noexcept { return std::tanh(m_value); }
double Rad::cot() const noexcept { return 1.0 / std::tan(m_value); }
double Rad::coth() const noexcept { return 1.0 / std::tanh(m_value); }
void Rad::asin(double x) noexcept { m_value = std::asin(x); }
void Rad::acos(double x) noexcept { m_value = std::acos(x); }
void Rad::atan(double x) noexcept { m_value = std::atan(x); }
void Rad::atan2(double y, double x) noexcept { m_value = std::atan2(y, x); }
void Rad::acot(double x) noexcept { m_value = CKSMath::cPI / 2.0 - std::atan(x); }

Deg RadToDeg(const Rad& r) noexcept { return Deg(r); }
Rad DegToRad(const Deg& d) noexcept { return Rad(d); }

} // namespace KS
