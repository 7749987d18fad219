// System utilities of the flat interface.
#include "ksclb/clib.h"

#include <cmath>

double pround(double x, long p)
{
    const double unit = std::pow(10.0, static_cast<double>(p));
    if (unit == 0.0 || std::isinf(unit))
        return x;
    return std::floor(x / unit + 0.5) * unit;
}
