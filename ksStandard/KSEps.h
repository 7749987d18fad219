#pragma once
// Tolerances. Every floating-point comparison of ksStandard is tolerant: a and b are equal when
// abs(a - b) <= eps, a < b only when a < b - eps, a > b only when a > b + eps; <= and >= are the
// negations of > and <. The three tolerances of the process (plain numbers, degrees, radians)
// are read at each call; the scoped Config objects change one of them for a block of code.

namespace KS {

class Deg;
class Rad;

// 10^(-places) by repeated squaring: 0 gives 1, negative places give powers above 1.
double PowerOfTenForPlaces(int places) noexcept;

class CEps {
public:
    CEps(int places) noexcept : m_eps(PowerOfTenForPlaces(places)) {}
    constexpr CEps(double value) noexcept : m_eps(value) {}

    void Init(int places) noexcept { m_eps = PowerOfTenForPlaces(places); }
    void Init(double value) noexcept { m_eps = value; }
    constexpr double AsDouble() const noexcept { return m_eps; }

    bool Equal(double a, double b) const noexcept { return Abs(a - b) <= m_eps; }
    bool NotEqual(double a, double b) const noexcept { return !Equal(a, b); }
    bool Less(double a, double b) const noexcept { return a < b - m_eps; }
    bool GreaterEqual(double a, double b) const noexcept { return !Less(a, b); }
    bool Greater(double a, double b) const noexcept { return a > b + m_eps; }
    bool LessEqual(double a, double b) const noexcept { return !Greater(a, b); }

    // Angles are compared by their plain values, without reduction to one turn.
    bool Equal(const Deg& a, const Deg& b) const noexcept;
    bool NotEqual(const Deg& a, const Deg& b) const noexcept;
    bool Less(const Deg& a, const Deg& b) const noexcept;
    bool GreaterEqual(const Deg& a, const Deg& b) const noexcept;
    bool Greater(const Deg& a, const Deg& b) const noexcept;
    bool LessEqual(const Deg& a, const Deg& b) const noexcept;
    bool Equal(const Rad& a, const Rad& b) const noexcept;
    bool NotEqual(const Rad& a, const Rad& b) const noexcept;
    bool Less(const Rad& a, const Rad& b) const noexcept;
    bool GreaterEqual(const Rad& a, const Rad& b) const noexcept;
    bool Greater(const Rad& a, const Rad& b) const noexcept;
    bool LessEqual(const Rad& a, const Rad& b) const noexcept;

    // The nearest values that lie clearly below and clearly above x: x -/+ 1.1 eps.
    double Left(double x) const noexcept { return x - 1.1 * m_eps; }
    double Right(double x) const noexcept { return x + 1.1 * m_eps; }
    double Left(const Deg& x) const noexcept;
    double Right(const Deg& x) const noexcept;
    double Left(const Rad& x) const noexcept;
    double Right(const Rad& x) const noexcept;

private:
    static constexpr double Abs(double x) noexcept { return x < 0.0 ? -x : x; }

    double m_eps;
};

// Base of the scoped overrides: keeps the value that its destructor puts back.
class CGlobalEpsConfig {
public:
    // The process-wide tolerances: EpsDouble 1e-12, EpsRad 1e-12, EpsDeg 1e-12 rad in degrees.
    static CEps EpsDouble;
    static CEps EpsDeg;
    static CEps EpsRad;

    CGlobalEpsConfig(const CGlobalEpsConfig& other) = default;
    CGlobalEpsConfig& operator=(const CGlobalEpsConfig& other) = default;
    virtual ~CGlobalEpsConfig() = 0;

protected:
    CGlobalEpsConfig() = default;
    explicit CGlobalEpsConfig(double saved) noexcept : m_saved(saved) {}

    double m_saved = 0.0;
};

// Sets EpsDouble from construction to destruction and then puts the old value back.
// Nested overrides of one tolerance must end in reverse order of their start.
class CGlobalEpsDoubleConfig : public CGlobalEpsConfig {
public:
    explicit CGlobalEpsDoubleConfig(int places) noexcept;
    explicit CGlobalEpsDoubleConfig(double value) noexcept;
    CGlobalEpsDoubleConfig(const CGlobalEpsDoubleConfig& other) = default;
    CGlobalEpsDoubleConfig& operator=(const CGlobalEpsDoubleConfig& other) = default;
    ~CGlobalEpsDoubleConfig() override;
};

class CGlobalEpsDegConfig : public CGlobalEpsConfig {
public:
    explicit CGlobalEpsDegConfig(int places) noexcept;
    explicit CGlobalEpsDegConfig(double value) noexcept;
    CGlobalEpsDegConfig(const CGlobalEpsDegConfig& other) = default;
    CGlobalEpsDegConfig& operator=(const CGlobalEpsDegConfig& other) = default;
    ~CGlobalEpsDegConfig() override;
};

class CGlobalEpsRadConfig : public CGlobalEpsConfig {
public:
    explicit CGlobalEpsRadConfig(int places) noexcept;
    explicit CGlobalEpsRadConfig(double value) noexcept;
    CGlobalEpsRadConfig(const CGlobalEpsRadConfig& other) = default;
    CGlobalEpsRadConfig& operator=(const CGlobalEpsRadConfig& other) = default;
    ~CGlobalEpsRadConfig() override;
};

// The process-wide tolerances by reference, so that a caller sees later changes.
inline const CEps& EpsDouble() noexcept { return CGlobalEpsConfig::EpsDouble; }
inline const CEps& EpsDeg() noexcept { return CGlobalEpsConfig::EpsDeg; }
inline const CEps& EpsRad() noexcept { return CGlobalEpsConfig::EpsRad; }

// The library's mathematical constants.
class CKSMath {
public:
    CKSMath& operator=(const CKSMath&) { return *this; }

    static constexpr double cPI = 3.141592653589793;  // 4 atan(1)
    static constexpr double cINFINITE = 9.9999999999e30;  // an open end of an admissible range
    static constexpr double cEULER = 2.718281828459045;
};

} // namespace KS
