// The unit text scanner of CKSUnit: a text is a sequence of factors separated by '*' or '/';
// a factor is an optional decimal prefix, one unit symbol and an optional one-digit exponent.
#include "ksStandard/KSUnit.h"

#include <cmath>

#include "ksStandard/KSEps.h"

#include <cstring>

namespace {

using Exp = CKSUnit::sExp;

struct ParseFailure {
    CKSUnitException::UNITERROR code;
    long position;
};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether text continues at pos with the given characters.
bool Follows(const char* text, long length, long pos, const char* what)
{
    const long n = static_cast<long>(std::strlen(what));
    return pos + n <= length && std::memcmp(text + pos, what, static_cast<size_t>(n)) == 0;
}

// The exponent sum of several factors must stay within the 8-bit exponents.
int8_t AddExponent(int8_t total, long add, long pos)
{
    const long sum = total + add;
    if (sum < INT8_MIN || sum > INT8_MAX)
        throw ParseFailure{CKSUnitException::eINVALID_EXPONENT, pos};
    return static_cast<int8_t>(sum);
}

// v^n by square-and-multiply over |n| (reciprocal for a negative n).
double Power(double v, int n)
{
    unsigned k = n < 0 ? static_cast<unsigned>(-n) : static_cast<unsigned>(n);
    double p = 1.0;
    for (double b = v; k != 0; k >>= 1, b *= b) {
        if (k & 1U)
            p *= b;
    }
    return n < 0 ? 1.0 / p : p;
}

// The degree sign of a unit text (the suite's texts are UTF-8).
constexpr const char* cDegreeSign = "°";

} // namespace

void CKSUnit::ParseUnitText(const KS::CKSString& unit, double& factor, sExp& exp)
{
    try {
        Parse(unit.c_str(), unit.GetLength(), factor, exp);
    } catch (const ParseFailure& failure) {
        throw CKSUnitException(failure.code, unit, failure.position);
    }
}

void CKSUnit::Parse(const char* text, long length, double& factor, sExp& exp)
{
    factor = 1.0;
    exp = sExp{};
    long pos = 0;
    ZAEHLERNENNER side = eZAEHLER;
    while (pos < length) {
        ParseNextFactor(text, length, pos, side, factor, exp);
        if (pos >= length)
            break;
        if (text[pos] == '*')
            side = eZAEHLER;
        else if (text[pos] == '/')
            side = eNENNER;
        else
            throw ParseFailure{CKSUnitException::ePARSINGERROR, pos};
        ++pos;
        // A separator must be followed by a factor.
        if (pos >= length)
            throw ParseFailure{CKSUnitException::eUNEXPECTED_END, pos};
    }
    // A product of many factors can leave the range of a double at either end (an infinite
    // factor, or one that has lost its digits or become 0): such a text names no unit.
    if (!std::isnormal(factor))
        throw ParseFailure{CKSUnitException::ePARSINGERROR, length};
}

void CKSUnit::ParseNextFactor(const char* text, long length, long& pos, ZAEHLERNENNER side, double& factor,
                              sExp& exp)
{
    const double prefix = ParseDimension(text, length, pos);
    sExp symbol;
    const double unit = ParseUnit(text, length, pos, symbol);
    const long start = pos;
    const int power = static_cast<int>(side) * ParseExponent(text, length, pos);
    exp.Length = AddExponent(exp.Length, symbol.Length * power, start);
    exp.Force = AddExponent(exp.Force, symbol.Force * power, start);
    exp.Time = AddExponent(exp.Time, symbol.Time * power, start);
    exp.Temperature = AddExponent(exp.Temperature, symbol.Temperature * power, start);
    factor *= Power(prefix * unit, power);
}

double CKSUnit::ParseDimension(const char* text, long length, long& pos)
{
    if (pos >= length)
        throw ParseFailure{CKSUnitException::eUNEXPECTED_END, pos};
    double prefix = 1.0;
    switch (text[pos]) {
    case 'M': prefix = 1e6; break;
    case 'k': prefix = 1000.0; break;
    case 'd': prefix = 0.1; break;
    case 'c': prefix = 0.01; break;
    case 'm': {
        // "m" followed by the end, a separator, a sign or a digit is the metre itself.
        if (pos + 1 >= length)
            return 1.0;
        const char next = text[pos + 1];
        if (next == '*' || next == '+' || next == '-' || next == '/' || IsDigit(next))
            return 1.0;
        prefix = 0.001;
        break;
    }
    default: return 1.0;
    }
    ++pos;
    return prefix;
}

double CKSUnit::ParseUnit(const char* text, long length, long& pos, sExp& exp)
{
    if (pos >= length)
        throw ParseFailure{CKSUnitException::eUNEXPECTED_END, pos};
    exp = sExp{};
    if (Follows(text, length, pos, cDegreeSign)) {
        pos += static_cast<long>(std::strlen(cDegreeSign));
        return 1.0;  // a degree of angle, without dimension
    }
    const char c = text[pos];
    switch (c) {
    case '1': ++pos; return 1.0;
    case '%': ++pos; return 0.01;
    case 'H':
        if (!Follows(text, length, pos, "Hz"))
            break;
        pos += 2;
        exp.Time = -1;
        return 1.0;
    case 'R':
        if (!Follows(text, length, pos, "Rad"))
            break;
        pos += 3;
        return 180.0 / KS::CKSMath::cPI;
    case 'K': ++pos; exp.Temperature = 1; return 1.0;
    case 'N': ++pos; exp.Force = 1; return 0.001;
    case 'g': ++pos; exp = sExp{-1, 1, 2, 0}; return 1e-8;
    case 'l': ++pos; exp.Length = 3; return 1000.0;
    case 'm': ++pos; exp.Length = 1; return 100.0;
    case 's': ++pos; exp.Time = 1; return 1.0;
    case 't': ++pos; exp = sExp{-1, 1, 2, 0}; return 0.01;
    default: break;
    }
    throw ParseFailure{CKSUnitException::eINVALID_UNIT, pos};
}

int CKSUnit::ParseExponent(const char* text, long length, long& pos)
{
    int sign = 1;
    if (pos < length && (text[pos] == '+' || text[pos] == '-')) {
        sign = text[pos] == '-' ? -1 : 1;
        ++pos;
    }
    if (pos < length && IsDigit(text[pos]))
        return sign * (text[pos++] - '0');
    if (pos >= length || text[pos] == '*' || text[pos] == '/')
        return sign;
    throw ParseFailure{CKSUnitException::eINVALID_EXPONENT, pos};
}
