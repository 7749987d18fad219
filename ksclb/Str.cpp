// The str_ and convert_ families: bounded string functions, comparisons, number conversions.
#include "ksclb/Str.h"

#include "ksclb/Heap.h"
#include "ksclb/Ini.h"
#include "ksclb/Ks.h"
#include "ksclb/KsInternal.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kSource = "Str";

const char* OrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

unsigned char Lower(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

unsigned char Upper(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// Case-insensitive comparison of the C locale: ASCII letters only.
int CompareNoCase(const char* a, const char* b)
{
    const auto* x = reinterpret_cast<const unsigned char*>(OrEmpty(a));
    const auto* y = reinterpret_cast<const unsigned char*>(OrEmpty(b));
    for (;; ++x, ++y) {
        const int d = Lower(*x) - Lower(*y);
        if (d != 0 || *x == 0)
            return d;
    }
}

// Replaces the occurrence of old at `at` by repl; the caller has checked the room.
void ReplaceAt(char* text, size_t length, size_t at, size_t oldLength, const char* repl,
               size_t replLength)
{
    std::memmove(text + at + replLength, text + at + oldLength, length - at - oldLength + 1);
    std::memcpy(text + at, repl, replLength);
}

} // namespace

char* str_cpy(char* dst, const char* src)
{
    if (dst == nullptr)
        return nullptr;
    std::strcpy(dst, OrEmpty(src));
    return dst;
}

char* str_alloc(const char* src)
{
    if (src == nullptr)
        return nullptr;
    const size_t n = std::strlen(src);
    auto* copy = static_cast<char*>(heap_calloc(n + 1, 1));
    if (copy != nullptr)
        std::memcpy(copy, src, n);
    return copy;
}

char* str_ncpy(char* dst, const char* src, int n)
{
    if (dst == nullptr || n < 1)
        return nullptr;
    const char* s = OrEmpty(src);
    const size_t count = strnlen(s, static_cast<size_t>(n));
    std::memmove(dst, s, count); // the source may lie in the destination
    dst[count] = '\0';
    return dst;
}

char* str_pcpy(char* dst, const char* src, int from, int to)
{
    if (dst == nullptr)
        return nullptr;
    const char* s = OrEmpty(src);
    const int length = static_cast<int>(std::strlen(s));
    if (from < 0 || to < 0 || from > to || from >= length) {
        dst[0] = '\0';
        return dst;
    }
    const int last = to < length ? to : length - 1;
    const size_t count = static_cast<size_t>(last - from + 1);
    std::memmove(dst, s + from, count);
    dst[count] = '\0';
    return dst;
}

char* str_cat(char* dst, const char* src)
{
    if (dst == nullptr)
        return nullptr;
    std::strcat(dst, OrEmpty(src));
    return dst;
}

char* str_ncat(char* dst, const char* src, short n)
{
    if (dst == nullptr)
        return nullptr;
    if (n <= 0) // a negative count appends nothing
        return dst;
    std::strncat(dst, OrEmpty(src), static_cast<size_t>(n));
    return dst;
}

char* str_pcat(char* dst, const char* src, int from, int to)
{
    if (dst == nullptr)
        return nullptr;
    if (from < 0 || to < 0 || from > to)
        return dst;
    const char* s = OrEmpty(src);
    const int length = static_cast<int>(std::strlen(s));
    if (from >= length)
        return dst;
    const int last = to < length ? to : length - 1;
    std::strncat(dst, s + from, static_cast<size_t>(last - from + 1));
    return dst;
}

char* str_ins(char* text, int size, int pos, const char* ins)
{
    if (text == nullptr || size < 1 || pos < 0 || ins == nullptr) {
        ks_error("str_ins: Falsche Parameter", nullptr, nullptr, kSource, __LINE__);
        return nullptr;
    }
    const size_t length = std::strlen(text);
    if (static_cast<size_t>(pos) > length) {
        ks_error("str_ins: Index zu groß", nullptr, nullptr, kSource, __LINE__);
        return nullptr;
    }
    if (length == 0) {
        if (size > 1)
            str_ncpy(text, ins, size - 1); // a longer text is cut to the buffer
        return text;
    }
    const size_t insLength = std::strlen(ins);
    if (insLength == 0)
        return text;
    if (length + insLength >= static_cast<size_t>(size)) {
        ks_error("str_ins: Buffer zu klein", nullptr, nullptr, kSource, __LINE__);
        return nullptr;
    }
    std::memmove(text + pos + insLength, text + pos, length - static_cast<size_t>(pos) + 1);
    std::memcpy(text + pos, ins, insLength);
    return text;
}

char* str_repl(char* text, int size, const char* old_text, const char* new_text)
{
    if (text == nullptr || old_text == nullptr || new_text == nullptr) {
        ks_error("str_repl : Falsche Parameter", nullptr, nullptr, kSource, __LINE__);
        return nullptr;
    }
    if (old_text[0] == '\0')
        return text;
    char* found = std::strstr(text, old_text);
    if (found == nullptr)
        return nullptr;
    const size_t length = std::strlen(text);
    const size_t oldLength = std::strlen(old_text);
    const size_t newLength = std::strlen(new_text);
    if (size < 1 || length - oldLength + newLength + 1 > static_cast<size_t>(size)) {
        ks_error("str_repl : Buffer zu klein", nullptr, nullptr, kSource, __LINE__);
        return nullptr;
    }
    ReplaceAt(text, length, static_cast<size_t>(found - text), oldLength, new_text, newLength);
    return text;
}

int str_repl_all(char* text, int size, const char* old_text, const char* new_text)
{
    if (text == nullptr || old_text == nullptr || new_text == nullptr) {
        ks_error("str_repl_all : Falsche Parameter", nullptr, nullptr, kSource, __LINE__);
        return 0;
    }
    if (old_text[0] == '\0')
        return 0;
    const size_t oldLength = std::strlen(old_text);
    const size_t newLength = std::strlen(new_text);
    size_t length = std::strlen(text);
    int count = 0;
    size_t from = 0;
    while (char* found = std::strstr(text + from, old_text)) {
        if (size < 1 || length - oldLength + newLength + 1 > static_cast<size_t>(size)) {
            ks_error("str_repl_all : Buffer zu klein", nullptr, nullptr, kSource, __LINE__);
            return -1;
        }
        const size_t at = static_cast<size_t>(found - text);
        ReplaceAt(text, length, at, oldLength, new_text, newLength);
        length = length - oldLength + newLength;
        from = at + newLength;
        ++count;
    }
    return count;
}

int str_printf(char* buffer, size_t size, const char* format, ...)
{
    if (buffer == nullptr || size == 0 || format == nullptr) {
        ksclb::ReportInvalidParameter(buffer == nullptr || size == 0 ? "(buffer != NULL && size > 0)"
                                                                    : "(format != NULL)",
                                      "str_printf");
        return -1;
    }
    va_list args;
    va_start(args, format);
    int n;
    {
        ksclb::CLocaleScope scope;
        n = std::vsnprintf(buffer, size, format, args);
    }
    va_end(args);
    if (n < 0 || static_cast<size_t>(n) >= size) {
        // The text is not cut: a text that does not fit is no result.
        buffer[0] = '\0';
        ksclb::ReportInvalidParameter("(\"Buffer too small\", 0)", "str_printf");
        return -1;
    }
    return n;
}

char* str_rpt(char c, int n)
{
    static char buffer[256];
    if (n < 1)
        n = 0;
    if (n > 255)
        n = 255;
    std::memset(buffer, c, static_cast<size_t>(n));
    buffer[n] = '\0';
    return buffer;
}

int str_eq(const char* a, const char* b)
{
    return std::strcmp(OrEmpty(a), OrEmpty(b)) == 0 ? 1 : 0;
}

int str_ieq(const char* a, const char* b)
{
    return CompareNoCase(a, b) == 0 ? 1 : 0;
}

int str_cmp(const char* a, const char* b)
{
    const int d = std::strcmp(OrEmpty(a), OrEmpty(b)); // strcmp compares unsigned bytes
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

int str_icmp(const char* a, const char* b)
{
    return CompareNoCase(a, b);
}

int str_ncmp(const char* a, const char* b, int n)
{
    if (n < 1)
        return 0;
    return std::strncmp(OrEmpty(a), OrEmpty(b), static_cast<size_t>(n));
}

int str_len(const char* text)
{
    return static_cast<int>(std::strlen(OrEmpty(text)));
}

char* str_chr(const char* text, int c)
{
    return text != nullptr ? const_cast<char*>(std::strchr(text, c)) : nullptr;
}

char* str_rchr(const char* text, int c)
{
    return text != nullptr ? const_cast<char*>(std::strrchr(text, c)) : nullptr;
}

int str_ichr(const char* text, int c)
{
    const char* found = str_chr(text, c);
    return found != nullptr ? static_cast<int>(found - text) : -1;
}

int str_irchr(const char* text, int c)
{
    const char* found = str_rchr(text, c);
    return found != nullptr ? static_cast<int>(found - text) : -1;
}

char* str_pos(const char* text, const char* sub)
{
    if (text == nullptr || sub == nullptr)
        return nullptr;
    return const_cast<char*>(std::strstr(text, sub));
}

int str_ipos(const char* text, const char* sub)
{
    const char* found = str_pos(text, sub);
    return found != nullptr ? static_cast<int>(found - text) : -1;
}

char* str_tok(char* text, const char* delimiters)
{
    static char* tokenPosition = nullptr; // the runtime tokenizer's position
    static char* listEntry = nullptr;     // the entry of the NUL list returned last
    if (delimiters != nullptr) {
        if (text == nullptr && tokenPosition == nullptr)
            return nullptr; // no text was started: nothing to continue
        return strtok_r(text, delimiters, &tokenPosition);
    }
    if (text != nullptr) {
        listEntry = text;
    } else {
        if (listEntry == nullptr) {
            ks_error("The str_tok was called with wrong parameter <source>.", nullptr, nullptr, kSource,
                     __LINE__);
            return nullptr;
        }
        if (listEntry[0] != '\0') // at the end the position stays on the empty entry
            listEntry += std::strlen(listEntry) + 1;
    }
    return listEntry[0] != '\0' ? listEntry : nullptr;
}

namespace {

// The letters of the system code page beyond ASCII: the Latin-1 letters and the few of the
// Windows code page above them. Each pair's UTF-8 forms are two bytes long, so that a text keeps
// its length. "ß" has no capital letter of its own and stays.
constexpr char16_t kLatinCasePairs[][2] = {{0x0152, 0x0153}, {0x0160, 0x0161}, {0x0178, 0x00FF}, {0x017D, 0x017E}};

char16_t LatinCase(char16_t c, bool upper)
{
    if (upper ? (c >= 0xE0 && c <= 0xFE && c != 0xF7) : (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return upper ? c - 0x20 : c + 0x20;
    for (const auto& pair : kLatinCasePairs) {
        if (c == pair[upper ? 1 : 0])
            return pair[upper ? 0 : 1];
    }
    return c;
}

// Maps the case of every letter of the text in place: ASCII letters byte by byte, the other
// letters of the system code page in their two-byte UTF-8 forms; all other bytes stay.
char* MapCase(char* text, bool upper)
{
    if (text == nullptr)
        return nullptr;
    auto* p = reinterpret_cast<unsigned char*>(text);
    for (; *p != '\0'; ++p) {
        if (*p < 0x80) {
            *p = upper ? Upper(*p) : Lower(*p);
            continue;
        }
        if (*p < 0xC2 || *p > 0xDF || (p[1] & 0xC0) != 0x80)
            continue; // not the start of a two-byte form
        const auto c = static_cast<char16_t>(((p[0] & 0x1F) << 6) | (p[1] & 0x3F));
        const char16_t mapped = LatinCase(c, upper);
        p[0] = static_cast<unsigned char>(0xC0 | (mapped >> 6));
        p[1] = static_cast<unsigned char>(0x80 | (mapped & 0x3F));
        ++p;
    }
    return text;
}

} // namespace

char* str_cap(char* text)
{
    return MapCase(text, true);
}

char* str_low(char* text)
{
    return MapCase(text, false);
}

char* str_ltrim(char* text)
{
    if (text == nullptr)
        return nullptr;
    size_t skip = 0;
    while (text[skip] == ' ')
        ++skip;
    if (skip > 0)
        std::memmove(text, text + skip, std::strlen(text + skip) + 1);
    return text;
}

char* str_rtrim(char* text)
{
    if (text == nullptr)
        return nullptr;
    size_t length = std::strlen(text);
    while (length > 0 && text[length - 1] == ' ')
        --length;
    text[length] = '\0';
    return text;
}

char* str_trim(char* text)
{
    return str_ltrim(str_rtrim(text));
}

namespace {

struct HeapText {
    char* text;
    explicit HeapText(const char* src) : text(str_alloc(src)) {}
    ~HeapText() { heap_free(text); }
    HeapText(const HeapText&) = delete;
    HeapText& operator=(const HeapText&) = delete;
};

} // namespace

namespace {

// The escape sequences: a backslash and a letter for a character.
constexpr char kEscapeLetters[] = {'"', '\'', '\\', 'a', 'b', 'f', 'n', 'r', 't', 'v'};
constexpr char kEscapeValues[] = {34, 39, 92, 7, 8, 12, 10, 13, 9, 11};

// Runs a conversion over a copy of src; the output goes to dst, or over src when dst is null.
template <class Step>
char* ConvertCopy(char* dst, char* src, Step step)
{
    if (src == nullptr)
        return dst;
    HeapText copy(src);
    if (copy.text == nullptr)
        return nullptr;
    char* out = dst != nullptr ? dst : src;
    char* o = out;
    for (const char* p = copy.text; *p != '\0'; ++p)
        step(p, o);
    *o = '\0';
    return out;
}

} // namespace

char* str_stoe(char* dst, char* src)
{
    return ConvertCopy(dst, src, [](const char*& p, char*& o) {
        const void* hit = p[0] == '\\' && p[1] != '\0' ? std::memchr(kEscapeLetters, p[1], sizeof kEscapeLetters)
                                                        : nullptr;
        if (hit == nullptr) {
            *o++ = *p; // a backslash before another character stays; that one is taken on its own
            return;
        }
        *o++ = kEscapeValues[static_cast<const char*>(hit) - kEscapeLetters];
        ++p;
    });
}

char* str_etos(char* dst, char* src)
{
    return ConvertCopy(dst, src, [](const char*& p, char*& o) {
        const void* hit = std::memchr(kEscapeValues, *p, sizeof kEscapeValues);
        if (hit == nullptr) {
            *o++ = *p;
            return;
        }
        *o++ = '\\';
        *o++ = kEscapeLetters[static_cast<const char*>(hit) - kEscapeValues];
    });
}

namespace {

// The code of a German letter of the DOS code pages in the Windows code page (its Latin-1
// code point), or 0.
unsigned char DosLetter(unsigned char c)
{
    switch (c) {
    case 0x81: return 0xFC; // ü
    case 0x84: return 0xE4; // ä
    case 0x8E: return 0xC4; // Ä
    case 0x94: return 0xF6; // ö
    case 0x99: return 0xD6; // Ö
    case 0x9A: return 0xDC; // Ü
    case 0xE1: return 0xDF; // ß
    default: return 0;
    }
}

bool DosToWinSwitch()
{
    static long value = -1;
    if (value == -1) {
        long read = 0;
        value = ksclb::Configuration().systemNumber("DosToWin", &read) == 0 ? read : 0;
        if (value == -1)
            value = 1;
    }
    return value != 0;
}

// The converted text, or the text itself when nothing is to be done. In place each letter
// becomes its one byte of the Windows code page, so the text keeps its length; in UTF-8 each
// takes two bytes and the result must fit the buffer's size (else null, the text unchanged).
char* ConvertDos(char* text, size_t size, bool utf8, int skip)
{
    if (text == nullptr || text[0] == '\0' || skip != 0 || !DosToWinSwitch())
        return text;
    auto* p = reinterpret_cast<unsigned char*>(text);
    if (!utf8) {
        for (; *p != '\0'; ++p) {
            if (const unsigned char code = DosLetter(*p); code != 0)
                *p = code;
        }
        return text;
    }
    std::string out;
    for (; *p != '\0'; ++p) {
        const unsigned char code = DosLetter(*p);
        if (code == 0) {
            out += static_cast<char>(*p);
            continue;
        }
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    if (out.size() + 1 > size)
        return nullptr;
    std::memcpy(text, out.c_str(), out.size() + 1);
    return text;
}

} // namespace

char* dos_to_win(char* text, int skip)
{
    return ConvertDos(text, 0, false, skip);
}

char* dos_to_win_n(char* text, size_t size, int skip)
{
    return ConvertDos(text, size, true, skip);
}

double convert_stod(const char* text)
{
    if (text == nullptr)
        return 0.0;
    return strtod_l(text, nullptr, ksclb::CLocale());
}

long convert_stol(const char* text)
{
    if (text == nullptr)
        return 0;
    errno = 0;
    const long long value = strtoll_l(text, nullptr, 10, ksclb::CLocale());
    // A long of the files and interfaces is 32 bits: larger numbers stop at its limits.
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<long>(value);
}

int convert_dtos(double value, long width, long decimals, char* dst)
{
    if (dst == nullptr)
        return 0;
    ksclb::CLocaleScope scope;
    return std::sprintf(dst, "%*.*f", static_cast<int>(width), static_cast<int>(decimals), value);
}

int convert_ltos(long value, long width, char* dst)
{
    if (dst == nullptr)
        return 0;
    ksclb::CLocaleScope scope;
    return std::sprintf(dst, "%*ld", static_cast<int>(width), value);
}
