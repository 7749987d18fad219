/*
 * Checks the library's C string functions by comparing what a call returns, the text it leaves in
 * a small buffer and, for some calls, the debug output captured around it. Tables of cases drive
 * many of the tests; edge cases with their own setup stand as single calls. The tokenizer keeps
 * its place between calls and the locale belongs to the whole process, so those tests rely on the
 * order of their lines. The two tests of DOS letters run twice: the first process writes the
 * settings and starts itself again, and the child makes the checks on the text.
 */
#include "ksclb/ksclb.h"

#include "TestSupport.h"

#include "platform/win/DebugOutput.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using platform::win::DebugOutputCapture;

TEST(Str, CopyAndAppendRanges)
{
    char buffer[32];
    // The filler makes a write behind the terminator visible; a zeroed buffer would hide a stray
    // NUL.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(str_ncpy(buffer, "abcdef", 3), buffer);
    EXPECT_EQ(std::memcmp(buffer, "abc\0x", 5), 0); // four bytes written, the fifth untouched
    // A count of 0 returns null, whereas a null source further down gives an empty text.
    EXPECT_EQ(str_ncpy(buffer, "abc", 0), nullptr);
    EXPECT_EQ(str_ncpy(nullptr, "abc", 3), nullptr);
    EXPECT_STREQ(str_ncpy(buffer, nullptr, 3), "");

    // Both ends are zero-based and inclusive: 1 to 3 of "abcdef" is "bcd". An end behind the text
    // is cut to it, so 2 to 99 gives "cdef". A start behind the text, a reversed range or a
    // negative index selects nothing: str_pcpy then empties the buffer and str_pcat leaves the
    // ".." as it was.
    struct Range { int from, to; const char* copy; const char* appended; };
    const Range ranges[] = {
        {2, 99, "cdef", "..cdef"}, {0, 0, "a", "..a"}, {1, 3, "bcd", "..bcd"},
        {7, 9, "", ".."},          {6, 6, "", ".."},   {3, 2, "", ".."},
        {-1, 2, "", ".."},         {2, -1, "", ".."},
    };
    for (const Range& r : ranges) {
        std::strcpy(buffer, "garbage");
        EXPECT_STREQ(str_pcpy(buffer, "abcdef", r.from, r.to), r.copy) << r.from << ".." << r.to;
        std::strcpy(buffer, "..");
        EXPECT_STREQ(str_pcat(buffer, "abcdef", r.from, r.to), r.appended) << r.from << ".." << r.to;
    }

    // A range of the destination itself.
    std::strcpy(buffer, "abcdef");
    EXPECT_STREQ(str_pcpy(buffer, buffer, 2, 4), "cde");
    std::strcpy(buffer, "abcdef");
    // Source and destination overlap by design here, and the next call copies the buffer onto
    // itself: "bcd" becomes "bc" because the terminator is still set after two characters.
    EXPECT_STREQ(str_ncpy(buffer, buffer + 1, 3), "bcd");
    EXPECT_STREQ(str_ncpy(buffer, buffer, 2), "bc");

    // The buffer carries over from line to line, so the calls that append nothing must find the
    // "abcd" of the first one.
    std::strcpy(buffer, "ab");
    EXPECT_STREQ(str_ncat(buffer, "cdef", 2), "abcd");
    EXPECT_STREQ(str_ncat(buffer, "cdef", -3), "abcd"); // a negative count appends nothing
    EXPECT_STREQ(str_ncat(buffer, "cdef", 0), "abcd");
    EXPECT_STREQ(str_cat(buffer, "!"), "abcd!");
    EXPECT_STREQ(str_cpy(buffer, nullptr), "");

    char* copy = str_alloc("heap text");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "heap text");
    // Takes the address of the pointer, because it sets the caller's variable to null after
    // releasing the block.
    heap_smart_free(reinterpret_cast<void**>(&copy));
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(str_alloc(nullptr), nullptr);
}

TEST(Str, InsertReportsWrongArguments)
{
    // `result` is the text returned and `after` the text left in the buffer. They differ when a
    // call fails: it returns null, and `after` shows that the buffer was not touched.
    struct Case {
        const char* text;
        int size;
        int pos;
        const char* ins;
        const char* result; // null: the call fails
        const char* after;
        const char* report;
    };
    // `size` counts the whole buffer with its NUL. "abc" plus "de" are five characters, so size 5
    // fails and size 6 is the smallest that works. An insert position equal to the length appends;
    // one beyond it is an error.
    const Case cases[] = {
        {"abc", 10, 3, "de", "abcde", "abcde", nullptr},
        {"abc", 10, 0, "de", "deabc", "deabc", nullptr},
        {"abc", 10, 1, "", "abc", "abc", nullptr},
        {"abc", 10, 4, "d", nullptr, "abc", "str_ins: Index zu groß"},
        {"abc", 5, 1, "de", nullptr, "abc", "str_ins: Buffer zu klein"}, // 3 + 2 reaches 5
        {"abc", 6, 1, "de", "adebc", "adebc", nullptr},
        {"", 4, 0, "defgh", "def", "def", nullptr}, // an empty text takes what fits
        {"abc", 0, 1, "d", nullptr, "abc", "str_ins: Falsche Parameter"},
        {"abc", 10, -1, "d", nullptr, "abc", "str_ins: Falsche Parameter"},
        {"abc", 10, 1, nullptr, nullptr, "abc", "str_ins: Falsche Parameter"},
    };
    for (const Case& c : cases) {
        char buffer[16] = {};
        std::strcpy(buffer, c.text);
        // A capture for each case keeps the report of one from satisfying the check of the next.
        DebugOutputCapture capture;
        char* result = str_ins(buffer, c.size, c.pos, c.ins);
        EXPECT_EQ(result != nullptr, c.result != nullptr) << c.text << " @" << c.pos;
        EXPECT_STREQ(buffer, c.after) << c.text << " @" << c.pos;
        // Success has to be silent as well: a case without a report expects no output at all.
        if (c.report != nullptr)
            EXPECT_NE(capture.Text().find(c.report), std::string::npos) << capture.Text();
        else
            EXPECT_EQ(capture.Text(), "");
    }
}

TEST(Str, ReplaceFirstAndAll)
{
    char buffer[16] = "abc";
    // The exact fit: "axxc" has four characters and its NUL takes the fifth byte. With size 4 the
    // same call must fail, report it and leave "abc" alone.
    EXPECT_STREQ(str_repl(buffer, 5, "b", "xx"), "axxc");
    std::strcpy(buffer, "abc");
    {
        DebugOutputCapture capture;
        EXPECT_EQ(str_repl(buffer, 4, "b", "xx"), nullptr);
        EXPECT_NE(capture.Text().find("str_repl : Buffer zu klein"), std::string::npos);
    }
    EXPECT_STREQ(buffer, "abc");
    // Null stands both for "not found" and for "too small"; of the two, the size error is the one
    // that is reported.
    EXPECT_EQ(str_repl(buffer, 16, "z", "y"), nullptr); // not found: no report
    // An empty search text counts as success and changes nothing; str_repl_all returns 0 for it.
    EXPECT_STREQ(str_repl(buffer, 16, "", "y"), "abc");
    EXPECT_STREQ(str_repl(buffer, 16, "abc", ""), "");

    // `count` is the number of replacements, or -1 when one did not fit. In the last case "a::b.c"
    // needs seven bytes with its NUL and fits, but "a::b::c" would need eight. The text is
    // therefore left half replaced, unlike with str_repl.
    struct Case { const char* text; int size; const char* old_text; const char* new_text; int count; const char* after; };
    const Case cases[] = {
        {"aa", 16, "a", "aa", 2, "aaaa"},     // the inserted text is not searched again
        {"a.b.c", 16, ".", "::", 2, "a::b::c"},
        {"abab", 16, "ab", "", 2, ""},
        {"xyz", 16, "q", "r", 0, "xyz"},
        {"xyz", 16, "", "r", 0, "xyz"},
        {"a.b.c", 7, ".", "::", -1, "a::b.c"}, // the second replacement does not fit; the first stays
    };
    for (const Case& c : cases) {
        std::strcpy(buffer, c.text);
        EXPECT_EQ(str_repl_all(buffer, c.size, c.old_text, c.new_text), c.count) << c.text;
        EXPECT_STREQ(buffer, c.after) << c.text;
    }
}

TEST(Str, PrintfDoesNotCut)
{
    char buffer[8];
    EXPECT_EQ(str_printf(buffer, sizeof buffer, "%d-%s", 12, "ab"), 5);
    EXPECT_STREQ(buffer, "12-ab");
    // Eight characters need nine bytes with the NUL. The call returns -1 and empties the buffer
    // instead of leaving a shortened text; seven characters fill it exactly.
    EXPECT_EQ(str_printf(buffer, sizeof buffer, "%s", "12345678"), -1);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(str_printf(buffer, sizeof buffer, "%s", "1234567"), 7);
    EXPECT_EQ(str_printf(nullptr, 8, "x"), -1);
    EXPECT_EQ(str_printf(buffer, sizeof buffer, "%.2f", 2.5), 4);
    EXPECT_STREQ(buffer, "2.50");
}

TEST(Str, CompareAndSearch)
{
    EXPECT_EQ(str_eq("abc", "abc"), 1);
    EXPECT_EQ(str_eq("abc", "abC"), 0);
    EXPECT_EQ(str_ieq("abc", "ABC"), 1);
    EXPECT_EQ(str_ieq("ab", "abc"), 0);
    // The results are exactly -1, 0 and 1, while for str_icmp only the sign or equality is
    // checked.
    EXPECT_EQ(str_cmp("a", "b"), -1);
    EXPECT_EQ(str_cmp("b", "a"), 1);
    EXPECT_EQ(str_cmp("a", "a"), 0);
    // The first byte is 0xC3, 195 unsigned, and so above 'z' with 122. As a signed char it would
    // be negative and the order would turn round.
    EXPECT_EQ(str_cmp("\xC3\xA4", "z"), 1); // bytes compare unsigned
    EXPECT_LT(str_icmp("apple", "BANANA"), 0);
    // The ß is the same letter in both texts, so only the ASCII letters have to be folded.
    EXPECT_EQ(str_icmp("Straße", "STRAßE"), 0);
    EXPECT_EQ(str_ncmp("abcX", "abcY", 3), 0);
    EXPECT_NE(str_ncmp("abcX", "abcY", 4), 0);
    // Lengths are bytes, not letters: the ä takes two in UTF-8 and the b one.
    EXPECT_EQ(str_len("äb"), 3);
    EXPECT_EQ(str_len(nullptr), 0);

    // str_chr, str_rchr and str_pos return a pointer into the text; the forms with an i return an
    // index, with -1 for no match.
    const char* text = "a/b/c";
    EXPECT_EQ(str_chr(text, '/'), text + 1);
    EXPECT_EQ(str_rchr(text, '/'), text + 3);
    EXPECT_EQ(str_ichr(text, '/'), 1);
    EXPECT_EQ(str_irchr(text, '/'), 3);
    EXPECT_EQ(str_ichr(text, 'x'), -1);
    EXPECT_EQ(str_pos(text, "b/"), text + 2);
    EXPECT_EQ(str_ipos(text, "b/"), 2);
    EXPECT_EQ(str_ipos(text, "x"), -1);
    EXPECT_EQ(str_chr(nullptr, 'a'), nullptr);
}

TEST(Str, TrimAndCase)
{
    struct Case { const char* text; const char* trim; const char* ltrim; const char* rtrim; };
    const Case cases[] = {
        {"  a b  ", "a b", "a b  ", "  a b"},
        {"   ", "", "", ""},
        {"\ta\t", "\ta\t", "\ta\t", "\ta\t"}, // only blanks go
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        // Each function gets the text anew, since the one before may have changed the buffer.
        char buffer[16];
        std::strcpy(buffer, c.text);
        EXPECT_STREQ(str_trim(buffer), c.trim);
        std::strcpy(buffer, c.text);
        EXPECT_STREQ(str_ltrim(buffer), c.ltrim);
        std::strcpy(buffer, c.text);
        EXPECT_STREQ(str_rtrim(buffer), c.rtrim);
    }
}

TEST(Str, CaseMappingTakesTheLettersOfTheCodePage)
{
    // The mapping works on UTF-8 but covers a limited set of letters. Each pair in the table has
    // the same number of bytes in both cases, such as ÿ and Ÿ with two each, so the text can be
    // changed in place.
    struct Case { const char* text; const char* upper; const char* lower; };
    const Case cases[] = {
        {"Größe x1", "GRÖßE X1", "größe x1"},
        {"äÄöÖüÜ", "ÄÄÖÖÜÜ", "ääööüü"},
        {"ß", "ß", "ß"},
        {"àÀéÉñÑøØþÞ ÿŸ œŒ šŠ žŽ", "ÀÀÉÉÑÑØØÞÞ ŸŸ ŒŒ ŠŠ ŽŽ", "ààééññøøþþ ÿÿ œœ šš žž"},
        {"×÷ €", "×÷ €", "×÷ €"},            // no letters
        {"Ωω дД", "Ωω дД", "Ωω дД"},        // letters beyond the code page stay
        {"\xC3\xA4\xC3", "\xC3\x84\xC3", "\xC3\xA4\xC3"}, // a cut form stays
        {"\xE4\xC4", "\xE4\xC4", "\xE4\xC4"}, // bytes of another code page stay
    };
    for (const Case& c : cases) {
        // Both directions start from the same original; lowering the raised text would hide
        // letters that only one direction handles.
        std::string upper = c.text;
        EXPECT_STREQ(str_cap(upper.data()), c.upper) << c.text;
        std::string lower = c.text;
        EXPECT_STREQ(str_low(lower.data()), c.lower) << c.text;
    }
    EXPECT_EQ(str_cap(nullptr), nullptr);
}

TEST(Str, EscapeSequencesRoundTrip)
{
    // Nine characters, five of which need a backslash, become fourteen. The way back must give
    // exactly the source.
    char source[32] = "a\tb\"c\\d'\n";
    char escaped[64];
    EXPECT_STREQ(str_etos(escaped, source), "a\\tb\\\"c\\\\d\\'\\n");
    char back[64];
    EXPECT_STREQ(str_stoe(back, escaped), source);

    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"\\a\\b\\f\\n\\r\\t\\v", "\a\b\f\n\r\t\v"},
        {"x\\qy", "x\\qy"},   // an unknown escape keeps its backslash
        {"x\\", "x\\"},       // a backslash at the end stays
        {"\\\\n", "\\n"},     // an escaped backslash, then a plain n
    };
    for (const Case& c : cases) {
        char buffer[32];
        std::strcpy(buffer, c.in);
        // A null destination makes the function write into its source, which works because
        // decoding never lengthens these texts.
        EXPECT_STREQ(str_stoe(nullptr, buffer), c.out) << c.in; // in place
    }
    // A null source still returns the destination; what it then holds is not checked.
    EXPECT_EQ(str_stoe(back, nullptr), back);
}

TEST(Str, RepeatAndTokens)
{
    // The repeated text is capped at 255 characters, and a negative count gives an empty one.
    EXPECT_EQ(std::strlen(str_rpt('-', 300)), 255u);
    EXPECT_STREQ(str_rpt('*', 3), "***");
    EXPECT_STREQ(str_rpt('*', -2), "");

    {
        DebugOutputCapture capture;
        EXPECT_EQ(str_tok(nullptr, nullptr), nullptr); // no list started yet
        EXPECT_NE(capture.Text().find("The str_tok was called with wrong parameter"), std::string::npos);
    }
    // Null separators select another format: entries that each end in a NUL, with an empty entry
    // closing the list. Here these are "a", "bc" and the end.
    char list[] = "a\0bc\0\0";
    EXPECT_STREQ(str_tok(list, nullptr), "a");
    EXPECT_STREQ(str_tok(nullptr, nullptr), "bc");
    EXPECT_EQ(str_tok(nullptr, nullptr), nullptr);
    EXPECT_EQ(str_tok(nullptr, nullptr), nullptr); // stays at the end

    // The first call hands over the text and later ones pass null to go on in it. Two separators
    // in a row count as one, so no empty token comes between x and y.
    char text[] = "x;;y;z";
    EXPECT_STREQ(str_tok(text, ";"), "x");
    EXPECT_STREQ(str_tok(nullptr, ";"), "y");
    EXPECT_STREQ(str_tok(nullptr, ";"), "z");
    EXPECT_EQ(str_tok(nullptr, ";"), nullptr);
}

TEST(Str, TokensContinuedBeforeAnyTextWasStarted)
{
    // Each test runs in its own process: no text has been given to the tokenizer yet.
    EXPECT_EQ(str_tok(nullptr, ";"), nullptr);
    // A continuation without a text must not spoil the state for a text started afterwards.
    char text[] = "p;q";
    EXPECT_STREQ(str_tok(text, ";"), "p");
    EXPECT_STREQ(str_tok(nullptr, ";"), "q");
}

TEST(Str, NumberConversions)
{
    // The arguments are value, width, decimals and buffer, and the result is the length written.
    // Width 8 pads "3.14" on the left with four blanks; width 0 adds none.
    char buffer[64];
    EXPECT_EQ(convert_dtos(3.14159, 8, 2, buffer), 8);
    EXPECT_STREQ(buffer, "    3.14");
    // -2.5 lies exactly between two whole numbers and goes to the even one, -2.
    EXPECT_EQ(convert_dtos(-2.5, 0, 0, buffer), 2);
    EXPECT_STREQ(buffer, "-2");
    EXPECT_EQ(convert_ltos(42, 5, buffer), 5);
    EXPECT_STREQ(buffer, "   42");
    EXPECT_EQ(convert_ltos(-7, 0, buffer), 2);

    struct Case { const char* text; long value; };
    // Values are clamped to the range of 32 bits even where long is wider: 2147483648 gives
    // 2147483647. Leading blanks are skipped, and reading stops at the first character that does
    // not belong to the number.
    const Case longs[] = {
        {"123", 123}, {"  -45xyz", -45}, {"abc", 0}, {"", 0},
        {"2147483647", 2147483647L}, {"2147483648", 2147483647L}, {"99999999999999999999", 2147483647L},
        {"-2147483648", -2147483647L - 1}, {"-9999999999", -2147483647L - 1},
    };
    for (const Case& c : longs)
        EXPECT_EQ(convert_stol(c.text), c.value) << c.text;
    EXPECT_DOUBLE_EQ(convert_stod(" 2.5e1x"), 25.0);
    // The comma ends the number, so the 5 is not read.
    EXPECT_DOUBLE_EQ(convert_stod("1,5"), 1.0);
    EXPECT_DOUBLE_EQ(convert_stod("x"), 0.0);
}

TEST(Str, NumbersIgnoreTheProcessLocale)
{
    // A locale with a decimal comma: the build makes one into its own folder.
    setenv("LOCPATH", KS_TEST_LOCALES, 1);
    // LOCPATH has to be set before this call, which looks there for the locale. Without the locale
    // the checks below would pass without proving anything, hence the assert.
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "no locale de_DE.UTF-8 in " KS_TEST_LOCALES;
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    char buffer[32];
    convert_dtos(1.5, 0, 1, buffer);
    EXPECT_STREQ(buffer, "1.5");
    EXPECT_DOUBLE_EQ(convert_stod("1.5"), 1.5);
    str_printf(buffer, sizeof buffer, "%.1f", 2.5);
    EXPECT_STREQ(buffer, "2.5");
    // The locale holds for the whole process, so it is put back for whatever runs after this test.
    std::setlocale(LC_NUMERIC, "C");
}

TEST(Str, DosLettersBecomeUtf8WhenSwitchedOn)
{
    using namespace ksclb::test;
    // The parent's half: it writes the setting, runs this test again in a fresh process and
    // returns. Everything below runs in the child alone.
    if (!InChild()) {
        SuiteSetup setup("[System]\nDosToWin=1\n");
        const ChildResult child = setup.Run();
        EXPECT_TRUE(child.Passed()) << child.output;
        return;
    }
    // The literal is split before the e because a hex escape takes every hex digit that follows:
    // \xE1e would be one number.
    char text[32] = "Gr\x94\xE1" "e \x81\x84\x8E\x99\x9A!";
    EXPECT_STREQ(dos_to_win(text, 1), "Gr\x94\xE1" "e \x81\x84\x8E\x99\x9A!"); // skipped
    // Seven of the twelve bytes become two-byte letters, so the text grows to 19 bytes and needs
    // the room given by the size.
    EXPECT_STREQ(dos_to_win_n(text, sizeof text, 0), "Größe üäÄÖÜ!");
    // In place the text keeps its length: the letters become the bytes of the Windows code
    // page, and nothing is written behind the text's end.
    const std::string dos = "Gr\x94\xE1" "e \x81\x84\x8E\x99\x9A!";
    // The text, its NUL and four guard bytes, which must still be '#' after the conversion.
    std::vector<char> exact(dos.size() + 1 + 4, '#');
    std::memcpy(exact.data(), dos.c_str(), dos.size() + 1);
    EXPECT_STREQ(dos_to_win(exact.data(), 0), "Gr\xF6\xDF" "e \xFC\xE4\xC4\xD6\xDC!");
    EXPECT_EQ(std::string(exact.end() - 4, exact.end()), "####");
    const auto heap = std::make_unique<char[]>(dos.size() + 1); // just the text: ASan sees any overrun
    std::memcpy(heap.get(), dos.c_str(), dos.size() + 1);
    EXPECT_EQ(std::strlen(dos_to_win(heap.get(), 0)), dos.size());
    char small[8] = "\x81\x81\x81\x81";
    EXPECT_EQ(dos_to_win_n(small, sizeof small, 0), nullptr); // eight bytes and the NUL do not fit
    EXPECT_STREQ(small, "\x81\x81\x81\x81");
    // One byte more than above: four letters of two bytes and the NUL fill it exactly.
    char fits[9] = "\x81\x81\x81\x81";
    EXPECT_STREQ(dos_to_win_n(fits, sizeof fits, 0), "üüüü");
}

TEST(Str, DosLettersStayWhenSwitchedOff)
{
    using namespace ksclb::test;
    if (!InChild()) {
        SuiteSetup setup("[System]\nDosToWin=0\n");
        const ChildResult child = setup.Run();
        EXPECT_TRUE(child.Passed()) << child.output;
        return;
    }
    // With the setting on, 0x81 would become ü for the same flag 0, so the unchanged byte shows
    // that the setting was obeyed.
    char text[8] = "\x81x";
    EXPECT_STREQ(dos_to_win(text, 0), "\x81x");
}
