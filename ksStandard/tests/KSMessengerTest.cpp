/*
 * Checks CKSMessenger, which collects messages built from registered texts, fills in their
 * placeholders, filters and deletes them by condition, and can be thrown as an exception. A text
 * is registered under a number; AddMessage then names that number and brings either parameters or
 * one free text, and the iterators hand the finished messages back. The first tests pin single
 * rules with fixed expectations, while the last compares a long random sequence with a plain
 * vector. Each test builds its own messengers, but the locale of CKSString is set without an
 * object, so the last test sets it back.
 */
#include "ksStandard/KSMessenger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using KS::CKSString;

const auto kCat1 = static_cast<CKSMessenger::eCATEGORY>(1);
const auto kCat2 = static_cast<CKSMessenger::eCATEGORY>(2);
// Only messages with this case make ThrowException throw; those with kCase1 are collected without
// that effect.
const auto kCase0 = CKSMessenger::eAusnahme;
const auto kCase1 = static_cast<CKSMessenger::eEXCEPTIONALCASE>(1);

std::string S(const CKSString& t)
{
    return t.c_str();
}

// The first registration of a number wins, across both kinds: 10 is already a description, so the
// group name is dropped and reads as empty, just like a number never registered.
TEST(KSMessenger, RegistrationsShareOneIdSpace)
{
    CKSMessenger m("App");
    m.RegisterDescriptiontext(10, "Beschreibung");
    m.RegisterGroupname(10, "Gruppe");
    EXPECT_EQ(S(m.GetGroupname(10)), "");
    m.RegisterDescriptiontext(3, "erste");
    m.RegisterDescriptiontext(3, "zweite");
    EXPECT_EQ(S(m.GetDescriptiontext(3)), "erste");
    EXPECT_EQ(S(m.GetDescriptiontext(99)), "");
    EXPECT_EQ(S(m.GetCreatorApp()), "App");
}

TEST(KSMessenger, MessagesTextsAndConditions)
{
    CKSMessenger m("App");
    m.RegisterDescriptiontext(1, "Wert %1 zu gross in %2");
    m.RegisterDescriptiontext(2, "%1%2%3%4%5%6%7%8%9%10%11|%12|%1x%%0");
    m.RegisterGroupname(7, "Decken");
    m.AddMessage(1, kCat1, 7, kCase1, std::vector<CKSString>{"5", "Feld A"});
    // An exact repeat adds nothing, which is why the five AddMessage calls here give four texts
    // below.
    m.AddMessage(1, kCat1, 7, kCase1, std::vector<CKSString>{"5", "Feld A"});
    // A free text fills no placeholder: it follows the untouched description after a line feed,
    // whereas parameters replace placeholders and leave nothing behind the line feed.
    m.AddMessage(1, kCat1, 7, kCase1, CKSString("anders"));
    m.AddMessage(1, kCat2, 8, kCase1, CKSString("%1"));
    std::vector<CKSString> eleven;
    for (const char* p : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "%1"})
        eleven.emplace_back(p);
    m.AddMessage(2, kCat2, 8, kCase1, eleven);

    std::vector<std::string> texts;
    for (auto it = m.begin(); it != m.end(); ++it)
        texts.push_back(S(it->GetDescriptionText()));
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "Wert 5 zu gross in Feld A\n",
                         "Wert %1 zu gross in %2\nanders",
                         "Wert %1 zu gross in %2\n%1",
                         // One pass: an inserted "%1" is not read again; "%12" with eleven
                         // parameters is parameter 1 and "2".
                         "abcdefghij%1|a2|ax%%0\n",
                     }));
    EXPECT_EQ(S(m.begin()->GetGroupname()), "Decken");
    EXPECT_EQ(S(CKSMessage().GetDescriptionText()), "");

    CKSMessengerCondition category;
    category.SetCategory(kCat2);
    std::vector<long> ids;
    // A filtered walk ends at the same plain end() as an unfiltered one. It meets the two kCat2
    // messages, with descriptions 1 and 2.
    for (auto it = m.begin(category); it != m.end(); it++)
        ids.push_back(it->GetDescriptionID());
    EXPECT_EQ(ids, (std::vector<long>{1, 2}));
    CKSMessengerCondition none;
    none.SetGroupID(42);
    EXPECT_TRUE(m.begin(none) == m.end());
    EXPECT_TRUE(m.HasGroup(8));
    EXPECT_FALSE(m.HasExceptionalCase(kCase0));

    m.DeleteMessages(category);
    EXPECT_FALSE(m.HasCategory(kCat2));
    EXPECT_TRUE(m.HasDescription(1));
    // A condition with nothing set matches every message, so this empties the messenger.
    m.DeleteMessages(CKSMessengerCondition());
    EXPECT_TRUE(m.begin() == m.end());
}

// A placeholder is "%" and the decimal digits of a parameter's number; the highest number that
// the digits begin with wins, and digits with a leading zero are none.
TEST(KSMessenger, PlaceholdersAreThePercentSignAndTheDigitsOfTheNumber)
{
    const std::vector<CKSString> one{"P"};
    const std::vector<CKSString> ten{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    // The cases hold references to the parameter lists, so `one` and `ten` must outlive them. The
    // list's length decides the reading: "%10" is "P0" with one parameter (number 1, then a plain
    // "0") but "j" with ten, and "%2" stays as it is when there is no second parameter.
    struct Case {
        const char* description;
        const std::vector<CKSString>& params;
        const char* text;
    } cases[] = {
        {"A %01 C %1", one, "A %01 C P\n"},
        {"%001|%0|%00|%1", one, "%001|%0|%00|P\n"},
        {"%10|%2", one, "P0|%2\n"},
        {"%10|%1|%100", ten, "j|a|j0\n"},
        {"%010|%09|%9", ten, "%010|%09|i\n"},
        {"%%1|100%|%", one, "%P|100%|%\n"},
    };
    long id = 100;
    for (const Case& c : cases) {
        CKSMessenger m("App");
        m.RegisterDescriptiontext(id, c.description);
        m.AddMessage(id, kCat1, 1, kCase1, c.params);
        EXPECT_EQ(S(m.begin()->GetDescriptionText()), c.text) << c.description;
        ++id;
    }
}

TEST(KSMessenger, ThrowsACopyForExceptionalMessages)
{
    CKSMessenger m("App");
    m.RegisterDescriptiontext(1, "Fehler %1");
    m.AddMessage(1, kCat1, 8, kCase1, CKSString("x"));
    EXPECT_NO_THROW(m.ThrowException());
    m.AddMessage(1, kCat1, 8, kCase0, std::vector<CKSString>{"A"});
    // The exceptional message belongs to group 8, so asking for group 7 throws nothing.
    EXPECT_NO_THROW(m.ThrowException(7));
    try {
        m.ThrowException();
        FAIL() << "nothing thrown";
    } catch (const CKSMessenger& thrown) {
        // Thrown without a group, the object reports all groups as responsible and -1 as its
        // group; thrown for group 7, it reports 0 and 7.
        EXPECT_EQ(thrown.GetAllGroupsResponsible(), 1);
        EXPECT_EQ(thrown.GetExceptionalGroupID(), -1);
    }
    m.AddMessage(1, kCat1, 7, kCase0, std::vector<CKSString>{"B"});
    std::string text;
    try {
        // `scoped` is destroyed while the stack unwinds, before the handler runs, so the handler
        // can read the messages only if the thrown object has its own.
        CKSMessenger scoped(m);
        scoped.ThrowException(7);
        FAIL() << "nothing thrown";
    } catch (const CKSMessenger& thrown) {
        EXPECT_EQ(thrown.GetAllGroupsResponsible(), 0);
        EXPECT_EQ(thrown.GetExceptionalGroupID(), 7);
        CKSMessengerCondition group;
        group.SetGroupID(7);
        text = S(thrown.begin(group)->GetDescriptionText());
    }
    EXPECT_EQ(text, "Fehler B\n");
}

// Adds and deletions against a plain list searched with equality of the values and the texts
// (CKSString equality), in byte order and in a collation that holds texts it ranks alike ("ä" as
// one character and as "a" with a combining diaeresis stay two texts), and across copies.
TEST(KSMessenger, AddsAgreeWithAListSearchedByEquality)
{
    struct Entry {
        long id;
        CKSMessenger::eCATEGORY category;
        long group;
        CKSMessenger::eEXCEPTIONALCASE exceptional;
        std::vector<CKSString> texts; // the optional text, then the parameters
        // The free text has a fixed first place, so a free text "a" ({"a"}) and a single parameter
        // "a" ({"", "a"}) remain different entries.
        bool operator==(const Entry& o) const
        {
            return id == o.id && category == o.category && group == o.group && exceptional == o.exceptional &&
                   texts == o.texts;
        }
        // What the collector shows of such a message, with the description "%1|%2|".
        std::string Shown() const
        {
            std::string shown = "%1|%2|";
            if (texts.size() > 1)
                shown = S(texts[1]) + "|" + (texts.size() > 2 ? S(texts[2]) : "%2") + "|";
            return shown + "\n" + S(texts[0]);
        }
    };
    const char* const pool[] = {"a", "A", "\xc3\xa4", "a\xcc\x88", "", "b"};
    for (const char* locale : {"C", "de_DE"}) {
        ASSERT_TRUE(CKSString::SetLocale(locale));
        // The fixed seed repeats the same steps in every run and for both locales, so a failing
        // step number can be reproduced.
        std::mt19937 rng(11);
        CKSMessenger m("App");
        for (long id = 0; id < 3; ++id)
            m.RegisterDescriptiontext(id, "%1|%2|");
        std::vector<Entry> model;
        for (int step = 0; step < 3000; ++step) {
            Entry e{static_cast<long>(rng() % 3), static_cast<CKSMessenger::eCATEGORY>(rng() % 2),
                    static_cast<long>(rng() % 2), static_cast<CKSMessenger::eEXCEPTIONALCASE>(rng() % 2),
                    {CKSString(pool[rng() % std::size(pool)])}};
            // Of twelve values, 0 deletes, 1 copies, 2 to 4 add with parameters and 5 to 11 add
            // with a free text. The few ids, flags and pool texts make repeats frequent.
            const unsigned action = rng() % 12;
            if (action == 0) {
                CKSMessengerCondition condition;
                condition.SetDescriptionID(e.id);
                m.DeleteMessages(condition);
                std::erase_if(model, [&](const Entry& x) { return x.id == e.id; });
            } else if (action == 1) {
                // Goes through copy construction and assignment; the later steps work on the
                // result, so descriptions, order and the detection of repeats must all survive.
                const CKSMessenger copy(m);
                m = copy;
            } else if (action < 5) {
                std::vector<CKSString> params{e.texts[0]};
                if (rng() % 2)
                    params.emplace_back(pool[rng() % std::size(pool)]);
                m.AddMessage(e.id, e.category, e.group, e.exceptional, params);
                // The drawn text served as the first parameter, so the entry's free text becomes
                // empty and the parameters move in behind it.
                e.texts = {CKSString()};
                e.texts.insert(e.texts.end(), params.begin(), params.end());
            } else {
                m.AddMessage(e.id, e.category, e.group, e.exceptional, e.texts[0]);
            }
            // Deleting and copying add no entry. A repeat keeps its first position, because the
            // comparison below also checks the order.
            if (action > 1 && std::find(model.begin(), model.end(), e) == model.end())
                model.push_back(e);
            std::vector<std::string> seen, expected;
            for (auto it = m.begin(); it != m.end(); ++it)
                seen.push_back(std::to_string(it->GetDescriptionID()) + std::to_string(it->GetCategory()) +
                               std::to_string(it->GetGroupID()) + std::to_string(it->GetExceptionalCase()) +
                               S(it->GetDescriptionText()));
            for (const Entry& x : model)
                expected.push_back(std::to_string(x.id) + std::to_string(x.category) + std::to_string(x.group) +
                                   std::to_string(x.exceptional) + x.Shown());
            ASSERT_EQ(seen, expected) << locale << " step " << step;
        }
    }
    CKSString::SetLocale("C");
}

} // namespace
