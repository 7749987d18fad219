/*
 * Checks the string and GUID helpers at their edges: conversion between UTF-8 and UTF-16, the BSTR
 * allocation functions, the owning Bstr class and the GUID parser. Tables of cases drive most of
 * the conversions and the rejected GUID texts, while allocation is tested call by call. The raw
 * BSTRs made here are freed by the test that made them, whereas Bstr frees its own.
 */
#include "platform/com/Bstr.h"
#include "platform/com/ComTypes.h"

#include <gtest/gtest.h>

using namespace platform::com;

TEST(Bstr, Utf8RoundTripAndLengths)
{
    struct Case {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"", u""},
        {"Wand", u"Wand"},
        {"Stütze ß", u"Stütze ß"},
        {"\xF0\x9F\x8F\xA0", u"\U0001F3E0"}, // outside the BMP: a surrogate pair
    };
    for (const auto& c : cases) {
        BSTR s = BstrFromUtf8(c.utf8);
        ASSERT_NE(s, nullptr) << c.utf8; // even the empty text is a string
        // The length comes from SysStringLen, not from a search for the terminator. The emoji's
        // four UTF-8 bytes become two UTF-16 units, so the byte length checked next is 4.
        EXPECT_EQ(std::u16string(s, SysStringLen(s)), c.utf16);
        EXPECT_EQ(SysStringByteLen(s), c.utf16.size() * 2);
        EXPECT_EQ(s[SysStringLen(s)], 0);
        EXPECT_EQ(Utf8FromBstr(s), c.utf8);
        SysFreeString(s);
    }
}

TEST(Bstr, MalformedTextBecomesReplacementCharacters)
{
    struct Case {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"a\xFFz", u"a\uFFFDz"},           // not a lead byte
        {"\xC3", u"\uFFFD"},               // cut short at the end
        // Bytes that can start no well-formed sequence are replaced one by one (Unicode's
        // "maximal subpart" practice, as the suite's text layer does everywhere).
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                   // overlong form
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},         // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // beyond U+10FFFF
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf16FromUtf8(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(Utf8FromUtf16(u"x\xD800y"), "x\xEF\xBF\xBDy"); // an unpaired surrogate
}

TEST(Bstr, NullAndSizedAllocation)
{
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
    EXPECT_EQ(Utf8FromBstr(nullptr), "");

    // With no source text the length still counts: three units are reported although the first one
    // is zero.
    BSTR zeros = SysAllocStringLen(nullptr, 3);
    ASSERT_NE(zeros, nullptr);
    EXPECT_EQ(SysStringLen(zeros), 3u);
    EXPECT_EQ(zeros[0], 0);
    SysFreeString(zeros);

    // A byte length may be odd; SysStringLen counts whole two-byte units, so 3 bytes give 1.
    BSTR bytes = SysAllocStringByteLen("abc", 3);
    EXPECT_EQ(SysStringByteLen(bytes), 3u);
    EXPECT_EQ(SysStringLen(bytes), 1u);
    SysFreeString(bytes);

    BSTR s = SysAllocString(u"alt");
    // The address of s is passed because reallocation may move the string, so only the updated s
    // may be freed.
    ASSERT_TRUE(SysReAllocString(&s, u"neu!"));
    EXPECT_EQ(SysStringLen(s), 4u);
    SysFreeString(s);

    Bstr owned("Dach");
    Bstr copy = owned;
    EXPECT_NE(copy.get(), owned.get());
    EXPECT_EQ(copy.utf8(), "Dach");
}

TEST(Guid, TextFormsAreReadAndWritten)
{
    GUID g;
    ASSERT_TRUE(GuidFromString("{BEF6E002-A874-101A-8BBA-00AA00300CAB}", g));
    EXPECT_EQ(g, IID_IFont);
    ASSERT_TRUE(GuidFromString("bef6e002-a874-101a-8bba-00aa00300cab", g));
    EXPECT_EQ(g, IID_IFont);
    EXPECT_EQ(GuidToString(IID_IFont), "{BEF6E002-A874-101A-8BBA-00AA00300CAB}");

    const char* malformed[] = {"", "{BEF6E002-A874-101A-8BBA-00AA00300CAB", "BEF6E002A874101A8BBA00AA00300CAB",
                               "{BEF6E002-A874-101A-8BBA-00AA00300CAG}", "{BEF6E002-A874-101A-8BBA-00AA00300CA}x",
                               "{BEF6E002-A874+101A-8BBA-00AA00300CAB}"};
    for (const char* text : malformed) {
        // A known value goes in first, to show that a failed parse leaves the output as it was.
        GUID untouched = IID_IDispatch;
        EXPECT_FALSE(GuidFromString(text, untouched)) << text;
        EXPECT_EQ(untouched, IID_IDispatch);
    }
}
