// Window utilities: name and date comparison, font files, the message pump.
#include "ksclb/Wu.h"

#include "ksclb/Clock.h"
#include "ksclb/KsInternal.h"
#include "platform/fonts/Fonts.h"
#include "platform/win/Window.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

bool IsAlnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }

char Lower(char c) { return IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

// Folds only A-Z and compares unsigned bytes; when one text is the start of the other, the shorter
// comes first. The result can be any difference of two bytes, so callers may rely on its sign
// alone.
int CompareNoCase(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int d = static_cast<unsigned char>(Lower(a[i])) - static_cast<unsigned char>(Lower(b[i]));
        if (d != 0)
            return d;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// The next piece: up to and with the next separator (any byte but a digit or an ASCII letter).
std::string_view NextPiece(std::string_view& text)
{
    size_t end = 0;
    while (end < text.size() && IsAlnum(text[end]))
        ++end;
    // The separator belongs to the piece, so a non-empty text always gives up at least one byte
    // and the loop in wu_ANCmp ends. Bytes above 0x7F count as separators, so each byte of a UTF-8
    // umlaut ends a piece.
    if (end < text.size())
        ++end;
    const std::string_view piece = text.substr(0, end);
    text.remove_prefix(end);
    return piece;
}

long Number(std::string_view digits)
{
    long value = 0;
    for (char c : digits) {
        // Stops while value * 10 + 9 would still fit into a long, so the next step cannot
        // overflow. Numbers beyond that all become LONG_MAX and compare as equal.
        if (value > (LONG_MAX - 9) / 10)
            return LONG_MAX;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The upper/lower case rule: the first position where one text has an upper-case letter and the
// other a lower-case one decides.
int CaseRule(std::string_view a, std::string_view b)
{
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (IsUpper(a[i]) && IsLower(b[i]))
            return -1;
        if (IsLower(a[i]) && IsUpper(b[i]))
            return 1;
    }
    return 0;
}

// Two texts around a number: differing texts decide by the whole pieces, equal ones by case,
// then the numbers. 0 lets the next pair decide.
int CompareAroundNumbers(std::string_view pa, std::string_view pb, std::string_view ta, std::string_view tb,
                         long na, long nb)
{
    if (CompareNoCase(ta, tb) != 0)
        return CompareNoCase(pa, pb);
    if (const int byCase = CaseRule(ta, tb); byCase != 0)
        return byCase;
    return na > nb ? 1 : na < nb ? -1 : 0;
}

// Drops the separators first, so "a-1" and "a 1" come out equal. Numbers count by value when both
// pieces end in digits or, failing that, when both begin with digits; other pairs are compared as
// text without case.
int ComparePieces(std::string_view pa, std::string_view pb)
{
    if (!pa.empty() && !IsAlnum(pa.back()))
        pa.remove_suffix(1);
    if (!pb.empty() && !IsAlnum(pb.back()))
        pb.remove_suffix(1);
    const auto trailingDigits = [](std::string_view p) {
        size_t i = p.size();
        while (i > 0 && IsDigit(p[i - 1]))
            --i;
        return i;
    };
    const size_t ia = trailingDigits(pa), ib = trailingDigits(pb);
    // For "Wand9" and "Wand10" both texts are "Wand" and 9 < 10 decides, where comparing bytes
    // would put "Wand10" first. A piece of digits alone has an empty text before its number.
    if (ia < pa.size() && ib < pb.size())
        return CompareAroundNumbers(pa, pb, pa.substr(0, ia), pb.substr(0, ib), Number(pa.substr(ia)),
                                    Number(pb.substr(ib)));
    // A piece that was only a separator is empty by now, and front() needs at least one character,
    // so emptiness is tested first.
    if (pa.empty() || pb.empty() || !IsDigit(pa.front()) || !IsDigit(pb.front()))
        return CompareNoCase(pa, pb);
    const auto leadingDigits = [](std::string_view p) {
        size_t i = 0;
        while (i < p.size() && IsDigit(p[i]))
            ++i;
        return i;
    };
    const size_t la = leadingDigits(pa), lb = leadingDigits(pb);
    return CompareAroundNumbers(pa, pb, pa.substr(la), pb.substr(lb), Number(pa.substr(0, la)),
                                Number(pb.substr(0, lb)));
}

struct DateFields {
    long values[6] = {}; // day, month, year, hour, minute, second
};

// Reads up to six numbers from the first 80 bytes. Fields the text does not reach stay 0, so
// "01.02.03" equals "01.02.03 00:00:00"; a null text gives six zeros.
DateFields ParseDate(const char* text)
{
    DateFields fields;
    std::string_view rest = text != nullptr ? std::string_view(text).substr(0, std::min<size_t>(std::strlen(text), 80))
                                            : std::string_view();
    for (int i = 0; i < 6 && !rest.empty(); ++i) {
        // Each separator ends a field, so two in a row give an empty field, which strtol reads as
        // 0. The field is copied because strtol needs a terminated string.
        const size_t cut = rest.find_first_of(". :");
        const std::string field(rest.substr(0, cut));
        fields.values[i] = std::strtol(field.c_str(), nullptr, 10);
        rest.remove_prefix(cut == std::string_view::npos ? rest.size() : cut + 1);
    }
    // Moves 80-99 below 0: 85 becomes -15 and sorts before year 0.
    if (fields.values[2] >= 80)
        fields.values[2] -= 100;
    return fields;
}

// Cuts from the last "(" if a ")" follows it, then trims spaces: "Arial (TrueType)" gives "Arial".
// A name that begins with its only "(" is kept whole. The result is a view into the caller's text.
std::string_view InstalledName(std::string_view name)
{
    const size_t open = name.rfind('(');
    if (open != std::string_view::npos && open > 0 && name.find(')', open) != std::string_view::npos)
        name = name.substr(0, open);
    while (!name.empty() && name.front() == ' ')
        name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    return name;
}

std::atomic<KS_YIELD_CALLBACK> g_yield{nullptr};
std::atomic<int> g_pump{1};

} // namespace

int wu_ANCmp(const char* a, const char* b)
{
    std::string_view ta = a != nullptr ? a : "", tb = b != nullptr ? b : "";
    if (ta.empty() || tb.empty())
        return CompareNoCase(ta, tb);
    while (!ta.empty() || !tb.empty()) {
        const std::string_view pa = NextPiece(ta), pb = NextPiece(tb);
        // An empty piece means that this text has run out, and the shorter text comes first:
        // "Wand" and "Wand 2" tie on the first piece, then "" stands against "2".
        if (pa.empty() || pb.empty())
            return CompareNoCase(pa, pb);
        if (const int result = ComparePieces(pa, pb); result != 0)
            return result;
    }
    return 0;
}

int wu_DateCmp(const char* a, const char* b)
{
    const DateFields fa = ParseDate(a), fb = ParseDate(b);
    // Indexes run from the most significant field down: year, month, day, then the time.
    // "31.12.99" comes before "01.01.00" because its year is -1.
    for (int i : {2, 1, 0, 3, 4, 5}) {
        if (fa.values[i] != fb.values[i])
            return fa.values[i] > fb.values[i] ? 1 : -1;
    }
    return 0;
}

int wu_GetFontFile(const char* fontName, char* buffer, int size)
{
    if (fontName == nullptr || buffer == nullptr || size < 1 || std::strlen(fontName) >= 260)
        return 0;
    // From here on a failed search leaves an empty text; when the argument check above fails, the
    // buffer is untouched.
    buffer[0] = '\0';
    for (const platform::fonts::InstalledFont& font : platform::fonts::InstalledFonts()) {
        if (font.fullName.size() > 259 || font.file.size() > 259)
            continue;
        // Only the installed name is cut and trimmed, so fontName must come without "(...)" or
        // outer spaces. The first match wins.
        if (CompareNoCase(InstalledName(font.fullName), fontName) == 0) {
            ksclb::CopyCut(buffer, static_cast<size_t>(size), font.file);
            return 1;
        }
    }
    return 0;
}

// Returns the callback just passed in, not the one it replaces. A null pointer turns the call off.
KS_YIELD_CALLBACK SetYieldCallback(KS_YIELD_CALLBACK callback)
{
    g_yield = callback;
    return callback;
}

int switch_Yield_and_PeekMessage(int mode)
{
    if (mode == 0 || mode == 1)
        g_pump = mode;
    return g_pump;
}

void Yield_and_PeekMessage(void)
{
    ksTimerUpdateHwnd();
    // The pointer is read once, so the test and the call use the same value even if another thread
    // changes it in between.
    if (const KS_YIELD_CALLBACK callback = g_yield)
        callback();
    platform::win::MSG message;
    // The switch is read again before each message, so a callback or message handler that turns it
    // off ends the loop before the next fetch.
    while (g_pump != 0 && platform::win::PeekMessage(message, true))
        platform::win::DispatchMessage(message);
}
