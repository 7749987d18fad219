// CKSString: printf formatting checked against the arguments' kinds, the message formatter and
// the formatting constructors. The conversions from text to numbers are in KSString_Number.cpp.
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

// Holds one conversion once any '*' has been replaced by its argument. ReadConversion fills it,
// PrintConversion chooses the printing from it, and Directive turns it back into a format text for
// snprintf. The size decides how an integer is cut down and is not passed on to snprintf.
struct Conversion {
    std::string flags;
    int width = -1;       // -1: none
    int precision = -1;   // -1: none
    Size size = Size::Default;
    char type = '\0';
};

// Accepts integers of either signedness, so "%d" may meet an unsigned argument and "%u" a signed
// one. An unsigned value above the largest long long comes out negative with its bits kept. Any
// other kind ends in FormatError.
long long SignedOf(const FormatArg& arg)
{
    if (arg.kind == Kind::Signed)
        return arg.i;
    if (arg.kind == Kind::Unsigned)
        return static_cast<long long>(arg.u);
    throw FormatError{};
}

// The detour over long long loses no bits: an unsigned value comes back unchanged, and a signed -1
// becomes the largest unsigned long long, which TruncateUnsigned then cuts to size.
unsigned long long UnsignedOf(const FormatArg& arg)
{
    return static_cast<unsigned long long>(SignedOf(arg));
}

// Cuts the value to the type that the size modifier names, because printing is done as long long
// whatever the modifier was. With "hh", 200 becomes -56 and 300 becomes 44.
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

// The counterpart for u, o, x and X. Without the cut, an int of -1 under "%x" would print sixteen
// f digits; Size::Default reduces it to 32 bits and gives "ffffffff".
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
    // A negative number means that none was given and is left out. This also covers a negative
    // precision from '*': "%.*f" with -1 becomes "%f" and prints six decimals.
    if (c.width >= 0)
        directive += std::to_string(c.width);
    if (c.precision >= 0) {
        directive += '.';
        directive += std::to_string(c.precision);
    }
    // The modifier comes from the caller and not from c.size. It has to match the C type of the
    // value handed to Print, or snprintf reads the argument wrongly.
    directive += modifier;
    directive += type;
    return directive;
}

// Appends one formatted value to out. T must be the type that the directive names, since the
// compiler cannot check a format that is built at run time.
template <class T>
void Print(std::string& out, const std::string& directive, T value)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // The first call only measures: with no buffer, snprintf returns the length the text needs
    // without its terminator. A negative result is a failure and leaves out unchanged.
    const int n = std::snprintf(nullptr, 0, directive.c_str(), value);
    if (n < 0)
        throw FormatError{};
    const std::size_t at = out.size();
    // snprintf also writes a terminating zero, so one byte more is reserved here and cut off again
    // after the second call. The text already in out stays in front.
    out.resize(at + static_cast<std::size_t>(n) + 1);
    std::snprintf(out.data() + at, static_cast<std::size_t>(n) + 1, directive.c_str(), value);
    out.resize(at + static_cast<std::size_t>(n));
#pragma GCC diagnostic pop
}

// The argument's kind decides how the text is read, not the letter: "%s" and "%S" both take 8-bit
// and 16-bit text. A number under either is refused, which keeps it from being used as an address.
void PrintText(std::string& out, const Conversion& c, const FormatArg& arg)
{
    if (arg.kind == Kind::Text) {
        Print(out, Directive(c, "", 's'), arg.s != nullptr ? arg.s : "(null)");
        return;
    }
    // The text is converted before it is formatted, so width and precision count UTF-8 bytes and
    // not characters.
    if (arg.kind == Kind::Text16) {
        const std::string text = arg.w != nullptr ? platform::text::Utf16ToUtf8(arg.w) : "(null)";
        Print(out, Directive(c, "", 's'), text.c_str());
        return;
    }
    throw FormatError{};
}

// Matches the conversion letter with the argument's kind before anything reaches snprintf. A pair
// that does not fit ends in FormatError, and out then still holds the text of the earlier
// conversions; the entry points discard it.
void PrintConversion(std::string& out, const Conversion& c, const FormatArg& arg)
{
    switch (c.type) {
    case 'd':
    case 'i':
        // The value is a long long after the cut, so "ll" fits for each size the format may have
        // named. "%hd" with 70000 is printed as "%lld" with 4464.
        Print(out, Directive(c, "ll", 'd'), TruncateSigned(SignedOf(arg), c.size));
        return;
    case 'u':
    case 'o':
    case 'x':
    case 'X':
        Print(out, Directive(c, "ll", c.type), TruncateUnsigned(UnsignedOf(arg), c.size));
        return;
    case 'c':
        // Goes through unsigned char so that a byte above 127 reaches snprintf as a value from 128
        // to 255 and not as a negative int.
        Print(out, Directive(c, "", 'c'), static_cast<int>(static_cast<unsigned char>(SignedOf(arg))));
        return;
    case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A': {
        // Integers are accepted and converted, so "%.1f" with the integer 3 gives "3.0". Unsigned
        // values are taken from arg.u directly, as SignedOf would turn the large ones negative.
        double value = 0.0;
        if (arg.kind == Kind::Double)
            value = arg.d;
        else
            value = arg.kind == Kind::Unsigned ? static_cast<double>(arg.u)
                                               : static_cast<double>(SignedOf(arg));
        // An 'L' in the format is dropped here, because the value passed is a double and not a
        // long double.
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
    // Keeps a view and no copy: the arguments must outlive this object.
    explicit ArgList(std::span<const FormatArg> args) : m_args(args) {}

    // Moves on by one argument and refuses when the list is used up. Positional access through At
    // leaves this counter alone.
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

// Reads digits up to the first other character; with no digit it returns 0, which makes "%.f" a
// precision of 0. The limit of 100000 is tested after each digit, so the value cannot overflow and
// a format cannot ask for a huge output.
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
    // Works on a copy of p because digits alone do not show whether a position or a width follows.
    // In "%12d" the 12 is read, no '$' comes, and p stays so that ReadConversion reads the width.
    // A leading '0' is the flag in "%08d", not a position.
    const char* q = p;
    if (!IsDigitChar(*q) || *q == '0')
        return 0;
    const int n = ReadNumber(q);
    if (*q != '$')
        return 0;
    p = q + 1;
    return static_cast<std::size_t>(n);
}

// A width or precision given as '*' or "*n$". printf takes it as an int, and a negative width
// stands for the '-' flag and its magnitude: a value whose magnitude is no int is refused.
int ReadStar(const char*& p, ArgList& args)
{
    const std::size_t position = ReadPosition(p);
    const FormatArg& arg = position != 0 ? args.At(position) : args.Next();
    constexpr long long kMax = std::numeric_limits<int>::max();
    // Has to come before SignedOf: an unsigned value near the top of its range would turn into a
    // small negative number there and pass the range test below.
    if (arg.kind == Kind::Unsigned && arg.u > static_cast<unsigned long long>(kMax))
        throw FormatError{};
    const long long value = SignedOf(arg);
    // The lower bound is -2147483647 for a 32-bit int, one above the smallest int, so that
    // ReadConversion can negate a negative width without overflow.
    if (value < -kMax || value > kMax)
        throw FormatError{};
    return static_cast<int>(value);
}

Size ReadSize(const char*& p)
{
    const std::string_view rest(p);
    struct Modifier {
        std::string_view text;
        Size size;
    };
    // The first match wins, so a longer modifier must stand before its own beginning: "hh" before
    // "h", "ll" before "l", "I64" and "I32" before "I". With "l" first, "%lld" would leave an 'l'
    // behind as the type.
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
    // The test for the end is needed because strchr also finds the terminating zero of its list
    // and would carry the loop past the end of the format.
    while (*p != '\0' && std::strchr("-+ #0'", *p) != nullptr)
        c.flags += *p++;
    if (*p == '*') {
        ++p;
        c.width = ReadStar(p, args);
        // With a '*' of -5, "%*d" becomes "%-5d": the value stands left in a field of five.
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
    // "%ls" and "%S" both name 16-bit text and are brought to one letter here. InsertTypes relies
    // on it to choose the pointer type it reads from a C argument list.
    if (c.type == 'S' || (c.type == 's' && c.size == Size::Long))
        c.type = 'S';
    return c;
}

// Copies the plain text between conversions and prints each conversion with its argument. A null
// format gives an empty text, unused arguments are ignored, and a '%' at the very end is refused
// by ReadConversion.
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
        // Must run before the value is fetched, because a '*' takes its argument first. For "%*d"
        // with 5 and 42, width 5 is read here and 42 afterwards, giving three blanks and "42".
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

// Expects p on a digit from 1 to 9. At most two digits count, so the index lies between 1 and 99,
// and "%123" is insert 12 followed by the text "3". An opening '!' needs a closing one with
// something in between.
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

// Parses the directive like a printf conversion without its '%'. The empty argument list makes a
// '*' fail instead of silently taking an argument.
void PrintInsert(std::string& out, const Insert& insert, ArgList& args)
{
    const std::string directive = insert.directive;
    const char* q = directive.c_str();
    ArgList none{std::span<const FormatArg>()};
    const Conversion c = ReadConversion(q, none);  // no '*' in inserts
    // The directive must be used up entirely: "%1!dx!" is refused, since 'x' remains after the
    // type 'd'.
    if (*q != '\0')
        throw FormatError{};
    PrintConversion(out, c, args.At(insert.index));
}

// Works through the format with inserts by number, so "%2 %1" swaps two texts. In contrast to
// FormatPrintf, a null format is an error, and so is a '%' before a character with no meaning here
// or at the end.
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
        // "%0" ends the message; whatever follows it in the format is not put out.
        if (c == '0')
            break;
        if (c >= '1' && c <= '9') {
            // ReadInsert has already moved p behind the insert, so the step at the end of the loop
            // must be left out.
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
        // Skips the character after the '%' as well. In "%%1" the second '%' would otherwise be
        // taken as the start of insert 1, and an argument would be read that the message does not
        // use.
        if (p[1] < '1' || p[1] > '9') {
            if (p[1] != '\0')
                ++p;
            continue;
        }
        ++p;
        const Insert insert = ReadInsert(p);
        // ReadInsert stops behind the insert and the loop adds one more step. Going back by one
        // keeps a directly following insert, as in "%1%2", from being skipped.
        --p;
        const char* q = insert.directive.c_str();
        ArgList none{std::span<const FormatArg>()};
        const Conversion c = ReadConversion(q, none);
        // Inserts may come in any order, so the list grows to the highest number seen. Numbers not
        // met stay '\0'.
        if (types.size() < insert.index)
            types.resize(insert.index, '\0');
        char& type = types[insert.index - 1];
        // The first insert with a number fixes how its argument is read, since each argument is
        // taken from the C list once. In "%1!d! %1!s!" it is read as an int, and printing the
        // second insert then fails.
        if (type != '\0')
            continue;
        // c.type cannot be '\0' here, which strchr would find in any of the lists: ReadConversion
        // refuses a missing type.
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

// Reads the C argument list in insert order, which is the order the caller passed the values in.
// The types must match what was passed, as va_arg cannot check them.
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
        // An insert number that the format leaves out is read as a pointer, so that the arguments
        // after it are still reached.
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

// Formats into a separate string first. A bad format therefore leaves this string unchanged, and
// arguments that point into its text stay valid until the result is appended.
CKSString& CKSString::AppendFormatArgs(const char* format, std::span<const detail::FormatArg> args)
{
    CKSString appended;
    appended.FormatArgs(format, args);
    return *this += appended;
}

// The message counterpart of FormatArgs: the text is built completely before it replaces the old
// one, so a FormatError leaves this string as it was.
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

// Takes a C argument list, which carries no kinds, so the checks of FormatArgs do not apply and
// the caller must pass what the format names. A null format gives an empty text.
CKSString& CKSString::FormatV(const char* format, va_list args)
{
    std::string text;
    if (format != nullptr) {
        va_list counting;
        // A va_list is used up by the first pass that reads it. The copy serves the measuring call
        // and leaves args for the call that writes.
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

// First derives the types from the format, then reads the arguments, then formats by number like
// FormatMessageArgs. The types have to come first because a C list cannot be read without them.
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

// Keeps tiny negative values, and negative zero, from being printed as "-0.00". NaN fails the
// comparison and passes through unchanged.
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
    // Steps over both signs of a "%%", so in "%%%5.2f" the result is 2 and not 1.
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
    // Each stage stops as soon as the text fits. "0012.500" with width 5 loses two leading zeros
    // to become "12.500", then one fraction zero to become "12.50". Other digits are not cut, so
    // the result may stay longer than width.
    while (number.GetLength() > width && number.BeginsWith(' '))
        number.Delete(0, 1);
    while (number.GetLength() > width && number.EndsWith(' '))
        number.Delete(number.GetLength() - 1, 1);
    if (number.GetLength() > width) {
        CKSString sign;
        if (number.BeginsWith('+') || number.BeginsWith('-')) {
            // The sign is set aside because the leading zeros stand behind it. Its length still
            // counts in the loop below.
            sign = number.Left(1);
            number.Delete(0, 1);
        }
        while (number.GetLength() + sign.GetLength() > width && number.BeginsWith('0'))
            number.Delete(0, 1);
        // Puts back one zero where the loop took them all: "0.500" has become ".500" and is
        // "0.500" again, and the fraction zeros are shortened next.
        if (number.IsEmpty() || !IsDigit(number[0]))
            number.Insert(0, '0');
        number = sign + number;
    }
    // The test for a '.' protects whole numbers, since "100" must not become "10". With "100.00"
    // the loop stops at the point.
    if (number.GetLength() > width && number.Find('.') >= 0) {
        while (number.GetLength() > width && number.EndsWith('0'))
            number.Delete(number.GetLength() - 1, 1);
    }
    // Runs even when the text already fits. "3.000" with width 2 is cut to "3." and ends as "3".
    if (number.EndsWith('.'))
        number.Delete(number.GetLength() - 1, 1);
}

} // namespace

// The text pointer is set before Format runs, because Format works on this same object while it is
// still being constructed.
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

// Splits the format into leading text, one conversion and the rest, so that only the number is
// shortened. In "%08.3f mm" the conversion is "%08.3f" and " mm" is added unchanged. The rest only
// has its "%%" resolved, so a second conversion there would be copied as text.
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
    // Without an 'f' the conversion reaches to the end of the format and its result is not
    // shortened.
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

} // namespace KS
