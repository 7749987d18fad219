// CKSString: insert, delete, replace, trims, case, reversal, code page, tokens and line breaking.
#include "ksStandard/KSString.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using KS::CKSString;

namespace {

// Turns the result into standard strings, which the test framework can compare and print in full.
std::vector<std::string> Texts(const std::vector<CKSString>& list)
{
    std::vector<std::string> texts;
    for (const CKSString& s : list)
        texts.emplace_back(s.c_str());
    return texts;
}

using Strings = std::vector<std::string>;

// An edit, what it returns and the text it leaves.
struct EditCase {
    const char* what;
    const char* before;
    // The return value has no single meaning: depending on the method it is the new length or the
    // number of changes, so each case states its own.
    std::function<long(CKSString&)> edit;
    long result;
    const char* after;
};

void CheckEdits(const std::vector<EditCase>& cases)
{
    for (const EditCase& c : cases) {
        CKSString s(c.before);
        // The copy is taken before the edit to show that changing one string never reaches another
        // that was made from it.
        const CKSString untouched(s);
        EXPECT_EQ(c.edit(s), c.result) << c.what;
        EXPECT_STREQ(s.c_str(), c.after) << c.what;
        // The length is checked apart from the text, because a stale one would go unnoticed in a
        // comparison that stops at the NUL: "ab.cd" with the dot replaced by NUL must report 2,
        // not 5.
        EXPECT_EQ(s.GetLength(), static_cast<long>(std::string(c.after).size())) << c.what;
        EXPECT_STREQ(untouched.c_str(), c.before) << c.what << ": a copy changed too";
    }
}

} // namespace

TEST(KSStringEdit, InsertAndDelete)
{
    // Insert and Delete return the resulting length, also when a negative index or an empty text
    // leaves the string alone, while Remove returns how many characters it took out. An index
    // beyond the end appends. In "insert own text" the source lies in the buffer being edited: a,
    // then "abc", then "bc" give "aabcbc", so the source must be read before it is overwritten.
    CheckEdits({
        {"insert inside", "ac", [](CKSString& s) { return s.Insert(1, "b"); }, 3, "abc"},
        {"insert beyond the end", "ab", [](CKSString& s) { return s.Insert(100, "cd"); }, 4, "abcd"},
        {"insert at -1", "ab", [](CKSString& s) { return s.Insert(-1, "x"); }, 2, "ab"},
        {"insert empty", "ab", [](CKSString& s) { return s.Insert(0, ""); }, 2, "ab"},
        {"insert null", "ab", [](CKSString& s) { return s.Insert(0, static_cast<const char*>(nullptr)); }, 2, "ab"},
        {"insert char", "bc", [](CKSString& s) { return s.Insert(0, 'a'); }, 3, "abc"},
        {"insert into empty", "", [](CKSString& s) { return s.Insert(0, "new"); }, 3, "new"},
        {"insert own text", "abc", [](CKSString& s) { return s.Insert(1, s.c_str()); }, 6, "aabcbc"},
        {"delete inside", "abcdef", [](CKSString& s) { return s.Delete(1, 2); }, 4, "adef"},
        {"delete count 0", "abc", [](CKSString& s) { return s.Delete(1, 0); }, 3, "abc"},
        {"delete at the length", "abc", [](CKSString& s) { return s.Delete(3, 1); }, 3, "abc"},
        {"delete beyond the end", "abcdef", [](CKSString& s) { return s.Delete(2, 100); }, 2, "ab"},
        {"delete negative", "abc", [](CKSString& s) { return s.Delete(-1, 2); }, 3, "abc"},
        {"delete one", "abc", [](CKSString& s) { return s.Delete(0); }, 2, "bc"},
        {"remove", "a-b-c-", [](CKSString& s) { return s.Remove('-'); }, 3, "abc"},
        {"remove none", "abc", [](CKSString& s) { return s.Remove('x'); }, 0, "abc"},
        {"remove from empty", "", [](CKSString& s) { return s.Remove('x'); }, 0, ""},
    });
}

TEST(KSStringEdit, Replace)
{
    // The character and text forms return the number of replacements, the range form the new
    // length. Inserted text is not searched again: "aXa" with "a" to "aa" stops after 2
    // replacements, where a rescan would never end. Matches do not overlap, so "aaaa" holds "aa"
    // twice. A range start past the end appends, a negative one changes nothing, and a count that
    // is too large is cut at the end.
    CheckEdits({
        {"char", "a.b.c", [](CKSString& s) { return s.Replace('.', '/'); }, 2, "a/b/c"},
        {"char same", "aaa", [](CKSString& s) { return s.Replace('a', 'a'); }, 0, "aaa"},
        {"char to NUL", "ab.cd", [](CKSString& s) { return s.Replace('.', '\0'); }, 1, "ab"},
        {"longer, containing from", "aXa", [](CKSString& s) { return s.Replace("a", "aa"); }, 2, "aaXaa"},
        {"to empty", "abab", [](CKSString& s) { return s.Replace("ab", ""); }, 2, ""},
        {"to null", "xaby", [](CKSString& s) { return s.Replace("ab", nullptr); }, 1, "xy"},
        {"empty from", "abc", [](CKSString& s) { return s.Replace("", "x"); }, 0, "abc"},
        {"no occurrence", "abc", [](CKSString& s) { return s.Replace("x", "y"); }, 0, "abc"},
        {"non-overlapping", "aaaa", [](CKSString& s) { return s.Replace("aa", "b"); }, 2, "bb"},
        {"same length", "one two one", [](CKSString& s) { return s.Replace("one", "1+1"); }, 2, "1+1 two 1+1"},
        {"umlaut", "Masse", [](CKSString& s) { return s.Replace("ss", "ß"); }, 1, "Maße"},
        {"own text as to", "ab", [](CKSString& s) { return s.Replace("b", s.c_str()); }, 1, "aab"},
        {"range", "abc", [](CKSString& s) { return s.Replace(1, 1, "xyz"); }, 5, "axyzc"},
        {"range beyond", "abc", [](CKSString& s) { return s.Replace(5, 0, "de"); }, 5, "abcde"},
        {"range shorter", "abcdef", [](CKSString& s) { return s.Replace(1, 4, "X"); }, 3, "aXf"},
        {"range negative", "abc", [](CKSString& s) { return s.Replace(-1, 1, "X"); }, 3, "abc"},
        {"range cut count", "abc", [](CKSString& s) { return s.Replace(2, 9, "Z"); }, 3, "abZ"},
        {"range own text", "abc", [](CKSString& s) { return s.Replace(0, 1, s.c_str()); }, 5, "abcbc"},
    });
}

TEST(KSStringEdit, Trims)
{
    struct Case {
        const char* before;
        std::function<void(CKSString&)> trim;
        const char* after;
    };
    // A CKSString argument is a set of characters, not a word, so "+-" strips "-+" as well as
    // "+-". An empty set strips nothing. In the last case the set is the string being trimmed, so
    // it must keep its characters until the trimming is finished.
    const Case cases[] = {
        {"  \t x \r\n", [](CKSString& s) { s.Trim(); }, "x"},
        {"    ", [](CKSString& s) { s.Trim(); }, ""},
        {" a ", [](CKSString& s) { s.TrimLeft(); }, "a "},
        {" a ", [](CKSString& s) { s.TrimRight(); }, " a"},
        {"xxaxx", [](CKSString& s) { s.Trim('x'); }, "a"},
        {"xxaxx", [](CKSString& s) { s.TrimLeft('x'); }, "axx"},
        {"xxaxx", [](CKSString& s) { s.TrimRight('x'); }, "xxa"},
        {"-+a+-", [](CKSString& s) { s.Trim(CKSString("+-")); }, "a"},
        {"abc", [](CKSString& s) { s.TrimLeft(CKSString()); }, "abc"},
        {"", [](CKSString& s) { s.Trim(); }, ""},
        {"aaa", [](CKSString& s) { s.Trim(s); }, ""},
    };
    for (const Case& c : cases) {
        CKSString s(c.before);
        const CKSString copy(s);
        c.trim(s);
        EXPECT_STREQ(s.c_str(), c.after) << '"' << c.before << '"';
        // The copy must keep the untrimmed text, as in CheckEdits.
        EXPECT_STREQ(copy.c_str(), c.before);
    }
}

TEST(KSStringEdit, CaseReversalAndCodePage)
{
    ASSERT_TRUE(CKSString::SetLocale("C"));
    // In "C" only ASCII letters change; the bytes of ü, ß and ö pass through untouched.
    EXPECT_STREQ(CKSString("Grüße aus Köln").MakeUpper().c_str(), "GRüßE AUS KöLN");
    EXPECT_STREQ(CKSString("ABC").MakeLower().c_str(), "abc");
    ASSERT_TRUE(CKSString::SetLocale("de_DE"));
    // The German rules turn ß into SS, so the number of characters grows from 14 to 15 and a
    // conversion one character at a time would not do.
    EXPECT_STREQ(CKSString("Grüße aus Köln").MakeUpper().c_str(), "GRÜSSE AUS KÖLN");
    EXPECT_STREQ(CKSString("ÄÖÜ").MakeLower().c_str(), "äöü");
    // These tests have no fixture that restores the locale, so it is put back by hand before the
    // next ones run.
    CKSString::SetLocale("C");

    EXPECT_STREQ(CKSString("abc").MakeReverse().c_str(), "cba");
    // Swapping single bytes would tear the two-byte characters ü and ° apart and leave invalid
    // UTF-8.
    EXPECT_STREQ(CKSString("aü°").MakeReverse().c_str(), "°üa");  // characters, not bytes
    EXPECT_TRUE(CKSString().MakeReverse().IsEmpty());

    CKSString oem("Größe");
    oem.CharToOemA();
    // The literal is split before the e because it would otherwise be read as part of the hex
    // escape.
    EXPECT_STREQ(oem.c_str(), "Gr\x94\xE1" "e");
    // Seven bytes of UTF-8 shrink to five, one for each character, and the way back has to grow
    // the text again.
    EXPECT_EQ(oem.GetLength(), 5);
    oem.OemToCharA();
    EXPECT_STREQ(oem.c_str(), "Größe");
}

TEST(KSStringEdit, Tokenize)
{
    struct Step {
        const char* token;
        int pos;
    };
    struct Case {
        const char* text;
        bool skipEmpty;
        std::vector<Step> steps;
    };
    // Each step gives the token and the position left for the next call, which lies just behind
    // the delimiter: "a" from "a,,b" leaves 2. The end is marked by position -1 and not by an
    // empty token, since an empty token is a valid result too. After "a," one more empty token
    // comes, with position 3, before the end is reported.
    const Case cases[] = {
        {"a,,b", false, {{"a", 2}, {"", 3}, {"b", 4}, {"", -1}}},
        {"a,", false, {{"a", 2}, {"", 3}, {"", -1}}},
        {"a,,b", true, {{"a", 2}, {"b", 4}, {"", -1}}},
        {",,", true, {{"", -1}}},
        {"", false, {{"", -1}}},
        {"abc", false, {{"abc", 3}, {"", -1}}},
    };
    for (const Case& c : cases) {
        const CKSString s(c.text);
        // The position is carried from step to step, so a wrong value in one step also spoils the
        // ones after it.
        int pos = 0;
        for (const Step& step : c.steps) {
            const CKSString token = s.Tokenize(",", pos, c.skipEmpty);
            EXPECT_STREQ(token.c_str(), step.token) << c.text;
            EXPECT_EQ(pos, step.pos) << c.text;
        }
    }
    // A negative start counts as already finished, and the position is normalised to -1.
    int negative = -3;
    EXPECT_TRUE(CKSString("a").Tokenize(",", negative).IsEmpty());
    EXPECT_EQ(negative, -1);
}

TEST(KSStringEdit, TokenLists)
{
    struct Case {
        const char* text;
        const char* delimiters;
        bool skipLeading;
        Strings tokens;
    };
    // Every delimiter separates two tokens, so "a,," gives three. An empty text gives none at all,
    // not one empty token. Skipping concerns only the delimiters at the front: ",,a,,b" keeps its
    // inner empty token, and ",,," has nothing left.
    const Case cases[] = {
        {"a,b", ",", false, {"a", "b"}},
        {"a,", ",", false, {"a", ""}},
        {"a,,b", ",", false, {"a", "", "b"}},
        {"a,,", ",", false, {"a", "", ""}},
        {",a", ",", false, {"", "a"}},
        {",a", ",", true, {"a"}},
        {",,a,,b", ",", true, {"a", "", "b"}},
        {"a;", ",;", false, {"a", ""}},
        {"a,b;c", ",;", false, {"a", "b", "c"}},
        {"a,b", "", false, {"a,b"}},
        {"", ",", false, {}},
        {",,,", ",", true, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Texts(CKSString(c.text).ToTokenList(c.delimiters, 0, c.skipLeading)), c.tokens)
            << c.text;
    }
    std::vector<CKSString> out{CKSString("old")};
    // The list is replaced, not extended: "old" is gone afterwards.
    CKSString("/x/y/").ToTokenList(out, '/', 0, true);
    EXPECT_EQ(Texts(out), (Strings{"x", "y", ""}));
    // The number is a character position: index 2 of "a.b.c" is the b, so "b" and "c" follow. A
    // position past the end leaves an empty list.
    CKSString("a.b.c").ToTokenList(out, '.', 2, false);
    EXPECT_EQ(Texts(out), (Strings{"b", "c"}));
    CKSString("a.b").ToTokenList(out, '.', 5, false);
    EXPECT_TRUE(out.empty());
    // Without delimiters the whole text is a single token.
    CKSString("a.b").ToTokenList(out, static_cast<const char*>(nullptr), 0, false);
    EXPECT_EQ(Texts(out), (Strings{"a.b"}));
}

TEST(KSStringEdit, FromTokenList)
{
    CKSString s("old text");
    // The old text is discarded, and the empty token survives as two delimiters in a row.
    s.FromTokenList({CKSString("a"), CKSString(), CKSString("b")}, ',');
    EXPECT_STREQ(s.c_str(), "a,,b");
    s.FromTokenList({}, ',');
    EXPECT_STREQ(s.c_str(), "");
    CKSString self("x");
    // The list is made of copies of the string that is being rewritten, and they must still hold
    // "x" when the second one is read.
    self.FromTokenList({self, self}, '+');
    EXPECT_STREQ(self.c_str(), "x+x");
}

TEST(KSStringEdit, Justification)
{
    using Type = CKSString::EJustificationType;
    struct Case {
        const char* text;
        long width;
        Type type;
        Strings lines;
    };
    // The width counts characters, not bytes: "Größe" fits into 5 although it takes 7 bytes. A
    // word without a break is cut at the width, and width 0 acts like width 1. Formula breaks
    // after the plus, giving "f(x)+", while words breaks before it. With markup "@<b>abc" stays on
    // one line at width 3, so the markup takes no room.
    const Case cases[] = {
        {"abc def ghi", 5, CKSString::eJustifyWords, {"abc", "def", "ghi"}},
        {"abcdefgh", 3, CKSString::eJustifyWords, {"abc", "def", "gh"}},
        {"ab\r\ncd", 10, CKSString::eJustifyWords, {"ab", "cd"}},
        {"ab\n\ncd", 10, CKSString::eJustifyWords, {"ab", "", "cd"}},
        {"   lead", 10, CKSString::eJustifyWords, {"lead"}},
        {"f(x)+g(y)", 5, CKSString::eJustifyFormula, {"f(x)+", "g(y)"}},
        {"f(x)+g(y)", 5, CKSString::eJustifyWords, {"f(x)", "+g(y)"}},
        {"@<b>abc", 3, CKSString::eJustifyMarkup, {"@<b>abc"}},
        {"a @ @b", 10, CKSString::eJustifyMarkup, {"a  b"}},
        {"Größe Maße", 5, CKSString::eJustifyWords, {"Größe", "Maße"}},
        {"", 5, CKSString::eJustifyWords, {}},
        {"abc", 0, CKSString::eJustifyWords, {"a", "b", "c"}},
        // A type without break characters cuts only where the line is full.
        {"abc def", 5, static_cast<Type>(3), {"abc d", "ef"}},
        {"a@b@cdef", 4, static_cast<Type>(3), {"a@b@", "cdef"}},
    };
    for (const Case& c : cases) {
        std::vector<CKSString> lines;
        CKSString(c.text).Justification(lines, c.width, c.type);
        EXPECT_EQ(Texts(lines), c.lines) << c.text << " / " << c.width;
    }
    // New lines are appended to what the list already holds, yet older entries are not left as
    // they were: the sequence "@ @" in them becomes a blank, even for a type other than markup.
    std::vector<CKSString> kept{CKSString("x@ @y")};
    CKSString("more").Justification(kept, 10, CKSString::eJustifyWords);
    EXPECT_EQ(Texts(kept), (Strings{"x y", "more"}));
}
