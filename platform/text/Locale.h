#pragma once
// The locale service of the suite's strings: collation, case mapping and character classes.
// "C" (also "POSIX", "C.UTF-8") compares bytes and maps only ASCII letters; any other name is a
// locale of ICU ("de_DE", "de_DE.UTF-8", "de-DE", "en_US@collation=phonebook"), because the
// machines have no system locales beyond C. Texts are UTF-8.
#include <atomic>
#include <locale.h>
#include <memory>
#include <string>
#include <string_view>

namespace platform::text {

// Character classes of the byte-oriented tests.
enum CharClass : unsigned {
    kUpper = 0x1,
    kLower = 0x2,
    kDigit = 0x4,
    kSpace = 0x8,
    kXdigit = 0x80,
    kAlpha = 0x103,  // upper, lower or other alphabetic
};

class Locale {
public:
    virtual ~Locale() = default;

    // The locale of a name; null when the name is no locale ("xx_YY", "German_Germany.1252").
    static std::unique_ptr<Locale> Create(std::string_view name);
    // The name of the process's default: LC_ALL, then LC_COLLATE, then LANG; "C" when none
    // names a locale.
    static std::string DefaultName();

    // The canonical name: "C" or the ICU locale id ("de_DE").
    virtual const std::string& Name() const = 0;
    virtual bool IsC() const = 0;

    // Collation: negative, 0 or positive; 0 only for equal texts (a tie of the collation
    // between texts that differ is broken by their bytes). NoCase ignores case differences
    // (and only those): 0 only when the case-folded texts are equal.
    virtual int Compare(std::string_view a, std::string_view b) const = 0;
    virtual int CompareNoCase(std::string_view a, std::string_view b) const = 0;

    // Case mapping of a whole text (its length may change: "ß" upper-cases to "SS").
    virtual std::string ToLower(std::string_view text) const = 0;
    virtual std::string ToUpper(std::string_view text) const = 0;
    // Lower case for searching: each character that lower-cases to a character of the same
    // byte length is mapped, the others stay, so that positions in the result are positions
    // in the text.
    virtual std::string ToLowerSameLength(std::string_view text) const = 0;
    // Case mapping of one byte; bytes above 0x7F stay as they are.
    virtual char ToLower(char c) const = 0;
    virtual char ToUpper(char c) const = 0;

    // Whether a byte is in one of the classes of mask; bytes above 0x7F are in none.
    virtual bool IsClass(char c, unsigned mask) const = 0;
};

// The locale of the process's strings, created from DefaultName() on first use.
const Locale& CurrentLocale();

namespace detail {
// Whether the locale of the process is "C"; false until CurrentLocale() has first created it.
extern std::atomic<bool> g_currentIsC;
} // namespace detail

// Whether byte order is the collation of the process, answered without a call: the short path
// of the strings' comparisons. False also before the locale's first use (the caller then asks
// CurrentLocale(), which creates it).
inline bool CurrentLocaleIsC() noexcept
{
    return detail::g_currentIsC.load(std::memory_order_acquire);
}
// Replaces it. An unknown name selects the default; returns whether the named one was set.
// Locales that are replaced stay alive until the process ends, so a comparison running in
// another thread never sees a freed locale.
bool SetCurrentLocale(std::string_view name);

// The C library's "C" locale, for reading and writing numbers with '.' (strtod_l, uselocale)
// whatever locale a caller of the suite may have set with setlocale.
locale_t ClassicLocale();

} // namespace platform::text
