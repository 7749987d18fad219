/*
 * Turns numbers into text according to settings for places, width, sign, fill, unit and number
 * system. Doubles enter through _dodouble and integers through _dolong, which keeps them as
 * integers so that long values lose no digits. In the decimal and exponential systems both end in
 * Vollende, which picks the form, handles zero and the infinity text, and lets _ausrichten add
 * prefix, suffix and blanks; letters and Roman numerals of integers go to _ausrichten directly.
 * The formatting methods are const, so the settings have to be made before the call. The class at
 * the end derives a number of places from sample values and returns a formatter set to it.
 */
#include "ksStandard/KSNum2Str.h"

#include "ksStandard/KSEps.h"
#include "ksStandard/KSNumeric.h"
#include "platform/text/Utf.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace KS {

namespace {

// More places than the smallest double has never change a text; a larger setting only made
// texts of that many digits.
constexpr long kMaxPlaces = 1074;
// From this magnitude on a double has no fraction left to round.
constexpr double kWhole = 9007199254740992.0; // 2^53
// Powers of ten up to 1e22 are exact in a double, so scaling by them adds no error of its own.
// RoundSafely indexes the table with the places and must stay below 23.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Settings arrive as long but are held in 32 bits: out-of-range values stop at the nearest limit
// instead of wrapping round to another sign.
int32_t ClampSetting(long value, long high)
{
    const long low = std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(std::clamp(value, low, high));
}

// Widths count code points, not bytes, so a prefix or suffix with an umlaut or a degree sign takes
// one column for it, although it has two bytes in UTF-8.
long Length(const CKSString& text)
{
    return static_cast<long>(platform::text::CodePointCount(std::string_view(text.c_str(),
                                                                          static_cast<size_t>(text.GetLength()))));
}

// printf with a format made at run time (the flags depend on the settings).
CKSString PrintNumber(const std::string& format, int places, double value)
{
    // The first call only measures, without the closing null; the second needs one byte more for
    // it, which resize then cuts off again.
    const int needed = std::snprintf(nullptr, 0, format.c_str(), places, value);
    if (needed <= 0)
        return CKSString();
    std::string out(static_cast<size_t>(needed) + 1, '\0');
    std::snprintf(out.data(), out.size(), format.c_str(), places, value);
    out.resize(static_cast<size_t>(needed));
    return CKSString(out.c_str());
}

// KS::Round that never turns a finite value into infinity or not-a-number: a value that is whole
// at the places stays as it is, and rounding to more tens than the value has gives 0.
double RoundSafely(double v, long places)
{
    if (!std::isfinite(v))
        return v;
    if (places >= 0) {
        const double scale = places < 23 ? kPowersOfTen[places] : std::pow(10.0, static_cast<double>(places));
        // At 2^53 and above, the scaled value has no fraction left, so rounding could only do
        // harm. 1e300 with two places gives 1e302 here and is returned unchanged; a product that
        // overflows to infinity passes the same test.
        if (!std::isfinite(scale) || std::fabs(v) * scale >= kWhole)
            return v;
        return Round(v, places);
    }
    // 10^309 is beyond the range of a double. The result is zero with the sign of v, so that the
    // later steps can still decide whether to show a minus.
    if (places < -308)
        return std::copysign(0.0, v);
    const double scale = std::pow(10.0, static_cast<double>(-places));
    if (std::fabs(v) / scale >= kWhole)
        return v;
    return Round(v, places);
}

using Integer = __int128;
using Magnitude = unsigned __int128;

// Every value the formatter takes fits 64 bits; the conversion of a 128-bit one is a library call.
double ToDouble(Integer value)
{
    if (value >= 0)
        return static_cast<double>(static_cast<uint64_t>(value));
    return static_cast<double>(static_cast<int64_t>(value));
}

// Negating in the unsigned type is defined for the lowest value too, whose positive counterpart
// does not fit the signed type.
Magnitude Abs(Integer value)
{
    return value < 0 ? Magnitude(0) - static_cast<Magnitude>(value) : static_cast<Magnitude>(value);
}

std::string Digits(Magnitude m)
{
    std::string digits;
    // The loop body runs once even for zero, which therefore gives "0" and not an empty text. The
    // digits come lowest first, hence the reversal.
    do {
        digits.push_back(static_cast<char>('0' + static_cast<int>(m % 10)));
        m /= 10;
    } while (m != 0);
    std::reverse(digits.begin(), digits.end());
    return digits;
}

// Rounds a magnitude to tens, hundreds ... (places < 0), halves away from zero.
Magnitude RoundMagnitude(Magnitude m, long places)
{
    if (places >= 0)
        return m;
    if (places < -39)
        return 0;
    Magnitude unit = 1;
    for (long k = 0; k < -places; ++k)
        unit *= 10;
    // With m = 1250 and places = -2 the unit is 100 and the rest 50: 1200 goes up to 1300, while
    // 1249 becomes 1200. The sign is not known here, so -1250 becomes -1300.
    const Magnitude rest = m % unit;
    Magnitude rounded = m - rest;
    if (rest >= unit - rest) // rest >= unit / 2, without losing the odd half
        rounded += unit;
    return rounded;
}

} // namespace

// The upper limit on the places is also what FixedText's buffer is sized for; every way to set
// them has to clamp.
CKSNum2Str::CKSNum2Str(long Nachkommastellen) : m_nachkommastellen(ClampSetting(Nachkommastellen, kMaxPlaces)) {}

void CKSNum2Str::SetGesamtbreite(long width)
{
    m_gesamtbreite = ClampSetting(width, std::numeric_limits<int32_t>::max());
}

void CKSNum2Str::SetNachkommastellen(long places)
{
    m_nachkommastellen = ClampSetting(places, kMaxPlaces);
}

void CKSNum2Str::SetUmschaltenAufUnendlichAb(double threshold, const CKSString& text)
{
    m_unendlichAb = threshold;
    m_unendlichText = text;
}

void CKSNum2Str::SetGeltendeZiffern(long digits)
{
    m_geltendeZiffern = ClampSetting(digits, kMaxPlaces);
}

// The unit is held either as an enum value or as a text. Each setter resets the other one, because
// a text left behind would take precedence in GetEinheit and in the conversion of a CKSUnit.
void CKSNum2Str::SetEinheit(CKSUnit::eUNITS unit)
{
    m_einheit = unit;
    m_einheitText.Clear();
}

void CKSNum2Str::SetEinheit(const CKSString& unit)
{
    m_einheitText = unit;
    m_einheit = CKSUnit::eNONE;
}

CKSString CKSNum2Str::GetEinheit() const
{
    if (!m_einheitText.IsEmpty())
        return m_einheitText;
    return CKSUnit::GetEinheitenstring(m_einheit);
}

// --- operator() ---

CKSString CKSNum2Str::operator()(double value) const
{
    return _dodouble(value);
}

CKSString CKSNum2Str::operator()(int value) const
{
    return _dolong(value);
}

CKSString CKSNum2Str::operator()(long value) const
{
    return _dolong(value);
}

CKSString CKSNum2Str::operator()(long long value) const
{
    return _dolong(value);
}

CKSString CKSNum2Str::operator()(unsigned int value) const
{
    return _dolong(value);
}

CKSString CKSNum2Str::operator()(unsigned long value) const
{
    return _dolong(value);
}

CKSString CKSNum2Str::operator()(unsigned long long value) const
{
    return _dolong(value);
}

CKSString CKSNum2Str::operator()(bool value) const
{
    return _dolong(value ? 1u : 0u);
}

// A null character gives an empty text. Characters and strings pass without prefix, suffix or
// width, unlike the numbers.
CKSString CKSNum2Str::operator()(char value) const
{
    CKSString text;
    if (value != '\0')
        text += value;
    return text;
}

CKSString CKSNum2Str::operator()(const CKSString& value) const
{
    return value;
}

// The value is converted to the formatter's unit first and then treated like any double; the
// unit's name is not added to the text here.
CKSString CKSNum2Str::operator()(const CKSUnit& value) const
{
    const double v = m_einheitText.IsEmpty() ? value.As(m_einheit) : value.As(m_einheitText);
    return _dodouble(v);
}

// Dispatches on the stored type so that integers reach the integer path and keep their digits.
// Types not listed give an empty text.
CKSString CKSNum2Str::operator()(const CKSVariant& value) const
{
    switch (value.GetType()) {
    case CKSVariant::eINT:
        return (*this)(value.AsInt());
    case CKSVariant::eUINT:
        return (*this)(value.AsUnsignedInt());
    case CKSVariant::eLONG:
        return (*this)(value.AsLong());
    case CKSVariant::eULONG:
        return (*this)(value.AsUnsignedLong());
    case CKSVariant::eLONGLONG:
        return (*this)(value.AsLongLong());
    case CKSVariant::eULONGLONG:
        return (*this)(value.AsUnsignedLongLong());
    case CKSVariant::eDOUBLE:
        return (*this)(value.AsDouble());
    case CKSVariant::eBOOL:
        return (*this)(value.AsBool());
    case CKSVariant::eCHAR:
        return (*this)(value.AsChar());
    case CKSVariant::eSTRING:
        return (*this)(value.AsString());
    default:
        return CKSString();
    }
}

// --- Doubles ---

long CKSNum2Str::_nettobreite() const
{
    // The columns left for the number itself: width 10 with a prefix of 4 and a suffix of 2 leaves
    // 4. The result is at least 1, even with no width set, so callers check m_gesamtbreite before
    // relying on it.
    return std::max(1L, static_cast<long>(m_gesamtbreite) - Length(m_vorsilbe) - Length(m_nachsilbe));
}

CKSString CKSNum2Str::_dodouble(double v) const
{
    if (m_zahlensystem != eDEZIMAL)
        return Vollende(v, CKSString(), m_einpassen);
    return Vollende(v, _dodoubleDezimal(v, m_nachkommastellen), m_einpassen);
}

// The order of the steps matters: the form is chosen first, since the zero and infinity steps
// judge the finished text, and alignment comes last, since prefix, suffix and blanks must not be
// counted or read as part of the number.
CKSString CKSNum2Str::Vollende(double v, CKSString text, eEINPASSEN fitting) const
{
    CKSString exponential;
    const bool fits = fitting == eSTELLEN_UND_EXPONENT || fitting == eGANZZAHL_EXPONENT;
    const bool tooLong = fits && m_gesamtbreite > 0 && Length(text) > _nettobreite();
    if (m_zahlensystem == eEXPONENTIAL || (m_zahlensystem == eDEZIMAL && tooLong)) {
        exponential = _dodoubleExponential(v);
        // The exponential form wins only when it is shorter, or when there is no text yet, as in
        // the exponential system. A number too wide in both forms therefore stays complete and
        // exceeds the width.
        if (Length(exponential) < Length(text) || text.IsEmpty())
            text = exponential;
    }

    // A value that is not finite never counts as zero, whatever its text.
    if (std::isfinite(v) && _isausgabenull(text)) {
        // A small value that merely rounds to zero can still be shown: 0.0004 with two places
        // reads "0.00", but with m_expoNullBis at 0.0001 it gets the exponential form. Below that
        // limit the zero setting applies.
        if (m_expoNullBis > 0.0 && std::fabs(v) >= std::fabs(m_expoNullBis))
            text = exponential.IsEmpty() ? _dodoubleExponential(v) : exponential;
        else
            _wandlenull(text);
    }

    if (m_unendlichAb != 0.0 && !m_unendlichText.IsEmpty()) {
        // The limit is compared with the number as shown, so rounding counts: 99.96 with one place
        // shows 100.0 and reaches a limit of 100. The sign comes from v, as the text may have lost
        // it.
        const double shown = text.ToDouble(v);
        if (GreaterEqual(std::fabs(shown), m_unendlichAb)) {
            const char* sign = v < 0.0 ? "-" : (m_plus ? "+" : "");
            text = CKSString(sign) + m_unendlichText;
        }
    }
    return _ausrichten(std::move(text));
}

CKSString CKSNum2Str::_dodoubleDezimal(double v, long places) const
{
    if (!std::isfinite(v))
        return PrintNumber("%.*f", static_cast<int>(std::max(places, 0L)), v);
    // Negative places round before the point, and then no decimals are printed: 1234 with -2
    // becomes 1200.
    if (places < 0) {
        v = RoundSafely(v, places);
        places = 0;
    }
    const bool fitting = m_einpassen == eSTELLEN_UND_EXPONENT || m_einpassen == eGANZZAHL_EXPONENT ||
                         m_einpassen == eNUR_STELLEN;
    const long net = m_gesamtbreite > 0 ? _nettobreite() : 0;
    bool zeroReached = false;
    double zero = 0.0;
    CKSString text;
    // Drops one place per pass until the text fits: 12.3456 with four places in a net width of 5
    // goes through "12.3456" and "12.346" to "12.35". Without fitting, the first pass ends the
    // loop; at zero places it ends however long the text is.
    for (long p = places;; --p) {
        // Each pass rounds the original v, not the previous result: 2.449 must become 2.4 at one
        // place, not 2.5 by way of 2.45. Once a pass gives zero, fewer places give zero as well,
        // so the rounding is skipped from then on.
        const double shown = zeroReached ? zero : RoundSafely(v, p);
        if (!zeroReached && shown == 0.0) {
            zeroReached = true;
            zero = shown;
        }
        text = FixedText(shown, static_cast<int>(p));
        if (!fitting || m_gesamtbreite <= 0 || p <= 0 || Length(text) <= net)
            break;
    }
    return text;
}

// The text printf's "%[+][0<net width>].<places>f" gives for a finite value, trailing zeros
// dropped when asked.
CKSString CKSNum2Str::FixedText(double v, int places) const
{
    // The largest double has 309 digits before the point; with the sign, the point and 1074 places
    // that makes 1385 characters.
    char buffer[kMaxPlaces + 400];
    char* const digits = buffer + 1; // room for the sign in front
    // to_chars ignores the locale, so the point is always '.', which DropTrailingZeros relies on.
    // It writes no closing null; the length comes from the returned pointer.
    const auto done = std::to_chars(digits, buffer + sizeof buffer, std::fabs(v), std::chars_format::fixed, places);
    if (done.ec != std::errc())
        return CKSString();
    const size_t length = static_cast<size_t>(done.ptr - digits);
    // signbit also sees the minus of -0.0, which a comparison with zero would miss. Whether that
    // minus stays is up to _wandlenull.
    const char sign = std::signbit(v) ? '-' : (m_plus ? '+' : '\0');
    CKSString text = Signed(sign, digits, length);
    if (!m_nullenLoeschen)
        return text;
    // As printf pads to the net width before the zeros are dropped: 2.5 with three places in
    // eight zero-filled columns is 0002.5.
    const size_t kept = DropTrailingZeros(text, static_cast<size_t>(text.GetLength()));
    return kept == static_cast<size_t>(text.GetLength()) ? text
                                                         : CKSString(static_cast<const char*>(text), static_cast<long>(kept));
}

// The sign, the zero fill up to the net width, then the digits.
CKSString CKSNum2Str::Signed(char sign, char* digits, size_t length) const
{
    const size_t used = length + (sign != '\0' ? 1 : 0);
    size_t zeros = 0;
    if (m_gesamtbreite != 0 && m_auffuellen == eNULLEN) {
        const size_t net = static_cast<size_t>(_nettobreite());
        zeros = net > used ? net - used : 0;
    }
    if (zeros == 0) {
        char* start = digits;
        if (sign != '\0')
            *--start = sign; // the callers keep a byte free in front of the digits
        return CKSString(start, static_cast<long>(used));
    }
    std::string text;
    text.reserve(used + zeros);
    // The sign goes before the fill: -25 in a net width of 6 becomes "-00025".
    if (sign != '\0')
        text.push_back(sign);
    text.append(zeros, '0');
    text.append(digits, length);
    return CKSString(text.c_str(), static_cast<long>(text.size()));
}

CKSString CKSNum2Str::_dodoubleExponential(double v) const
{
    const int significant = std::max(0, static_cast<int>(m_geltendeZiffern) - 1);
    if (!std::isfinite(v))
        return PrintNumber(m_gross ? "%.*E" : "%.*e", std::max(2, significant), v);

    double mantissa = 0.0;
    long exponent = 0;
    const double a = std::fabs(v);
    // Zero has no logarithm and keeps mantissa 0 and exponent 0. For 0.004 the logarithm is about
    // -2.4, the exponent -3 and the mantissa 10^0.6, about 4.
    if (a != 0.0) {
        const double l = std::log10(a);
        exponent = Floor(l);
        mantissa = std::pow(10.0, std::fabs(l - static_cast<double>(exponent)));
        if (v < 0.0)
            mantissa = -mantissa;
    }
    CKSString exponentText;
    exponentText.Format(m_gross ? "E%ld" : "e%ld", exponent);

    long width = 0;
    long places = significant;
    if (m_gesamtbreite > 0) {
        // The exponent is part of the net width: with 8 columns, "e-12" leaves 4 for the mantissa.
        // One digit and the point take two of them, so two places remain, as in "1.23e-12".
        width = std::max(1L, _nettobreite() - Length(exponentText));
        if (m_zahlensystem != eEXPONENTIAL)
            places = std::min(std::max(0L, width - 2), static_cast<long>(significant));
    }
    // The mantissa gets a formatter of its own. eNUR_STELLEN lets it drop more places, say for a
    // sign, but is not a mode in which Vollende switches a long text to the exponential form.
    // Prefix and suffix are not handed on, as the outer call puts them around the whole text.
    CKSNum2Str mantissaFormat(places);
    mantissaFormat.m_gesamtbreite = static_cast<int32_t>(width);
    mantissaFormat.m_einpassen = eNUR_STELLEN;
    mantissaFormat.m_plus = m_plus;
    mantissaFormat.m_ausgabeBeiNull = m_ausgabeBeiNull;
    return mantissaFormat._dodouble(mantissa) + exponentText;
}

bool CKSNum2Str::_isausgabenull(const CKSString& text) const
{
    // Stops at the exponent, whose digits say nothing about the value: "0.0e12" is zero. Texts
    // without digits, such as an empty one or "inf", count as zero too, which is why Vollende
    // tests for finite values first.
    for (const char* c = text.c_str(); *c != '\0' && *c != 'e' && *c != 'E'; ++c) {
        if (*c >= '1' && *c <= '9')
            return false;
    }
    return true;
}

// Expects a text that shows zero. Without sign, "-0.00" becomes "0.00", or "+0.00" when plus signs
// are on; settings not listed leave the text alone.
void CKSNum2Str::_wandlenull(CKSString& text) const
{
    switch (m_ausgabeBeiNull) {
    case eOHNE_VORZEICHEN:
        if (text.GetLength() > 0 && text.c_str()[0] == '-') {
            text.Delete(0, 1);
            if (m_plus)
                text = CKSString("+") + text;
        }
        break;
    case eLEER:
        text.Clear();
        break;
    case eSTRICH:
        text = "-";
        break;
    default:
        break;
    }
}

CKSString CKSNum2Str::_ausrichten(CKSString text) const
{
    if (m_gesamtbreite <= 0 && m_vorsilbe.IsEmpty() && m_nachsilbe.IsEmpty())
        return text;
    CKSString out = m_vorsilbe + text + m_nachsilbe;
    const long missing = static_cast<long>(m_gesamtbreite) - Length(out);
    // A text that is too long is never cut; a wrong number would be worse than a broken column.
    if (missing <= 0)
        return out;
    auto blanks = [](long n) { return CKSString(std::string(static_cast<size_t>(n), ' ').c_str()); };
    switch (m_auffuellen) {
    case eRECHTSBUENDIG:
        return blanks(missing) + out;
    case eLINKSBUENDIG:
        return out + blanks(missing);
    case eZENTRIERT:
        // An odd blank goes to the left: of three missing columns, two come before the text and
        // one after it.
        return blanks(missing - missing / 2) + out + blanks(missing / 2);
    // Zero fill ends here without blanks, because Signed has already put the zeros between sign
    // and digits.
    default:
        return out;
    }
}

size_t CKSNum2Str::DropTrailingZeros(const char* text, size_t length)
{
    // Without a point the zeros are part of the number: "100" must not become "1". With one,
    // "12.500" becomes "12.5" and "12.000" becomes "12".
    if (std::find(text, text + length, '.') == text + length)
        return length;
    while (length > 0 && text[length - 1] == '0')
        --length;
    if (length > 0 && text[length - 1] == '.')
        --length;
    return length;
}

// --- Integers ---

// Integers keep every digit: the decimal form is built from the integer itself, and negative
// places round it in integer arithmetic.
CKSString CKSNum2Str::_dolong(Integer value) const
{
    CKSString text;
    switch (m_zahlensystem) {
    case eDEZIMAL: {
        // Integers are fitted only into the exponential form, and only when asked.
        const eEINPASSEN fitting = m_einpassen == eGANZZAHL_EXPONENT ? eGANZZAHL_EXPONENT : eNICHT_EINPASSEN;
        // The double serves only the exponential form and the limit checks; the decimal text comes
        // from the integer.
        return Vollende(ToDouble(value), IntegerDezimal(value), fitting);
    }
    case eEXPONENTIAL:
        return _dodouble(ToDouble(value));
    case eBUCHSTABEN:
        _parsezahlensystem(text, value, m_gross ? 'A' : 'a', m_gross ? 'Z' : 'z', false);
        break;
    case eROEMISCH:
        _erzeugeroemisch(text, value);
        break;
    default:
        break;
    }
    return _ausrichten(std::move(text));
}

CKSString CKSNum2Str::IntegerDezimal(Integer value) const
{
    char buffer[48];
    char* const digits = buffer + 1;
    // Positive places are cut to 0, so integers get no decimals; only negative places have an
    // effect.
    const Magnitude m = RoundMagnitude(Abs(value), std::min(m_nachkommastellen, 0));
    size_t length = 0;
    if (m <= std::numeric_limits<uint64_t>::max()) {
        length = static_cast<size_t>(std::to_chars(digits, buffer + sizeof buffer, static_cast<uint64_t>(m)).ptr - digits);
    } else {
        const std::string text = Digits(m);
        length = text.copy(digits, sizeof buffer - 1);
    }
    const char sign = value < 0 ? '-' : (m_plus ? '+' : '\0');
    return Signed(sign, digits, length);
}

// Numbers by letters without a zero digit, as for spreadsheet columns: 1 is "a", 26 is "z", 27 is
// "aa". Zero has no letter and needs the text of its own.
void CKSNum2Str::_parsezahlensystem(CKSString& text, Integer value, char first, char last, bool keepZeroEmpty) const
{
    if (value == 0) {
        text = keepZeroEmpty ? "" : "_";
        return;
    }
    std::string sign;
    if (value < 0)
        sign = "-";
    else if (m_plus)
        sign = "+";
    Magnitude m = Abs(value);
    const Magnitude radix = static_cast<Magnitude>(last - first + 1);
    if (m_auffuellen == eNULLEN && m_gesamtbreite != 0) {
        const long width = _nettobreite() - static_cast<long>(sign.size());
        // Filling shifts the number up by powers of the radix, which puts first letters in front:
        // in width 3, 676 + 26 is added, and 1 becomes 703, "aaa".
        for (long k = width - 1; k >= 1; --k) {
            const double power = std::pow(static_cast<double>(radix), static_cast<double>(k));
            // The bound ends the filling for 26 letters at 26^5, so at most six letters come from
            // it. The 0.1 keeps a power that comes out slightly low from being truncated to the
            // next smaller integer.
            if (static_cast<double>(radix) * power + 0.1 <= 2147483648.0)
                m += static_cast<Magnitude>(power + 0.1);
        }
    }
    std::string letters;
    while (m > 0) {
        // Subtracting 1 first maps the digits 1 to 26 onto the letters: 28 gives 27 % 26 = 1, "b",
        // then 27 / 26 = 1, "a", so "ab".
        const Magnitude d = (m - 1) % radix;
        m = (m - 1) / radix;
        letters.push_back(static_cast<char>(first + static_cast<int>(d)));
    }
    std::reverse(letters.begin(), letters.end());
    text = (sign + letters).c_str();
}

void CKSNum2Str::_erzeugeroemisch(CKSString& text, Integer value) const
{
    text.Clear();
    if (value < 0)
        text = "-";
    Magnitude m = Abs(value);
    // From 4000 on the thousands are written as a decimal number before the M: 12345 becomes
    // "12MCCCXLV". Below that M is repeated, at most three times. Zero leaves the text empty.
    if (m >= 4000) {
        text.AppendFormat("%llu", static_cast<unsigned long long>(m / 1000));
        text += 'M';
        m %= 1000;
    }
    for (; m >= 1000; m -= 1000)
        text += 'M';
    const int v = static_cast<int>(m);
    _erzeugeroemisch_0bis9(text, v / 100, 'C', 'D', 'M');
    _erzeugeroemisch_0bis9(text, v / 10 % 10, 'X', 'L', 'C');
    _erzeugeroemisch_0bis9(text, v % 10, 'I', 'V', 'X');
    if (!m_gross)
        text.MakeLower();
}

void CKSNum2Str::_erzeugeroemisch_0bis9(CKSString& text, int digit, char one, char five, char ten)
{
    // Patterns by digit, with 1, 5 and X standing for the three letters of the decimal position: 4
    // is "15", so IV, XL or CD; 9 is "1X", so IX, XC or CM.
    static const char* const kPatterns[] = {"", "1", "11", "111", "15", "5", "51", "511", "5111", "1X"};
    if (digit < 1 || digit > 9)
        return;
    for (const char* c = kPatterns[digit]; *c != '\0'; ++c)
        text += *c == '1' ? one : (*c == '5' ? five : ten);
}

// --- CConfigNum2Str_GeltendeZiffern ---

void CConfigNum2Str_GeltendeZiffern::SetMaxGeltendeZiffern(long digits)
{
    m_maxDigits = ClampSetting(digits, kMaxPlaces);
}

// The sample with the most digits before the point decides. With 4 digits, 12.5 allows 3 - 1 = 2
// places and 1234.5 allows 3 - 3 = 0, so the result is 0. Small samples cannot raise it above the
// starting value of 3.
CKSNum2Str CConfigNum2Str_GeltendeZiffern::GetNum2Str() const
{
    const long long g = m_maxDigits;
    long long places = std::max(g - 1, 0LL);
    const double eps = EpsDouble().AsDouble();
    for (double x : m_samples) {
        // Written as a negation so that not-a-number is skipped along with zero and tiny values,
        // whose logarithm would be useless here.
        if (!(std::fabs(x) > eps))
            continue;
        const long long candidate = g - 1 - Floor(std::log10(std::fabs(x)));
        places = std::min(places, candidate);
    }
    // With 2 digits, 1234.5 gives 1 - 3 = -2 places, which would show 1200; unless rounding of
    // integer digits is wanted, 0 is used instead.
    if (!m_roundIntegerDigits && places < 0)
        places = 0;
    return CKSNum2Str(static_cast<long>(places));
}

} // namespace KS
