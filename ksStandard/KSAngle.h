#pragma once
// Angles and tolerant numbers: KS::Deg (degrees, compared with EpsDeg), KS::Rad (radians,
// compared with EpsRad) and KS::CKSDoubleProxy (a plain number, compared with EpsDouble).
// Each holds one double and nothing else; nothing is normalised unless Reduce is called.
// The tolerance is read at each comparison.
#include "ksStandard/KSEps.h"

#include <cmath>

namespace KS {

// The comparison and arithmetic shared by the three types; T is the derived type, Tol says
// which process-wide tolerance it compares with.
template <class T, CEps* Tol>
class CKSTolerantValue {
public:
    constexpr CKSTolerantValue() noexcept = default;
    constexpr CKSTolerantValue(double value) noexcept : m_value(value) {}

    friend bool operator==(const T& a, const T& b) noexcept { return Tol->Equal(a.m_value, b.m_value); }
    friend bool operator!=(const T& a, const T& b) noexcept { return !(a == b); }
    friend bool operator<(const T& a, const T& b) noexcept { return Tol->Less(a.m_value, b.m_value); }
    friend bool operator>=(const T& a, const T& b) noexcept { return !(a < b); }
    friend bool operator>(const T& a, const T& b) noexcept { return Tol->Greater(a.m_value, b.m_value); }
    friend bool operator<=(const T& a, const T& b) noexcept { return !(a > b); }
    friend bool operator==(const T& a, double b) noexcept { return Tol->Equal(a.m_value, b); }
    friend bool operator!=(const T& a, double b) noexcept { return !(a == b); }
    friend bool operator<(const T& a, double b) noexcept { return Tol->Less(a.m_value, b); }
    friend bool operator>=(const T& a, double b) noexcept { return !(a < b); }
    friend bool operator>(const T& a, double b) noexcept { return Tol->Greater(a.m_value, b); }
    friend bool operator<=(const T& a, double b) noexcept { return !(a > b); }
    // With a plain number on the left: a < b only when a < b - eps, and so on.
    friend bool operator==(double a, const T& b) noexcept { return Tol->Equal(a, b.m_value); }
    friend bool operator!=(double a, const T& b) noexcept { return !(a == b); }
    friend bool operator<(double a, const T& b) noexcept { return Tol->Less(a, b.m_value); }
    friend bool operator>=(double a, const T& b) noexcept { return !(a < b); }
    friend bool operator>(double a, const T& b) noexcept { return Tol->Greater(a, b.m_value); }
    friend bool operator<=(double a, const T& b) noexcept { return !(a > b); }

    T operator+(const T& b) const noexcept { return T(m_value + b.m_value); }
    T operator+(double b) const noexcept { return T(m_value + b); }
    T operator-() const noexcept { return T(-m_value); }
    T operator-(const T& b) const noexcept { return T(m_value - b.m_value); }
    T operator-(double b) const noexcept { return T(m_value - b); }
    T operator*(double b) const noexcept { return T(m_value * b); }
    T operator/(double b) const noexcept { return T(m_value / b); }

    T& operator+=(const T& b) noexcept { m_value += b.m_value; return Self(); }
    T& operator+=(double b) noexcept { m_value += b; return Self(); }
    T& operator-=(const T& b) noexcept { m_value -= b.m_value; return Self(); }
    T& operator-=(double b) noexcept { m_value -= b; return Self(); }
    T& operator*=(double b) noexcept { m_value *= b; return Self(); }
    T& operator/=(double b) noexcept { m_value /= b; return Self(); }

    friend T operator+(double a, const T& b) noexcept { return T(a + b.m_value); }
    friend T operator-(double a, const T& b) noexcept { return T(a - b.m_value); }
    friend T operator*(double a, const T& b) noexcept { return T(a * b.m_value); }
    friend T operator/(double a, const T& b) noexcept { return T(a / b.m_value); }

protected:
    T& Self() noexcept { return static_cast<T&>(*this); }

    double m_value = 0.0;
};

namespace detail {
// Brings value into [base, base + turn], both ends included, by whole turns.
double ReduceAngle(double value, double base, double turn) noexcept;
} // namespace detail

// What degrees and radians share: reduction to one turn and trigonometry. T gives the unit:
// FromRadians, ToRadians, kFullTurn and kQuarterTurn.
template <class T, CEps* Tol>
class CKSAngleValue : public CKSTolerantValue<T, Tol> {
public:
    using CKSTolerantValue<T, Tol>::CKSTolerantValue;

    void Init(double value) noexcept { this->m_value = value; }
    constexpr double AsDouble() const noexcept { return this->m_value; }

    // Brings the value into [base, base + one full turn], both ends included.
    T& Reduce(double base) noexcept
    {
        this->m_value = detail::ReduceAngle(this->m_value, base, T::kFullTurn);
        return this->Self();
    }

    // The runtime functions of the angle in radians.
    double sin() const noexcept { return std::sin(Radians()); }
    double cos() const noexcept { return std::cos(Radians()); }
    double tan() const noexcept { return std::tan(Radians()); }
    double sinh() const noexcept { return std::sinh(Radians()); }
    double cosh() const noexcept { return std::cosh(Radians()); }
    double tanh() const noexcept { return std::tanh(Radians()); }
    double cot() const noexcept { return 1.0 / std::tan(Radians()); }
    double coth() const noexcept { return 1.0 / std::tanh(Radians()); }
    // Set the angle from the inverse functions.
    void asin(double x) noexcept { this->m_value = T::FromRadians(std::asin(x)); }
    void acos(double x) noexcept { this->m_value = T::FromRadians(std::acos(x)); }
    void atan(double x) noexcept { this->m_value = T::FromRadians(std::atan(x)); }
    void atan2(double y, double x) noexcept { this->m_value = T::FromRadians(std::atan2(y, x)); }
    void acot(double x) noexcept { this->m_value = T::kQuarterTurn - T::FromRadians(std::atan(x)); }

private:
    double Radians() const noexcept { return T::ToRadians(this->m_value); }
};

// An angle in degrees.
class Deg : public CKSAngleValue<Deg, &CGlobalEpsConfig::EpsDeg> {
public:
    static constexpr double kFullTurn = 360.0;
    static constexpr double kQuarterTurn = 90.0;
    static double ToRadians(double degrees) noexcept { return degrees * CKSMath::cPI / 180.0; }
    static double FromRadians(double radians) noexcept { return radians * 180.0 / CKSMath::cPI; }

    constexpr Deg() noexcept = default;
    constexpr Deg(double value) noexcept : CKSAngleValue(value) {}
    explicit Deg(const Rad& r) noexcept;

    Rad ToRad() const noexcept;

    // Directions of the plane: equal, parallel, orthogonal within EpsDeg, whole turns apart.
    bool IsEqual(const Deg& other) const noexcept;
    bool IsEqual(double other) const noexcept { return IsEqual(Deg(other)); }
    bool IsParallel(const Deg& other) const noexcept;
    bool IsParallel(double other) const noexcept { return IsParallel(Deg(other)); }
    bool IsOrthogonal(const Deg& other) const noexcept;
    bool IsOrthogonal(double other) const noexcept { return IsOrthogonal(Deg(other)); }
    // Whether this direction lies on the way from lo to hi in the positive sense.
    bool IsBetween(const Deg& lo, const Deg& hi, bool includeLo, bool includeHi) const noexcept;
    bool IsBetween(double lo, double hi, bool includeLo, bool includeHi) const noexcept
    {
        return IsBetween(Deg(lo), Deg(hi), includeLo, includeHi);
    }

    Deg GetInnenwinkelZu(const Deg& other) const noexcept;          // 0 .. 180
    Deg GetUeberstumpfenWinkelZu(const Deg& other) const noexcept;  // 360 - inner angle
    Deg GetSpitzenWinkelZu(const Deg& other) const noexcept;        // 0 .. 90, between lines
    Deg GetStumpfenWinkelZu(const Deg& other) const noexcept;       // 180 - acute angle
};

// An angle in radians.
class Rad : public CKSAngleValue<Rad, &CGlobalEpsConfig::EpsRad> {
public:
    static constexpr double kFullTurn = 2.0 * CKSMath::cPI;
    static constexpr double kQuarterTurn = CKSMath::cPI / 2.0;
    static double ToRadians(double radians) noexcept { return radians; }
    static double FromRadians(double radians) noexcept { return radians; }

    constexpr Rad() noexcept = default;
    constexpr Rad(double value) noexcept : CKSAngleValue(value) {}
    explicit Rad(const Deg& d) noexcept;

    Deg ToDeg() const noexcept;
};

// A plain number compared with EpsDouble.
class CKSDoubleProxy : public CKSTolerantValue<CKSDoubleProxy, &CGlobalEpsConfig::EpsDouble> {
public:
    constexpr CKSDoubleProxy() noexcept = default;
    constexpr CKSDoubleProxy(double value) noexcept : CKSTolerantValue(value) {}

    CKSDoubleProxy& operator=(double value) noexcept { m_value = value; return *this; }
    constexpr double ToDouble() const noexcept { return m_value; }
    constexpr operator double() const noexcept { return m_value; }

    using CKSTolerantValue::operator*;
    using CKSTolerantValue::operator/;
    using CKSTolerantValue::operator*=;
    using CKSTolerantValue::operator/=;
    CKSDoubleProxy operator*(const CKSDoubleProxy& b) const noexcept { return m_value * b.m_value; }
    CKSDoubleProxy operator/(const CKSDoubleProxy& b) const noexcept { return m_value / b.m_value; }
    CKSDoubleProxy& operator*=(const CKSDoubleProxy& b) noexcept { m_value *= b.m_value; return *this; }
    CKSDoubleProxy& operator/=(const CKSDoubleProxy& b) noexcept { m_value /= b.m_value; return *this; }

    // Change the double a and return its new value.
    friend double operator+=(double& a, const CKSDoubleProxy& b) noexcept { return a += b.m_value; }
    friend double operator-=(double& a, const CKSDoubleProxy& b) noexcept { return a -= b.m_value; }
    friend double operator*=(double& a, const CKSDoubleProxy& b) noexcept { return a *= b.m_value; }
    friend double operator/=(double& a, const CKSDoubleProxy& b) noexcept { return a /= b.m_value; }
};

Deg RadToDeg(const Rad& r) noexcept;
Rad DegToRad(const Deg& d) noexcept;

} // namespace KS
