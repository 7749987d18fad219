// Angles: conversion, reduction to one turn and the tests of plane directions.
#include "ksStandard/KSAngle.h"

#include <cmath>

namespace KS {
namespace {

// Far more turns than any angle of a drawing: such a value is brought near with fmod first,
// so that the stepping loops below stay short.
constexpr double kFarTurns = 1e6;
constexpr int kMaxSteps = 4 * static_cast<int>(kFarTurns);

} // namespace

// Values that are not finite stay as they are; a base so large that a turn is below its
// precision ends the stepping after a bounded number of steps.
double detail::ReduceAngle(double value, double base, double turn) noexcept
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

namespace {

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

Deg::Deg(const Rad& r) noexcept : CKSAngleValue(FromRadians(r.AsDouble())) {}

Rad Deg::ToRad() const noexcept { return Rad(ToRadians(m_value)); }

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
    double r = detail::ReduceAngle(other.m_value - m_value, 0.0, 360.0);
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

Rad::Rad(const Deg& d) noexcept : CKSAngleValue(Deg::ToRadians(d.AsDouble())) {}

Deg Rad::ToDeg() const noexcept { return Deg(Deg::FromRadians(m_value)); }

Deg RadToDeg(const Rad& r) noexcept { return Deg(r); }
Rad DegToRad(const Deg& d) noexcept { return Rad(d); }

} // namespace KS
