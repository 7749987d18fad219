// CKSString: the conversions from text to numbers (ToInt, ToDouble, ToBool ...) and the tests
// whether a text is a number.
#include "ksStandard/KSString.h"

#include "ksStandard/KSException.h"
#include "platform/text/Hex.h"
#include "platform/text/Locale.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <string>
#include <string_view>

namespace KS {
namespace {

// The set is fixed here so that trimming does not depend on the process locale, as isspace would.
constexpr const char* kWhiteSpace = "\t\n\v\f\r ";

// Returns a view into text, valid as long as text is. Null, an empty text and pure white space all
// give an empty view.
std::string_view Trimmed(const char* text)
{
    std::string_view view = text != nullptr ? text : "";
    const auto first = view.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos)
        return {};
    const auto last = view.find_last_not_of(kWhiteSpace);
    return view.substr(first, last - first + 1);
}

// The value of a digit of base 10 or 16 (either case), -1 for any other character.
int DigitValue(char c, int base)
{
    // A hexadecimal letter has a value of 10 or more and is therefore no digit in base 10.
    const int value = platform::text::HexValue(c);
    return value < base ? value : -1;
}

// The range message becomes the exception's message format: the text in it has its percent
// signs doubled, so that the message formatter shows the text as it was given.
template <class T>
[[noreturn]] void ThrowRangeError(const char* text)
{
    std::string shown;
    for (const char* p = text; *p != '\0'; ++p) {
        shown += *p;
        if (*p == '%')
            shown += '%';
    }
    using Limits = std::numeric_limits<T>;
    // The limits are widened to the largest signed and unsigned types, so one expression serves
    // each T. For a 32-bit int the message ends in "[-2147483648...2147483647]."
    const std::string message = "'" + shown + "' nicht im Wertebereich [" +
                                std::to_string(static_cast<long long>(Limits::min())) + "..." +
                                std::to_string(static_cast<unsigned long long>(Limits::max())) +
                                "].";
    throw CKSStringConvertException("ConvertIntValue", message.c_str(), CKSString());
}

// Here the text is an argument of the message and not part of its format, so its percent signs
// need no doubling.
[[noreturn]] void ThrowSyntaxError(const char* text)
{
    throw CKSStringConvertException("ConvertIntValue", "String='%1!s!'", text);
}

// Reads the integer of text into result; false (or an exception when doThrow) when it is no
// integer of T. Decimal or "0x" hexadecimal digits, an optional sign, white space around.
template <class T>
bool ConvertInt(const char* text, bool doThrow, T& result)
{
    // One way out for both failures: range tells a number that is too large from a text that is no
    // number. Without doThrow both just return false. result is written only after the last digit,
    // so a failure leaves it unchanged.
    const auto fail = [&](bool range) -> bool {
        if (!doThrow)
            return false;
        if (range)
            ThrowRangeError<T>(text != nullptr ? text : "");
        ThrowSyntaxError(text != nullptr ? text : "");
    };
    std::string_view s = Trimmed(text);
    if (s.empty())
        return fail(false);
    bool negative = false;
    if (s.front() == '+' || s.front() == '-') {
        negative = s.front() == '-';
        // An unsigned T refuses any minus sign, even "-0", as a syntax error and not as a range
        // error.
        if (negative && !std::numeric_limits<T>::is_signed)
            return fail(false);
        s.remove_prefix(1);
    }
    if (s.empty())
        return fail(false);
    T base = 10;
    // The sign comes before the prefix, so "-0x10" is -16. A leading zero alone does not change
    // the base: "010" is ten.
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    // Negative numbers are built downwards from zero towards the minimum. Its magnitude is one
    // more than the maximum, so building a positive value and negating it would overflow for the
    // smallest number.
    const T bound = negative ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
    const T limit = bound / base;
    T value = 0;
    for (const char ch : s) {
        const int digit = DigitValue(ch, static_cast<int>(base));
        if (digit < 0)
            return fail(false);
        const T d = static_cast<T>(digit);
        if (!negative) {
            // The comparison with limit comes first so that value * base cannot overflow in the
            // second one. For a 32-bit int and "2147483648", value is 214748364, equal to limit;
            // then 2147483640 is greater than 2147483647 - 8, and the text is out of range.
            if (value > limit || value * base > bound - d)
                return fail(true);
            value = value * base + d;
        } else {
            // The mirrored test. For "-2147483648", value is -214748364 and -2147483640 is not
            // below -2147483648 + 8, so the last digit is accepted and gives exactly the minimum.
            if (value < limit || value * base < bound + d)
                return fail(true);
            value = value * base - d;
        }
    }
    result = value;
    return true;
}

// A decimal number: [+-] (digits [. digits] | . digits) [(e|E) [+-] digits].
bool IsDecimalNumber(std::string_view s)
{
    // Walks through the parts in order with one shared index, which the lambda moves past a run of
    // digits while returning how many there were.
    std::size_t i = 0;
    const auto digits = [&]() {
        const std::size_t start = i;
        while (i < s.size() && DigitValue(s[i], 10) >= 0)
            ++i;
        return i - start;
    };
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    std::size_t mantissa = digits();
    if (i < s.size() && s[i] == '.') {
        ++i;
        mantissa += digits();
    }
    // At least one digit is needed before or after the point: "5." and ".5" pass, "." and "+" do
    // not.
    if (mantissa == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    // Anything left over, such as the comma in "1,5", makes the text no number.
    return i == s.size();
}

// The form is checked first because strtod also takes "inf", "nan" and hexadecimal numbers and
// stops quietly at the first character it cannot use. On failure result is unchanged.
bool ReadDouble(const char* text, double& result)
{
    const std::string trimmed(Trimmed(text));
    if (trimmed.empty() || !IsDecimalNumber(trimmed))
        return false;
    // Read with the "C" locale's '.', whatever locale the process may have set.
    const double value = strtod_l(trimmed.c_str(), nullptr, platform::text::ClassicLocale());
    // A text like "1e999" has a valid form but overflows to infinity. A number too small for
    // double is accepted and comes out as zero or close to it.
    if (std::isinf(value))
        return false;  // beyond the range of double
    result = value;
    return true;
}

template <class T>
T ToIntValue(const char* text)
{
    T value = 0;
    // The return value can be ignored: with doThrow set, the call either succeeds or throws.
    ConvertInt<T>(text, true, value);
    return value;
}

// Covers null, syntax and range failures alike with the default, without an exception being
// thrown.
template <class T>
T ToIntValue(const char* text, T defaultValue)
{
    T value = 0;
    return ConvertInt<T>(text, false, value) ? value : defaultValue;
}

} // namespace

template <class T>
bool ConvertIntValue(const char* text, bool doThrow, T& result)
{
    return ConvertInt<T>(text, doThrow, result);
}
// The template's body is in this file, so the types it can be used with elsewhere have to be
// instantiated here. long and unsigned long are served by the overloads below.
template bool ConvertIntValue<int>(const char*, bool, int&);
template bool ConvertIntValue<unsigned int>(const char*, bool, unsigned int&);
template bool ConvertIntValue<long long>(const char*, bool, long long&);
template bool ConvertIntValue<unsigned long long>(const char*, bool, unsigned long long&);

// Reads within the range of int, even where long is wider: with a 32-bit int "3000000000" is
// refused. ToLong and IsLong keep the same range, so the three agree on a text.
bool ConvertIntValue(const char* text, bool doThrow, long& result)
{
    int value = 0;
    if (!ConvertInt<int>(text, doThrow, value))
        return false;
    result = value;
    return true;
}

bool ConvertIntValue(const char* text, bool doThrow, unsigned long& result)
{
    unsigned int value = 0;
    if (!ConvertInt<unsigned int>(text, doThrow, value))
        return false;
    result = value;
    return true;
}

int CKSString::ToInt() const { return ToIntValue<int>(m_pszData); }
int CKSString::ToInt(int defaultValue) const { return ToIntValue<int>(m_pszData, defaultValue); }
long CKSString::ToLong() const { return ToIntValue<int>(m_pszData); }

// Does not use the ToIntValue form with a default, since that would squeeze defaultValue into an
// int. Here a default beyond the int range is returned intact.
long CKSString::ToLong(long defaultValue) const
{
    int value = 0;
    return ConvertInt<int>(m_pszData, false, value) ? value : defaultValue;
}

unsigned int CKSString::ToUint() const { return ToIntValue<unsigned int>(m_pszData); }

unsigned int CKSString::ToUint(unsigned int defaultValue) const
{
    return ToIntValue<unsigned int>(m_pszData, defaultValue);
}

unsigned long CKSString::ToUlong() const { return ToIntValue<unsigned int>(m_pszData); }

// As in ToLong, the default is kept as unsigned long while the text is read within the range of
// unsigned int.
unsigned long CKSString::ToUlong(unsigned long defaultValue) const
{
    unsigned int value = 0;
    return ConvertInt<unsigned int>(m_pszData, false, value) ? value : defaultValue;
}

long long CKSString::ToLongLong() const { return ToIntValue<long long>(m_pszData); }

long long CKSString::ToLongLong(long long defaultValue) const
{
    return ToIntValue<long long>(m_pszData, defaultValue);
}

unsigned long long CKSString::ToULongLong() const
{
    return ToIntValue<unsigned long long>(m_pszData);
}

unsigned long long CKSString::ToULongLong(unsigned long long defaultValue) const
{
    return ToIntValue<unsigned long long>(m_pszData, defaultValue);
}

double CKSString::ToDouble() const
{
    double value = 0.0;
    if (IsEmpty() || !ReadDouble(m_pszData, value))
        throw CKSStringConvertException("KS::CKSString::ToDouble", "String=%1!s!", *this);
    return value;
}

double CKSString::ToDouble(double defaultValue) const
{
    // Takes the way over the exception, so a text that is no number costs a throw and a catch
    // here, unlike the integer conversions with a default.
    try {
        return ToDouble();
    } catch (const CKSStringConvertException&) {
        return defaultValue;
    }
}

bool CKSString::ToBool() const
{
    // Works on a copy, as trimming changes the string and the message below shows the text with
    // its blanks.
    CKSString trimmed(*this);
    trimmed.Trim();
    if (trimmed.Compare("0") == 0)
        return false;
    if (trimmed.Compare("1") == 0)
        return true;
    if (trimmed.CompareNoCase("FALSE") == 0)
        return false;
    if (trimmed.CompareNoCase("TRUE") == 0)
        return true;
    // Only 0, 1 and the two words in any case count; other numbers such as "2" are refused and not
    // taken as true.
    throw CKSStringConvertException("KS::CKSString::ToBool", "String=%1!s!", *this);
}

bool CKSString::ToBool(bool defaultValue) const
{
    try {
        return ToBool();
    } catch (const CKSStringConvertException&) {
        return defaultValue;
    }
}

bool IsInt(const char* text)
{
    int value = 0;
    return ConvertInt<int>(text, false, value);
}

bool IsLong(const char* text) { return IsInt(text); }

bool IsUint(const char* text)
{
    unsigned int value = 0;
    return ConvertInt<unsigned int>(text, false, value);
}

bool IsUlong(const char* text) { return IsUint(text); }

bool IsLongLong(const char* text)
{
    long long value = 0;
    return ConvertInt<long long>(text, false, value);
}

bool IsULongLong(const char* text)
{
    unsigned long long value = 0;
    return ConvertInt<unsigned long long>(text, false, value);
}

bool IsDouble(const char* text)
{
    double value = 0.0;
    return ReadDouble(text, value);
}

} // namespace KS
