/*
 * Checks how CTextaufzaehlung joins a list of entries into one text, and how it handles repeated
 * entries, wrapping expressions, sorting and the comparison with announced entries. Add feeds a
 * list in order, either as entries or as mere announcements, and Text turns the result into a
 * std::string that gtest can compare and print. Each test builds its own lists. The collation
 * locale and the translation catalogue lie outside those objects, so the tests that change them
 * reset them once their checks are through.
 */
#include "ksStandard/KSTextaufzaehlung.h"

#include "ksStandard/KSException.h"
#include "platform/tolmac/Tolmac.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace {

using KS::CKSString;
using KS::CTextaufzaehlung;

void Add(CTextaufzaehlung& t, std::initializer_list<const char*> entries, bool announceOnly = false)
{
    for (const char* e : entries)
        t.AddAufzaehlungseintrag(CKSString(e), announceOnly);
}

std::string Text(const CTextaufzaehlung& t)
{
    return t.Create().c_str();
}

TEST(KSTextaufzaehlung, JoinsWithTheDefaultSeparators)
{
    struct Case {
        std::initializer_list<const char*> entries;
        bool onlyBounds;
        bool noBlanks;
        const char* expected;
    };
    // The normal separator is "," and the last one " und"; a blank follows each unless blanks are
    // turned off. So a, b, c gives "a, b und c", or "a,b undc" without them, where the blank
    // before "und" belongs to the separator itself. Output of the bounds alone joins first and
    // last entry with the normal separator: five entries give "a, e". A repeated entry is listed
    // once.
    const Case cases[] = {
        {{}, false, false, ""},
        {{"a"}, false, false, "a"},
        {{"a", "b"}, false, false, "a und b"},
        {{"a", "b", "c"}, false, false, "a, b und c"},
        {{"a", "b", "c"}, false, true, "a,b undc"},
        {{"a", "b", "c", "d", "e"}, true, false, "a, e"},
        {{"a", "b"}, true, false, "a, b"},
        {{"a"}, true, false, "a"},
        {{"a", "a", "b"}, false, false, "a und b"},
    };
    for (const Case& c : cases) {
        CTextaufzaehlung t;
        t.SetNurGrenzenAusgeben(c.onlyBounds);
        t.SetKeineLeerzeichenInAufzaehlung(c.noBlanks);
        Add(t, c.entries);
        EXPECT_EQ(Text(t), c.expected) << c.expected;
        // Even a list without entries yields one element here.
        ASSERT_EQ(t.CreateAsVector().size(), 1u);
        EXPECT_EQ(std::string(t.CreateAsVector()[0].c_str()), c.expected);
    }
}

// Adds, announcements and removals against a plain list searched with CKSString equality, in
// byte order and in a collation that holds texts it ranks alike ("ä" written as one character
// and as "a" with a combining diaeresis, which stay two texts).
TEST(KSTextaufzaehlung, AddsAgreeWithAListSearchedByEquality)
{
    // The literal is split before the "e" because a hex escape takes in every hex digit that
    // follows it.
    const char* const pool[] = {"a", "A", "b", "\xc3\xa4", "a\xcc\x88", "Stra\xc3\x9f" "e", "Strasse", "", " a"};
    for (const char* locale : {"C", "de_DE"}) {
        ASSERT_TRUE(CKSString::SetLocale(locale));
        // The fixed seed restarts per locale, so both collations see the same sequence of steps
        // and a failure can be repeated.
        std::mt19937 rng(7);
        CTextaufzaehlung t;
        std::vector<CKSString> listed;
        for (int step = 0; step < 3000; ++step) {
            const CKSString entry(pool[rng() % std::size(pool)]);
            switch (rng() % 10) {
            case 0:
                t.LoescheAufzaehlungseintraege();
                listed.clear();
                break;
            case 1:
                // An announcement must not show up in the list, so the reference list stays as it
                // is.
                t.AddAufzaehlungseintrag(entry, true);
                break;
            case 2: {
                // The copy is gone before the next step, so later steps fail if the assigned
                // object still depended on it.
                const CTextaufzaehlung copy(t);
                t = copy;
                break;
            }
            default:
                t.AddAufzaehlungseintrag(entry, false);
                if (std::find(listed.begin(), listed.end(), entry) == listed.end())
                    listed.push_back(entry);
            }
            // Comparing after each step makes a failure name the first step at which the two lists
            // part.
            ASSERT_EQ(t.GetAufzaehlungsVector(), listed) << locale << " step " << step;
        }
    }
    CKSString::SetLocale("C");
}

TEST(KSTextaufzaehlung, ExpressionsByNumberOfEntries)
{
    CTextaufzaehlung t;
    t.SetAusdruckLeer(CKSString("keine"));
    EXPECT_EQ(Text(t), "keine");
    t.SetAusdruckLeer(CKSString("leer:%s."));
    // With no entries the placeholder is filled with nothing and the text around it remains.
    EXPECT_EQ(Text(t), "leer:.");
    // The first expression serves several entries, the second exactly one.
    t.SetAusdruck(CKSString("Positionen %s"), CKSString("Position %s"));
    Add(t, {"x"});
    EXPECT_EQ(Text(t), "Position x");
    Add(t, {"y"});
    EXPECT_EQ(Text(t), "Positionen x und y");
    t.SetAusdruck(CKSString("<%s>"));
    EXPECT_EQ(Text(t), "<x und y>");
    // Separators set after entries were added still apply, because the text is put together on
    // each Create.
    t.SetTrennerLetzter(CKSString(" oder"));
    t.SetTrennerNormal(CKSString(";"));
    Add(t, {"z"});
    EXPECT_EQ(Text(t), "<x; y oder z>");
}

TEST(KSTextaufzaehlung, ExpressionThatTakesNoOneTextRaises)
{
    // The expression is handed one text, but these ask for two texts, a number and a fifth
    // argument. The error comes from Create, not from SetAusdruck, which is why only Create stands
    // inside the try block.
    for (const char* expression : {"%s %s", "%d", "%5$s"}) {
        CTextaufzaehlung t;
        t.SetAusdruck(CKSString(expression));
        Add(t, {"a"});
        try {
            (void)t.Create();
            ADD_FAILURE() << expression;
        } catch (const KS::CKSStringException& e) {
            EXPECT_NE(std::string(e.Message().c_str()).find("Fehler im Format"), std::string::npos);
        }
    }
}

TEST(KSTextaufzaehlung, SortKeepsEqualEntriesInOrder)
{
    CTextaufzaehlung t;
    Add(t, {"c", "a", "b"});
    t.SortiereAufzaehlung();
    EXPECT_EQ(Text(t), "a, b und c");
    EXPECT_EQ(t.AnzahlAufzaehlung(), 3u);
    // Sorting changes the stored order itself, not just the text built from it.
    const auto entries = t.GetAufzaehlungsVector();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_STREQ(entries[2].c_str(), "c");
}

TEST(KSTextaufzaehlung, CompletenessAgainstTheAnnouncedEntries)
{
    CTextaufzaehlung t;
    EXPECT_TRUE(t.IstAufzaehlungKomplett());
    Add(t, {"a", "b", "c"}, true);
    EXPECT_EQ(t.AnzahlAufzaehlung(), 0u);
    Add(t, {"a", "b"});
    EXPECT_FALSE(t.IstAufzaehlungKomplett());
    Add(t, {"c"});
    EXPECT_TRUE(t.IstAufzaehlungKomplett());
    // The copy carries entries and announcements of its own, so clearing the original leaves it
    // complete.
    CTextaufzaehlung copy(t);
    // Clearing drops the entries but keeps the announcements; the list is complete again once the
    // same entries return, in whatever order.
    t.LoescheAufzaehlungseintraege();
    EXPECT_FALSE(t.IstAufzaehlungKomplett());
    EXPECT_TRUE(copy.IstAufzaehlungKomplett());
    Add(t, {"c", "b", "a"});
    EXPECT_TRUE(t.IstAufzaehlungKomplett());
    // Adding an entry announces it as well.
    Add(t, {"d"});
    EXPECT_TRUE(t.IstAufzaehlungKomplett());
    // An announced entry that is not listed makes the sizes differ.
    Add(t, {"e"}, true);
    EXPECT_FALSE(t.IstAufzaehlungKomplett());
}

TEST(KSTextaufzaehlung, DefaultSeparatorsAreTranslatedWhenConstructed)
{
    // The catalogue is present only while the constructor runs, so the separators must be looked
    // up and kept there. In "a / b" the blank before the slash comes from the translation, the one
    // after it from Create.
    platform::tolmac::InstallCatalogue({{"Shared", {{",", " /"}, {" und", " and"}}}}, 1);
    CTextaufzaehlung t;
    platform::tolmac::ClearCatalogue();
    Add(t, {"a", "b", "c"});
    EXPECT_EQ(Text(t), "a / b and c");
    platform::tolmac::InstallCatalogue({{"Shared", {{",", ""}, {" und", ""}}}}, 9);
    CTextaufzaehlung empty;
    platform::tolmac::ClearCatalogue();
    Add(empty, {"a", "b", "c"});
    EXPECT_EQ(Text(empty), "a b c");
}

} // namespace
