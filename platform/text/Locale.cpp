/*
 * Provides the locale of the process's strings in two kinds: one works on bytes and ASCII letters,
 * the other leaves collation and case mapping to ICU. A name from the caller or the environment is
 * checked and brought to ICU's form before a locale is built from it. The current locale is
 * published through an atomic pointer, so after the first use readers take no lock. Replacements
 * go through a mutex, and replaced objects are kept because readers hold plain references. A
 * separate flag repeats whether the current locale is "C" and is stored after the pointer.
 */
#include "platform/text/Locale.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/uloc.h>
#include <unicode/utf8.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace platform::text {

std::atomic<bool> detail::g_currentIsC{false};

namespace {

// --- names ------------------------------------------------------------------------------------

bool IsCName(std::string_view name)
{
    // Without a '.' or '@' the search gives npos and substr keeps the whole name; "C.UTF-8" is cut
    // to "C".
    const std::string_view base = name.substr(0, name.find_first_of(".@"));
    return base == "C" || base == "POSIX";
}

// "de_DE.UTF-8@euro" -> "de_DE@euro"; "de-DE" -> "de_DE".
std::string StripEncoding(std::string_view name)
{
    const auto dot = name.find('.');
    if (dot == std::string_view::npos)
        return std::string(name);
    // The '@' is looked for from the dot on. In "de_DE.UTF-8@euro" the dot is at 5 and the '@' at
    // 11, which leaves "de_DE" plus "@euro".
    const auto at = name.find('@', dot);
    std::string result(name.substr(0, dot));
    if (at != std::string_view::npos)
        result += name.substr(at);
    return result;
}

// The ICU id of a name, or "" when the name names no known language (and country).
std::string IcuLocaleId(std::string_view name)
{
    const std::string stripped = StripEncoding(name);
    if (stripped.empty())
        return {};
    std::array<char, ULOC_FULLNAME_CAPACITY> id{};
    UErrorCode status = U_ZERO_ERROR;
    uloc_canonicalize(stripped.c_str(), id.data(), static_cast<int32_t>(id.size()), &status);
    // The warning is no failure to ICU, but it means that the id filled the buffer without a
    // closing zero, and `id` is read as a C string below.
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING)
        return {};
    const icu::Locale locale(id.data());
    // ICU builds a Locale from any well-formed name, known or not. The three-letter ISO code comes
    // from its tables and is empty for an unknown language, which is how "xx_YY" is turned away.
    if (locale.isBogus() || *locale.getLanguage() == '\0' || *locale.getISO3Language() == '\0')
        return {};
    // A name without a country, such as "de", is fine; a country that is given must be known.
    if (*locale.getCountry() != '\0' && *locale.getISO3Country() == '\0')
        return {};
    return id.data();
}

// --- byte tables shared by both kinds of locale (the classes of ASCII) ----------------------

struct ByteTables {
    std::array<unsigned short, 128> classes{};
    std::array<char, 128> lower{};
    std::array<char, 128> upper{};

    ByteTables()
    {
        for (int c = 0; c < 128; ++c) {
            // A byte can be in several classes: 'a' gets kLower | kXdigit (0x82) and '7' gets
            // kDigit | kXdigit (0x84). kAlpha needs no bit of its own here, as its mask contains
            // kUpper and kLower.
            unsigned cls = 0;
            if (c >= 'A' && c <= 'Z')
                cls |= kUpper;
            if (c >= 'a' && c <= 'z')
                cls |= kLower;
            if (c >= '0' && c <= '9')
                cls |= kDigit | kXdigit;
            if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))
                cls |= kXdigit;
            // '\t' to '\r' is the range 9 to 13: tab, line feed, vertical tab, form feed and
            // carriage return.
            if (c == ' ' || (c >= '\t' && c <= '\r'))
                cls |= kSpace;
            classes[c] = static_cast<unsigned short>(cls);
            lower[c] = static_cast<char>((cls & kUpper) ? c + ('a' - 'A') : c);
            upper[c] = static_cast<char>((cls & kLower) ? c - ('a' - 'A') : c);
        }
    }

    static const ByteTables& Get()
    {
        static const ByteTables tables;
        return tables;
    }
};

int Sign(int v)
{
    return (v > 0) - (v < 0);
}

// Guards every index into the 128-entry tables. The cast is needed where char is signed: the byte
// 0xC3 would be negative there and pass as less than 0x80.
bool IsAscii(char c)
{
    return static_cast<unsigned char>(c) < 0x80;
}

// --- the "C" locale ---------------------------------------------------------------------------

class CLocale final : public Locale {
public:
    const std::string& Name() const override { return m_name; }
    bool IsC() const override { return true; }

    int Compare(std::string_view a, std::string_view b) const override
    {
        return a.compare(b);  // char_traits<char> compares as unsigned char
    }

    // Compares the lower-cased bytes of the common length first, then the sizes: "ab" against
    // "ABC" ties on two bytes and gives -1. Because letters are lowered and not raised, '_' (95)
    // sorts before 'A', which counts as 97.
    int CompareNoCase(std::string_view a, std::string_view b) const override
    {
        const std::size_t n = std::min(a.size(), b.size());
        for (std::size_t i = 0; i < n; ++i) {
            const auto ca = static_cast<unsigned char>(ToLower(a[i]));
            const auto cb = static_cast<unsigned char>(ToLower(b[i]));
            if (ca != cb)
                return ca < cb ? -1 : 1;
        }
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    }

    std::string ToLower(std::string_view text) const override
    {
        std::string result(text);
        for (char& c : result)
            c = ToLower(c);
        return result;
    }

    std::string ToUpper(std::string_view text) const override
    {
        std::string result(text);
        for (char& c : result)
            c = ToUpper(c);
        return result;
    }

    std::string ToLowerSameLength(std::string_view text) const override
    {
        // ASCII mapping replaces one byte by one byte, so the length cannot change.
        return ToLower(text);
    }

    char ToLower(char c) const override
    {
        return IsAscii(c) ? ByteTables::Get().lower[static_cast<unsigned char>(c)] : c;
    }

    char ToUpper(char c) const override
    {
        return IsAscii(c) ? ByteTables::Get().upper[static_cast<unsigned char>(c)] : c;
    }

    bool IsClass(char c, unsigned mask) const override
    {
        // One shared bit is enough, so a mask of several classes asks whether the byte is in at
        // least one of them.
        return IsAscii(c) && (ByteTables::Get().classes[static_cast<unsigned char>(c)] & mask);
    }

private:
    std::string m_name = "C";
};

// --- ICU locales ------------------------------------------------------------------------------

struct CaseMapCloser {
    void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

class IcuLocale final : public Locale {
public:
    // Returns null when ICU fails to supply the collator or the case map. Warnings pass U_FAILURE,
    // so a locale for which ICU falls back to more general collation data is still created.
    static std::unique_ptr<Locale> Create(const std::string& id)
    {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> collator(
            icu::Collator::createInstance(icu::Locale(id.c_str()), status));
        if (U_FAILURE(status) || !collator)
            return nullptr;
        std::unique_ptr<UCaseMap, CaseMapCloser> caseMap(ucasemap_open(id.c_str(), 0, &status));
        if (U_FAILURE(status) || !caseMap)
            return nullptr;
        return std::unique_ptr<Locale>(new IcuLocale(id, std::move(collator), std::move(caseMap)));
    }

    const std::string& Name() const override { return m_name; }
    bool IsC() const override { return false; }

    // The collation decides; where it sees a tie between texts that differ (characters it
    // ignores, bytes that are no UTF-8 and read as one replacement character, canonically
    // equal forms), the bytes decide. So only equal texts compare equal, and the order stays
    // a strict weak order whose equivalence is equality: a map keyed by texts keeps them all.
    int Compare(std::string_view a, std::string_view b) const override
    {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult r = m_collator->compareUTF8(
            icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
            icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
        // An ICU error takes the same way out as a tie, so the caller gets a usable order in
        // either case.
        if (U_FAILURE(status) || r == UCOL_EQUAL)
            return Sign(a.compare(b));
        return r == UCOL_LESS ? -1 : 1;
    }

    // Folds both texts fully and then collates them, with the byte tie-break applied to the folded
    // forms. "Straße" and "STRASSE" both fold to "strasse" and so compare as 0.
    int CompareNoCase(std::string_view a, std::string_view b) const override
    {
        return Compare(Map(a, ucasemap_utf8FoldCase), Map(b, ucasemap_utf8FoldCase));
    }

    std::string ToLower(std::string_view text) const override
    {
        return Map(text, ucasemap_utf8ToLower);
    }

    std::string ToUpper(std::string_view text) const override
    {
        return Map(text, ucasemap_utf8ToUpper);
    }

    std::string ToLowerSameLength(std::string_view text) const override
    {
        std::string result(text);
        auto* s = reinterpret_cast<uint8_t*>(result.data());
        const auto n = static_cast<int32_t>(result.size());
        for (int32_t i = 0; i < n;) {
            const int32_t start = i;
            UChar32 c;
            // Moves `i` past the whole character and sets `c` to a negative value for bytes that
            // are no UTF-8. Those enter the branch below with the ASCII characters but stay
            // unchanged, and the test for c >= 0 keeps them from indexing the table.
            U8_NEXT(s, i, n, c);
            if (c < 0x80) {
                if (c >= 0)
                    s[start] = static_cast<uint8_t>(m_lower[c]);
                continue;
            }
            const UChar32 lower = u_tolower(c);
            // 'Ä' and 'ä' both take two bytes, so the letter is overwritten in place. The capital
            // 'ẞ' takes three bytes but its lower case 'ß' two, so it stays. Writing as many bytes
            // as were read keeps `i` and all later positions valid.
            if (lower != c && U8_LENGTH(lower) == i - start) {
                int32_t at = start;
                U8_APPEND_UNSAFE(s, at, lower);
            }
        }
        return result;
    }

    char ToLower(char c) const override { return IsAscii(c) ? m_lower[static_cast<unsigned char>(c)] : c; }
    char ToUpper(char c) const override { return IsAscii(c) ? m_upper[static_cast<unsigned char>(c)] : c; }

    bool IsClass(char c, unsigned mask) const override
    {
        return IsAscii(c) && (ByteTables::Get().classes[static_cast<unsigned char>(c)] & mask);
    }

private:
    using MapFunction = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t,
                                    UErrorCode*);

    IcuLocale(std::string id, std::unique_ptr<icu::Collator> collator,
              std::unique_ptr<UCaseMap, CaseMapCloser> caseMap)
        : m_name(std::move(id)), m_collator(std::move(collator)), m_caseMap(std::move(caseMap))
    {
        // One byte maps to one byte only where the locale's mapping stays in ASCII
        // (the Turkish capital I, for one, lower-cases to a letter outside it).
        for (int c = 0; c < 128; ++c) {
            // The string overloads are called on purpose: they work through m_caseMap, which the
            // initializer list has already set, while the char overloads would read the very
            // tables being filled here.
            const char byte = static_cast<char>(c);
            m_lower[c] = SingleByte(ToLower(std::string_view(&byte, 1)), byte);
            m_upper[c] = SingleByte(ToUpper(std::string_view(&byte, 1)), byte);
        }
    }

    // A result that is longer than one byte or outside ASCII leaves the byte as it was. In Turkish
    // 'i' upper-cases to the two-byte 'İ', so m_upper['i'] stays 'i'.
    static char SingleByte(const std::string& mapped, char fallback)
    {
        return mapped.size() == 1 && IsAscii(mapped[0]) ? mapped[0] : fallback;
    }

    // Case mapping or case folding of a whole text with the locale's case map.
    std::string Map(std::string_view text, MapFunction function) const
    {
        // Room for moderate growth: a text of 10 bytes starts with 19. ICU takes lengths as
        // int32_t, so sizes have to fit in that type.
        std::string result(text.size() + text.size() / 2 + 4, '\0');
        for (int attempt = 0; attempt < 2; ++attempt) {
            // Has to start fresh on each attempt, since ICU functions do nothing when they are
            // handed a failed status.
            UErrorCode status = U_ZERO_ERROR;
            const int32_t n = function(m_caseMap.get(), result.data(),
                                       static_cast<int32_t>(result.size()), text.data(),
                                       static_cast<int32_t>(text.size()), &status);
            if (status == U_BUFFER_OVERFLOW_ERROR) {
                // On overflow `n` is the length the result needs, so the second attempt has enough
                // room, with one byte more for the closing zero.
                result.assign(static_cast<std::size_t>(n) + 1, '\0');
                continue;
            }
            // Other errors give the text back unmapped, so callers see no failure.
            if (U_FAILURE(status))
                return std::string(text);
            result.resize(static_cast<std::size_t>(n));
            return result;
        }
        return std::string(text);
    }

    std::string m_name;
    std::unique_ptr<icu::Collator> m_collator;
    std::unique_ptr<UCaseMap, CaseMapCloser> m_caseMap;
    std::array<char, 128> m_lower{};
    std::array<char, 128> m_upper{};
};

// --- the locale of the process ----------------------------------------------------------------

std::atomic<const Locale*> g_current{nullptr};

// The mutex is made on the first call, so code that runs during static initialization can use it
// already.
std::mutex& LocaleLock()
{
    static std::mutex lock;
    return lock;
}

// Every locale that has been current stays here until the process ends: a comparison in
// another thread may still be using the one that SetCurrentLocale replaces.
std::vector<std::unique_ptr<Locale>>& KeptLocales()
{
    // Allocated and never deleted, so no destructor frees the locales at exit while other threads
    // or static objects may still compare strings.
    static auto* kept = new std::vector<std::unique_ptr<Locale>>();
    return *kept;
}

// The caller must hold LocaleLock and pass a locale that is not null. Ownership goes to the list
// before the pointer is published, so readers never get an object without an owner. Between the
// two stores a reader can see the new pointer with the old flag.
const Locale* Install(std::unique_ptr<Locale> locale)
{
    const Locale* raw = locale.get();
    KeptLocales().push_back(std::move(locale));
    g_current.store(raw, std::memory_order_release);
    detail::g_currentIsC.store(raw->IsC(), std::memory_order_release);
    return raw;
}

// Never returns null: if ICU cannot open even the name that DefaultName accepted, the "C" locale
// takes its place.
std::unique_ptr<Locale> CreateDefault()
{
    auto locale = Locale::Create(Locale::DefaultName());
    return locale ? std::move(locale) : std::make_unique<CLocale>();
}

} // namespace

std::unique_ptr<Locale> Locale::Create(std::string_view name)
{
    if (IsCName(name))
        return std::make_unique<CLocale>();
    const std::string id = IcuLocaleId(name);
    if (id.empty())
        return nullptr;
    return IcuLocale::Create(id);
}

// The first variable that is set and not empty decides, even when its value is unknown:
// LC_ALL=xx_YY with LANG=de_DE gives "C", not "de_DE". An accepted value is returned as written,
// with its encoding, and Create brings it to ICU's form.
std::string Locale::DefaultName()
{
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0')
            continue;
        if (IsCName(value) || IcuLocaleId(value).empty())
            return "C";
        return value;
    }
    return "C";
}

locale_t ClassicLocale()
{
    // Created once and never freed, so callers can keep the handle and must not free it.
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return classic;
}

const Locale& CurrentLocale()
{
    // The acquire pairs with the release in Install, so a thread that sees the pointer also sees
    // the finished locale.
    if (const Locale* current = g_current.load(std::memory_order_acquire))
        return *current;
    std::lock_guard<std::mutex> guard(LocaleLock());
    // Checked again because another thread may have installed a locale while this one waited for
    // the lock. Without this, a locale just chosen by SetCurrentLocale could be replaced by the
    // default.
    if (const Locale* current = g_current.load(std::memory_order_acquire))
        return *current;
    return *Install(CreateDefault());
}

bool SetCurrentLocale(std::string_view name)
{
    // Built before the lock is taken, so ICU's loading does not hold up other threads. An empty
    // name asks for the default and counts as success.
    std::unique_ptr<Locale> locale = name.empty() ? CreateDefault() : Locale::Create(name);
    const bool named = locale != nullptr;
    // An unknown name still changes the current locale: the default is installed and the result is
    // false.
    if (!locale)
        locale = CreateDefault();
    std::lock_guard<std::mutex> guard(LocaleLock());
    Install(std::move(locale));
    return named;
}

} // namespace platform::text
