// Tolerances: the process-wide tolerances, their scoped overrides and the powers of ten.
#include "ksStandard/KSEps.h"

#include "ksStandard/KSAngle.h"

#include <iterator>

namespace KS {

// Set when the library is loaded, before any code of the suite runs: constant-initialised.
constinit CEps CGlobalEpsConfig::EpsDouble{1e-12};
constinit CEps CGlobalEpsConfig::EpsRad{1e-12};
// Radians times 180 / pi give degrees: 1e-12 * 180 / pi = 1.8e-10 / pi, about 5.7e-11.
constinit CEps CGlobalEpsConfig::EpsDeg{1.8e-10 / CKSMath::cPI};  // 1e-12 rad in degrees

// The sign of places picks the direction: 3 gives 1 / 1000 = 0.001, -3 gives 1000.
double PowerOfTenForPlaces(int places) noexcept
{
    // Up to 10^22 every power is exact, so the table gives what the squaring below gives.
    static constexpr double kExact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // Negating after the conversion to unsigned keeps the lowest int value well defined, where
    // -places would overflow.
    unsigned n = places < 0 ? 0u - static_cast<unsigned>(places) : static_cast<unsigned>(places);
    if (n < std::size(kExact))
        return places > 0 ? 1.0 / kExact[n] : kExact[n];
    double p = 1.0;
    double b = 10.0;
    // Each set bit of n multiplies in the matching square of 10. For n = 25 (binary 11001) p takes
    // 10, then 10^8, then 10^16, which makes 10^25.
    do {
        if (n & 1u)
            p *= b;
        n >>= 1;
        b *= b;
    } while (n != 0);
    // For very large counts p reaches infinity, so 400 places give 0, a tolerance that demands
    // exact equality.
    return places > 0 ? 1.0 / p : p;
}

// The angle overloads apply this object's tolerance to the plain numbers. The unit does not select
// a tolerance, so degrees call for one given in degrees, such as EpsDeg().
bool CEps::Equal(const Deg& a, const Deg& b) const noexcept { return Equal(a.AsDouble(), b.AsDouble()); }
bool CEps::NotEqual(const Deg& a, const Deg& b) const noexcept { return NotEqual(a.AsDouble(), b.AsDouble()); }
bool CEps::Less(const Deg& a, const Deg& b) const noexcept { return Less(a.AsDouble(), b.AsDouble()); }
bool CEps::GreaterEqual(const Deg& a, const Deg& b) const noexcept { return GreaterEqual(a.AsDouble(), b.AsDouble()); }
bool CEps::Greater(const Deg& a, const Deg& b) const noexcept { return Greater(a.AsDouble(), b.AsDouble()); }
bool CEps::LessEqual(const Deg& a, const Deg& b) const noexcept { return LessEqual(a.AsDouble(), b.AsDouble()); }
bool CEps::Equal(const Rad& a, const Rad& b) const noexcept { return Equal(a.AsDouble(), b.AsDouble()); }
bool CEps::NotEqual(const Rad& a, const Rad& b) const noexcept { return NotEqual(a.AsDouble(), b.AsDouble()); }
bool CEps::Less(const Rad& a, const Rad& b) const noexcept { return Less(a.AsDouble(), b.AsDouble()); }
bool CEps::GreaterEqual(const Rad& a, const Rad& b) const noexcept { return GreaterEqual(a.AsDouble(), b.AsDouble()); }
bool CEps::Greater(const Rad& a, const Rad& b) const noexcept { return Greater(a.AsDouble(), b.AsDouble()); }
bool CEps::LessEqual(const Rad& a, const Rad& b) const noexcept { return LessEqual(a.AsDouble(), b.AsDouble()); }

// The factor 1.1 steps past the edge of the tolerance: with eps 0.1, Left of 5 is 4.89, and
// Less(4.89, 5) holds since 4.89 < 4.9.
double CEps::Left(const Deg& x) const noexcept { return Left(x.AsDouble()); }
double CEps::Right(const Deg& x) const noexcept { return Right(x.AsDouble()); }
double CEps::Left(const Rad& x) const noexcept { return Left(x.AsDouble()); }
double CEps::Right(const Rad& x) const noexcept { return Right(x.AsDouble()); }

// Although pure virtual, the destructor needs this body, because the destructors of the derived
// classes call it.
CGlobalEpsConfig::~CGlobalEpsConfig() = default;

namespace {

// Sets a tolerance and returns the value it had.
double Exchange(CEps& eps, double value) noexcept
{
    // Must be read before Init overwrites it.
    const double previous = eps.AsDouble();
    eps.Init(value);
    return previous;
}

} // namespace

CGlobalEpsDoubleConfig::CGlobalEpsDoubleConfig(int places) noexcept
    : CGlobalEpsConfig(Exchange(EpsDouble, PowerOfTenForPlaces(places))) {}
CGlobalEpsDoubleConfig::CGlobalEpsDoubleConfig(double value) noexcept
    : CGlobalEpsConfig(Exchange(EpsDouble, value)) {}
// Puts m_saved back whatever the current value is. If an outer override sets 0.1 and an inner one
// 0.01, ending the inner restores 0.1 and ending the outer restores 1e-12.
CGlobalEpsDoubleConfig::~CGlobalEpsDoubleConfig() { EpsDouble.Init(m_saved); }

// The number is taken in degrees without conversion, and EpsRad stays as it is.
CGlobalEpsDegConfig::CGlobalEpsDegConfig(int places) noexcept
    : CGlobalEpsConfig(Exchange(EpsDeg, PowerOfTenForPlaces(places))) {}
CGlobalEpsDegConfig::CGlobalEpsDegConfig(double value) noexcept
    : CGlobalEpsConfig(Exchange(EpsDeg, value)) {}
CGlobalEpsDegConfig::~CGlobalEpsDegConfig() { EpsDeg.Init(m_saved); }

CGlobalEpsRadConfig::CGlobalEpsRadConfig(int places) noexcept
    : CGlobalEpsConfig(Exchange(EpsRad, PowerOfTenForPlaces(places))) {}
CGlobalEpsRadConfig::CGlobalEpsRadConfig(double value) noexcept
    : CGlobalEpsConfig(Exchange(EpsRad, value)) {}
CGlobalEpsRadConfig::~CGlobalEpsRadConfig() { EpsRad.Init(m_saved); }

} // namespace KS
