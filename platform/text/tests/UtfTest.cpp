// UTF-8 <-> UTF-16, code points and the DOS code page 850.
#include "platform/text/Utf.h"

#include <gtest/gtest.h>

using namespace platform::text;

TEST(TextUtf, RoundTripsAndReplacesIllFormedInput)
{
    const char* texts[] = {"", "abc", "Grüße", "3°", "€", "😀 x"};
    for (const char* text : texts) {
        const std::u16string wide = Utf8ToUtf16(text);
        EXPECT_EQ(Utf16ToUtf8(wide), text);
        EXPECT_EQ(Utf16Length(text), wide.size());
    }
    EXPECT_EQ(Utf8ToUtf16("😀"), u"😀");
    // The literal is split because "\xFFb" would be read as one hex escape.
    EXPECT_EQ(Utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");  // lone surrogate

    char16_t small[3];
    Utf8ToUtf16("abcdef", small, 3);  // cut to the buffer, always terminated
    EXPECT_EQ(std::u16string(small), u"ab");
}

TEST(TextUtf, BufferOutputsHoldOnlyWholeCharacters)
{
    // "a", "ä" (2 bytes, 1 unit), "€" (3 bytes, 1 unit), U+1F600 (4 bytes, 2 units).
    const std::string utf8 = "a\u00E4\u20AC\U0001F600";
    const std::u16string utf16 = u"a\u00E4\u20AC\U0001F600";
    EXPECT_EQ(Utf8Length(utf16), utf8.size());
    // units includes the NUL: 5 leaves room for 4, "aä€" takes 3, and the pair needs 2, so it is
    // dropped whole. 6 holds all five units and the NUL.
    struct ToUtf16 {
        std::size_t units;
        std::u16string expected;
    } toUtf16[] = {{1, u""}, {2, u"a"}, {4, u"a\u00E4\u20AC"}, {5, u"a\u00E4\u20AC"}, {6, utf16}};
    for (const ToUtf16& c : toUtf16) {
        char16_t buffer[8];
        const std::size_t written = Utf8ToUtf16(utf8, buffer, c.units);
        EXPECT_EQ(std::u16string(buffer), c.expected) << c.units;
        EXPECT_EQ(written, c.expected.size()) << c.units;
    }
    // No NUL is written, so 1 + 2 + 3 + 4 = 10 bytes hold everything; with 9, only 3 are left for
    // the 4-byte character.
    struct ToUtf8 {
        std::size_t bytes;
        std::string expected;
    } toUtf8[] = {{0, ""}, {2, "a"}, {3, "a\u00E4"}, {5, "a\u00E4"}, {6, "a\u00E4\u20AC"},
                  {9, "a\u00E4\u20AC"}, {10, utf8}, {16, utf8}};
    for (const ToUtf8& c : toUtf8) {
        char buffer[16];
        // The buffer is not terminated, so the string is built from the returned count.
        EXPECT_EQ(std::string(buffer, Utf16ToUtf8(utf16, buffer, c.bytes)), c.expected) << c.bytes;
    }
    // A broken sequence cut by the buffer is one U+FFFD, like any other.
    char16_t buffer[3];
    // E2 82 begins a three-byte sequence that 'x' breaks off. The single free unit takes its
    // U+FFFD, and 'x' no longer fits.
    EXPECT_EQ(Utf8ToUtf16("\xE2\x82x", buffer, 2), 1u);
    EXPECT_EQ(std::u16string(buffer), u"\uFFFD");
    const std::u16string lone = {u'a', char16_t(0xD800)};
    char bytes[4];
    EXPECT_EQ(std::string(bytes, Utf16ToUtf8(lone, bytes, 4)), "a\xEF\xBF\xBD");
    // The replacement needs three bytes after "a", four in all, so a buffer of three keeps only
    // "a".
    EXPECT_EQ(std::string(bytes, Utf16ToUtf8(lone, bytes, 3)), "a");
}

TEST(TextUtf, CodePoints)
{
    EXPECT_EQ(CodePointCount("Grüße"), 5u);
    EXPECT_EQ(CodePointCount("a\xFF" "b"), 3u);
    // G and r take one byte each and ü takes two.
    EXPECT_EQ(CodePointPrefix("Grüße", 3), 4u);
    EXPECT_EQ(CodePointPrefix("ab", 9), 2u);
    // The last entry is the size of the text, not the start of a character.
    EXPECT_EQ(CodePointOffsets("aü€"), (std::vector<std::size_t>{0, 1, 3, 6}));
    EXPECT_EQ(ReverseCodePoints("aü€b"), "b€üa");
    EXPECT_EQ(ReverseCodePoints(""), "");
}

TEST(TextUtf, DosCodePage850)
{
    EXPECT_EQ(Utf8ToOem("Äö ü"), "\x8E\x94 \x81");
    EXPECT_EQ(OemToUtf8("\x8E\x94 \x81"), "Äö ü");
    // The '?' is the substitute set when the converter is opened.
    EXPECT_EQ(Utf8ToOem("€"), "?");  // not in code page 850
    EXPECT_EQ(Utf8ToOem("plain"), "plain");
}
