/*
 * Checks the conversion between UTF-8 and UTF-16 in both directions with tables of inputs and
 * expected results. Well-formed text must survive the round trip with matching lengths, and
 * malformed text must turn into U+FFFD instead of failing. The bounded form must stop before a
 * character that does not fit.
 */
#include "KSXML/XML_XercesString.h"

#include <gtest/gtest.h>

#include <string>

TEST(XmlText, Utf8ToUtf16AndBack)
{
    struct Case {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"", u""},
        {"plain ASCII", u"plain ASCII"},
        {"\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F", u"\u00E4\u00F6\u00FC\u00DF"},
        {"\xE2\x82\xAC 5", u"\u20AC 5"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {std::string(300, 'x') + "\xC3\xA4", std::u16string(300, u'x') + u"\u00E4"},
        {std::string(300, 'y'), std::u16string(300, u'y')},
    };
    for (const Case& c : cases) {
        const XML_XercesString converted(c.utf8.c_str());
        EXPECT_EQ(std::u16string(converted.get()), c.utf16) << c.utf8;
        // Lengths are counted in code units: U+1F600 is two in UTF-16 and four bytes in UTF-8.
        EXPECT_EQ(converted.length(), c.utf16.size());
        EXPECT_EQ(XML_Text::ToUtf8(c.utf16.c_str()), c.utf8);
        EXPECT_EQ(XML_Text::Utf8Size(c.utf16.c_str(), c.utf16.size()), c.utf8.size());
    }
    // Null stays null on the way to UTF-16 but becomes an empty string on the way to UTF-8.
    EXPECT_EQ(XML_XercesString(nullptr).get(), nullptr);
    EXPECT_EQ(XML_Text::ToUtf8(nullptr), "");
}

TEST(XmlText, BrokenInputBecomesReplacementCharacters)
{
    // A cut but valid beginning gives one replacement (E2 82), while bytes that can form no
    // sequence give one each (C0 AF gives two).
    struct Case {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"a\x80" "b", u"a\uFFFDb"},                 // lone continuation byte
        {"a\xC3", u"a\uFFFD"},                      // cut sequence at the end
        {"\xC3(", u"\uFFFD("},                      // lead byte without continuation
        {"\xC0\xAF", u"\uFFFD\uFFFD"},              // overlong form
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},    // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // beyond U+10FFFF
        {"\xE2\x82" "x", u"\uFFFDx"},               // cut three-byte sequence
        {"\xFF", u"\uFFFD"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::u16string(XML_XercesString(c.utf8.c_str()).get()), c.utf16);

    // Unpaired surrogates are written as U+FFFD.
    const std::u16string lone = {u'a', char16_t(0xD800), u'b', char16_t(0xDC00)};
    EXPECT_EQ(XML_Text::ToUtf8(lone.c_str()), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

TEST(XmlText, BoundedConversionKeepsCharactersWhole)
{
    const std::u16string text = u"a\u00E4\u20AC\U0001F600";
    struct Case {
        std::size_t max;
        std::string expected;
    } cases[] = {{0, ""}, {1, "a"}, {2, "a"}, {3, "a\xC3\xA4"}, {5, "a\xC3\xA4"},
                 {6, "a\xC3\xA4\xE2\x82\xAC"}, {9, "a\xC3\xA4\xE2\x82\xAC"}, {10, "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"}};
    // The characters take 1, 2, 3 and 4 bytes, so they end at 1, 3, 6 and 10: a limit of 9 leaves
    // 6 bytes written.
    for (const Case& c : cases) {
        char buffer[16];
        const std::size_t written = XML_Text::ToUtf8Bounded(text.c_str(), buffer, c.max);
        EXPECT_EQ(std::string(buffer, written), c.expected) << c.max;
    }
}
