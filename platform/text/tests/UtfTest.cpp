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
    EXPECT_EQ(Utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");  // lone surrogate

    char16_t small[3];
    Utf8ToUtf16("abcdef", small, 3);  // cut to the buffer, always terminated
    EXPECT_EQ(std::u16string(small), u"ab");
}

TEST(TextUtf, CodePoints)
{
    EXPECT_EQ(CodePointCount("Grüße"), 5u);
    EXPECT_EQ(CodePointCount("a\xFF" "b"), 3u);
    EXPECT_EQ(CodePointPrefix("Grüße", 3), 4u);
    EXPECT_EQ(CodePointPrefix("ab", 9), 2u);
    EXPECT_EQ(CodePointOffsets("aü€"), (std::vector<std::size_t>{0, 1, 3, 6}));
    EXPECT_EQ(ReverseCodePoints("aü€b"), "b€üa");
    EXPECT_EQ(ReverseCodePoints(""), "");
}

TEST(TextUtf, DosCodePage850)
{
    EXPECT_EQ(Utf8ToOem("Äö ü"), "\x8E\x94 \x81");
    EXPECT_EQ(OemToUtf8("\x8E\x94 \x81"), "Äö ü");
    EXPECT_EQ(Utf8ToOem("€"), "?");  // not in code page 850
    EXPECT_EQ(Utf8ToOem("plain"), "plain");
}
