// CKSString: printf formatting checked against the arguments' kinds, the message formatter,
// the formatting constructors and the conversions from text to numbers.
#include "ksStandard/KSString.h"

#include "ksStandard/KSEps.h"
#include "ksStandard/KSException.h"
#include "platform/text/Utf.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace KS {
namespace {

using detail::FormatArg;
using Kind = FormatArg::Kind;

// Thrown inside this file when a format does not fit its arguments; each entry point turns it
// into its own CKSStringException.
struct FormatError {};

// --- one printf conversion ---------------------------------------------------------------------

enum class Size { Default, Char, Short, Long, LongLong, SizeT, PtrDiff, LongDouble };

struct Conversion {
    std::string flags;
    int width = -1;       // -1: none
    int precision = -1;   // -1: none
    Size size = Size::Default;
    char type = '\0';
};

long long SignedOf(const FormatArg& arg)
{
    if (arg.kind == Kind::Signed)
        return arg.i;
    if (arg.kind == Kind::Unsigned)
        return static_cast<long long>(arg.u);
    throw FormatError{};
}

unsigned long long UnsignedOf(const FormatArg& arg)
{
    return static_cast<unsigned long long>(SignedOf(arg));
}

long long TruncateSigned(long long v, Size size)
{
    switch (size) {
    case Size::Char: return static_cast<signed char>(v);
    case Size::Short: return static_cast<short>(v);
    case Size::Default: return static_cast<int>(v);
    case Size::Long: return static_cast<long>(v);
    case Size::SizeT: return static_cast<long>(v);
    case Size::PtrDiff: return static_cast<std::ptrdiff_t>(v);
    default: return v;
    }
}

unsigned long long TruncateUnsigned(unsigned long long v, Size size)
{
    switch (size) {
    case Size::Char: return static_cast<unsigned char>(v);
    case Size::Short: return static_cast<unsigned short>(v);
    case Size::Default: return static_cast<unsigned int>(v);
    case Size::Long: return static_cast<unsigned long>(v);
    case Size::SizeT: return static_cast<std::size_t>(v);
    case Size::PtrDiff: return static_cast<std::size_t>(v);
    default: return v;
    }
}

// "%<flags><width>.<precision>" + modifier + type, with the resolved width and precision.
std::string Directive(const Conversion& c, const char* modifier, char type)
{
    std::string directive(1, '%');
    directive += c.flags;
    if (c.width >= 0)
        directive += std::to_string(c.width);
    if (c.precision >= 0) {
        directive += '.';
        directive += std::to_string(c.precision);
    }
    directive += modifier;
    directive += type;
    return directive;
}

template <class T>
void Print(std::string& out, const std::string& directive, T value)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int n = std::snprintf(nullptr, 0, directive.c_str(), value);
    if (n < 0)
        throw FormatError{};
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(n) + 1);
    std::snprintf(out.data() + at, static_cast<std::size_t>(n) + 1, directive.c_str(), value);
    out.resize(at + static_cast<std::size_t>(n));
#pragma GCC diagnostic pop
}

void PrintText(std::string& out, const Conversion& c, const FormatArg& arg)
{
    if (arg.kind == Kind::Text) {
        Print(out, Directive(c, "", 's'), arg.s != nullptr ? arg.s : "(null)");
        return;
    }
    if (arg.kind == Kind::Text16) {
        const std::string text = arg.w != nullptr ? platform::text::Utf16ToUtf8(arg.w) : "(null)";
        Print(out, Directive(c, "", 's'), text.c_str());
        return;
    }
    throw FormatError{};
}

void PrintConversion(std::string& out, const Conversion& c, const FormatArg& arg)
{
    switch (c.type) {
    case 'd':
    case 'i':
        Print(out, Directive(c, "ll", 'd'), TruncateSigned(SignedOf(arg), c.size));
        return;
    case 'u':
    case 'o':
    case 'x':
    case 'X':
        Print(out, Directive(c, "ll", c.type), TruncateUnsigned(UnsignedOf(arg), c.size));
        return;
    case 'c':
        Print(out, Directive(c, "", 'c'), static_cast<int>(static_cast<unsigned char>(SignedOf(arg))));
        return;
    case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A': {
        double value = 0.0;
        if (arg.kind == Kind::Double)
            value = arg.d;
        else
            value = arg.kind == Kind::Unsigned ? static_cast<double>(arg.u)
                                               : static_cast<double>(SignedOf(arg));
        Print(out, Directive(c, "", c.type), value);
        return;
    }
    case 's':
    case 'S':
        PrintText(out, c, arg);
        return;
    case 'p':
        if (arg.kind != Kind::Pointer && arg.kind != Kind::Text && arg.kind != Kind::Text16)
            throw FormatError{};
        Print(out, Directive(c, "", 'p'), arg.p);
        return;
    default:
        throw FormatError{};  // also %n: nothing is written through an argument
    }
}

// --- printf formats ------------------------------------------------------------------------------

class ArgList {
public:
    explicit ArgList(std::span<const FormatArg> args) : m_args(args) {}

    const FormatArg& Next()
    {
        return At(++m_next);
    }

    // 1-based, as the positional references count.
    const FormatArg& At(std::size_t index) const
    {
        if (index < 1 || index > m_args.size())
            throw FormatError{};
        return m_args[index - 1];
    }

private:
    std::span<const FormatArg> m_args;
    std::size_t m_next = 0;
};

bool IsDigitChar(char c)
{
    return c >= '0' && c <= '9';
}

int ReadNumber(const char*& p)
{
    long value = 0;
    while (IsDigitChar(*p)) {
        value = value * 10 + (*p++ - '0');
        if (value > 100000)
            throw FormatError{};
    }
    return static_cast<int>(value);
}

// "n$" at p: returns n and steps over it, or 0 (p unchanged) when there is none.
std::size_t ReadPosition(const char*& p)
{
    const char* q = p;
    if (!IsDigitChar(*q) || *q == '0')
        return 0;
    const int n = ReadNumber(q);
    if (*q != '$')
        return 0;
    p = q + 1;
    return static_cast<std::size_t>(n);
}

// A width or precision given as '*' or "*n$".
int ReadStar(const char*& p, ArgList& args)
{
    const std::size_t position = ReadPosition(p);
    const FormatArg& arg = position != 0 ? args.At(position) : args.Next();
    return static_cast<int>(SignedOf(arg));
}

Size ReadSize(const char*& p)
{
    const std::string_view rest(p);
    struct Modifier {
        std::string_view text;
        Size size;
    };
    static constexpr Modifier modifiers[] = {
        {"hh", Size::Char}, {"h", Size::Short},     {"ll", Size::LongLong}, {"l", Size::Long},
        {"q", Size::LongLong}, {"j", Size::LongLong}, {"z", Size::SizeT},    {"t", Size::PtrDiff},
        {"L", Size::LongDouble}, {"I64", Size::LongLong}, {"I32", Size::Default},
        {"I", Size::PtrDiff},
    };
    for (const Modifier& m : modifiers) {
        if (rest.starts_with(m.text)) {
            p += m.text.size();
            return m.size;
        }
    }
    return Size::Default;
}

// Reads flags, width, precision, size and type of a conversion after its '%' (and position).
Conversion ReadConversion(const char*& p, ArgList& args)
{
    Conversion c;
    while (*p != '\0' && std::strchr("-+ #0'", *p) != nullptr)
        c.flags += *p++;
    if (*p == '*') {
        ++p;
        c.width = ReadStar(p, args);
        if (c.width < 0) {
            c.flags += '-';
            c.width = -c.width;
        }
    } else if (IsDigitChar(*p)) {
        c.width = ReadNumber(p);
    }
    if (*p == '.') {
        ++p;
        if (*p == '*') {
            ++p;
            c.precision = ReadStar(p, args);
        } else {
            c.precision = ReadNumber(p);
        }
    }
    c.size = ReadSize(p);
    if (*p == '\0')
        throw FormatError{};
    c.type = *p++;
    if (c.type == 'S' || (c.type == 's' && c.size == Size::Long))
        c.type = 'S';
    return c;
}

std::string FormatPrintf(const char* format, std::span<const FormatArg> list)
{
    std::string out;
    if (format == nullptr)
        return out;
    ArgList args(list);
    for (const char* p = format; *p != '\0';) {
        const char* percent = std::strchr(p, '%');
        if (percent == nullptr) {
            out += p;
            break;
        }
        out.append(p, percent);
        p = percent + 1;
        if (*p == '%') {
            out += '%';
            ++p;
            continue;
        }
        const std::size_t position = ReadPosition(p);
        const Conversion c = ReadConversion(p, args);
        PrintConversion(out, c, position != 0 ? args.At(position) : args.Next());
    }
    return out;
}

// --- the message formatter -------------------------------------------------------------------------

// The printf conversion of an insert: "%1" is "%1!s!"; "%2!08.3f!" carries its own.
struct Insert {
    std::size_t index = 0;
    std::string directive = "s";
};

Insert ReadInsert(const char*& p)
{
    Insert insert;
    insert.index = static_cast<std::size_t>(*p++ - '0');
    if (IsDigitChar(*p))
        insert.index = insert.index * 10 + static_cast<std::size_t>(*p++ - '0');
    if (*p != '!')
        return insert;
    const char* close = std::strchr(p + 1, '!');
    if (close == nullptr || close == p + 1)
        throw FormatError{};
    insert.directive.assign(p + 1, close);
    p = close + 1;
    return insert;
}

void PrintInsert(std::string& out, const Insert& insert, ArgList& args)
{
    const std::string directive = insert.directive;
    const char* q = directive.c_str();
    ArgList none{std::span<const FormatArg>()};
    const Conversion c = ReadConversion(q, none);  // no '*' in inserts
    if (*q != '\0')
        throw FormatError{};
    PrintConversion(out, c, args.At(insert.index));
}

std::string FormatMessageText(const char* format, std::span<const FormatArg> list)
{
    std::string out;
    if (format == nullptr)
        throw FormatError{};
    ArgList args(list);
    for (const char* p = format; *p != '\0';) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        const char c = *++p;
        if (c == '0')
            break;
        if (c >= '1' && c <= '9') {
            PrintInsert(out, ReadInsert(p), args);
            continue;
        }
        if (c == 'n')
            out += '\n';
        else if (c == '%' || c == '!' || c == '.' || c == ' ')
            out += c;
        else
            throw FormatError{};
        ++p;
    }
    return out;
}

// The kinds that the inserts of a format read from a C argument list, by insert number.
std::vector<char> InsertTypes(const char* format)
{
    std::vector<char> types;
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%')
            continue;
        if (p[1] < '1' || p[1] > '9') {
            if (p[1] != '\0')
                ++p;
            continue;
        }
        ++p;
        const Insert insert = ReadInsert(p);
        --p;
        const char* q = insert.directive.c_str();
        ArgList none{std::span<const FormatArg>()};
        const Conversion c = ReadConversion(q, none);
        if (types.size() < insert.index)
            types.resize(insert.index, '\0');
        char& type = types[insert.index - 1];
        if (type != '\0')
            continue;
        if (std::strchr("diouxXc", c.type) != nullptr)
            type = c.size == Size::LongLong ? 'L' : (c.size == Size::Long || c.size == Size::SizeT ||
                                                    c.size == Size::PtrDiff) ? 'l' : 'i';
        else if (std::strchr("eEfFgGaA", c.type) != nullptr)
            type = 'd';
        else if (c.type == 'S')
            type = 'w';
        else
            type = 's';
    }
    return types;
}

std::vector<FormatArg> ReadArguments(const std::vector<char>& types, va_list args)
{
    std::vector<FormatArg> list(types.size());
    for (std::size_t k = 0; k < types.size(); ++k) {
        FormatArg& arg = list[k];
        switch (types[k]) {
        case 'i': arg.kind = Kind::Signed; arg.i = va_arg(args, int); break;
        case 'l': arg.kind = Kind::Signed; arg.i = va_arg(args, long); break;
        case 'L': arg.kind = Kind::Signed; arg.i = va_arg(args, long long); break;
        case 'd': arg.kind = Kind::Double; arg.d = va_arg(args, double); break;
        case 'w': arg.kind = Kind::Text16; arg.w = va_arg(args, const char16_t*); break;
        case 's': arg.kind = Kind::Text; arg.s = va_arg(args, const char*); break;
        default: arg.kind = Kind::Pointer; arg.p = va_arg(args, const void*); break;
        }
    }
    return list;
}

} // namespace

// --- formatting members -------------------------------------------------------------------------------

CKSString& CKSString::FormatArgs(const char* format, std::span<const detail::FormatArg> args)
{
    std::string text;
    try {
        text = FormatPrintf(format, args);
    } catch (const FormatError&) {
        throw CKSStringException("KS::CKSString::FormatV", "Fehler im Format");
    }
    // The arguments may point into this string's own text: it is replaced only now.
    AssignText(text.c_str(), static_cast<long>(text.size()));
    return *this;
}

CKSString& CKSString::AppendFormatArgs(const char* format, std::span<const detail::FormatArg> args)
{
    CKSString appended;
    appended.FormatArgs(format, args);
    return *this += appended;
}

CKSString& CKSString::FormatMessageArgs(const char* format, std::span<const detail::FormatArg> args)
{
    std::string text;
    try {
        text = FormatMessageText(format, args);
    } catch (const FormatError&) {
        throw CKSStringException("KS::CKSString::FormatMessageV", "Fehler in ::FormatMessageA");
    }
    AssignText(text.c_str(), static_cast<long>(text.size()));
    return *this;
}

CKSString& CKSString::FormatV(const char* format, va_list args)
{
    std::string text;
    if (format != nullptr) {
        va_list counting;
        va_copy(counting, args);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        const int n = std::vsnprintf(nullptr, 0, format, counting);
        va_end(counting);
        if (n < 0)
            throw CKSStringException("KS::CKSString::FormatV", "Fehler im Format");
        text.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
#pragma GCC diagnostic pop
        text.resize(static_cast<std::size_t>(n));
    }
    AssignText(text.c_str(), static_cast<long>(text.size()));
    return *this;
}

CKSString& CKSString::FormatMessageV(const char* format, va_list args)
{
    std::vector<FormatArg> list;
    try {
        if (format == nullptr)
            throw FormatError{};
        list = ReadArguments(InsertTypes(format), args);
    } catch (const FormatError&) {
        throw CKSStringException("KS::CKSString::FormatMessageV", "Fehler in ::FormatMessageA");
    }
    return FormatMessageArgs(format, list);
}

// --- formatting constructors ----------------------------------------------------------------------------

namespace {

double ZeroWithinTolerance(double value)
{
    return std::fabs(value) <= CGlobalEpsConfig::EpsDouble.AsDouble() ? 0.0 : value;
}

// "%%" -> "%".
std::string Unescape(std::string_view text)
{
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        result += text[i];
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%')
            ++i;
    }
    return result;
}

// The index of the first '%' that does not belong to a "%%", or npos.
std::size_t FirstConversion(std::string_view format)
{
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
            continue;
        }
        return i;
    }
    return std::string_view::npos;
}

// Shortens a number text towards width: blanks, then leading zeros, then fraction zeros.
void ShortenNumber(CKSString& number, long width)
{
    while (number.GetLength() > width && number.BeginsWith(' '))
        number.Delete(0, 1);
    while (number.GetLength() > width && number.EndsWith(' '))
        number.Delete(number.GetLength() - 1, 1);
    if (number.GetLength() > width) {
        CKSString sign;
        if (number.BeginsWith('+') || number.BeginsWith('-')) {
            sign = number.Left(1);
            number.Delete(0, 1);
        }
        while (number.GetLength() + sign.GetLength() > width && number.BeginsWith('0'))
            number.Delete(0, 1);
        if (number.IsEmpty() || !IsDigit(number[0]))
            number.Insert(0, '0');
        number = sign + number;
    }
    if (number.GetLength() > width && number.Find('.') >= 0) {
        while (number.GetLength() > width && number.EndsWith('0'))
            number.Delete(number.GetLength() - 1, 1);
    }
    if (number.EndsWith('.'))
        number.Delete(number.GetLength() - 1, 1);
}

} // namespace

CKSString::CKSString(const CKSString& value, const char* format) : m_pszData(m_pszEmpty)
{
    Format(format, value.c_str());
}

CKSString::CKSString(long value, const char* format) : m_pszData(m_pszEmpty)
{
    Format(format, value);
}

CKSString::CKSString(double value, const char* format) : m_pszData(m_pszEmpty)
{
    Format(format, ZeroWithinTolerance(value));
}

CKSString::CKSString(double value, const char* format, long width) : m_pszData(m_pszEmpty)
{
    const double v = ZeroWithinTolerance(value);
    const std::string_view text = format != nullptr ? format : "";
    const std::size_t percent = FirstConversion(text);
    if (percent == std::string_view::npos) {
        *this = Unescape(text).c_str();
        return;
    }
    const std::size_t f = text.find('f', percent + 1);
    const std::size_t end = f == std::string_view::npos ? text.size() : f + 1;
    const std::string conversion(text.substr(percent, end - percent));
    CKSString number;
    number.Format(conversion.c_str(), v);
    if (f != std::string_view::npos)
        ShortenNumber(number, width);
    *this = Unescape(text.substr(0, percent)).c_str();
    *this += number;
    *this += Unescape(text.substr(end)).c_str();
}

// --- number conversion --------------------------------------------------------------------------------

namespace {

constexpr const char* kWhiteSpace = "\t\n\v\f\r ";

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
    if (c >= '0' && c <= '9')
        return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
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
    const std::string message = "'" + shown + "' nicht im Wertebereich [" +
                                std::to_string(static_cast<long long>(Limits::min())) + "..." +
                                std::to_string(static_cast<unsigned long long>(Limits::max())) +
                                "].";
    throw CKSStringConvertException("ConvertIntValue", message.c_str(), CKSString());
}

[[noreturn]] void ThrowSyntaxError(const char* text)
{
    throw CKSStringConvertException("ConvertIntValue", "String='%1!s!'", text);
}

// Reads the integer of text into result; false (or an exception when doThrow) when it is no
// integer of T. Decimal or "0x" hexadecimal digits, an optional sign, white space around.
template <class T>
bool ConvertInt(const char* text, bool doThrow, T& result)
{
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
        if (negative && !std::numeric_limits<T>::is_signed)
            return fail(false);
        s.remove_prefix(1);
    }
    if (s.empty())
        return fail(false);
    T base = 10;
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    const T bound = negative ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
    const T limit = bound / base;
    T value = 0;
    for (const char ch : s) {
        const int digit = DigitValue(ch, static_cast<int>(base));
        if (digit < 0)
            return fail(false);
        const T d = static_cast<T>(digit);
        if (!negative) {
            if (value > limit || value * base > bound - d)
                return fail(true);
            value = value * base + d;
        } else {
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
    std::size_t i = 0;
    const auto digits = [&]() {
        const std::size_t start = i;
        while (i < s.size() && IsDigitChar(s[i]))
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
    if (mantissa == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == s.size();
}

bool ReadDouble(const char* text, double& result)
{
    const std::string trimmed(Trimmed(text));
    if (trimmed.empty() || !IsDecimalNumber(trimmed))
        return false;
    // Read with the "C" locale's '.', whatever locale the process may have set.
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const double value = strtod_l(trimmed.c_str(), nullptr, classic);
    if (std::isinf(value))
        return false;  // beyond the range of double
    result = value;
    return true;
}

template <class T>
T ToIntValue(const char* text)
{
    T value = 0;
    ConvertInt<T>(text, true, value);
    return value;
}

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
template bool ConvertIntValue<int>(const char*, bool, int&);
template bool ConvertIntValue<unsigned int>(const char*, bool, unsigned int&);
template bool ConvertIntValue<long long>(const char*, bool, long long&);
template bool ConvertIntValue<unsigned long long>(const char*, bool, unsigned long long&);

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
    try {
        return ToDouble();
    } catch (const CKSStringConvertException&) {
        return defaultValue;
    }
}

bool CKSString::ToBool() const
{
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
