// CKSString: collation, prefix operators, character classes, search and sub-strings.
#include "ksStandard/KSException.h"
#include "ksStandard/KSString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

using KS::CKSString;

namespace {

int Sign(int v)
{
    // Reduces a comparison result to -1, 0 or 1, so that only its direction is tested: 7 becomes 1
    // and -3 becomes -1.
    return (v > 0) - (v < 0);
}

// Every test starts in the "C" locale and leaves it there.
class KSStringCompare : public ::testing::Test {
protected:
    // The locale is set by a static function and so is shared by all strings; without the reset
    // one test's collation would leak into the next.
    void SetUp() override { CKSString::SetLocale("C"); }
    void TearDown() override { CKSString::SetLocale("C"); }
};

} // namespace

TEST_F(KSStringCompare, NullAndOwnText)
{
    const CKSString empty;
    const CKSString abc("abc");
    // A null pointer compares like an empty text: equal to the empty string and smaller than any
    // string tested here that has characters.
    EXPECT_EQ(empty.Compare(nullptr), 0);
    EXPECT_EQ(abc.Compare(nullptr), 1);
    EXPECT_EQ(abc.CompareNoCase(nullptr), 1);
    EXPECT_EQ(abc.Compare(abc.c_str()), 0);
    EXPECT_TRUE(empty == static_cast<const char*>(nullptr));
    EXPECT_FALSE(abc == static_cast<const char*>(nullptr));
    EXPECT_TRUE(abc != static_cast<const char*>(nullptr));
    EXPECT_TRUE("abc" == abc);
    EXPECT_TRUE(abc == "abc");
    EXPECT_FALSE(abc != CKSString("abc"));
}

TEST_F(KSStringCompare, OrderFollowsTheLocale)
{
    const CKSString upper("B");
    const CKSString lower("a");
    const CKSString umlaut("Äpfel");
    const CKSString pear("Birne");
    EXPECT_TRUE(upper < lower);  // bytes: upper case first
    // In byte order the umlaut comes last, because its first UTF-8 byte is above every ASCII
    // letter.
    EXPECT_TRUE(pear < umlaut);
    EXPECT_TRUE(CKSString::SetLocale("de_DE"));
    EXPECT_TRUE(lower < upper);  // German alphabet
    EXPECT_TRUE(umlaut < pear);
    EXPECT_TRUE(upper >= lower);
    EXPECT_TRUE(lower <= upper);
    EXPECT_EQ(CKSString("ÄPFEL").CompareNoCase("äpfel"), 0);
    // Case-blind equality must not spread to Compare, which still tells the two spellings apart
    // under the German locale.
    EXPECT_NE(CKSString("ÄPFEL").Compare("äpfel"), 0);

    // The map sorts with the operator< of the current locale. It is filled and read under de_DE
    // and destroyed before TearDown switches back, because a change of order under a living map
    // would break its lookups.
    std::map<CKSString, int> ordered{{"Birne", 1}, {"Äpfel", 2}, {"apfel", 3}, {"Zitrone", 4}};
    std::vector<std::string> keys;
    for (const auto& [key, value] : ordered)
        keys.emplace_back(key.c_str());
    // The accent decides only after the base letters tie, so "apfel" stands directly before
    // "Äpfel" and both stand before "Birne".
    EXPECT_EQ(keys, (std::vector<std::string>{"apfel", "Äpfel", "Birne", "Zitrone"}));
}

TEST_F(KSStringCompare, SetLocaleReportsWhetherTheNameWasKnown)
{
    EXPECT_TRUE(CKSString::SetLocale("de_DE.UTF-8"));
    EXPECT_FALSE(CKSString::SetLocale("xx_YY"));  // falls back to the default of the process
    // A null name is accepted as a valid request and reported as known, unlike the unknown name
    // before it.
    EXPECT_TRUE(CKSString::SetLocale(nullptr));
    EXPECT_TRUE(CKSString::SetLocale("C"));
    // Proves that "C" is really in force again after the fallback: 'B' is 0x42 and 'a' is 0x61, so
    // the result is negative.
    EXPECT_EQ(Sign(CKSString("B").Compare("a")), -1);
}

TEST_F(KSStringCompare, CaseBlindComparisonInC)
{
    EXPECT_EQ(CKSString("ABC").CompareNoCase("abc"), 0);
    // The third letters decide, c before d, whatever their case; in plain byte order the lower
    // case text would be the greater one.
    EXPECT_LT(CKSString("abc").CompareNoCase("ABD"), 0);
    EXPECT_GT(CKSString("abcd").CompareNoCase("ABC"), 0);
}

// Byte order in "C": the sign of every comparison is that of comparing the bytes as unsigned
// char over the whole texts (std::string's order), for Compare and the operators between
// strings. The texts are long enough that the difference falls before, inside and after one
// machine word or vector of the comparison.
TEST_F(KSStringCompare, ByteOrderInC)
{
    const std::string base = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGH";
    std::vector<std::pair<std::string, std::string>> pairs = {
        {"", ""}, {"", "a"}, {"a", ""}, {"\x80", ""}, {"abc", "abc"}, {base, base},
        {"\x7f", "\x80"}, {"\x80", "\xff"}, {"a\xc3\xa4", "a\xc3\xb6"},  // ä before ö in UTF-8
    };
    // Runs through lengths 1 to 44, so that each prefix of base is compared with its neighbours
    // and with copies changed at a single position.
    for (std::size_t length = 1; length <= base.size(); ++length) {
        const std::string text = base.substr(0, length);
        pairs.emplace_back(text, base.substr(0, length - 1));  // the argument is a prefix
        pairs.emplace_back(base.substr(0, length - 1), text);  // the string is a prefix
        // The longer text must win even when its extra byte is 0xff, which is negative where char
        // is signed.
        pairs.emplace_back(text, text + "\xff");
        for (std::size_t at = 0; at < length; ++at) {
            // These bytes sit at the edges of the signed and unsigned ranges. Compared as signed
            // char, 0x80 and 0xff would sort below the letters and digits instead of above them.
            // NUL is left out because it would end the text.
            for (const char byte : {'\x01', '\x7f', '\x80', '\xff'}) {
                std::string other = text;
                other[at] = byte;
                pairs.emplace_back(text, other);
            }
        }
    }
    for (const auto& [left, right] : pairs) {
        // std::string compares its characters as unsigned char, so it serves as an independent
        // model of the expected order.
        const int expected = Sign(left.compare(right));
        const CKSString a(left.c_str());
        const CKSString b(right.c_str());
        const std::string shown = "\"" + left + "\" with \"" + right + "\"";
        EXPECT_EQ(Sign(a.Compare(right.c_str())), expected) << shown;
        EXPECT_EQ(Sign(a.Compare(b)), expected) << shown;
        EXPECT_EQ(a == b, expected == 0) << shown;
        EXPECT_EQ(a != b, expected != 0) << shown;
        EXPECT_EQ(a < b, expected < 0) << shown;
        EXPECT_EQ(a > b, expected > 0) << shown;
        EXPECT_EQ(a <= b, expected <= 0) << shown;
        EXPECT_EQ(a >= b, expected >= 0) << shown;
        // Against a plain pointer only == and != are checked here, because the ordering operators
        // between a string and a pointer mean "is a prefix of", as the PrefixOperators test shows.
        EXPECT_EQ(a == right.c_str(), expected == 0) << shown;
        EXPECT_EQ(right.c_str() != a, expected != 0) << shown;
    }
}

// A NUL written into the text ends it: the comparison sees only the characters before it,
// also while the length is not counted yet.
TEST_F(KSStringCompare, ByteOrderEndsAtAWrittenNul)
{
    CKSString cut("abcdefghijklmnopqrstuvwxyz");
    cut[3L] = '\0';
    // The letters from 'e' to 'z' are still in the block behind the NUL; a comparison that trusted
    // the old length of 26 would run into them and report a difference.
    EXPECT_EQ(cut.Compare("abc"), 0);
    EXPECT_LT(cut.Compare("abcd"), 0);
    EXPECT_GT(cut.Compare("ab"), 0);
    EXPECT_TRUE(cut == CKSString("abc"));

    CKSString replaced("abcdefghijklmnopqrstuvwxyz");
    replaced.Replace('e', '\0');
    // Replacing a character by NUL shortens the text in the same way: the 'e' at index 4 becomes
    // the end, which leaves "abcd".
    EXPECT_TRUE(replaced == "abcd");
    EXPECT_TRUE(replaced < CKSString("abcde"));

    CKSString written;
    // The 8 bytes are the seven characters of the literal, its inner NUL included, and the
    // terminator; 40 leaves ample room. The comparison follows directly, with no other call in
    // between that could settle the length.
    std::memcpy(written.GetBuffer(40), "abc\0def", 8);  // bytes after the NUL stay in the block
    EXPECT_EQ(written.Compare("abc"), 0);
    // The end of the string has to rank below 0xff, so the terminator must be compared as an
    // unsigned value too.
    EXPECT_LT(written.Compare("abc\xff"), 0);
}

TEST_F(KSStringCompare, PrefixOperators)
{
    struct Case {
        const char* left;
        const char* right;
        // This is not an ordering: "xbc" >= "ab" is false although 'x' sorts after 'a', because
        // "ab" is no prefix of it. Turning the pointer operand into a CKSString changes the
        // meaning of the expression from prefix test to collation.
        bool leftGeRight;  // string >= text: the text is a prefix of the string
    };
    const Case cases[] = {
        {"abc", "ab", true}, {"ab", "ab", true}, {"a", "ab", false},
        {"xbc", "ab", false}, {"abc", "", true}, {"", "", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CKSString(c.left) >= c.right, c.leftGeRight) << c.left << " >= " << c.right;
        // The mirrored form must give the same answer, with the prefix always on the smaller side
        // of the operator.
        EXPECT_EQ(c.right <= CKSString(c.left), c.leftGeRight) << c.right << " <= " << c.left;
    }
    // Here the roles are swapped: the string is the prefix and the pointer text is the longer one.
    EXPECT_TRUE("abc" >= CKSString("ab"));
    EXPECT_TRUE(CKSString("ab") <= "abc");
    EXPECT_FALSE(CKSString("abc") <= "");  // only the empty string is <= the empty text
    EXPECT_TRUE(CKSString() <= "");
    // Null counts as the empty text, which is a prefix of every string. BeginsWith treats null
    // differently, see BeginsAndEndsWith.
    EXPECT_TRUE(CKSString("abc") >= static_cast<const char*>(nullptr));
}

TEST_F(KSStringCompare, CharacterClasses)
{
    EXPECT_TRUE(KS::IsAlpha('q'));
    EXPECT_TRUE(KS::IsAlpha('Q'));
    EXPECT_FALSE(KS::IsAlpha('1'));
    EXPECT_TRUE(KS::IsDigit('1'));
    EXPECT_TRUE(KS::IsSpace('\t'));
    EXPECT_FALSE(KS::IsSpace('x'));
    EXPECT_TRUE(KS::IsXdigit('e'));
    EXPECT_FALSE(KS::IsXdigit('g'));
    EXPECT_TRUE(KS::IsAlnum('z'));
    EXPECT_TRUE(KS::IsAlnum('0'));
    EXPECT_FALSE(KS::IsAlnum('-'));
    // Where char is signed this argument is negative, a value the C library's isalpha must not be
    // given without a cast to unsigned char.
    EXPECT_FALSE(KS::IsAlpha('\xC3'));  // a byte of a multi-byte character is no letter
}

TEST_F(KSStringCompare, ForwardSearch)
{
    const CKSString s("abcabc");
    struct Case {
        // The searches run while the table is being built, so the loop only compares finished
        // results and uses the label to tell which one failed.
        long got;
        long expected;
        const char* what;
    };
    // Positions count from the start of the string even when the search starts later: Find('b', 2)
    // gives 4, not 2. A start at or beyond the length finds nothing, and so does an empty or null
    // text. From start 4 only two characters are left, too few for "abc".
    const Case cases[] = {
        {s.Find('b'), 1, "char"},
        {s.Find('b', 2), 4, "char from 2"},
        {s.Find('b', 6), -1, "char at the length"},
        {s.Find('b', -3), 1, "negative start counts as 0"},
        {CKSString("abcde").Find('a', 5), -1, "start 5 of length 5"},
        {s.Find("ca"), 2, "text"},
        {s.Find("abc", 3), 3, "text from 3"},
        {s.Find("abc", 4), -1, "too near the end"},
        {s.Find(""), -1, "empty text"},
        {s.Find(static_cast<const char*>(nullptr)), -1, "null text"},
        {CKSString().Find("a"), -1, "empty string"},
        {s.FindOneOf("xc"), 2, "one of"},
        {s.FindOneOf("xc", 3), 5, "one of from 3"},
        {s.FindOneOf(""), -1, "empty set"},
        {s.FindOneOf("xyz"), -1, "none of the set"},
        {CKSString("ABCabc").FindNoCase('c'), 2, "no case char"},
        {CKSString("xABC").FindNoCase("bc"), 2, "no case text"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST_F(KSStringCompare, ReverseSearchSkipsCharactersAtTheEnd)
{
    struct Case {
        long got;
        long expected;
        const char* what;
    };
    // The second argument is the number of characters cut off the end before searching, not a
    // start position. In "abab" with 1 skipped only "aba" is searched, so the match at 2 no longer
    // fits and the one at 0 is found; with 3 skipped only "a" is left.
    const Case cases[] = {
        {CKSString("abca").ReverseFind('a'), 3, "last a"},
        {CKSString("abca").ReverseFind('a', 1), 0, "last character skipped"},
        {CKSString("abca").ReverseFind('a', 4), -1, "everything skipped"},
        {CKSString("abab").ReverseFind("ab"), 2, "last ab"},
        {CKSString("abab").ReverseFind("ab", 1), 0, "one skipped"},
        {CKSString("abab").ReverseFind("ab", 3), -1, "three skipped"},
        {CKSString("abab").ReverseFind("x"), -1, "missing"},
        {CKSString().ReverseFind('a'), -1, "empty string"},
        {CKSString("ABab").ReverseFindNoCase('b'), 3, "no case char"},
        {CKSString("ABab").ReverseFindNoCase("AB", 1), 0, "no case text"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST_F(KSStringCompare, CaseBlindSearchKeepsPositionsOfMultiByteLetters)
{
    ASSERT_TRUE(CKSString::SetLocale("de_DE"));
    const CKSString green("GRÜNE ÄPFEL");
    EXPECT_EQ(green.FindNoCase("üne"), 2);
    // Positions are byte offsets: G, R, the two bytes of Ü, N, E and the blank make 7, whereas
    // counting characters would give 6. Folding the case must not shift them.
    EXPECT_EQ(green.FindNoCase("äpf"), 7);
    EXPECT_EQ(green.ReverseFindNoCase("ä"), 7);
    // A case-blind search must leave the searched string itself in its own case.
    EXPECT_STREQ(green.c_str(), "GRÜNE ÄPFEL");
}

TEST_F(KSStringCompare, BeginsAndEndsWith)
{
    const CKSString abc("abc");
    const CKSString empty;
    EXPECT_TRUE(abc.BeginsWith('a'));
    EXPECT_FALSE(abc.BeginsWith('b'));
    // The terminator counts as the first character of an empty string, and likewise as the last
    // one in EndsWith.
    EXPECT_TRUE(empty.BeginsWith('\0'));
    EXPECT_TRUE(abc.BeginsWith("ab"));
    EXPECT_FALSE(abc.BeginsWith("abcd"));
    EXPECT_FALSE(abc.BeginsWith("AB"));
    EXPECT_TRUE(abc.BeginsWith(""));
    // A null pointer is a prefix of the empty string only, whereas the empty literal "" is a
    // prefix of every string. The three kinds of empty argument therefore have to be kept apart.
    EXPECT_FALSE(abc.BeginsWith(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(empty.BeginsWith(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(empty.BeginsWith(""));
    EXPECT_FALSE(empty.BeginsWith("a"));
    EXPECT_TRUE(abc.BeginsWith(CKSString("ab")));
    // An empty pointer text is a prefix of every string, an empty CKSString only of the
    // empty string.
    EXPECT_FALSE(abc.BeginsWith(CKSString()));
    EXPECT_TRUE(empty.BeginsWith(CKSString()));
    EXPECT_FALSE(empty.BeginsWith(CKSString("a")));

    EXPECT_TRUE(abc.EndsWith('c'));
    EXPECT_TRUE(empty.EndsWith('\0'));
    EXPECT_TRUE(abc.EndsWith("bc"));
    // A text longer than the string must be turned down before any position is computed from the
    // difference of the lengths, which would be -1 here.
    EXPECT_FALSE(abc.EndsWith("xabc"));
    EXPECT_TRUE(abc.EndsWith(""));
    // As with BeginsWith, the overload for CKSString accepts an empty argument only for an empty
    // string, although EndsWith("") is true.
    EXPECT_FALSE(abc.EndsWith(CKSString()));
    EXPECT_TRUE(empty.EndsWith(CKSString()));
    EXPECT_TRUE(empty.EndsWith(""));
    EXPECT_TRUE(abc.EndsWith(CKSString("c")));
    EXPECT_FALSE(empty.EndsWith(CKSString("c")));
}

TEST_F(KSStringCompare, SubStrings)
{
    const CKSString s("abcdef");
    struct Case {
        CKSString got;
        const char* expected;
        const char* what;
    };
    // Mid and Part treat a negative start differently from a shifted window: the start becomes 0
    // but the count stays. Mid(-2, 3) gives the three characters "abc", and Part(-2, 3) takes 3 -
    // (-2) = 5 characters, "abcde". Part's second argument is an exclusive end, so Part(1, 3) is
    // "bc". SpanExcluding returns the whole text when the separator comes first, where one might
    // expect an empty result.
    const Case cases[] = {
        {s.Left(2), "ab", "Left 2"},
        {s.Left(0), "", "Left 0"},
        {s.Left(99), "abcdef", "Left beyond"},
        {s.Right(2), "ef", "Right 2"},
        {s.Right(-1), "", "Right negative"},
        {s.Right(6), "abcdef", "Right all"},
        {s.Mid(-2, 3), "abc", "Mid negative first"},
        {s.Mid(4, 10), "ef", "Mid count cut"},
        {s.Mid(6, 1), "", "Mid at the end"},
        {s.Mid(9, 1), "", "Mid beyond"},
        {s.Mid(2), "cdef", "Mid to the end"},
        {s.Part(1, 3), "bc", "Part 1..3"},
        {s.Part(3, 1), "", "Part reversed"},
        {s.Part(0, -5), "", "Part negative end"},
        {s.Part(-2, 3), "abcde", "Part negative start keeps the count"},
        {CKSString().Mid(0, 3), "", "Mid of empty"},
        {CKSString("ab,c").SpanExcluding(","), "ab", "SpanExcluding"},
        {CKSString("abc").SpanExcluding(","), "abc", "SpanExcluding no hit"},
        {CKSString(",abc").SpanExcluding(","), ",abc", "SpanExcluding leading separator"},
        {CKSString("abc").SpanExcluding(nullptr), "abc", "SpanExcluding null set"},
        {CKSString("abacus").SpanIncluding("ab"), "aba", "SpanIncluding"},
        {CKSString("cab").SpanIncluding("ab"), "", "SpanIncluding first not in set"},
        {CKSString("ab").SpanIncluding(""), "", "SpanIncluding empty set"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.got.c_str(), c.expected) << c.what;
    // None of the calls above may alter the string they were taken from.
    EXPECT_STREQ(s.c_str(), "abcdef");
}

// Texts that differ never compare equal, whatever the locale collates as a tie (characters it
// ignores, bytes that are no UTF-8, canonically equal forms): the order between strings stays a
// strict weak order whose only equivalence is equality, so a map keeps every key.
TEST_F(KSStringCompare, DistinctTextsNeverCompareEqual)
{
    // All entries differ as byte sequences, so equality is expected exactly on the diagonal i ==
    // j. Literals such as "a\x01" "b" are split because a hex escape takes every hex digit that
    // follows, and the letter b is one.
    const std::vector<std::string> texts = {
        "",         "a",          "A",         "ab",          "a\x01" "b",   "a\x02" "b",
        "ab\x01",   "\x01",       "x\xB0",     "x\xB1",       "x\xFF",       "\xC3",
        "\xC3\xA4", "a\xCC\x88",  "\xC3\x84",  "a\xE2\x80\x8B" "b", "1",     "1\x01",
        "Äpfel",    "apfel",      "Apfel",     "\x7F",        "strasse",     "straße",
    };
    for (const char* locale : {"C", "de_DE"}) {
        ASSERT_TRUE(CKSString::SetLocale(locale));
        // The strings are built anew after the switch of locale, so each round works on strings
        // created under the locale it tests.
        std::vector<CKSString> strings;
        for (const std::string& text : texts)
            strings.emplace_back(text.c_str());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const CKSString& a = strings[i];
            EXPECT_FALSE(a < a) << locale << ": " << texts[i];
            for (std::size_t j = 0; j < texts.size(); ++j) {
                const CKSString& b = strings[j];
                const std::string shown = std::string(locale) + ": \"" + texts[i] + "\" / \"" + texts[j] + "\"";
                EXPECT_EQ(a == b, i == j) << shown;
                EXPECT_EQ(a == texts[j].c_str(), i == j) << shown;
                // The three bools add up as integers: 0 would mean the pair is unordered without
                // being equal, 2 a contradiction.
                EXPECT_EQ((a < b) + (b < a) + (a == b), 1) << shown;  // exactly one holds
                EXPECT_EQ(Sign(a.Compare(b)), -Sign(b.Compare(a))) << shown;
                for (std::size_t k = 0; k < texts.size(); ++k) {
                    const CKSString& c = strings[k];
                    // Transitivity is checked only for triples whose premise holds; without it a
                    // sorted container could lose track of its keys.
                    if (a < b && b < c) {
                        EXPECT_TRUE(a < c) << shown << " / \"" << texts[k] << "\"";
                    }
                }
            }
        }
        std::map<CKSString, std::size_t> keyed;
        // emplace ignores a key that is equivalent to one already stored, so any tie in the order
        // shows up as a map smaller than the list.
        for (std::size_t i = 0; i < texts.size(); ++i)
            keyed.emplace(strings[i], i);
        EXPECT_EQ(keyed.size(), texts.size()) << locale;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const auto found = keyed.find(strings[i]);
            ASSERT_NE(found, keyed.end()) << locale << ": " << texts[i];
            // The stored index shows that the lookup found this very text and not a neighbour that
            // collates alike.
            EXPECT_EQ(found->second, i) << locale << ": " << texts[i];
        }
        // A case-blind tie of texts that differ in more than case is broken as well.
        EXPECT_NE(CKSString("X\xB0").CompareNoCase("x\xB1"), 0) << locale;
        EXPECT_NE(CKSString("TRUE\x01").CompareNoCase("true"), 0) << locale;
        EXPECT_EQ(CKSString("TRUE").CompareNoCase("true"), 0) << locale;
        // ToBool must not take a text for "1" or "TRUE" because the locale ignores the extra
        // control byte; blanks around the word are still accepted.
        EXPECT_THROW((void)CKSString("1\x01").ToBool(), KS::CKSStringConvertException) << locale;
        EXPECT_THROW((void)CKSString("TRUE\x01").ToBool(), KS::CKSStringConvertException) << locale;
        EXPECT_TRUE(CKSString(" TRUE ").ToBool()) << locale;
    }
}
