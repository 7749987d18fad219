// Text forms of env values: a small backtracking parser for numbers and number arrays, the
// written forms, and the binary form ENV_BIN (version digit, mark byte 0xD0, escaped bytes).
#include "ksclb/KSEnvDataConvert.h"

#include "ksclb/Ks.h"
#include "ksclb/KsInternal.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace KS::envconvert {
namespace {

constexpr const char* kSource = "KSEnvDataConvert";
constexpr unsigned char kBinaryMark = 0xD0;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSign(char c) { return c == '+' || c == '-'; }
bool IsExponentLetter(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

const char* SkipBlanks(const char* p)
{
    while (IsBlank(*p))
        ++p;
    return p;
}

const char* SkipDigits(const char* p)
{
    while (IsDigit(*p))
        ++p;
    return p;
}

// The end of a value: the end of the text or one line end (what follows it is not looked at).
bool AtEnd(const char* p) { return *p == '\0' || *p == '\n' || *p == '\r'; }

// [sign] digit {digit}; the end of the match or none.
const char* MatchInteger(const char* p)
{
    if (IsSign(*p))
        ++p;
    const char* digits = SkipDigits(p);
    return digits == p ? nullptr : digits;
}

// [sign] mantissa [letter [[sign] digit] {digit}]: the first of exponent number, decimal and
// integer that matches. The mantissa holds at least one digit and at most one point.
const char* MatchReal(const char* p)
{
    if (IsSign(*p))
        ++p;
    const char* q = SkipDigits(p);
    const bool before = q != p;
    bool after = false;
    if (*q == '.') {
        const char* r = SkipDigits(q + 1);
        after = r != q + 1;
        if (!before && !after)
            return nullptr;
        q = r;
    } else if (!before) {
        return nullptr;
    }
    if (!IsExponentLetter(*q))
        return q;
    ++q;
    if (IsSign(*q) && IsDigit(q[1]))
        ++q;
    return SkipDigits(q);
}

// A token's text as a C string for the conversion functions ('d' read as 'e').
class TokenText {
public:
    TokenText(const char* from, const char* to)
    {
        const size_t n = static_cast<size_t>(to - from);
        if (n < sizeof m_small) {
            m_text = m_small;
        } else {
            m_big.assign(n + 1, '\0');
            m_text = m_big.data();
        }
        for (size_t i = 0; i < n; ++i)
            m_text[i] = (from[i] == 'd' || from[i] == 'D') ? 'e' : from[i];
        m_text[n] = '\0';
    }
    TokenText(const TokenText&) = delete;
    TokenText& operator=(const TokenText&) = delete;
    const char* c_str() const { return m_text; }

private:
    char m_small[64];
    std::string m_big;
    char* m_text;
};

long ToLong(const char* from, const char* to)
{
    TokenText text(from, to);
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<long>(v);
}

double ToDouble(const char* from, const char* to)
{
    TokenText text(from, to);
    return strtod_l(text.c_str(), nullptr, ksclb::CLocale());
}

// The sink of the array readers.
template <class T>
struct Sink {
    T* out;
    long room;
    long stored = 0;
    bool overflow = false;
    void Put(T v)
    {
        if (out == nullptr || stored >= room) {
            overflow = true;
            return;
        }
        out[stored++] = v;
    }
};

template <class T, const char* (*Match)(const char*), T (*Convert)(const char*, const char*)>
EKSEnvError ParseScalar(const char* text, T& value)
{
    const char* p = SkipBlanks(text);
    const char* end = Match(p);
    if (end == nullptr)
        return KSENV_SYNTAX;
    value = Convert(p, end);
    return AtEnd(SkipBlanks(end)) ? KSENV_OK : KSENV_SYNTAX;
}

template <class T, const char* (*Match)(const char*), T (*Convert)(const char*, const char*)>
EKSEnvError ParseArray(const char* text, long& count, T* out)
{
    Sink<T> sink{out, count < 0 ? 0 : count};
    count = 0;
    const char* p = SkipBlanks(text);
    for (;;) {
        const char* end = Match(p);
        if (end == nullptr)
            return KSENV_SYNTAX;
        sink.Put(Convert(p, end));
        p = SkipBlanks(end);
        if (*p != ',')
            break;
        p = SkipBlanks(p + 1);
    }
    if (!AtEnd(p))
        return KSENV_SYNTAX;
    if (sink.overflow)
        return KSENV_SMALL_BUFFER;
    count = sink.stored;
    return KSENV_OK;
}

// Byte -> code letter of the binary form (0: the byte stands for itself).
char CodeOf(unsigned char byte)
{
    switch (byte) {
    case 0xFF: return 'F';
    case 0x00: return '0';
    case 0x0A: return 'n';
    case 0x0D: return 'r';
    case 0x1A: return 'A';
    case 0x20: return 'p';
    case 0x2C: return 'm';
    case 0x3B: return 's';
    case 0x3D: return 'e';
    case 0x5B: return 'O';
    case 0x5C: return 'b';
    case 0x5D: return 'C';
    case 0x5F: return '_';
    case 0x7B: return 'o';
    case 0x7D: return 'c';
    default: return 0;
    }
}

// The tab, which the env text cuts from the end of a value like a blank, is escaped as the last
// byte of a value; only version 3 of the form knows its code, so that a reader of versions 1
// and 2 refuses such a value instead of reading another byte.
constexpr unsigned char kTab = 0x09;
constexpr char kTabCode = 't';
constexpr int kVersionOfTab = 3;

// Code letter -> byte; false for an unknown code of that version.
bool ByteOf(char code, int version, unsigned char& byte)
{
    if (code == kTabCode && version >= kVersionOfTab) {
        byte = kTab;
        return true;
    }
    for (int b = 0; b < 256; ++b) {
        const char c = CodeOf(static_cast<unsigned char>(b));
        if (c != 0 && c == code && !(version == 1 && c == 'A')) {
            byte = static_cast<unsigned char>(b);
            return true;
        }
    }
    return false;
}

} // namespace

EKSEnvError ParseLong(const char* text, long& value)
{
    return ParseScalar<long, MatchInteger, ToLong>(text, value);
}

EKSEnvError ParseDouble(const char* text, double& value)
{
    return ParseScalar<double, MatchReal, ToDouble>(text, value);
}

EKSEnvError ParseLongs(const char* text, long& count, long* out)
{
    return ParseArray<long, MatchInteger, ToLong>(text, count, out);
}

EKSEnvError ParseDoubles(const char* text, long& count, double* out)
{
    return ParseArray<double, MatchReal, ToDouble>(text, count, out);
}

bool FitsLong32(long value) { return value >= INT32_MIN && value <= INT32_MAX; }

std::string FormatLong(long value) { return ksclb::Format("%ld", value); }
std::string FormatDouble(double value) { return ksclb::Format("%.13g", value); }
std::string FormatFloat(float value) { return ksclb::Format("%f", static_cast<double>(value)); }

template <class T>
std::string FormatArray(long count, const T* values, std::string (*format)(T))
{
    std::string text;
    for (long i = 0; i < count; ++i) {
        if (i > 0)
            text += ',';
        text += format(values[i]);
    }
    return text;
}

std::string FormatLongs(long count, const long* values) { return FormatArray(count, values, FormatLong); }

std::string FormatDoubles(long count, const double* values)
{
    return FormatArray(count, values, FormatDouble);
}

size_t BinaryRoom(size_t len) { return 2 * len + 11; }

size_t EncodeBinary(const char* data, size_t len, char* out)
{
    const bool tabAtEnd = len > 0 && static_cast<unsigned char>(data[len - 1]) == kTab;
    char* p = out;
    *p++ = tabAtEnd ? static_cast<char>('0' + kVersionOfTab) : '2';
    *p++ = static_cast<char>(kBinaryMark);
    for (size_t i = 0; i < len; ++i) {
        const char code = tabAtEnd && i == len - 1 ? kTabCode : CodeOf(static_cast<unsigned char>(data[i]));
        if (code != 0) {
            *p++ = '_';
            *p++ = code;
        } else {
            *p++ = data[i];
        }
    }
    *p = '\0';
    return static_cast<size_t>(p - out);
}

EKSEnvError DecodeBinary(const char* text, long* len, char* buf)
{
    if (text == nullptr || len == nullptr || buf == nullptr)
        return KSENV_FAILED;
    const long room = *len;
    char* end = nullptr;
    const long version = std::strtol(text, &end, 10);
    if (static_cast<unsigned char>(*end) != kBinaryMark) {
        const size_t n = std::strlen(text);
        if (room < 1 || n + 1 > static_cast<unsigned long>(room)) {
            ks_message("Small buffer", nullptr, nullptr, kSource, __LINE__);
            return KSENV_SMALL_BUFFER;
        }
        std::memcpy(buf, text, n + 1);
        *len = static_cast<long>(n);
        return KSENV_OK;
    }
    if (version < 1 || version > kVersionOfTab) {
        ks_message("Incorrect version of ENV_BIN", nullptr, nullptr, kSource, __LINE__);
        return KSENV_FAILED;
    }
    if (room < 1) {
        ks_message("Small buffer", nullptr, nullptr, kSource, __LINE__);
        return KSENV_SMALL_BUFFER;
    }
    long n = 0;
    for (const char* p = end + 1; *p != '\0'; ++p) {
        unsigned char byte = static_cast<unsigned char>(*p);
        if (*p == '_') {
            const char code = p[1];
            if (code == '\0' || !ByteOf(code, static_cast<int>(version), byte)) {
                ks_message("Unknown '_'-symbol", nullptr, nullptr, kSource, __LINE__);
                byte = 0;
            }
            if (code != '\0')
                ++p;
        }
        buf[n++] = static_cast<char>(byte);
        if (n >= room) {
            ks_message("Small buffer", nullptr, nullptr, kSource, __LINE__);
            return KSENV_SMALL_BUFFER;
        }
        if (p[0] == '_' && p[1] == '\0')
            break;
    }
    *len = n;
    return KSENV_OK;
}

} // namespace KS::envconvert
