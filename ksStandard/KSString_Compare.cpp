// CKSString: comparison through the process's collation locale, character classes, search,
// prefix and suffix tests and sub-strings.
#include "ksStandard/KSString.h"
#include "ksStandard/KSStringRange.h"

#include "platform/text/Locale.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace KS {
namespace {

// Borrows the string's characters without copying. The view points into the string's block, so it
// must not be used after the string changes or ends.
std::string_view View(const CKSString& s)
{
    return {s.c_str(), static_cast<std::size_t>(s.GetLength())};
}

// Null becomes an empty view, because building a string_view from a null pointer is undefined.
// Callers that treat null differently from "" have to test for it before they come here.
std::string_view View(const char* text)
{
    return text != nullptr ? std::string_view(text) : std::string_view();
}

// The locale is asked for on each call and not kept, so a change made through SetLocale takes
// effect at the next comparison, class test or search without case.
const platform::text::Locale& Collation()
{
    return platform::text::CurrentLocale();
}

// Position of the first occurrence of what in text at or after start, -1 when none.
long FindText(std::string_view text, std::string_view what, long start)
{
    // A negative start searches from the beginning.
    start = std::max(start, 0L);
    // An empty what is not found anywhere, unlike with string_view::find, which would report
    // start. When what is longer than text the unsigned difference wraps, but both tests around it
    // lead to -1, so the wrapped value is not used as a position.
    if (text.empty() || what.empty() || start > static_cast<long>(text.size() - what.size()) ||
        what.size() > text.size())
        return -1;
    // The position counts from the beginning of text and not from start: "bc" in "abcabc" from 2
    // gives 4.
    const std::size_t hit = text.find(what, static_cast<std::size_t>(start));
    return hit != std::string_view::npos ? static_cast<long>(hit) : -1;
}

// Looks at the characters of the view alone, so the terminator behind the text is not a possible
// hit.
long FindChar(std::string_view text, char c, long start)
{
    start = std::max(start, 0L);
    if (text.empty() || start >= static_cast<long>(text.size()))
        return -1;
    // The length passed is what remains after start. The hit is measured from text.data() again,
    // which makes the result an index into the whole text.
    const void* hit = std::memchr(text.data() + start, c, text.size() - static_cast<std::size_t>(start));
    return hit != nullptr ? static_cast<long>(static_cast<const char*>(hit) - text.data()) : -1;
}

// The last occurrence of what whose last character lies at an index not above
// length - 1 - skip: skip is the number of characters at the end that the search leaves out.
long ReverseFindText(std::string_view text, std::string_view what, long skip)
{
    // A negative skip leaves nothing out. Cutting it to 0 also keeps the subtraction below from
    // overflowing, since a length minus any non-negative long still fits.
    skip = std::max(skip, 0L);
    if (text.empty() || what.empty() || what.size() > text.size())
        return -1;
    // The highest index at which what may begin. For "bc" in "abcabc" it is 4 with skip 0, a hit
    // at once; with skip 1 it is 3, and the loop goes down to the hit at 1. A large skip makes it
    // negative, the loop does not run and the result is -1.
    const long last = static_cast<long>(text.size() - what.size()) - skip;
    for (long i = last; i >= 0; --i) {
        if (text.compare(static_cast<std::size_t>(i), what.size(), what) == 0)
            return i;
    }
    return -1;
}

// The one-character form of ReverseFindText, with the same meaning of skip: characters left out at
// the end, not an index to start from.
long ReverseFindChar(std::string_view text, char c, long skip)
{
    skip = std::max(skip, 0L);
    if (text.empty() || skip >= static_cast<long>(text.size()))
        return -1;
    // The number of leading characters still searched, at least 1 after the test above. For "abca"
    // and 'a', skip 0 searches four characters and gives 3, skip 1 searches three and gives 0.
    const std::size_t end = text.size() - static_cast<std::size_t>(skip);
    const void* hit = memrchr(text.data(), c, end);
    return hit != nullptr ? static_cast<long>(static_cast<const char*>(hit) - text.data()) : -1;
}

// Collation equality of the first length(b) characters of a with b (a at least as long).
bool HasPrefix(std::string_view a, std::string_view b)
{
    // The lengths are compared in bytes. A text that is shorter than the prefix fails here, even
    // if the locale would treat the two as equal, and substr below gets a length that a really
    // has.
    if (a.size() < b.size())
        return false;
    return Collation().Compare(a.substr(0, b.size()), b) == 0;
}

} // namespace

// --- comparison ----------------------------------------------------------------------------------

int CKSString::CompareInLocale(const char* text) const
{
    // Null ranks as the empty text: equal to an empty string, less than any other.
    if (text == nullptr)
        return IsEmpty() ? 0 : 1;
    // The string's own buffer equals itself, so the locale need not be asked.
    if (text == m_pszData)
        return 0;
    return Collation().Compare(View(*this), text);
}

// Follows the rules of CompareInLocale for null and for the string's own buffer; the locale's
// comparison without case decides the rest.
int CKSString::CompareNoCase(const char* text) const
{
    if (text == nullptr)
        return IsEmpty() ? 0 : 1;
    if (text == m_pszData)
        return 0;
    return Collation().CompareNoCase(View(*this), text);
}

// Changes the current locale that Collation() reads, so it affects every CKSString and not one
// object. A null name is passed on as an empty one.
bool CKSString::SetLocale(const char* name)
{
    return platform::text::SetCurrentLocale(View(name));
}

// Equality goes through Compare, whereas the >= and <= operators below go through the collation
// locale. The two groups need not agree on texts that differ in bytes but collate as equal.
bool operator==(const CKSString& s, const char* text) { return s.Compare(text) == 0; }
bool operator==(const char* text, const CKSString& s) { return s.Compare(text) == 0; }
bool operator!=(const CKSString& s, const char* text) { return s.Compare(text) != 0; }
bool operator!=(const char* text, const CKSString& s) { return s.Compare(text) != 0; }
// These four are prefix tests, not an ordering: s >= text asks whether s begins with text, s <=
// text whether text begins with s. "abc" >= "ab" holds, and so does "ab" <= "abc". They must not
// be used to sort. A null text counts as empty.
bool operator>=(const CKSString& s, const char* text) { return HasPrefix(View(s), View(text)); }
bool operator>=(const char* text, const CKSString& s) { return HasPrefix(View(text), View(s)); }
bool operator<=(const CKSString& s, const char* text) { return HasPrefix(View(text), View(s)); }
bool operator<=(const char* text, const CKSString& s) { return HasPrefix(View(s), View(text)); }

// --- character classes ---------------------------------------------------------------------------

bool IsAlpha(char c) { return Collation().IsClass(c, platform::text::kAlpha); }
bool IsDigit(char c) { return Collation().IsClass(c, platform::text::kDigit); }
bool IsSpace(char c) { return Collation().IsClass(c, platform::text::kSpace); }
bool IsXdigit(char c) { return Collation().IsClass(c, platform::text::kXdigit); }
// Built from the two tests above, so that it cannot disagree with them in any locale.
bool IsAlnum(char c) { return IsAlpha(c) || IsDigit(c); }

// --- search ------------------------------------------------------------------------------------------

long CKSString::Find(char c, long start) const
{
    return FindChar(View(*this), c, start);
}

long CKSString::Find(const char* text, long start) const
{
    return FindText(View(*this), View(text), start);
}

// Searches a lowered copy of the text. The copy must have the length of the original, since the
// position found in it is returned as a position in this string; a lowering that changes lengths
// would shift the results.
long CKSString::FindNoCase(char c, long start) const
{
    const auto& locale = Collation();
    return FindChar(locale.ToLowerSameLength(View(*this)), locale.ToLower(c), start);
}

long CKSString::FindNoCase(const char* text, long start) const
{
    // Null has to be caught here, because text goes to the locale directly and not through View.
    if (text == nullptr || IsEmpty())
        return -1;
    const auto& locale = Collation();
    // The lowered copies live until the end of this statement, long enough for the search, which
    // returns a plain number.
    return FindText(locale.ToLowerSameLength(View(*this)), locale.ToLowerSameLength(text), start);
}

long CKSString::FindOneOf(const char* set, long start) const
{
    start = std::max(start, 0L);
    const long length = GetLength();
    // start must lie inside the text before it is added to m_pszData below.
    if (length == 0 || set == nullptr || *set == '\0' || start >= length)
        return -1;
    // strcspn counts the characters before the first one of set and stops at the terminator if
    // there is none. For "a,b;c", set ",;" and start 2 it gives 1, so the result is 3. Without a
    // hit the sum equals length, which becomes -1.
    const std::size_t offset = std::strcspn(m_pszData + start, set);
    return start + static_cast<long>(offset) < length ? start + static_cast<long>(offset) : -1;
}

// Despite its name, start is the number of characters at the end to leave out, as in the other
// ReverseFind and ReverseFindNoCase members; 0 searches the whole text.
long CKSString::ReverseFind(char c, long start) const
{
    return ReverseFindChar(View(*this), c, start);
}

long CKSString::ReverseFind(const char* text, long start) const
{
    return ReverseFindText(View(*this), View(text), start);
}

long CKSString::ReverseFindNoCase(char c, long start) const
{
    const auto& locale = Collation();
    return ReverseFindChar(locale.ToLowerSameLength(View(*this)), locale.ToLower(c), start);
}

// Combines the lowered copies of FindNoCase with the backward search, so the position again holds
// for the original text and start again counts from the end.
long CKSString::ReverseFindNoCase(const char* text, long start) const
{
    if (text == nullptr || IsEmpty())
        return -1;
    const auto& locale = Collation();
    return ReverseFindText(locale.ToLowerSameLength(View(*this)),
                           locale.ToLowerSameLength(text), start);
}

// --- prefixes and suffixes -----------------------------------------------------------------------------
// An empty text given as a pointer is a prefix and a suffix of every string; an empty string
// given as a CKSString is one only of the empty string.

bool CKSString::BeginsWith(char c) const
{
    // The empty string begins with '\0', and EndsWith(char) keeps the same rule. The test also
    // avoids indexing by length - 1 there.
    return IsEmpty() ? c == '\0' : m_pszData[0] == c;
}

bool CKSString::BeginsWith(const char* text) const
{
    // Unlike "", a null pointer is a prefix of the empty string alone.
    if (text == nullptr)
        return IsEmpty();
    return View(*this).starts_with(text);
}

bool CKSString::BeginsWith(const CKSString& text) const
{
    // Needed because starts_with would accept an empty prefix for every string.
    if (text.IsEmpty())
        return IsEmpty();
    return View(*this).starts_with(View(text));
}

bool CKSString::EndsWith(char c) const
{
    const long length = GetLength();
    return length == 0 ? c == '\0' : m_pszData[length - 1] == c;
}

bool CKSString::EndsWith(const char* text) const
{
    if (text == nullptr)
        return IsEmpty();
    return View(*this).ends_with(text);
}

bool CKSString::EndsWith(const CKSString& text) const
{
    if (text.IsEmpty())
        return IsEmpty();
    return View(*this).ends_with(View(text));
}

// --- sub-strings --------------------------------------------------------------------------------------

CKSString CKSString::Left(long count) const
{
    const long length = GetLength();
    // A negative count gives an empty result and a count beyond the text gives the whole of it.
    const long n = detail::ClampRange(0, count, length).count;
    if (n == 0)
        return CKSString();
    // The whole text is returned as a copy of this object, not built anew from its characters.
    if (n == length)
        return *this;
    return CKSString(m_pszData, n);
}

CKSString CKSString::Right(long count) const
{
    const long length = GetLength();
    const long n = detail::ClampRange(0, count, length).count;
    if (n == 0)
        return CKSString();
    if (n == length)
        return *this;
    // Starts n characters before the end: 2 from "abcde" begins at index 3 and gives "de".
    return CKSString(m_pszData + length - n, n);
}

// A negative first counts as 0 while count keeps its value.
CKSString CKSString::Mid(long first, long count) const
{
    const long length = GetLength();
    // Settles the empty string too, for any first from 0 up.
    if (first >= length)
        return CKSString();
    const detail::TextRange range = detail::ClampRange(first, count, length);
    if (range.count == 0)
        return CKSString();
    // count can equal length only if first was cut to 0, so this is the whole text.
    if (range.count == length)
        return *this;
    return CKSString(m_pszData + range.first, range.count);
}

CKSString CKSString::Mid(long first) const
{
    // The full length is more than remains after a positive first; the other Mid cuts it to the
    // rest.
    return Mid(first, GetLength());
}

// Takes the characters from from up to, but not including, to: 2 and 5 on "abcdef" ask Mid for 3
// characters at 2 and give "cde". An end beyond the text is cut by Mid.
CKSString CKSString::Part(long from, long to) const
{
    to = std::max(to, 0L);
    if (to <= from)
        return CKSString();
    // Saturates because to may be near the top of the range while from is negative.
    return Mid(from, detail::SaturatedSub(to, from));
}

CKSString CKSString::SpanIncluding(const char* set) const
{
    if (IsEmpty() || set == nullptr || *set == '\0')
        return CKSString();
    // strspn counts the leading characters that are in set; a count of 0 makes Left return an
    // empty string.
    return Left(static_cast<long>(std::strspn(m_pszData, set)));
}

// The leading run of characters that are not in set. When none of set occurs, and also when
// the very first character is in set, the result is the whole string.
CKSString CKSString::SpanExcluding(const char* set) const
{
    if (IsEmpty())
        return CKSString();
    if (set == nullptr)
        return *this;
    // A null set was handled above and an empty one gives -1 here, so either excludes nothing.
    const long p = FindOneOf(set, 0);
    return p > 0 ? Left(p) : *this;
}

} // namespace KS
