/*
 * Computes with physical quantities by holding each as one double in base units plus four small
 * exponents. A unit number is looked up in a table, a unit text goes through ParseUnitText(), and
 * both yield a factor and exponents: setting multiplies by the factor, reading divides by it.
 * Arithmetic then needs no further conversion; sums and comparisons demand equal exponents, while
 * products, quotients, powers and roots derive new ones and check them before they touch the
 * quantity. The tolerant comparisons and roundings at the end convert into a chosen unit first,
 * because their tolerance or decimal places apply to the value there. Failures are raised as
 * CKSUnitException with a code.
 */
#include "ksStandard/KSUnit.h"

#include "ksStandard/KSEps.h"
#include "ksStandard/KSNumeric.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

using Exp = CKSUnit::sExp;

// How a unit's factor depends on the circle constant.
enum class PiKind { eNone, eDegPerRad, ePiBy1_8, ePiBy180 };

// The factor is the size of one such unit in base units. It counts only when pi is eNone;
// GetFactor() computes the other kinds itself and ignores the column.
struct UnitInfo {
    const char* text;
    double factor;
    PiKind pi;
    Exp exp;
};

// The casts are needed because braces refuse to narrow int parameters to int8_t. They do not check
// the range, so pass small literals only.
constexpr Exp E(int l, int f, int t, int k)
{
    return Exp{static_cast<int8_t>(l), static_cast<int8_t>(f), static_cast<int8_t>(t), static_cast<int8_t>(k)};
}

// Indexed by eUNITS, so the rows must stay in the order of the enum and cUnitCount must grow with
// them; a missing row would compile and leave a null text with factor 0 at the end. Factors follow
// from the base units cm, kN and s: 1 N/mm2 is 0.001 kN on 0.01 cm2, hence 0.1. Masses are
// expressed through force: 1 kg is 1 N*s2/m, or 0.001 kN*s2 per 100 cm, hence 1e-5 with exponents
// (-1, 1, 2, 0).
constexpr std::array<UnitInfo, CKSUnit::cUnitCount> cUnits{{
    {"", 1.0, PiKind::eNone, E(0, 0, 0, 0)},
    {"Rad", 1.0, PiKind::eDegPerRad, E(0, 0, 0, 0)},
    {"mm", 0.1, PiKind::eNone, E(1, 0, 0, 0)},
    {"cm", 1.0, PiKind::eNone, E(1, 0, 0, 0)},
    {"m", 100.0, PiKind::eNone, E(1, 0, 0, 0)},
    {"1/m", 0.01, PiKind::eNone, E(-1, 0, 0, 0)},
    {"kN", 1.0, PiKind::eNone, E(0, 1, 0, 0)},
    {"kN/m", 0.01, PiKind::eNone, E(-1, 1, 0, 0)},
    {"kN/m2", 0.0001, PiKind::eNone, E(-2, 1, 0, 0)},
    {"kN/cm2", 1.0, PiKind::eNone, E(-2, 1, 0, 0)},
    {"kN/m3", 1e-6, PiKind::eNone, E(-3, 1, 0, 0)},
    {"%", 0.01, PiKind::eNone, E(0, 0, 0, 0)},
    {"N*mm", 0.0001, PiKind::eNone, E(1, 1, 0, 0)},
    {"N*m", 0.1, PiKind::eNone, E(1, 1, 0, 0)},
    {"kN*m", 100.0, PiKind::eNone, E(1, 1, 0, 0)},
    {"kN*m/m", 1.0, PiKind::eNone, E(0, 1, 0, 0)},
    {"kN*m/Rad", 1.0, PiKind::ePiBy1_8, E(1, 1, 0, 0)},
    {"kN*cm", 1.0, PiKind::eNone, E(1, 1, 0, 0)},
    {"kN*cm/Rad", 1.0, PiKind::ePiBy180, E(1, 1, 0, 0)},
    {"kN*m2", 10000.0, PiKind::eNone, E(2, 1, 0, 0)},
    {"cm3", 1.0, PiKind::eNone, E(3, 0, 0, 0)},
    {"kN/cm", 1.0, PiKind::eNone, E(-1, 1, 0, 0)},
    {"Zoll", 2.54, PiKind::eNone, E(1, 0, 0, 0)},
    {"cm2", 1.0, PiKind::eNone, E(2, 0, 0, 0)},
    {"cm4", 1.0, PiKind::eNone, E(4, 0, 0, 0)},
    {"N/mm2", 0.1, PiKind::eNone, E(-2, 1, 0, 0)},
    {"d%", 0.001, PiKind::eNone, E(0, 0, 0, 0)},
    {"kN/cm3", 1.0, PiKind::eNone, E(-3, 1, 0, 0)},
    {"K", 1.0, PiKind::eNone, E(0, 0, 0, 1)},
    {"1/K", 1.0, PiKind::eNone, E(0, 0, 0, -1)},
    {"°", 1.0, PiKind::eNone, E(0, 0, 0, 1)},
    {"cm2/m", 0.01, PiKind::eNone, E(1, 0, 0, 0)},
    {"cm4/m", 0.01, PiKind::eNone, E(3, 0, 0, 0)},
    {"kg", 1e-5, PiKind::eNone, E(-1, 1, 2, 0)},
    {"mm2", 0.01, PiKind::eNone, E(2, 0, 0, 0)},
    {"m2", 10000.0, PiKind::eNone, E(2, 0, 0, 0)},
    {"t", 0.01, PiKind::eNone, E(-1, 1, 2, 0)},
    {"Hz", 1.0, PiKind::eNone, E(0, 0, -1, 0)},
    {"s", 1.0, PiKind::eNone, E(0, 0, 1, 0)},
    {"min", 60.0, PiKind::eNone, E(0, 0, 1, 0)},
    {"h", 3600.0, PiKind::eNone, E(0, 0, 1, 0)},
    {"d", 86400.0, PiKind::eNone, E(0, 0, 1, 0)},
    {"m3", 1e6, PiKind::eNone, E(3, 0, 0, 0)},
    {"kg/m3", 1e-11, PiKind::eNone, E(-4, 1, 2, 0)},
    {"l", 1000.0, PiKind::eNone, E(3, 0, 0, 0)},
    {"MN*m2", 1e7, PiKind::eNone, E(2, 1, 0, 0)},
    {"N", 0.001, PiKind::eNone, E(0, 1, 0, 0)},
    {"N/m2", 1e-7, PiKind::eNone, E(-2, 1, 0, 0)},
    {"N/mm3", 1.0, PiKind::eNone, E(-3, 1, 0, 0)},
    {"m4", 1e8, PiKind::eNone, E(4, 0, 0, 0)},
    {"MN", 1000.0, PiKind::eNone, E(0, 1, 0, 0)},
    {"MN/m3", 0.001, PiKind::eNone, E(-3, 1, 0, 0)},
    {"m/kN", 100.0, PiKind::eNone, E(1, -1, 0, 0)},
    {"m2/kN", 10000.0, PiKind::eNone, E(2, -1, 0, 0)},
}};

// The preferred unit of each set of exponents.
struct CommonUnit {
    Exp exp;
    CKSUnit::eUNITS unit;
};

// Each set of exponents occurs once, so the order of the rows does not affect the search. Not
// every unit of the table above has its dimensions here: a plain time, for instance, has no
// preferred unit.
constexpr std::array<CommonUnit, 19> cCommonUnits{{
    {E(0, 0, 0, 0), CKSUnit::eNONE},
    {E(1, 0, 0, 0), CKSUnit::eM},
    {E(2, 0, 0, 0), CKSUnit::eCM2},
    {E(3, 0, 0, 0), CKSUnit::eCM3},
    {E(4, 0, 0, 0), CKSUnit::eCM4},
    {E(-1, 0, 0, 0), CKSUnit::e1_M},
    {E(0, 1, 0, 0), CKSUnit::eKN},
    {E(-1, 1, 0, 0), CKSUnit::eKN_M},
    {E(-2, 1, 0, 0), CKSUnit::eN_MM2},
    {E(-3, 1, 0, 0), CKSUnit::eKN_M3},
    {E(1, 1, 0, 0), CKSUnit::eKNM},
    {E(2, 1, 0, 0), CKSUnit::eKNM2},
    {E(1, -1, 0, 0), CKSUnit::eM_KN},
    {E(2, -1, 0, 0), CKSUnit::eM2_KN},
    {E(-1, 1, 2, 0), CKSUnit::eKG},
    {E(-4, 1, 2, 0), CKSUnit::eKG_M3},
    {E(0, 0, -1, 0), CKSUnit::eHZ},
    {E(0, 0, 0, 1), CKSUnit::eK},
    {E(0, 0, 0, -1), CKSUnit::e1_K},
}};

// Indexed by UNITERROR, so the order must match the enum; eSQRT is the last code and bounds the
// lookup in ErrorText().
const char* const cErrorTexts[] = {
    "Parsingerror bei Einheitenstring.",
    "Unerwartetes Zeilenende bei Einheitenstring.",
    "Ungültige Dimension bei Einheitenstring.",
    "Ungültige Einheit bei Einheitenstring.",
    "Ungültiger Exponent bei Einheitenstring.",
    "Einheiten nicht kompatibel.",
    "Einheit nicht unterstützt.",
    "Ungültiger Exponent beim Potenzieren.",
    "Fehler bei der Wurzelermittlung.",
};

const char* const cFractionalExponent = "Keine gebrochene Exponenten zulässig.";
const char* const cExponentOverflow = "Pufferüberlauf im Exponent.";

const UnitInfo& Info(CKSUnit::eUNITS unit)
{
    // An enum variable can hold numbers outside the list, so the index is tested on both sides
    // before the table is read.
    const auto index = static_cast<int32_t>(unit);
    if (index < 0 || index >= CKSUnit::cUnitCount)
        throw CKSUnitException(CKSUnitException::eNOT_SUPPORTED);
    return cUnits[static_cast<size_t>(index)];
}

// An exponent that must fit the signed 8-bit range of the exponents.
int8_t CheckedExponent(long value)
{
    if (value < INT8_MIN || value > INT8_MAX)
        throw CKSUnitException(CKSUnitException::ePOW_EXPONENT, KS::CKSString(cExponentOverflow));
    return static_cast<int8_t>(value);
}

// The sign is 1 for a product and -1 for a quotient. The sums are formed in int before the check,
// so 100 + 100 is seen as 200 and rejected instead of wrapping into the 8-bit range.
Exp Combine(const Exp& a, const Exp& b, int sign)
{
    return Exp{CheckedExponent(a.Length + sign * b.Length), CheckedExponent(a.Force + sign * b.Force),
               CheckedExponent(a.Time + sign * b.Time), CheckedExponent(a.Temperature + sign * b.Temperature)};
}

Exp Scale(const Exp& e, long n)
{
    return Exp{CheckedExponent(e.Length * n), CheckedExponent(e.Force * n), CheckedExponent(e.Time * n),
               CheckedExponent(e.Temperature * n)};
}

// v^n by square-and-multiply over |n| (reciprocal for a negative n).
double PowInt(double v, long long n)
{
    // Negating in unsigned arithmetic also holds for the smallest long long, whose positive
    // counterpart does not fit the signed type. With n = 5 (binary 101) p takes v, b moves on to
    // v^2 and v^4, and p ends as v * v^4. With n = 0 the loop is skipped and the result is 1, even
    // for v = 0.
    unsigned long long k = n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    double p = 1.0;
    double b = v;
    while (k != 0) {
        if (k & 1ULL)
            p *= b;
        k >>= 1;
        if (k != 0)
            b *= b;
    }
    return n < 0 ? 1.0 / p : p;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CKSUnitException

const char* CKSUnitException::ErrorText(UNITERROR code)
{
    const auto index = static_cast<int32_t>(code);
    if (index < 0 || index > static_cast<int32_t>(eSQRT))
        return nullptr;
    return cErrorTexts[index];
}

namespace {

KS::CKSString CodeText(CKSUnitException::UNITERROR code)
{
    const char* text = CKSUnitException::ErrorText(code);
    return KS::CKSString(text ? text : "");
}

// Appends the place of the error to the text of the code, for example " (Fehler an Stelle 3 im
// String 'kN?')".
KS::CKSString WithPosition(CKSUnitException::UNITERROR code, const KS::CKSString& unitText, long position)
{
    KS::CKSString message = CodeText(code);
    message.AppendFormat(" (Fehler an Stelle %ld im String '%s')", position, unitText.c_str());
    return message;
}

} // namespace

CKSUnitException::CKSUnitException(UNITERROR code)
    : CKSBaseException(CodeText(code))
    , m_eError(code)
{
}

CKSUnitException::CKSUnitException(UNITERROR code, const KS::CKSString& text)
    : CKSBaseException(CodeText(code) + " " + text)
    , m_eError(code)
{
}

CKSUnitException::CKSUnitException(UNITERROR code, const KS::CKSString& unitText, long position)
    : CKSBaseException(WithPosition(code, unitText, position))
    , m_eError(code)
{
}

void CKSUnitException::SetError()
{
    if (ErrorText(m_eError) == nullptr)
        return;
    // Only the message of the base part is replaced; the code stays.
    CKSBaseException::operator=(CKSUnitException(m_eError));
}

namespace KS {

CKSMathException::CKSMathException(eMathExceptionType type, const CKSString& message)
    : CKSBaseException(message)
    , m_eType(type)
{
}

} // namespace KS

// ---------------------------------------------------------------------------------------------
// CKSUnit: construction, conversion, tests

double CKSUnit::GetFactor(eUNITS unit)
{
    const UnitInfo& info = Info(unit);
    const double pi = KS::CKSMath::cPI;
    // Angles are held in degrees, so one Rad counts 180/pi. A stiffness per Rad is divided by
    // that: 1 kN*m/Rad is 100 kN*cm * pi/180, which is pi/1.8 or about 1.745, and with kN*cm the
    // factor is pi/180.
    switch (info.pi) {
    case PiKind::eDegPerRad: return 180.0 / pi;
    case PiKind::ePiBy1_8: return pi / 1.8;
    case PiKind::ePiBy180: return pi / 180.0;
    case PiKind::eNone: break;
    }
    return info.factor;
}

CKSUnit::sExp CKSUnit::GetExp(eUNITS unit)
{
    return Info(unit).exp;
}

// Gives only the dimensions; the value stays 0 from its member initialiser.
CKSUnit::CKSUnit(eUNITS unit)
    : m_Exp(GetExp(unit))
{
}

CKSUnit::CKSUnit(double value, eUNITS unit)
{
    Set(value, unit);
}

CKSUnit::CKSUnit(const KS::CKSString& unit)
{
    Set(0.0, unit);
}

CKSUnit::CKSUnit(double value, const KS::CKSString& unit)
{
    Set(value, unit);
}

void CKSUnit::Set(double value, eUNITS unit)
{
    // The lookup raises for an unknown unit number before any member changes. Set(5, eM) stores
    // 500 with Length 1.
    const double factor = GetFactor(unit);
    m_Exp = GetExp(unit);
    m_dValue = value * factor;
}

void CKSUnit::Set(double value, const KS::CKSString& unit)
{
    // The value is taken first; an unreadable unit text leaves it in place with the old exponents.
    m_dValue = value;
    double factor = 1.0;
    sExp exp;
    ParseUnitText(unit, factor, exp);
    m_dValue = value * factor;
    m_Exp = exp;
}

KS::CKSString CKSUnit::GetEinheitenstring(eUNITS unit)
{
    return KS::CKSString(Info(unit).text);
}

// An unknown unit number raises eNOT_SUPPORTED before the dimensions are compared, which may raise
// eNOT_COMPATIBLE. A stored 250 with Length 1 gives 2.5 in eM.
double CKSUnit::As(eUNITS unit) const
{
    const double factor = GetFactor(unit);
    CheckCompatibility_Throw(GetExp(unit));
    return m_dValue / factor;
}

double CKSUnit::As(const KS::CKSString& unit) const
{
    double factor = 1.0;
    sExp exp;
    ParseUnitText(unit, factor, exp);
    CheckCompatibility_Throw(exp);
    return m_dValue / factor;
}

// Only the exponents are compared, never the factors. So eKNCM fits eKNM, and units that differ in
// meaning can fit as well: eRAD and ePROZENT are both dimensionless, and eKN matches eKNM_M
// because the lengths cancel.
bool CKSUnit::CheckCompatibility(eUNITS unit) const
{
    return m_Exp == GetExp(unit);
}

bool CKSUnit::CheckCompatibility(const KS::CKSString& unit) const
{
    double factor = 1.0;
    sExp exp;
    ParseUnitText(unit, factor, exp);
    return m_Exp == exp;
}

bool CKSUnit::CheckCompatibility(const CKSUnit& other) const
{
    return m_Exp == other.m_Exp;
}

void CKSUnit::CheckCompatibility_Throw(const CKSUnit& other) const
{
    CheckCompatibility_Throw(other.m_Exp);
}

void CKSUnit::CheckCompatibility_Throw(const sExp& exp) const
{
    if (!(m_Exp == exp))
        throw CKSUnitException(CKSUnitException::eNOT_COMPATIBLE);
}

// Depends on the exponents alone, so a quantity entered in mm is answered with eM. Dimensions that
// are not in cCommonUnits raise eNOT_SUPPORTED; GetCommonUnitstring() builds a text for them
// instead.
CKSUnit::eUNITS CKSUnit::GetCommonUnit() const
{
    for (const CommonUnit& common : cCommonUnits) {
        if (common.exp == m_Exp)
            return common.unit;
    }
    throw CKSUnitException(CKSUnitException::eNOT_SUPPORTED);
}

KS::CKSString CKSUnit::GetCommonUnitstring() const
{
    for (const CommonUnit& common : cCommonUnits) {
        // The table text of eNONE is empty, so a dimensionless quantity is written as "1".
        if (common.exp == m_Exp)
            return KS::CKSString(common.unit == eNONE ? "1" : Info(common.unit).text);
    }
    // No preferred unit: the base units with their exponents, readable by the unit text parser.
    // The parser reads one exponent digit per factor, so a larger exponent is written as several
    // factors of the same unit (cm12 as cm9*cm3).
    std::string text;
    const auto piece = [&text](const char* symbol, int exponent) {
        while (exponent != 0) {
            // Takes at most 9 off the exponent in either direction and keeps its sign, so -12 is
            // written as cm-9*cm-3. An exponent of 1 is written out too: a plain time gives "s1".
            const int part = exponent > 9 ? 9 : exponent < -9 ? -9 : exponent;
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "%s%d*", symbol, part);
            text += buffer;
            exponent -= part;
        }
    };
    piece("cm", m_Exp.Length);
    piece("kN", m_Exp.Force);
    piece("s", m_Exp.Time);
    piece("K", m_Exp.Temperature);
    // Every piece ends with '*' to join it to the next, so one is left over at the end.
    while (!text.empty() && text.back() == '*')
        text.pop_back();
    return KS::CKSString(text.empty() ? "1" : text.c_str());
}

// ---------------------------------------------------------------------------------------------
// CKSUnit: arithmetic

CKSUnit CKSUnit::operator+(const CKSUnit& other) const
{
    CKSUnit result(*this);
    return result += other;
}

// Base units on both sides make the sum direct: 1 m + 50 cm is 100 + 50 = 150. Differing
// dimensions raise before the value changes. The binary operators work on a copy and leave their
// checks to the compound forms.
CKSUnit& CKSUnit::operator+=(const CKSUnit& other)
{
    CheckCompatibility_Throw(other);
    m_dValue += other.m_dValue;
    return *this;
}

CKSUnit CKSUnit::operator-(const CKSUnit& other) const
{
    CKSUnit result(*this);
    return result -= other;
}

CKSUnit& CKSUnit::operator-=(const CKSUnit& other)
{
    CheckCompatibility_Throw(other);
    m_dValue -= other.m_dValue;
    return *this;
}

CKSUnit CKSUnit::operator-() const
{
    CKSUnit result(*this);
    result.m_dValue = -m_dValue;
    return result;
}

CKSUnit CKSUnit::operator*(const CKSUnit& other) const
{
    CKSUnit result(*this);
    return result *= other;
}

CKSUnit& CKSUnit::operator*=(const CKSUnit& other)
{
    // Combine() may raise on an exponent outside the 8-bit range, so it runs before the value is
    // touched. 2 kN * 3 m gives 2 * 300 = 600 with Length 1 and Force 1, which reads as 6 in eKNM.
    m_Exp = Combine(m_Exp, other.m_Exp, 1);
    m_dValue *= other.m_dValue;
    return *this;
}

CKSUnit CKSUnit::operator/(const CKSUnit& other) const
{
    CKSUnit result(*this);
    return result /= other;
}

CKSUnit& CKSUnit::operator/=(const CKSUnit& other)
{
    // A divisor of value zero does not raise; the value becomes infinite or NaN by the
    // floating-point rules. 10 kN / 2 cm2 gives 5 with Length -2 and Force 1, which reads as 50 in
    // eN_MM2.
    m_Exp = Combine(m_Exp, other.m_Exp, -1);
    m_dValue /= other.m_dValue;
    return *this;
}

CKSUnit CKSUnit::operator*(double factor) const
{
    CKSUnit result(*this);
    return result *= factor;
}

CKSUnit& CKSUnit::operator*=(double factor)
{
    m_dValue *= factor;
    return *this;
}

CKSUnit CKSUnit::operator/(double divisor) const
{
    CKSUnit result(*this);
    return result /= divisor;
}

CKSUnit& CKSUnit::operator/=(double divisor)
{
    m_dValue /= divisor;
    return *this;
}

CKSUnit& CKSUnit::Pow(int n)
{
    // The exponents are scaled first because Scale() may raise: cm2 to the power 64 would need
    // exponent 128. With n = 0 the result is a dimensionless 1.
    m_Exp = Scale(m_Exp, n);
    m_dValue = PowInt(m_dValue, n);
    return *this;
}

// Allows fractional powers as long as each exponent times p is whole within EpsDouble. An area to
// the power 0.5 becomes a length (2 * 0.5 = 1), while a length to the power 0.5 raises.
CKSUnit& CKSUnit::Pow(double p)
{
    const double eps = KS::EpsDouble().AsDouble();
    const auto exponent = [p, eps](int8_t e) {
        const double t = e * p;
        // The negated comparison also catches NaN, for which every ordinary comparison is false.
        if (!(std::fabs(t - KS::Round(t, 0L)) <= eps))
            throw CKSUnitException(CKSUnitException::ePOW_EXPONENT, KS::CKSString(cFractionalExponent));
        // The tolerance widens the range at both ends, so a product a trifle beyond 127 or -128
        // through rounding still counts as that whole number.
        if (!(t >= INT8_MIN - eps && t <= INT8_MAX + eps))
            throw CKSUnitException(CKSUnitException::ePOW_EXPONENT, KS::CKSString(cExponentOverflow));
        return static_cast<int8_t>(KS::detail::WholeToLong(t));
    };
    // All four exponents are worked out before any is stored, so a raise in the last one leaves
    // the quantity as it was.
    const sExp exp{exponent(m_Exp.Length), exponent(m_Exp.Force), exponent(m_Exp.Time), exponent(m_Exp.Temperature)};
    m_Exp = exp;
    m_dValue = std::pow(m_dValue, p);
    return *this;
}

CKSUnit& CKSUnit::Sqrt()
{
    // Testing for remainder 0 also works for negative exponents, since -3 % 2 is -1 and not 1.
    const auto even = [](int8_t e) { return e % 2 == 0; };
    // Written as !(value >= 0) so that NaN is refused along with negative values. 25 m2 is held as
    // 250000 with Length 2 and becomes 500 with Length 1, which is 5 m.
    if (!(m_dValue >= 0.0) || !even(m_Exp.Length) || !even(m_Exp.Force) || !even(m_Exp.Time) ||
        !even(m_Exp.Temperature))
        throw CKSUnitException(CKSUnitException::eSQRT);
    m_Exp = sExp{static_cast<int8_t>(m_Exp.Length / 2), static_cast<int8_t>(m_Exp.Force / 2),
                 static_cast<int8_t>(m_Exp.Time / 2), static_cast<int8_t>(m_Exp.Temperature / 2)};
    m_dValue = std::sqrt(m_dValue);
    return *this;
}

CKSUnit& CKSUnit::Mod(const CKSUnit& other)
{
    CheckCompatibility_Throw(other);
    // fmod keeps the sign of the left value, so -7 m by 2 m leaves -1 m. A right value of zero
    // gives NaN, not an exception.
    m_dValue = std::fmod(m_dValue, other.m_dValue);
    return *this;
}

// ---------------------------------------------------------------------------------------------
// CKSUnit: exact comparisons

bool CKSUnit::operator==(const CKSUnit& other) const
{
    // The comparisons here have no tolerance, so values that went through different factors may
    // differ in the last bits; KS::Equal() and its relatives allow for that. Quantities of
    // different dimensions cannot be compared at all and raise.
    CheckCompatibility_Throw(other);
    return m_dValue == other.m_dValue;
}

bool CKSUnit::operator!=(const CKSUnit& other) const
{
    // Differing dimensions raise here too; they do not count as "not equal".
    CheckCompatibility_Throw(other);
    return m_dValue != other.m_dValue;
}

bool CKSUnit::operator<(const CKSUnit& other) const
{
    CheckCompatibility_Throw(other);
    return m_dValue < other.m_dValue;
}

bool CKSUnit::operator>(const CKSUnit& other) const
{
    CheckCompatibility_Throw(other);
    return m_dValue > other.m_dValue;
}

bool CKSUnit::operator<=(const CKSUnit& other) const
{
    CheckCompatibility_Throw(other);
    return m_dValue <= other.m_dValue;
}

bool CKSUnit::operator>=(const CKSUnit& other) const
{
    CheckCompatibility_Throw(other);
    return m_dValue >= other.m_dValue;
}

// ---------------------------------------------------------------------------------------------
// Free functions

CKSUnit operator*(double factor, const CKSUnit& u)
{
    return u * factor;
}

CKSUnit operator/(double a, const CKSUnit& u)
{
    CKSUnit result;
    // Negating the exponents can itself overflow: -128 would become 128 and raises. 1 divided by 2
    // s gives 0.5 with Time -1, which is 0.5 Hz.
    result.m_Exp = Scale(u.m_Exp, -1);
    result.m_dValue = a / u.m_dValue;
    return result;
}

CKSUnit pow(const CKSUnit& u, int n)
{
    CKSUnit result(u);
    return result.Pow(n);
}

CKSUnit pow(const CKSUnit& u, double p)
{
    CKSUnit result(u);
    return result.Pow(p);
}

CKSUnit sqrt(const CKSUnit& u)
{
    CKSUnit result(u);
    return result.Sqrt();
}

CKSUnit fabs(const CKSUnit& u)
{
    CKSUnit result(u);
    result.m_dValue = std::fabs(u.m_dValue);
    return result;
}

namespace KS {

namespace {

// Both quantities in the unit; a is checked first.
template <typename Unit>
std::pair<double, double> InUnit(const CKSUnit& a, const CKSUnit& b, const Unit& unit)
{
    // Unit is either a unit number or a unit text, and As() has an overload for each. Both calls
    // check the dimensions, so quantities that do not match raise instead of comparing as
    // different.
    const double va = a.As(unit);
    return {va, b.As(unit)};
}

} // namespace

// Defines the three overloads of one comparison; the inner Name(va, vb) is the tolerant one for
// two doubles. The unit affects the outcome, since the tolerance applies to the converted values:
// lengths 0.5 cm apart differ by 0.005 in eM but by 5 in eMM. The form without a unit raises when
// the dimensions of a have no preferred unit, even if b has the same ones.
#define KS_UNIT_COMPARISON(Name)                                                      \
    bool Name(const CKSUnit& a, const CKSUnit& b)                                     \
    {                                                                                 \
        return Name(a, b, a.GetCommonUnit());                                         \
    }                                                                                 \
    bool Name(const CKSUnit& a, const CKSUnit& b, CKSUnit::eUNITS unit)               \
    {                                                                                 \
        const auto [va, vb] = InUnit(a, b, unit);                                     \
        return Name(va, vb);                                                          \
    }                                                                                 \
    bool Name(const CKSUnit& a, const CKSUnit& b, const CKSString& unit)              \
    {                                                                                 \
        const auto [va, vb] = InUnit(a, b, unit);                                     \
        return Name(va, vb);                                                          \
    }

KS_UNIT_COMPARISON(Equal)
KS_UNIT_COMPARISON(NotEqual)
KS_UNIT_COMPARISON(Greater)
KS_UNIT_COMPARISON(Less)
KS_UNIT_COMPARISON(GreaterEqual)
KS_UNIT_COMPARISON(LessEqual)

#undef KS_UNIT_COMPARISON

namespace {

// The quantity built again in the unit from its value there, changed by f.
template <class Unit, class F>
CKSUnit Rebuilt(const CKSUnit& u, const Unit& unit, F f)
{
    // Goes from base units to the unit, applies f there and multiplies back. Rounding 123.4 cm to
    // one place in eM goes 1.234, 1.2 and returns 120 cm. The unit must fit the dimensions of u,
    // or As() raises.
    return CKSUnit(f(u.As(unit)), unit);
}

// Left and Right are overloaded, so their bare names could not be deduced as the argument F; these
// wrappers settle on the double versions.
double LeftOf(double x) { return Left(x); }
double RightOf(double x) { return Right(x); }

} // namespace

// Without a unit the step is taken in the preferred unit, so for a length it is measured in m, not
// in the cm of the stored value.
CKSUnit Left(const CKSUnit& u) { return Rebuilt(u, u.GetCommonUnit(), LeftOf); }
CKSUnit Left(const CKSUnit& u, CKSUnit::eUNITS unit) { return Rebuilt(u, unit, LeftOf); }
CKSUnit Left(const CKSUnit& u, const CKSString& unit) { return Rebuilt(u, unit, LeftOf); }
CKSUnit Right(const CKSUnit& u) { return Rebuilt(u, u.GetCommonUnit(), RightOf); }
CKSUnit Right(const CKSUnit& u, CKSUnit::eUNITS unit) { return Rebuilt(u, unit, RightOf); }
CKSUnit Right(const CKSUnit& u, const CKSString& unit) { return Rebuilt(u, unit, RightOf); }

// The lambda carries places along, because Rebuilt() calls f with the value only. Inside it
// Name(x, places) is the rounding of a plain double, not one of the functions defined here.
#define KS_UNIT_ROUNDING(Name)                                                                        \
    CKSUnit Name(const CKSUnit& u, CKSUnit::eUNITS unit, long places)                                 \
    {                                                                                                 \
        return Rebuilt(u, unit, [places](double x) { return Name(x, places); });                      \
    }                                                                                                 \
    CKSUnit Name(const CKSUnit& u, const CKSString& unit, long places)                                \
    {                                                                                                 \
        return Rebuilt(u, unit, [places](double x) { return Name(x, places); });                      \
    }

KS_UNIT_ROUNDING(Round)
KS_UNIT_ROUNDING(Floor)
KS_UNIT_ROUNDING(Ceil)

#undef KS_UNIT_ROUNDING

} // namespace KS
