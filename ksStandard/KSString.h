#pragma once
// KS::CKSString: the text type of ksStandard and of the interface between KSXML and ksStandard.
//
// A NUL-terminated string of 8-bit characters (UTF-8, the suite's system code page) whose
// character block is shared by all copies and reference-counted: a copy costs one atomic
// increment, and a block is duplicated only when one of its holders is about to write.
// The block carries a header in front of the characters: reference count, capacity, cached
// length and a cached UTF-16 form of the text.
//
// Never pass a CKSString through `...`: formatting takes c_str(). Format, AppendFormat and
// FormatMessageA are type-checked templates; a CKSString given to them does not compile.
#include "platform/text/Locale.h"

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace KS {

class CKSString;

// Header of a character block; the characters follow it directly.
struct CKSStringData {
    std::atomic<int32_t> nRefs;  // strings that point at this block
    int32_t nAllocLength;        // characters the block holds, NUL included; 0: shared empty
    int32_t nDataLength;         // characters before the NUL; below 1: not known yet
    char16_t* pWide;             // cached UTF-16 form, owned by the block, or null

    char* data() { return reinterpret_cast<char*>(this + 1); }
};

namespace detail {

// One argument of a formatting call, with the kind that decides which conversions accept it.
struct FormatArg {
    enum class Kind : unsigned char { None, Signed, Unsigned, Double, Text, Text16, Pointer };
    Kind kind = Kind::None;
    union {
        long long i;
        unsigned long long u;
        double d;
        const char* s;
        const char16_t* w;
        const void* p;
    };
    FormatArg() : u(0) {}
};

template <class>
inline constexpr bool kAlwaysFalse = false;

template <class T>
FormatArg MakeFormatArg(const T& value)
{
    using U = std::remove_cv_t<T>;
    static_assert(!std::is_same_v<U, CKSString>,
                  "a CKSString is passed to a formatting function as c_str()");
    FormatArg arg;
    if constexpr (std::is_enum_v<U>) {
        return MakeFormatArg(static_cast<std::underlying_type_t<U>>(value));
    } else if constexpr (std::is_same_v<U, bool>) {
        arg.kind = FormatArg::Kind::Signed;
        arg.i = value ? 1 : 0;
    } else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) {
        arg.kind = FormatArg::Kind::Signed;
        arg.i = value;
    } else if constexpr (std::is_integral_v<U>) {
        arg.kind = FormatArg::Kind::Unsigned;
        arg.u = value;
    } else if constexpr (std::is_floating_point_v<U>) {
        arg.kind = FormatArg::Kind::Double;
        arg.d = static_cast<double>(value);
    } else if constexpr (std::is_array_v<U>) {
        return MakeFormatArg(static_cast<const std::remove_extent_t<U>*>(value));
    } else if constexpr (std::is_null_pointer_v<U>) {
        arg.kind = FormatArg::Kind::Pointer;
        arg.p = nullptr;
    } else if constexpr (std::is_pointer_v<U>) {
        using P = std::remove_cv_t<std::remove_pointer_t<U>>;
        if constexpr (std::is_same_v<P, char>) {
            arg.kind = FormatArg::Kind::Text;
            arg.s = value;
        } else if constexpr (std::is_same_v<P, char16_t>) {
            arg.kind = FormatArg::Kind::Text16;
            arg.w = value;
        } else {
            arg.kind = FormatArg::Kind::Pointer;
            arg.p = static_cast<const void*>(value);
        }
    } else {
        static_assert(kAlwaysFalse<U>, "this type cannot be formatted; pass a number, a text "
                                       "pointer or a pointer");
    }
    return arg;
}

template <class... Args>
std::array<FormatArg, sizeof...(Args)> MakeFormatArgs(const Args&... args)
{
    return {MakeFormatArg(args)...};
}

} // namespace detail

class CKSString {
public:
    enum EJustificationType {
        eJustifyWords = 0,     // break after blanks and closing brackets
        eJustifyFormula = 1,   // also after operators and separators of formulas
        eJustifyMarkup = 2,    // as 0; "@...@" and "@<...>" markup does not count to the width
    };

    // --- lifetime, assignment, appending ----------------------------------------------------
    CKSString() noexcept;
    CKSString(const CKSString& other) noexcept;
    CKSString(CKSString&& other) noexcept;
    CKSString(const char* text, long count = 0);
    CKSString(char c);
    // Formatting constructors: Format with format and the value.
    CKSString(const CKSString& value, const char* format);
    CKSString(long value, const char* format);
    CKSString(int value, const char* format) : CKSString(static_cast<long>(value), format) {}
    // A value within the double tolerance of 0 is written as 0.0 (never "-0.000").
    CKSString(double value, const char* format);
    // As above, then the number is shortened towards width characters (blanks, leading zeros,
    // trailing fraction zeros and a lone point go first) when the conversion ends with 'f'.
    CKSString(double value, const char* format, long width);
    ~CKSString();

    CKSString& operator=(const CKSString& other) noexcept;
    CKSString& operator=(CKSString&& other) noexcept;
    CKSString& operator=(const char* text);
    CKSString& operator=(const char16_t* text);

    CKSString& operator+=(const CKSString& other);
    CKSString& operator+=(const char* text);
    CKSString& operator+=(char c)
    {
        // The common case inline: a block of its own with room, a known length and no wide
        // copy (the shared empty text, length 0, always takes the long way). The count is read
        // first: the other fields of a shared block are not this string's to read unlocked.
        // The character and its NUL are written together through a local pointer, so that the
        // loop of a caller does not reload the member after each byte written.
        char* const chars = m_pszData;
        CKSStringData* data = reinterpret_cast<CKSStringData*>(chars) - 1;
        if (data->nRefs.load(std::memory_order_acquire) != 1)
            return AppendChar(c);
        const int32_t known = data->nDataLength;
        if (known >= 1 && known + 2 < data->nAllocLength && data->pWide == nullptr && c != '\0') {
            const char pair[2] = {c, '\0'};
            std::memcpy(chars + known, pair, sizeof pair);
            data->nDataLength = known + 1;
            return *this;
        }
        return AppendChar(c);
    }

    CKSString operator+(const CKSString& other) const;
    CKSString operator+(const char* text) const;
    CKSString operator+(char c) const;
    friend CKSString operator+(const char* text, const CKSString& s);
    friend CKSString operator+(char c, const CKSString& s);

    // --- size, buffer, access ---------------------------------------------------------------
    long GetLength() const noexcept
    {
        const int32_t known = std::atomic_ref<int32_t>(Header()->nDataLength).load(std::memory_order_relaxed);
        return known >= 1 ? known : CountLength();
    }
    bool IsEmpty() const noexcept { return GetLength() == 0; }
    long GetAllocLength() const noexcept { return Header()->nAllocLength; }
    // Gives a block of its own that holds at least max(n, length + 1) characters, fitted to
    // that size (also shrinking) unless it must grow, where it grows by at least half.
    void Reserve(long n);
    // A writable pointer to at least max(n, length + 1) characters; the caller writes a
    // NUL-terminated text shorter than GetAllocLength(), the next length query counts it.
    char* GetBuffer(long n);
    void Clear();

    const char* c_str() const noexcept { return m_pszData; }
    operator const char*() const noexcept { return m_pszData; }
    // The text as UTF-16, cached in the block until the text changes; shared by all copies.
    const char16_t* w_str() const;
    // A new automation string (BSTR) holding w_str(); the caller frees it with SysFreeString.
    char16_t* AllocSysString() const;

    // Signed indexes accept 0..length, reading and writing (the NUL at length is reachable).
    // Unsigned indexes accept i < length for writing and i <= length for reading.
    // Outside: CKSStringException "KS::CKSString::operator []".
    char& operator[](int i);
    char& operator[](long i);
    char& operator[](unsigned int i);
    char& operator[](unsigned long i);
    char operator[](int i) const;
    char operator[](long i) const;
    char operator[](unsigned int i) const;
    char operator[](unsigned long i) const;

    // The message text of every index error of the library's strings.
    static const CKSString& GetOutOfBoundsText();

    // --- comparison (collation locale of the process) ---------------------------------------
    // Null text: 0 for an empty string, 1 otherwise.
    int Compare(const char* text) const
    {
        // "C" orders by bytes (as unsigned char): compared here in one pass, without measuring
        // the text first; the result is the difference of the first differing bytes (a NUL
        // where one text ends). The characters hold no NUL before the cached length (every
        // writer that may put one there drops the length), so this is the order of the texts.
        if (text != nullptr && platform::text::CurrentLocaleIsC())
            return text == m_pszData ? 0 : std::strcmp(m_pszData, text);
        return CompareInLocale(text);
    }
    int CompareNoCase(const char* text) const;

    bool operator==(const CKSString& other) const { return Compare(other.m_pszData) == 0; }
    bool operator!=(const CKSString& other) const { return Compare(other.m_pszData) != 0; }
    bool operator<(const CKSString& other) const { return Compare(other.m_pszData) < 0; }
    bool operator>(const CKSString& other) const { return Compare(other.m_pszData) > 0; }
    bool operator<=(const CKSString& other) const { return Compare(other.m_pszData) <= 0; }
    bool operator>=(const CKSString& other) const { return Compare(other.m_pszData) >= 0; }

    // Replaces the collation locale of the process: "C" (or "POSIX") orders by bytes; other
    // names ("de_DE", "de_DE.UTF-8", "de-DE") select ICU collation and case mapping; "" the
    // default of the environment (LC_ALL, LC_COLLATE, LANG; "C" when none names a locale).
    // An unknown name falls back to that default. Returns whether the named locale was set.
    static bool SetLocale(const char* name);

    // --- search (-1: not found) ---------------------------------------------------------------
    long Find(char c, long start = 0) const;
    long Find(const char* text, long start = 0) const;
    long FindNoCase(char c, long start = 0) const;
    long FindNoCase(const char* text, long start = 0) const;
    long FindOneOf(const char* set, long start = 0) const;
    // start is the number of characters at the end that the search skips.
    long ReverseFind(char c, long start = 0) const;
    long ReverseFind(const char* text, long start = 0) const;
    long ReverseFindNoCase(char c, long start = 0) const;
    long ReverseFindNoCase(const char* text, long start = 0) const;

    bool BeginsWith(char c) const;
    bool BeginsWith(const char* text) const;
    bool BeginsWith(const CKSString& text) const;
    bool EndsWith(char c) const;
    bool EndsWith(const char* text) const;
    bool EndsWith(const CKSString& text) const;

    // --- sub-strings ----------------------------------------------------------------------------
    CKSString Left(long count) const;
    CKSString Right(long count) const;
    CKSString Mid(long first, long count) const;
    CKSString Mid(long first) const;
    CKSString Part(long from, long to) const;  // the index range [from, to)
    CKSString SpanIncluding(const char* set) const;
    CKSString SpanExcluding(const char* set) const;

    // --- formatting -----------------------------------------------------------------------------
    // printf formats (with positional "%1$s" references and the length modifiers I64/I32/I);
    // each conversion is checked against the kind of its argument: a missing argument or one
    // that the conversion cannot take throws CKSStringException "KS::CKSString::FormatV".
    template <class... Args>
    CKSString& Format(const char* format, const Args&... args)
    {
        const auto list = detail::MakeFormatArgs(args...);
        return FormatArgs(format, list);
    }
    template <class... Args>
    CKSString& AppendFormat(const char* format, const Args&... args)
    {
        const auto list = detail::MakeFormatArgs(args...);
        return AppendFormatArgs(format, list);
    }
    // Message formatter: inserts %1 ... %99, each with an optional printf conversion between
    // '!' ("%1!s!", "%2!d!"; "s" when none is given); "%%", "%!", "%.", "% " stand for the
    // character, "%n" for a line end and "%0" ends the text. A faulty format or a missing
    // argument throws CKSStringException "KS::CKSString::FormatMessageV" with
    // "Fehler in ::FormatMessageA"; the string keeps its text.
    template <class... Args>
    CKSString& FormatMessageA(const char* format, const Args&... args)
    {
        const auto list = detail::MakeFormatArgs(args...);
        return FormatMessageArgs(format, list);
    }
    // Raw C forms: the arguments are read as the format says, as printf does.
    CKSString& FormatV(const char* format, va_list args);
    CKSString& FormatMessageV(const char* format, va_list args);

    CKSString& FormatArgs(const char* format, std::span<const detail::FormatArg> args);
    CKSString& AppendFormatArgs(const char* format, std::span<const detail::FormatArg> args);
    CKSString& FormatMessageArgs(const char* format, std::span<const detail::FormatArg> args);

    // --- number conversion (32-bit ranges for int and long, as the suite's files need) --------
    int ToInt() const;
    int ToInt(int defaultValue) const;
    long ToLong() const;
    long ToLong(long defaultValue) const;
    unsigned int ToUint() const;
    unsigned int ToUint(unsigned int defaultValue) const;
    unsigned long ToUlong() const;
    unsigned long ToUlong(unsigned long defaultValue) const;
    long long ToLongLong() const;
    long long ToLongLong(long long defaultValue) const;
    unsigned long long ToULongLong() const;
    unsigned long long ToULongLong(unsigned long long defaultValue) const;
    // Decimal numbers only ("1.5", "-2e3", ".5"); no inf, nan or hexadecimal floats.
    double ToDouble() const;
    double ToDouble(double defaultValue) const;
    bool ToBool() const;
    bool ToBool(bool defaultValue) const;

    // --- editing ----------------------------------------------------------------------------------
    long Insert(long pos, const char* text);
    long Insert(long pos, char c);
    long Delete(long pos, long count = 1);
    long Remove(char c);
    long Replace(char from, char to);
    long Replace(const char* from, const char* to);
    long Replace(long pos, long count, const char* text);

    CKSString& TrimLeft(char c);
    CKSString& TrimRight(char c);
    CKSString& Trim(char c);
    CKSString& TrimLeft(const CKSString& set);
    CKSString& TrimRight(const CKSString& set);
    CKSString& Trim(const CKSString& set);
    CKSString& TrimLeft();   // tab, line feed, vertical tab, form feed, carriage return, blank
    CKSString& TrimRight();
    CKSString& Trim();

    CKSString& MakeLower();
    CKSString& MakeUpper();
    CKSString& MakeReverse();
    // Between the system code page (UTF-8) and the DOS code page 850.
    CKSString& CharToOemA();
    CKSString& OemToCharA();

    // --- tokens and lines ---------------------------------------------------------------------
    // Returns the token at pos and advances pos; pos is -1 when no token is left.
    CKSString Tokenize(const char* delimiters, int& pos, bool skipEmpty = true) const;
    std::vector<CKSString> ToTokenList(const char* delimiters, int start = 0,
                                       bool skipLeading = false) const;
    void ToTokenList(std::vector<CKSString>& out, const char* delimiters, long start = 0,
                     bool skipLeading = false) const;
    void ToTokenList(std::vector<CKSString>& out, char separator, long start = 0,
                     bool skipLeading = false) const;
    CKSString& FromTokenList(const std::vector<CKSString>& tokens, char separator);
    // Appends the text broken into lines of at most width characters (code points) to lines.
    void Justification(std::vector<CKSString>& lines, long width, EJustificationType type) const;

private:
    static char* m_pszEmpty;

    CKSStringData* Header() const noexcept
    {
        return reinterpret_cast<CKSStringData*>(m_pszData) - 1;
    }
    bool IsEmptyRep() const noexcept { return m_pszData == m_pszEmpty; }
    bool IsUnique() const noexcept;
    char* begin() const noexcept { return m_pszData; }
    char* end() const noexcept { return m_pszData + GetLength(); }
    char* rbegin() const noexcept { return m_pszData + GetLength() - 1; }
    char* rend() const noexcept { return m_pszData - 1; }

    long CountLength() const noexcept;  // counts and caches a length that is not known yet
    int CompareInLocale(const char* text) const;
    void MakeUnique();
    void ReleaseData() noexcept;
    void Copy(const char* text, long count);
    void ClearLength() noexcept;
    void ClearWStr() noexcept;
    void AssignData(CKSStringData* data) noexcept;
    void PrepareWrite();  // unique block, no wide copy
    void Append(const char* text, long count);
    CKSString& AppendChar(char c);
    void AssignText(const char* text, long count);
    // Removes the characters of set (setLength bytes) at the front and/or the back.
    void TrimWith(bool front, bool back, const char* set, long setLength);
    // Replaces the whole text by text (which lies outside this string's block).
    void ReplaceText(std::string_view text);
    template <class IsDelimiterOf>
    void SplitInto(std::vector<CKSString>& out, long start, bool skipLeading,
                   IsDelimiterOf isDelimiter) const;

    char* m_pszData;  // the first character; never null
};

CKSString operator+(const char* text, const CKSString& s);
CKSString operator+(char c, const CKSString& s);

bool operator==(const CKSString& s, const char* text);
bool operator==(const char* text, const CKSString& s);
bool operator!=(const CKSString& s, const char* text);
bool operator!=(const char* text, const CKSString& s);
// Prefix tests, unlike the ordering between two strings: a >= b is true when b is a prefix of a
// (collation equality of the first characters); a <= b when a is a prefix of b.
bool operator>=(const CKSString& s, const char* text);
bool operator>=(const char* text, const CKSString& s);
bool operator<=(const CKSString& s, const char* text);
bool operator<=(const char* text, const CKSString& s);

std::ostream& operator<<(std::ostream& stream, const CKSString& s);

// Character classes in the collation locale (bytes above 0x7F belong to no class).
bool IsAlpha(char c);
bool IsDigit(char c);
bool IsSpace(char c);
bool IsXdigit(char c);
bool IsAlnum(char c);

// Reads an integer: white space around, an optional sign ('-' only for signed types), decimal
// or "0x" hexadecimal digits, within the range of T (int, unsigned int, long long, unsigned long
// long; long and unsigned long have the 32-bit ranges). Stores it in result and returns true;
// otherwise result stays and it returns false, or throws CKSStringConvertException when doThrow.
template <class T>
bool ConvertIntValue(const char* text, bool doThrow, T& result);
bool ConvertIntValue(const char* text, bool doThrow, long& result);
bool ConvertIntValue(const char* text, bool doThrow, unsigned long& result);

// Whether a text reads as a number of the type (never throws for bad numbers).
bool IsInt(const char* text);
bool IsLong(const char* text);
bool IsUint(const char* text);
bool IsUlong(const char* text);
bool IsLongLong(const char* text);
bool IsULongLong(const char* text);
bool IsDouble(const char* text);

} // namespace KS
