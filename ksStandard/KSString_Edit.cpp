// CKSString: editing in place (insert, delete, replace, trims, case, reversal, code page),
// tokens and line breaking. Every change first gives the string a block of its own without a
// wide copy, and leaves the cached length right or marked unknown.
#include "ksStandard/KSString.h"
#include "ksStandard/KSStringRange.h"

#include "platform/text/Locale.h"
#include "platform/text/Utf.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

namespace KS {
namespace {

// A fixed list that does not follow the locale, unlike IsSpace. The trims without arguments use
// it, and through Trim so does Justification for each line.
constexpr std::string_view kWhiteSpace = "\t\n\v\f\r ";

std::string_view View(const CKSString& s)
{
    return {s.c_str(), static_cast<std::size_t>(s.GetLength())};
}

// Tests first <= p < last. std::less and std::less_equal are used because the built-in operators
// give no specified order for pointers into different blocks, which is the usual case here.
bool InRange(const char* p, const char* first, const char* last)
{
    return std::less_equal<const char*>()(first, p) && std::less<const char*>()(p, last);
}

// Counts the non-overlapping occurrences of what in text, left to right.
long CountOccurrences(std::string_view text, std::string_view what)
{
    // what must not be empty: the search would then stay at the same position for ever. Replace
    // returns early for an empty from. Going on behind each hit makes "aa" occur once in "aaa".
    long count = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos;
         at = text.find(what, at + what.size()))
        ++count;
    return count;
}

// strchr also finds the terminator of its list, so '\0' is ruled out first. A null list has no
// delimiters, which leaves the text as one token.
bool IsDelimiter(const char* delimiters, char c)
{
    return delimiters != nullptr && c != '\0' && std::strchr(delimiters, c) != nullptr;
}

} // namespace

// --- insert and delete ----------------------------------------------------------------------------

long CKSString::Insert(long pos, const char* text)
{
    // Nothing to insert, or a negative position, leaves the string as it is. The return value is
    // the resulting length in every case.
    if (pos < 0 || text == nullptr || *text == '\0')
        return GetLength();
    // Checks the whole block, from its header to the end of its allocation, so a text that begins
    // in the middle of this string is recognised too.
    if (InRange(text, reinterpret_cast<const char*>(Header()), m_pszData + GetAllocLength())) {
        const CKSString copy(text);  // a text out of this block: the block is about to change
        return Insert(pos, copy.c_str());
    }
    const long length = GetLength();
    const long count = static_cast<long>(std::strlen(text));
    // A position beyond the end appends.
    pos = detail::ClampRange(pos, 0, length).first;
    // Room is needed for both texts and the terminator. This has to come before PrepareWrite and
    // the moves, which write into the block.
    if (IsEmptyRep() || length + count + 1 >= GetAllocLength())
        Reserve(length + count + 1);
    PrepareWrite();
    // Moves the tail together with its terminator, hence the + 1, and uses memmove because the
    // ranges may overlap. Inserting "XY" at 1 into "abc" moves "bc" and the terminator to 3, then
    // fills 1 and 2: "aXYbc", length 5.
    std::memmove(m_pszData + pos + count, m_pszData + pos, static_cast<std::size_t>(length - pos) + 1);
    std::memcpy(m_pszData + pos, text, static_cast<std::size_t>(count));
    // The new length is known exactly, so it is stored and need not be measured again.
    Header()->nDataLength = static_cast<int32_t>(length + count);
    return length + count;
}

long CKSString::Insert(long pos, char c)
{
    // A '\0' would be an empty text once terminated, so it inserts nothing.
    if (pos < 0 || c == '\0')
        return GetLength();
    const char text[2] = {c, '\0'};
    return Insert(pos, text);
}

long CKSString::Delete(long pos, long count)
{
    const long length = GetLength();
    if (pos < 0 || count <= 0 || pos >= length)
        return length;
    // pos is already inside the text, so this cuts only count: 100 characters from 3 in "abcde"
    // become 2.
    const detail::TextRange range = detail::ClampRange(pos, count, length);
    PrepareWrite();
    // The characters behind the deleted range. They move down over it with their terminator; if
    // there are none, a new terminator is enough.
    const long tail = length - range.first - range.count;
    if (tail == 0)
        m_pszData[range.first] = '\0';
    else
        std::memmove(m_pszData + range.first, m_pszData + range.first + range.count,
                     static_cast<std::size_t>(tail) + 1);
    ClearLength();
    return GetLength();
}

long CKSString::Remove(char c)
{
    const long length = GetLength();
    // Looks before writing, so that a string without c is not given a block of its own for
    // nothing.
    if (length == 0 || std::memchr(m_pszData, c, static_cast<std::size_t>(length)) == nullptr)
        return 0;
    PrepareWrite();
    // Closes the gaps by moving the kept characters forward; the terminator must then be set at
    // the new end. Removing 'a' from "banana" leaves "bnn" with end at 3, and 6 - 3 gives the 3
    // removed.
    char* end = std::remove(m_pszData, m_pszData + length, c);
    *end = '\0';
    ClearLength();
    return length - static_cast<long>(end - m_pszData);
}

// --- replace ----------------------------------------------------------------------------------------

long CKSString::Replace(char from, char to)
{
    const long length = GetLength();
    if (length == 0 || from == to)
        return 0;
    // Counted first, both for the result and to leave the block alone when from does not occur.
    const long count = static_cast<long>(std::count(m_pszData, m_pszData + length, from));
    if (count == 0)
        return 0;
    PrepareWrite();
    std::replace(m_pszData, m_pszData + length, from, to);
    // A '\0' written into the text ends it early, so the cached length no longer holds. Any other
    // character keeps the length.
    if (to == '\0')
        ClearLength();
    return count;
}

// Every occurrence of from, left to right and without overlaps, becomes to. A to that contains
// from is not searched again. One pass over the text, also when the lengths differ.
long CKSString::Replace(const char* from, const char* to)
{
    if (from == nullptr || *from == '\0')
        return 0;
    // Both arguments are copied, since they may point into this string, whose characters are
    // overwritten below. A null to deletes the occurrences.
    const std::string what(from);
    const std::string with(to != nullptr ? to : "");
    const long count = CountOccurrences(View(*this), what);
    if (count == 0)
        return 0;
    const long length = GetLength();
    const long fromLength = static_cast<long>(what.size());
    const long toLength = static_cast<long>(with.size());
    // A replacement that is not longer can be done in place: the write position out does not
    // overtake read, so the part still to be searched is unchanged.
    if (toLength <= fromLength) {
        PrepareWrite();
        // The view is made after PrepareWrite, because that call may give the string another
        // block.
        const std::string_view text(m_pszData, static_cast<std::size_t>(length));
        char* out = m_pszData;
        std::size_t read = 0;
        for (std::size_t at = text.find(what); at != std::string_view::npos;
             at = text.find(what, read)) {
            // The kept piece may overlap its destination, so memmove is needed. For "a--b--c" with
            // "--" to "+", the pieces "a", "b" and "c" move to 0, 2 and 4 and give "a+b+c".
            std::memmove(out, m_pszData + read, at - read);
            out += at - read;
            std::memcpy(out, with.data(), with.size());
            out += with.size();
            read = at + what.size();
        }
        std::memmove(out, m_pszData + read, static_cast<std::size_t>(length) - read);
        out += static_cast<std::size_t>(length) - read;
        *out = '\0';
        ClearLength();
        return count;
    }
    // Each occurrence adds the difference of the lengths: "a.b.c" with "." to "::" has 5 + 1 * 2 =
    // 7 characters.
    const long newLength = length + (toLength - fromLength) * count;
    // A longer replacement would overwrite text not yet read, so it is built in a second string.
    // This one stays unchanged until the assignment at the end, which keeps the view below valid.
    CKSString result;
    // Keeps at least the present capacity, so that the string does not lose room reserved earlier.
    result.Reserve(std::max(newLength + 1, GetAllocLength()));
    const std::string_view text = View(*this);
    char* out = result.m_pszData;
    std::size_t read = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos;
         at = text.find(what, read)) {
        std::memcpy(out, text.data() + read, at - read);
        out += at - read;
        std::memcpy(out, with.data(), with.size());
        out += with.size();
        read = at + what.size();
    }
    // The rest behind the last occurrence.
    std::memcpy(out, text.data() + read, text.size() - read);
    out += text.size() - read;
    *out = '\0';
    result.ClearLength();
    *this = std::move(result);
    return count;
}

// Replaces count characters at pos by text; null or "" deletes them. A pos beyond the end appends,
// and a negative pos or count changes nothing. Returns the resulting length.
long CKSString::Replace(long pos, long count, const char* text)
{
    const long length = GetLength();
    if (pos < 0 || count < 0)
        return length;
    // As in Insert, a text out of this block is copied before the block changes.
    if (text != nullptr &&
        InRange(text, reinterpret_cast<const char*>(Header()), m_pszData + GetAllocLength())) {
        const CKSString copy(text);
        return Replace(pos, count, copy.c_str());
    }
    const detail::TextRange range = detail::ClampRange(pos, count, length);
    pos = range.first;
    count = range.count;
    const long textLength = text != nullptr ? static_cast<long>(std::strlen(text)) : 0;
    if (count == 0 && textLength == 0)
        return length;
    const long newLength = length - count + textLength;
    // More room is needed only if the text grows; a shorter or equal replacement fits into the
    // present block.
    if (IsEmptyRep() || (textLength > count && newLength + 1 >= GetAllocLength()))
        Reserve(newLength + 1);
    PrepareWrite();
    // The tail has to move before the text is copied in, or a longer text would overwrite its
    // beginning. For "abcdef" with 2 characters at 1 replaced by "XYZ", "def" goes from 3 to 4 and
    // the result is "aXYZdef". With equal lengths the tail and the cached length stay right.
    if (textLength != count) {
        std::memmove(m_pszData + pos + textLength, m_pszData + pos + count,
                     static_cast<std::size_t>(length - pos - count) + 1);
        ClearLength();
    }
    if (textLength > 0)
        std::memcpy(m_pszData + pos, text, static_cast<std::size_t>(textLength));
    return newLength;
}

// --- trims ------------------------------------------------------------------------------------------

void CKSString::TrimWith(bool front, bool back, const char* set, long setLength)
{
    // All trims end here. set is given with its length and needs no terminator, so a single
    // character can be passed by its address. Both ends are found before anything is written.
    const long length = GetLength();
    if (length == 0 || setLength == 0)
        return;
    const std::string_view removed(set, static_cast<std::size_t>(setLength));
    const std::string_view text(m_pszData, static_cast<std::size_t>(length));
    const std::size_t first = front ? text.find_first_not_of(removed) : 0;
    // Reached only when trimming the front: every character is in set, so the string becomes
    // empty.
    if (first == std::string_view::npos) {
        PrepareWrite();
        m_pszData[0] = '\0';
        ClearLength();
        return;
    }
    // When trimming the back alone, a text made up of set characters gives npos here. first is
    // then 0, and kept below wraps round to exactly 0, which empties the string.
    const std::size_t last = back ? text.find_last_not_of(removed) : text.size() - 1;
    // Nothing to cut, so a shared block can stay shared.
    if (first == 0 && last == text.size() - 1)
        return;
    PrepareWrite();
    // For " ab " trimmed on both sides, first is 1 and last is 2, so 2 characters are kept and
    // move to the front.
    const std::size_t kept = last - first + 1;
    if (first > 0)
        std::memmove(m_pszData, m_pszData + first, kept);
    m_pszData[kept] = '\0';
    Header()->nDataLength = static_cast<int32_t>(kept);
}

CKSString& CKSString::TrimLeft(char c)
{
    TrimWith(true, false, &c, 1);
    return *this;
}

CKSString& CKSString::TrimRight(char c)
{
    TrimWith(false, true, &c, 1);
    return *this;
}

CKSString& CKSString::Trim(char c)
{
    TrimWith(true, true, &c, 1);
    return *this;
}

CKSString& CKSString::TrimLeft(const CKSString& set)
{
    const CKSString kept(set);  // set may be this string itself
    TrimWith(true, false, kept.c_str(), kept.GetLength());
    return *this;
}

CKSString& CKSString::TrimRight(const CKSString& set)
{
    // The copy serves the same purpose as in TrimLeft.
    const CKSString kept(set);
    TrimWith(false, true, kept.c_str(), kept.GetLength());
    return *this;
}

CKSString& CKSString::Trim(const CKSString& set)
{
    const CKSString kept(set);
    TrimWith(true, true, kept.c_str(), kept.GetLength());
    return *this;
}

CKSString& CKSString::TrimLeft()
{
    TrimWith(true, false, kWhiteSpace.data(), static_cast<long>(kWhiteSpace.size()));
    return *this;
}

CKSString& CKSString::TrimRight()
{
    TrimWith(false, true, kWhiteSpace.data(), static_cast<long>(kWhiteSpace.size()));
    return *this;
}

CKSString& CKSString::Trim()
{
    TrimWith(true, true, kWhiteSpace.data(), static_cast<long>(kWhiteSpace.size()));
    return *this;
}

// --- case, order, code page ---------------------------------------------------------------------------

// Replaces the text by a changed form of it (a different length is allowed).
void CKSString::ReplaceText(std::string_view text)
{
    // An unchanged text is left alone and causes no write. text must not point into this string's
    // own block: Reserve and PrepareWrite may replace that block before the copy.
    if (text == View(*this))
        return;
    const long length = static_cast<long>(text.size());
    if (IsEmptyRep() || length + 1 > GetAllocLength())
        Reserve(length + 1);
    PrepareWrite();
    // The view need not be terminated, so the terminator is written separately.
    std::memcpy(m_pszData, text.data(), text.size());
    m_pszData[length] = '\0';
    ClearLength();
}

// The lowered text may take more or fewer bytes than the original, so it goes through ReplaceText
// and is not written over the old one character by character.
CKSString& CKSString::MakeLower()
{
    if (!IsEmpty())
        ReplaceText(platform::text::CurrentLocale().ToLower(View(*this)));
    return *this;
}

CKSString& CKSString::MakeUpper()
{
    if (!IsEmpty())
        ReplaceText(platform::text::CurrentLocale().ToUpper(View(*this)));
    return *this;
}

CKSString& CKSString::MakeReverse()
{
    // Reversal goes by code points, so that the bytes of one character stay in order. Texts of at
    // most one byte are their own reversal.
    if (GetLength() > 1)
        ReplaceText(platform::text::ReverseCodePoints(View(*this)));
    return *this;
}

// Takes the content as UTF-8 and leaves it in the OEM code page; OemToCharA goes the other way.
// The string does not record which of the two it holds, so the caller must keep track.
CKSString& CKSString::CharToOemA()
{
    if (!IsEmpty())
        ReplaceText(platform::text::Utf8ToOem(View(*this)));
    return *this;
}

CKSString& CKSString::OemToCharA()
{
    if (!IsEmpty())
        ReplaceText(platform::text::OemToUtf8(View(*this)));
    return *this;
}

// --- tokens -------------------------------------------------------------------------------------------

CKSString CKSString::Tokenize(const char* delimiters, int& pos, bool skipEmpty) const
{
    // pos carries the state between calls: start with 0 and pass it back unchanged. A pos of -1
    // after a call means that there was no token, which an empty result alone does not tell. "a,b"
    // gives "a" with pos 2, "b" with pos 3, then -1.
    const long length = GetLength();
    if (length == 0 || pos < 0) {
        pos = -1;
        return CKSString();
    }
    if (pos < length) {
        long at = pos;
        // Skips the whole run of delimiters before the token. If only delimiters remain, the
        // search is over.
        if (skipEmpty) {
            while (at < length && IsDelimiter(delimiters, m_pszData[at]))
                ++at;
            if (at == length) {
                pos = -1;
                return CKSString();
            }
        }
        long end = at;
        while (end < length && !IsDelimiter(delimiters, m_pszData[end]))
            ++end;
        // Steps over the delimiter that ended the token, or stays at length if the text ended it.
        pos = static_cast<int>(end < length ? end + 1 : end);
        return end > at ? CKSString(m_pszData + at, end - at) : CKSString();
    }
    // A delimiter at the very end is followed by one more empty token. "a," gives "a" with pos 2,
    // then an empty token with pos 3; moving pos beyond length makes the next call end with -1 and
    // not repeat it.
    if (!skipEmpty && pos >= 1 && pos == length && IsDelimiter(delimiters, m_pszData[length - 1])) {
        pos = static_cast<int>(length + 1);
        return CKSString();
    }
    pos = -1;
    return CKSString();
}

// The common part of the ToTokenList overloads, which differ only in their delimiter test. The
// test is applied twice to each character, for counting and for cutting, and must give the same
// answer both times.
template <class IsDelimiterOf>
void CKSString::SplitInto(std::vector<CKSString>& out, long start, bool skipLeading,
                          IsDelimiterOf isDelimiter) const
{
    // Earlier contents are dropped first, so an empty text or a start outside it gives an empty
    // list.
    out.clear();
    const long length = GetLength();
    if (length == 0 || start < 0 || start >= length)
        return;
    // Drops only the delimiters in front; empty tokens further on are kept. ",," gives no token
    // with skipLeading and three empty ones without.
    if (skipLeading) {
        while (start < length && isDelimiter(m_pszData[start]))
            ++start;
        if (start == length)
            return;
    }
    // One token more than there are delimiters, so the list gets its final size at once. "a,,b"
    // has two delimiters and three tokens.
    const long tokens = 1 + static_cast<long>(std::count_if(m_pszData + start, m_pszData + length, isDelimiter));
    out.resize(static_cast<std::size_t>(tokens));
    std::size_t k = 0;
    long first = start;
    // Runs up to length itself, so that the end of the text closes the last token as a delimiter
    // would.
    for (long i = start; i <= length; ++i) {
        if (i < length && !isDelimiter(m_pszData[i]))
            continue;
        // An empty token needs no assignment: resize has already put an empty string there.
        if (i > first)
            out[k] = CKSString(m_pszData + first, i - first);
        ++k;
        first = i + 1;
    }
}

std::vector<CKSString> CKSString::ToTokenList(const char* delimiters, int start, bool skipLeading) const
{
    std::vector<CKSString> out;
    ToTokenList(out, delimiters, static_cast<long>(start), skipLeading);
    return out;
}

void CKSString::ToTokenList(std::vector<CKSString>& out, const char* delimiters, long start,
                            bool skipLeading) const
{
    SplitInto(out, start, skipLeading, [delimiters](char c) { return IsDelimiter(delimiters, c); });
}

void CKSString::ToTokenList(std::vector<CKSString>& out, char separator, long start,
                            bool skipLeading) const
{
    // A '\0' separator matches nothing, so the text comes back as one token.
    SplitInto(out, start, skipLeading, [separator](char c) { return c == separator && c != '\0'; });
}

CKSString& CKSString::FromTokenList(const std::vector<CKSString>& tokens, char separator)
{
    // Joined in a separate buffer, because this string may itself be one of the tokens and must
    // not be cleared before it is read.
    std::string joined;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        // Separators stand between tokens only, and '\0' means none. Empty tokens keep their
        // place: "a", "" and "b" with ',' give "a,,b".
        if (k > 0 && separator != '\0')
            joined += separator;
        joined.append(tokens[k].c_str(), static_cast<std::size_t>(tokens[k].GetLength()));
    }
    Clear();
    if (!joined.empty())
        ReplaceText(joined);
    return *this;
}

// --- line breaking -------------------------------------------------------------------------------------

namespace {

// The characters after which a line may end; a type other than the three has none, so its
// lines are cut only where they are full.
bool IsBreakCharacter(char c, CKSString::EJustificationType type)
{
    const char* set = nullptr;
    switch (type) {
    case CKSString::eJustifyWords:
    case CKSString::eJustifyMarkup:
        set = " )}]>";
        break;
    case CKSString::eJustifyFormula:
        set = " ;\\+-*/()[]^<>";
        break;
    default:
        return false;
    }
    // The '\0' test is needed because strchr would find the terminator of set.
    return c != '\0' && std::strchr(set, c) != nullptr;
}

} // namespace

// Breaks the text into lines of at most width characters (code points, so that an umlaut
// counts once). A width below 1 counts as 1: every line takes at least one character.
void CKSString::Justification(std::vector<CKSString>& lines, long width, EJustificationType type) const
{
    const std::string_view text = View(*this);
    if (!text.empty()) {
        // Holds the byte offset of each code point and, last, that of the end. All positions below
        // are indexes into this table; line turns them back into bytes.
        const std::vector<std::size_t> offsets = platform::text::CodePointOffsets(text);
        const long n = static_cast<long>(offsets.size()) - 1;  // code points; index n is the end
        // Gives the first byte of code point i and '\0' from the end on, so the code below can
        // look one or two places ahead without a range check.
        const auto at = [&](long i) { return i < n ? text[offsets[static_cast<std::size_t>(i)]] : '\0'; };
        const auto line = [&](long from, long to) {  // code points [from, to)
            const long bytes = static_cast<long>(offsets[static_cast<std::size_t>(to)] -
                                                 offsets[static_cast<std::size_t>(from)]);
            // An empty range still adds an empty line, which keeps blank lines of the text.
            CKSString piece;
            if (bytes > 0)
                piece = CKSString(text.data() + offsets[static_cast<std::size_t>(from)], bytes);
            piece.Trim();
            lines.push_back(piece);
        };
        // A width beyond the text breaks no line, as the text's own width does: cut to that,
        // so that the budget arithmetic stays within its range.
        const long fullWidth = std::clamp(width, 1L, n + 1);
        // The current line begins at lineStart, and i is the code point being looked at. lastBreak
        // is the last one that may end the line; equal to lineStart it means that no break has
        // been found. budget is the width plus the length of the markup met in this line.
        long lineStart = 0;
        long lastBreak = 0;
        long budget = fullWidth;
        long i = 0;
        while (true) {
            const char c = at(i);
            // Blanks at the beginning of a line are dropped and take no width.
            if (i == lineStart && (c == ' ' || c == '\t')) {
                lastBreak = lineStart = ++i;
                continue;
            }
            if (c == '\0') {
                // A text that ends with a line break gets no further empty line.
                if (i != lineStart)
                    line(lineStart, n);
                break;
            }
            if (c == '\r' || c == '\n') {
                line(lineStart, i);
                // "\r\n" is one line break; a lone '\r' or '\n' also counts as one.
                i += (c == '\r' && at(i + 1) == '\n') ? 2 : 1;
                lastBreak = lineStart = i;
                budget = fullWidth;
                continue;
            }
            if (type == eJustifyMarkup && c == '@') {
                // Markup runs from '@' to the next '@', or from "@<" to '>'.
                const char close = at(i + 1) == '<' ? '>' : '@';
                long end = i + (close == '>' ? 2 : 1);
                while (end < n && at(end) != close)
                    ++end;
                // Without a closing mark only the '@' itself is taken as markup, and the text
                // behind it counts as usual.
                const long markup = end < n ? end - i + 1 : 1;
                // Adding the length to budget as i moves over it means that markup takes no width:
                // "@b@" raises both by 3.
                budget += markup;
                if (at(i + markup) == ' ' && at(i + markup + 1) == '@')
                    --budget;
                i += markup;
                continue;
            }
            // True when i is the first code point that no longer fits.
            const bool full = i >= lineStart + budget;
            // A break character that fits ends the line behind itself. One that no longer fits
            // shows that the line may end just before it: "abcde fg" at width 5 breaks into
            // "abcde" and "fg".
            if (IsBreakCharacter(c, type))
                lastBreak = full ? i - 1 : i;
            if (!full) {
                ++i;
                continue;
            }
            // No break was found, so the line is cut where it is full: "abcdefg" at width 3 gives
            // "abc" first. A break character in the first place of the line counts as none.
            if (lastBreak == lineStart)
                lastBreak = lineStart + budget - 1;
            // For "ab cdef" at width 5, i is 5 and lastBreak 2: the line is "ab" after trimming,
            // and the next begins at 3.
            line(lineStart, lastBreak + 1);
            // Goes back to just behind the cut, so characters already looked at are counted again
            // for the new line. lastBreak is not before lineStart, so each cut moves on by at
            // least one character.
            lastBreak = lineStart = i = lastBreak + 1;
            budget = fullWidth;
        }
    }
    // Runs after the cutting, because the offsets refer to the unchanged text. Where one markup
    // ends and the next begins around a space, the two marks disappear: "@a@ @b@" becomes "@a b@".
    for (CKSString& entry : lines)
        entry.Replace("@ @", " ");
}

} // namespace KS
