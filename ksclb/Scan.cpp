// The scanner.
//
// Flags: 0x1 line feeds are tokens (43); 0x2 "/* */" comments; 0x4 "//" comments; 0x8 "!"
// comments; 0x10 signed numbers; 0x20 two-character comparisons; 0x40 / 0x80 fold letters to
// lower / upper case; 0x100 a backslash joins lines; 0x200 '#' comments, back-quoted strings,
// '"' a plain token (42); 0x400 German letters of the DOS code pages; 0x800 the apostrophe is a
// letter; 0x1000 keywords ignore case; 0x8000 trace to the file "trc"; 0x10000 "**" is "^";
// 0x20000, 0x40000 escapes in strings; 0x80000 strings continue after a backslash.
//
// Kinds: 0 other character, 5 keyword, 6 identifier, 7 integer (32-bit), 8 real, 9 character
// literal, 10 string, 11 back-quoted string, 12-42 operators and punctuation, 43 line feed,
// 44 end of input.
#include "ksclb/Scan.h"

#include "ksclb/Ks.h"
#include "ksclb/KsInternal.h"
#include "platform/text/Hex.h"

#include "platform/file/FileReplace.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

namespace {

// Turns the characters of a source into tokens with one character of lookahead. ReadChar alone
// calls the source: it cleans and folds each character and counts rows and columns. Token looks at
// the first character and hands over to the method for that kind of token, which stops at the
// first character it doesn't use. That character waits in m_saved for the next call, so Token and
// Character can take turns on one input. Errors gather in m_error, which Token clears at its start
// and returns at its end. The scan_ functions wrap the class for C callers.
constexpr const char* kSource = "Scan";
// One less than the size of KSScanToken::text, which leaves room for the closing NUL.
constexpr size_t kMaxText = 4095;

enum : unsigned long {
    kLineFeedToken = 0x1,
    kBlockComments = 0x2,
    kLineComments = 0x4,
    kBangComments = 0x8,
    kSignedNumbers = 0x10,
    kComparisons = 0x20,
    kLower = 0x40,
    kUpper = 0x80,
    kJoinLines = 0x100,
    kShellStyle = 0x200,
    kGerman = 0x400,
    kApostropheLetter = 0x800,
    kKeywordsNoCase = 0x1000,
    kTrace = 0x8000,
    kStarStarPower = 0x10000,
    // Tested as a pair: either bit alone switches the escapes on.
    kEscapes = 0x20000 | 0x40000,
    kStringContinuation = 0x80000,
};

bool IsAsciiLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
// The first six codes are small and capital forms that ReadChar folds into each other; 0xE1 has no
// partner there and stays as it is.
bool IsGerman(int c)
{
    return c == 0x84 || c == 0x94 || c == 0x81 || c == 0x8E || c == 0x99 || c == 0x9A || c == 0xE1;
}

const char* KindName(int kind)
{
    switch (kind) {
    case 6: return "identifier";
    case 5: return "keyword";
    case 9: return "char";
    case 10: return "string";
    case 8: return "double";
    case 7: return "long";
    case 43: return "eol";
    case 44: return "eof";
    case 0: return "** void **";
    default: return "symbol";
    }
}

} // namespace

// The keyword array is used in place, not copied, so it must outlive the scanner.
CKSScanner::CKSScanner(KS_SCAN_GETCHAR source, KS_SCAN_USERFN user, unsigned long flags, const char** keywords)
    : m_sourceFn(source), m_userFn(user), m_flags(flags)
{
    Init(keywords);
}

// The source object stays the caller's: the destructor doesn't delete it. There is no user
// function here, so the user value of each token is 0.
CKSScanner::CKSScanner(IKSScannerGetChar* source, unsigned long flags, const char** keywords)
    : m_sourceObject(source), m_flags(flags)
{
    Init(keywords);
}

CKSScanner::~CKSScanner()
{
    if (m_trace != nullptr)
        std::fclose(m_trace);
}

// Sorts indexes instead of the caller's array, because a keyword token reports the position in
// that array. For {"while", "do", "if"} the order becomes 1, 2, 0. A null array or one that starts
// with null means no keywords.
void CKSScanner::Init(const char** keywords)
{
    long count = 0;
    while (keywords != nullptr && keywords[count] != nullptr)
        ++count;
    try {
        m_keywordOrder.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        ks_error("Nicht genügend Speicher", nullptr, nullptr, kSource, __LINE__);
        // The keyword count is still 0 here, so the scanner goes on working and takes every word
        // as an identifier.
        return;
    }
    m_keywords = count > 0 ? keywords : nullptr;
    m_keywordCount = count;
    for (long i = 0; i < count; ++i)
        m_keywordOrder[static_cast<size_t>(i)] = i;
    // Selection sort with the same Compare that FindKeyword uses; the binary search relies on both
    // agreeing about case.
    for (long i = 0; i < count; ++i) {
        long smallest = i;
        for (long j = i + 1; j < count; ++j) {
            if (Compare(m_keywords[m_keywordOrder[static_cast<size_t>(j)]],
                        m_keywords[m_keywordOrder[static_cast<size_t>(smallest)]]) < 0)
                smallest = j;
        }
        std::swap(m_keywordOrder[static_cast<size_t>(i)], m_keywordOrder[static_cast<size_t>(smallest)]);
    }
    if ((m_flags & kTrace) != 0) {
        m_traceNumber = 1;
        // The trace file in the current folder, opened as every writer opens a file.
        const int fd = platform::file::OpenFileForWriting("trc", O_WRONLY | O_CREAT | O_TRUNC);
        m_trace = fd < 0 ? nullptr : ::fdopen(fd, "w");
        // Without a stream nobody else would close the descriptor. Tracing then stays off, and
        // scanning goes on without it.
        if (m_trace == nullptr && fd >= 0)
            ::close(fd);
    }
}

// Needed before a further input: once the end was read, ReadChar stays there and no longer calls
// the source. The blank in m_saved is skipped by the next Token, and column -1 makes the first
// character read column 0. Flags, keywords and the trace file stay.
void CKSScanner::Reset()
{
    m_saved = ' ';
    m_current = ' ';
    m_previous = ' ';
    m_pendingPoint = false;
    m_row = 0;
    m_column = -1;
}

int CKSScanner::Compare(const char* a, const char* b) const
{
    return (m_flags & kKeywordsNoCase) != 0 ? strcasecmp(a, b) : std::strcmp(a, b);
}

// Makes the next character current and keeps the one before it in m_previous. Rows and columns
// count from 0, and a line feed belongs to the line it ends: in "ab\nc" the line feed is at row 0,
// column 2 and the c at row 1, column 0.
void CKSScanner::ReadChar()
{
    m_previous = m_current;
    // The end is final: the source isn't asked again, so loops that wait for 0 stop, and further
    // reads do no harm.
    if (m_current == 0)
        return;
    int c = m_sourceFn != nullptr ? m_sourceFn() : (m_sourceObject != nullptr ? m_sourceObject->GetChar() : 0);
    if (m_previous == '\n') {
        ++m_row;
        m_column = 0;
    } else {
        ++m_column;
    }
    // Both end marks become 0, and control characters become blanks, so a tab counts as one
    // column. The other methods need to know only 0 and the line feed.
    if (c == -1)
        c = 0;
    else if (c >= 1 && c <= 31 && c != '\n')
        c = ' ';
    const bool german = (m_flags & kGerman) != 0;
    // Folding happens before tokens are formed, so it also changes the contents of strings and
    // character literals. The keywords of the caller aren't folded: with lower case on and
    // case-sensitive keywords, "IF" in the list would never match. If both flags are set, lower
    // case wins.
    if ((m_flags & kLower) != 0) {
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        else if (german && (c == 0x8E || c == 0x99 || c == 0x9A))
            c = c == 0x8E ? 0x84 : (c == 0x99 ? 0x94 : 0x81);
    } else if ((m_flags & kUpper) != 0) {
        if (c >= 'a' && c <= 'z')
            c -= 'a' - 'A';
        else if (german && (c == 0x84 || c == 0x94 || c == 0x81))
            c = c == 0x84 ? 0x8E : (c == 0x94 ? 0x99 : 0x9A);
    }
    m_current = c;
}

bool CKSScanner::IsLetter(int c) const
{
    return IsAsciiLetter(c) || ((m_flags & kGerman) != 0 && IsGerman(c));
}

bool CKSScanner::IsWordChar(int c) const
{
    return IsLetter(c) || IsDigit(c) || c == '_' || ((m_flags & kApostropheLetter) != 0 && c == '\'');
}

// Kinds 25 and 26 are missing here because they need two characters; Token sets them for "<=" and
// ">=".
int CKSScanner::Kind(int c) const
{
    switch (c) {
    case '=': return 12;
    case '#': return 13;
    case ',': return 14;
    case ';': return 15;
    case '.': return 16;
    case ':': return 17;
    case '+': return 18;
    case '-': return 19;
    case '*': return 20;
    case '/': return 21;
    case '^': return 22;
    case '<': return 23;
    case '>': return 24;
    case '(': return 27;
    case ')': return 28;
    case '{': return 29;
    case '}': return 30;
    case '[': return 31;
    case ']': return 32;
    case '$': return 33;
    case '@': return 34;
    case '%': return 35;
    case '&': return 36;
    case '?': return 37;
    case '!': return 38;
    case '|': return 39;
    case '\\': return 40;
    case '~': return 41;
    case '"': return 42;
    case '\n': return 43;
    case 0: return 44;
    default: return 0;
    }
}

// Appends c to the token's text; beyond kMaxText characters the error is set instead.
void CKSScanner::Append(KSScanToken& token, size_t& length, int c, int overflowError)
{
    // An earlier error is kept. The surplus character is dropped, but the callers read on, so the
    // next token starts after the overlong one and not in its middle.
    if (length >= kMaxText) {
        if (m_error == 0)
            m_error = overflowError;
        return;
    }
    token.text[length++] = static_cast<char>(c);
    // The text is closed after each character, so it can be compared or converted at any moment.
    token.text[length] = '\0';
}

void CKSScanner::SkipBlockComment()
{
    // The opening star is current; it may serve as the closing one.
    do
        ReadChar();
    while (m_current != 0 && !(m_current == '/' && m_previous == '*'));
    ReadChar();
}

// The line feed stays current, so that it can still become a token of its own.
void CKSScanner::SkipLine()
{
    while (m_current != '\n' && m_current != 0)
        ReadChar();
}

// Returns the index in the caller's array, or -1. The first and last entries are compared up
// front, since the search below looks only strictly between low and high. With "do", "if", "while"
// in sorted order, "if" is met at middle = 1.
long CKSScanner::FindKeyword(const char* word) const
{
    if (m_keywordCount == 0)
        return -1;
    const auto at = [&](long i) { return m_keywords[m_keywordOrder[static_cast<size_t>(i)]]; };
    if (Compare(word, at(0)) == 0)
        return m_keywordOrder[0];
    if (Compare(word, at(m_keywordCount - 1)) == 0)
        return m_keywordOrder[static_cast<size_t>(m_keywordCount - 1)];
    long low = 0;
    long high = m_keywordCount - 1;
    while (low < high - 1) {
        const long middle = low + (high - low) / 2;
        const int c = Compare(word, at(middle));
        if (c == 0)
            return m_keywordOrder[static_cast<size_t>(middle)];
        if (c < 0)
            high = middle;
        else
            low = middle;
    }
    return -1;
}

// The integer is the length of an identifier but the array index of a keyword. The user function
// runs when the character after the word has already been taken from the source.
void CKSScanner::Identifier(int& kind, KSScanToken& token)
{
    size_t length = 0;
    while (IsWordChar(m_current)) {
        Append(token, length, m_current, 1);
        ReadChar();
    }
    token.integer = static_cast<long>(length);
    const long keyword = FindKeyword(token.text);
    if (keyword >= 0) {
        kind = 5;
        token.integer = keyword;
    } else {
        kind = 6;
    }
    if (m_userFn != nullptr)
        token.user = m_userFn();
}

// Token has already read the sign and the point, so they arrive as arguments and are put into the
// text first. On any error the kind stays 0, as Token set it, and no value is stored.
void CKSScanner::Number(int& kind, KSScanToken& token, bool negative, bool point)
{
    size_t length = 0;
    bool real = point;
    if (negative)
        Append(token, length, '-', 10);
    if (point)
        Append(token, length, '.', 10);
    while (IsDigit(m_current)) {
        Append(token, length, m_current, 10);
        ReadChar();
    }
    if (!point && m_current == '.') {
        real = true;
        Append(token, length, '.', 10);
        ReadChar();
        while (IsDigit(m_current)) {
            Append(token, length, m_current, 10);
            ReadChar();
        }
    }
    if (m_current == 'e' || m_current == 'E') {
        real = true;
        Append(token, length, 'e', 10);
        ReadChar();
        if (m_current == '+' || m_current == '-') {
            Append(token, length, m_current, 10);
            ReadChar();
        }
        // "1e" or "1e+" gives error 6; the characters read so far are used up.
        if (!IsDigit(m_current) && m_error == 0)
            m_error = 6;
        while (IsDigit(m_current)) {
            Append(token, length, m_current, 10);
            ReadChar();
        }
    }
    if (m_error != 0)
        return;
    // Converts in the C locale, so the point is the decimal sign whatever the program's locale. A
    // tiny result that is not 0 is accepted even if the library reports a range error; only
    // infinity and 0 count as failures.
    const auto toReal = [&](int tooLarge, int tooSmall) {
        char* end = nullptr;
        // The library sets errno but never clears it, so an old value would look like a range
        // error.
        errno = 0;
        const double value = strtod_l(token.text, &end, ksclb::CLocale());
        if (*end != '\0') {
            ks_error("Unexpected error in floating-point number parsing", nullptr, nullptr, kSource, __LINE__);
            m_error = 5;
        } else if (errno == ERANGE && std::isinf(value)) {
            m_error = tooLarge;
        } else if (errno == ERANGE && value == 0.0) {
            m_error = tooSmall;
        } else {
            kind = 8;
            token.real = value;
        }
    };
    if (real) {
        toReal(10, 11);
        return;
    }
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(token.text, &end, 10);
    if (*end != '\0') {
        ks_error("Unexpected error in long (integer number) parsing", nullptr, nullptr, kSource, __LINE__);
        m_error = 5;
        return;
    }
    // An integer beyond 32 bits becomes a real instead of an error: 3000000000 is above 2147483647
    // and comes back as kind 8. Error 9 remains for integers too large even for a double.
    if (errno == ERANGE || value > INT32_MAX || value < INT32_MIN) {
        toReal(9, 9);
        return;
    }
    kind = 7;
    token.integer = static_cast<long>(value);
}

// The text keeps the spelling of the source, with its backslash, while the integer holds the
// character's value. A quote right after the opening one is taken as the character itself: '''
// gives 39, but '' followed by something else ends in error 3.
void CKSScanner::CharLiteral(KSScanToken& token)
{
    size_t length = 0;
    ReadChar();
    token.integer = m_current & 0xFF;
    if (m_current != 0)
        Append(token, length, m_current, 3);
    if (m_current == '\\') {
        ReadChar();
        if (IsDigit(m_current)) {
            long value = 0;
            // At most three digits: \101 gives 1, then 8, then 65.
            for (int i = 0; i < 3 && IsDigit(m_current); ++i) {
                value = value * 8 + (m_current - '0');
                Append(token, length, m_current, 3);
                ReadChar();
            }
            token.integer = value;
        } else if (m_current == 'x' || m_current == 'X') {
            Append(token, length, m_current, 3);
            ReadChar();
            long value = 0;
            // \x41 gives 4, then 4 * 16 + 1 = 65.
            for (int i = 0; i < 3 && platform::text::HexValue(m_current) >= 0; ++i) {
                value = value * 16 + platform::text::HexValue(m_current);
                Append(token, length, m_current, 3);
                ReadChar();
            }
            token.integer = value;
        } else {
            static const char letters[] = "abfnrtv'\"\\";
            static const long values[] = {7, 8, 12, 10, 13, 9, 11, 39, 34, 92};
            // The two tables run in parallel. The test for 0 is needed because strchr also finds
            // the closing NUL, whose index would lie past the end of values.
            const char* found = m_current != 0 ? std::strchr(letters, m_current) : nullptr;
            token.integer = found != nullptr ? values[found - letters] : 32;
            if (found == nullptr)
                m_error = 7;
            if (m_current != 0)
                Append(token, length, m_current, 3);
            ReadChar();
        }
    } else {
        ReadChar();
    }
    if (m_current == '\'')
        ReadChar();
    else if (m_error == 0)
        m_error = 3;
}

// Only \n is replaced, and only with the escape flags; other pairs stay in the text with their
// backslash. The backslash still protects a quote or line feed when the flags are off.
void CKSScanner::String(KSScanToken& token)
{
    size_t length = 0;
    const bool escapes = (m_flags & kEscapes) != 0;
    for (;;) {
        ReadChar(); // past the opening quote
        bool escaped = false;
        for (;;) {
            const int c = m_current;
            if (c == 0 || (c == '\n' && !escaped)) {
                if (m_error == 0)
                    m_error = 4;
                break;
            }
            if (c == '"' && !escaped)
                break;
            if (escaped && escapes && c == 'n') {
                // The backslash was stored one step earlier and is overwritten, so a\nb becomes
                // three characters.
                if (length > 0 && token.text[length - 1] == '\\')
                    token.text[length - 1] = '\n';
                else
                    Append(token, length, '\n', 2);
                escaped = false;
            } else {
                Append(token, length, c, 2);
                // A backslash that is itself escaped protects nothing, so a string ending in two
                // backslashes closes at the quote.
                escaped = !escaped && c == '\\';
            }
            ReadChar();
        }
        if (m_current == '"')
            ReadChar();
        if ((m_flags & kStringContinuation) == 0 || m_error != 0 || m_current != '\\')
            break;
        // Joins the parts into one text: "ab" and a backslash, then "cd" on the next line, gives
        // abcd with length 4. The read at the top of the loop passes the next opening quote.
        ReadChar();
        while (m_current == ' ' || m_current == '\n')
            ReadChar();
        if (m_current == 0)
            break;
    }
    token.integer = static_cast<long>(length);
}

// The closing mark is an apostrophe, not a second back quote. A backslash protects the apostrophe
// and stays in the text, but unlike in String a line feed ends the token even after a backslash,
// with error 4.
void CKSScanner::BackQuoted(KSScanToken& token)
{
    size_t length = 0;
    ReadChar();
    bool escaped = false;
    while (m_current != 0 && m_current != '\n' && !(m_current == '\'' && !escaped)) {
        Append(token, length, m_current, 2);
        escaped = !escaped && m_current == '\\';
        ReadChar();
    }
    if (m_current == '\'')
        ReadChar();
    else if (m_error == 0)
        m_error = 4;
    token.integer = static_cast<long>(length);
}

void CKSScanner::Trace(int kind, const KSScanToken& token)
{
    if (m_trace == nullptr)
        return;
    if (kind == 5)
        std::fprintf(m_trace, "S%-3ld[%2ld:%2ld]\t%-10s <%s> #%ld\n", m_traceNumber, token.row, token.column,
                     KindName(kind), token.text, token.integer);
    else if (kind == 7)
        std::fprintf(m_trace, "S%-3ld[%2ld:%2ld]\t%-10s <%s>  %ld\n", m_traceNumber, token.row, token.column,
                     KindName(kind), token.text, token.integer);
    else if (kind == 8)
        std::fprintf(m_trace, "S%-3ld[%2ld:%2ld]\t%-10s <%s>  %lf\n", m_traceNumber, token.row, token.column,
                     KindName(kind), token.text, token.real);
    else
        std::fprintf(m_trace, "S%-3ld[%2ld:%2ld]\t%-10s <%s>\n", m_traceNumber, token.row, token.column,
                     KindName(kind), token.text);
}

// Error codes: 1 word too long, 2 string too long, 3 bad character literal, 4 string not closed, 5
// failed conversion, 6 exponent without digits, 7 unknown escape, 9 integer too large, 10 real too
// large or number text too long, 11 real too small. At the end of the input each further call
// gives kind 44 again.
int CKSScanner::Token(int& kind, KSScanToken& token)
{
    m_error = 0;
    token.text[0] = '\0';
    token.real = 0.0;
    token.integer = 0;
    token.user = 0;
    // The point left over from a sign and a point without a digit. Its successor already waits in
    // m_saved, so nothing is read.
    if (m_pendingPoint) {
        m_pendingPoint = false;
        std::strcpy(token.text, ".");
        kind = 16;
        return 0;
    }
    m_current = m_saved;
    kind = 0;
    for (bool again = true; again;) {
        again = false;
        while (m_current == ' ' || (m_current == '\n' && (m_flags & kLineFeedToken) == 0))
            ReadChar();
        // Taken anew after each skipped comment, so the position is that of the token itself.
        token.row = m_row;
        token.column = m_column;
        const int c = m_current;
        const auto single = [&](int k, char ch) {
            kind = k;
            token.text[0] = ch;
            token.text[1] = '\0';
        };
        // Comes before the test for character literals, so when the apostrophe is a letter there
        // are no such literals.
        if (IsLetter(c) || c == '_' || ((m_flags & kApostropheLetter) != 0 && c == '\'')) {
            Identifier(kind, token);
        } else if (IsDigit(c)) {
            Number(kind, token, false, false);
        } else if (c == '.') {
            ReadChar();
            if (IsDigit(m_current))
                Number(kind, token, false, true);
            else
                single(16, '.');
        } else if (c == '+' || c == '-') {
            ReadChar();
            const bool sign = (m_flags & kSignedNumbers) != 0;
            if (sign && IsDigit(m_current)) {
                Number(kind, token, c == '-', false);
            } else if (sign && m_current == '.') {
                // Telling "-.5" from "-." takes two characters beyond the sign, one more than the
                // lookahead holds. For "-.x" this call returns the minus, m_pendingPoint makes the
                // next one return the point, and the x follows.
                ReadChar();
                if (IsDigit(m_current)) {
                    Number(kind, token, c == '-', true);
                } else {
                    single(Kind(c), static_cast<char>(c));
                    m_pendingPoint = true;
                }
            } else {
                single(Kind(c), static_cast<char>(c));
            }
        } else if (c == '\'') {
            kind = 9;
            CharLiteral(token);
        } else if (c == '#' && (m_flags & kShellStyle) != 0) {
            SkipLine();
            again = true;
        } else if (c == '`' && (m_flags & kShellStyle) != 0) {
            kind = 11;
            BackQuoted(token);
        } else if (c == '"' && (m_flags & kShellStyle) != 0) {
            single(42, '"');
            ReadChar();
        } else if (c == '"') {
            kind = 10;
            String(token);
        } else if (c == '/') {
            ReadChar();
            if (m_current == '*' && (m_flags & kBlockComments) != 0) {
                SkipBlockComment();
                again = true;
            } else if (m_current == '/' && (m_flags & kLineComments) != 0) {
                SkipLine();
                again = true;
            } else {
                single(21, '/');
            }
        } else if (c == '*') {
            ReadChar();
            if (m_current == '*' && (m_flags & kStarStarPower) != 0) {
                single(22, '^');
                ReadChar();
            } else {
                single(20, '*');
            }
        } else if (c == '!') {
            ReadChar();
            if ((m_flags & kBangComments) != 0) {
                SkipLine();
                again = true;
            } else {
                single(38, '!');
            }
        } else if (c == '\\') {
            // Blanks between the backslash and the line end don't prevent the joining. The line
            // feed is read past, so it gives no token even where line feeds are tokens.
            ReadChar();
            while (m_current == ' ')
                ReadChar();
            if (m_current == '\n' && (m_flags & kJoinLines) != 0) {
                ReadChar();
                again = true;
            } else {
                single(40, '\\');
            }
        } else {
            single(Kind(c), c >= 0 && c < 32 ? ' ' : static_cast<char>(c));
            // Negative values other than -1 come through ReadChar unchanged, for example from a
            // source that returns signed characters. They get kind 0 and a blank as text, so a
            // source should return bytes as 0 to 255.
            if (c < 0)
                token.text[0] = ' ';
            // Called before the next character is read, so the source still stands directly behind
            // this one.
            if (m_userFn != nullptr)
                token.user = m_userFn();
            ReadChar();
            const bool comparison = c == '<' || c == '>' || c == '=';
            const int d = m_current;
            if ((m_flags & kComparisons) != 0 && comparison && (d == '<' || d == '>' || d == '=')) {
                token.text[1] = static_cast<char>(d);
                token.text[2] = '\0';
                // The order of the two signs doesn't matter: "=<" equals "<=", and "><" equals
                // "<>", which shares kind 13 with '#'. Other pairs are joined in the text but keep
                // the kind of the first sign, so "==" is 12.
                if ((c == '>' && d == '<') || (c == '<' && d == '>'))
                    kind = 13;
                else if ((c == '=' && d == '<') || (c == '<' && d == '='))
                    kind = 25;
                else if ((c == '=' && d == '>') || (c == '>' && d == '='))
                    kind = 26;
                ReadChar();
            }
        }
    }
    m_saved = m_current;
    Trace(kind, token);
    return m_error;
}

// Returns the current character and reads the next. Classes: 1 letter, 2 digit, 3 other character,
// including the underscore, 4 blank, 43 line feed, 44 end. The first call after opening or Reset
// returns the initial blank, before any input.
void CKSScanner::Character(int& cls, char& c, bool skipComments)
{
    if (skipComments && m_current == '/') {
        ReadChar();
        if (m_current == '*' && (m_flags & kBlockComments) != 0) {
            SkipBlockComment();
        } else if (m_current == '/' && (m_flags & kLineComments) != 0) {
            SkipLine();
        } else {
            cls = 3;
            c = '/';
            // The character after the slash is already current; leaving here keeps the final read
            // from losing it.
            m_saved = m_current;
            return;
        }
    }
    const int cur = m_current;
    if (IsLetter(cur))
        cls = 1;
    else if (IsDigit(cur))
        cls = 2;
    else if (cur == ' ')
        cls = 4;
    else if (cur == '\n')
        cls = 43;
    else if (cur == 0)
        cls = 44;
    else if (cur >= 32)
        cls = 3;
    else
        cls = 0;
    c = static_cast<char>(cur);
    ReadChar();
    m_saved = m_current;
}

// Null if there is no memory for the scanner. The caller releases it with scan_close, which
// accepts null.
CKSScanner* scan_open(KS_SCAN_GETCHAR source, unsigned long flags, const char** keywords)
{
    return new (std::nothrow) CKSScanner(source, nullptr, flags, keywords);
}

CKSScanner* scan_open_with_userdata(KS_SCAN_GETCHAR source, KS_SCAN_USERFN user, unsigned long flags,
                                    const char** keywords)
{
    return new (std::nothrow) CKSScanner(source, user, flags, keywords);
}

void scan_close(CKSScanner* scanner)
{
    delete scanner;
}

CKSScanner* scan_reset(CKSScanner* scanner)
{
    if (scanner != nullptr)
        scanner->Reset();
    return scanner;
}

int scan_token(CKSScanner* scanner, int* kind, KSScanToken* token)
{
    if (scanner == nullptr || kind == nullptr || token == nullptr)
        return -1;
    return scanner->Token(*kind, *token);
}

// If an argument is missing, the outputs stay untouched and nothing is read.
void scan_character(CKSScanner* scanner, int* cls, char* c)
{
    if (scanner != nullptr && cls != nullptr && c != nullptr)
        scanner->Character(*cls, *c, false);
}

void scan_character_ex(CKSScanner* scanner, int* cls, char* c)
{
    if (scanner != nullptr && cls != nullptr && c != nullptr)
        scanner->Character(*cls, *c, true);
}
