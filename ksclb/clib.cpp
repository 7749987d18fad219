// Waiting, sound, the environment, rounding and trigonometry in degrees; CKSWinError.
#include "ksclb/clib.h"

#include "platform/win/Beep.h"

#include <cerrno>
#include <climits>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;

// Into [0, 360); beyond 100000 degrees by fmod, which is exact.
double Reduce(double x)
{
    // Far out, subtracting 360 no longer changes a double (at 1e20 neighbouring values are 16384
    // apart), so the loops below would never end. fmod keeps the sign: -100090 becomes -10, then
    // 350.
    if (std::fabs(x) > 100000.0)
        x = std::fmod(x, 360.0);
    while (x >= 360.0)
        x -= 360.0;
    while (x < 0.0)
        x += 360.0;
    return x;
}

// Half up to a multiple of 10^exponent (floor(x / 10^e + 0.5) * 10^e), or, with `digits`, to
// `exponent` decimal places (floor(x * 10^e + 0.5) / 10^e). Values the scale cannot handle (a
// scale of 0 or infinity, a result that overflows) stay as they are.
double RoundHalfUp(double x, double exponent, bool digits)
{
    if (x == 0.0 || !std::isfinite(x))
        return x;
    const double scale = std::pow(10.0, exponent);
    if (scale == 0.0 || !std::isfinite(scale))
        return x;
    // Decimal places divide by a whole power of ten, because 0.001 has no exact double but 1000
    // has. Halves go towards plus infinity: with exponent 2, 1250 gives 1300 and -1250 gives
    // -1200.
    const double rounded = digits ? std::floor(x * scale + 0.5) / scale : std::floor(x / scale + 0.5) * scale;
    return std::isfinite(rounded) ? rounded : x;
}

} // namespace

void ks_wait(long milliseconds)
{
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

int ks_tone(void) { return platform::win::Beep() ? 1 : 0; }

int ks_beep(void) { return platform::win::Beep() ? 1 : 0; }

void ks_pause(void) {}

// A variable that is set but empty gives "", not the fallback. The pointer may lead into the
// environment itself, so copy the text before changing that variable.
const char* ks_getenv(const char* name, const char* fallback)
{
    const char* value = name != nullptr ? std::getenv(name) : nullptr;
    return value != nullptr ? value : fallback;
}

int ks_putenv(const char* name, const char* value)
{
    if (name == nullptr || name[0] == '\0' || std::strchr(name, '=') != nullptr)
        return EINVAL;
    // A null value stores an empty text; the variable is not removed.
    return ::setenv(name, value != nullptr ? value : "", 1) == 0 ? 0 : errno;
}

int ks_isnan(double value) { return std::isnan(value) ? 1 : 0; }

int ks_isinf(double value) { return std::isinf(value) ? 1 : 0; }

double pround(double x, long p)
{
    return RoundHalfUp(x, static_cast<double>(p), false);
}

double RoundSig(double x, long digits)
{
    if (x == 0.0 || !std::isfinite(x))
        return x;
    // Counts the digits before the decimal point, negative for small values: 0.0567 gives -1, so
    // two significant digits need 3 decimal places and the result is 0.057.
    const double integerDigits = std::floor(std::log10(std::fabs(x))) + 1.0;
    return RoundHalfUp(x, static_cast<double>(digits) - integerDigits, true);
}

// Drops the digits that widening a float brings in: 0.1f widens to about 0.10000000149 and comes
// back as 0.1.
double FloatToDouble(float f) { return RoundSig(static_cast<double>(f), 8); }

long lsgn(long value) { return value > 0 ? 1 : value < 0 ? -1 : 0; }

double fsgn(double value) { return value > 0.0 ? 1.0 : value < 0.0 ? -1.0 : 0.0; }

double sin_deg(double degrees)
{
    if (!std::isfinite(degrees))
        return NAN;
    const double x = Reduce(degrees);
    // Quarter angles are answered directly, since the factor to radians is rounded and sin would
    // give about 1.2e-16 for 180 degrees. 450 degrees reduces to 90 and gives exactly 1.
    if (x == 90.0)
        return 1.0;
    if (x == 270.0)
        return -1.0;
    if (x == 0.0 || x == 180.0)
        return 0.0;
    return std::sin(x * kDegToRad);
}

double cos_deg(double degrees)
{
    if (!std::isfinite(degrees))
        return NAN;
    const double x = Reduce(degrees);
    if (x == 90.0 || x == 270.0)
        return 0.0;
    if (x == 0.0)
        return 1.0;
    if (x == 180.0)
        return -1.0;
    return std::cos(x * kDegToRad);
}

double tan_deg(double degrees)
{
    if (!std::isfinite(degrees))
        return NAN;
    return std::tan(Reduce(degrees) * kDegToRad);
}

// Arguments outside -1 to 1 give NaN, here and in acos_deg.
double asin_deg(double x) { return std::asin(x) * kRadToDeg; }
double acos_deg(double x) { return std::acos(x) * kRadToDeg; }
double atan_deg(double x) { return std::atan(x) * kRadToDeg; }
// Angles below the x axis stay negative: y = -1, x = 0 gives -90, not 270.
double atan2_deg(double y, double x) { return std::atan2(y, x) * kRadToDeg; }

std::string CKSWinError::GetFormattedMsg(unsigned long code)
{
    // A larger code would be cut by the conversion to int and could pick up the text of another
    // error.
    if (code > static_cast<unsigned long>(INT_MAX))
        return {};
    const char* text = ::strerrordesc_np(static_cast<int>(code));
    return text != nullptr ? std::string(text) + "\n" : std::string();
}
