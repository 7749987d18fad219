/*
 * Exercises a list of enum definitions that is searched by value, by key or by position. Each test
 * builds its own CDynEnum, fills it through push_back and reads back size, next value and
 * elements, so no list passes from one test to the next. Failures come in two kinds. A duplicate
 * or absent element raises CDynEnumException, whose text Raised turns into a string for
 * comparison; a value outside 32 bits raises CKSConvertException, which is checked by its type
 * alone.
 */
#include "ksStandard/KSDynEnum.h"
#include "ksStandard/KSVariant.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

namespace {

using KS::CDynEnum;
using KS::CDynEnumException;
using KS::CEnumDefinition;
using KS::CKSString;

// The message of the CDynEnumException that call raises, or "" when it raises none.
template <class Call>
std::string Raised(Call call)
{
    // Only CDynEnumException is caught. Another exception passes through and fails the calling
    // test instead of looking like an empty message.
    try {
        call();
    } catch (const CDynEnumException& e) {
        // The return value is a std::string, so the characters are copied before the exception
        // object goes away.
        return e.Message().c_str();
    }
    return "";
}

// The next value is worked out from what the list holds now, not from a running counter: with 3
// and 1 it is 4, and once 3 is erased it falls back to 2.
TEST(KSDynEnum, NextValueFollowsTheHighestValue)
{
    CDynEnum e(CKSString("Farbe"));
    EXPECT_STREQ(e.Name().c_str(), "Farbe");
    EXPECT_EQ(e.size(), 0);
    EXPECT_EQ(e.getNextValue(), 0);
    e.push_back(CEnumDefinition(3, CKSString("drei")));
    e.push_back(CEnumDefinition(1, CKSString("eins")));
    EXPECT_EQ(e.getNextValue(), 4);
    e.erase(3L);
    EXPECT_EQ(e.getNextValue(), 2);
    EXPECT_EQ(e.size(), 1);
    e.erase(9L);  // absent: nothing happens
    EXPECT_EQ(e.size(), 1);
    e.clear();
    EXPECT_EQ(e.size(), 0);
    EXPECT_EQ(e.getNextValue(), 0);
}

// The highest value here is -2, and one more would give -1. The result is still 0, so a next value
// taken from negative entries does not itself become negative.
TEST(KSDynEnum, ValuesBelowMinusOneLeaveNextValueAtZero)
{
    CDynEnum e(CKSString("n"));
    e.push_back(CEnumDefinition(-5, CKSString("a")));
    e.push_back(CEnumDefinition(-2, CKSString("b")));
    EXPECT_EQ(e.getNextValue(), 0);
}

TEST(KSDynEnum, DuplicateValueRaisesAndLeavesTheList)
{
    CDynEnum e(CKSString("n"));
    e.push_back(CEnumDefinition(3, CKSString("k"), CKSString("drei")));
    // The second definition differs in key and text, so the value 3 alone causes the refusal. The
    // checks below show that the first entry keeps its place and its text.
    EXPECT_EQ(Raised([&] { e.push_back(CEnumDefinition(3, CKSString("x"), CKSString("y"))); }),
              "Element schon vorhanden");
    EXPECT_EQ(e.size(), 1);
    EXPECT_STREQ(e.getElement(3L).text.c_str(), "drei");
    // Duplicates are values only: a second definition may share the key.
    e.push_back(CEnumDefinition(4, CKSString("k"), CKSString("vier")));
    // Of the two entries with key "k", the lookup yields the one added first, value 3.
    EXPECT_EQ(e.getElement(CKSString("k")).value, 3);
}

TEST(KSDynEnum, MissingElementsRaise)
{
    CDynEnum e(CKSString("n"));
    e.push_back(CEnumDefinition(0, CKSString("null")));
    // The const reference selects the const overloads, which must raise the same message as the
    // others.
    const CDynEnum& c = e;
    EXPECT_EQ(Raised([&] { e.getElement(7L); }), "Element nicht vorhanden");
    EXPECT_EQ(Raised([&] { c.getElement(7L); }), "Element nicht vorhanden");
    EXPECT_EQ(Raised([&] { e.getElement(CKSString("x")); }), "Element nicht vorhanden");
    EXPECT_EQ(Raised([&] { c.getElement(CKSString("x")); }), "Element nicht vorhanden");
    // With one element the only valid position is 0, so -1 and 1 are its neighbours on either
    // side.
    for (long index : {-1L, 1L}) {
        EXPECT_EQ(Raised([&] { e.getElementById(index); }), "Element nicht vorhanden") << index;
        EXPECT_EQ(Raised([&] { c.getElementById(index); }), "Element nicht vorhanden") << index;
    }
    EXPECT_EQ(Raised([&] { c.getElementById(0); }), "");
}

TEST(KSDynEnum, KeysOfValueAndEscapedKeys)
{
    CEnumDefinition unset;
    EXPECT_EQ(unset.value, -1);
    EXPECT_TRUE(unset.key.IsEmpty());

    CDynEnum e(CKSString("n"));
    // Without an explicit key the decimal value becomes the key, here "5", and the string given is
    // the text.
    e.push_back(CEnumDefinition(5, CKSString("fünf")));
    e.push_back(CEnumDefinition(6, CKSString("a,b/c"), CKSString("t,x/y")));
    EXPECT_TRUE(e.HasElement(CKSString("5")));
    EXPECT_TRUE(e.HasElement(6L));
    // A lookup does not escape its argument. A caller must pass the key in its stored form, with
    // %%COMMA%% and %%SLASH%%; texts keep their commas and slashes.
    EXPECT_FALSE(e.HasElement(CKSString("a,b/c")));
    EXPECT_TRUE(e.HasElement(CKSString("a%%COMMA%%b%%SLASH%%c")));
    EXPECT_STREQ(e.getElement(6L).text.c_str(), "t,x/y");
    // Position 1 is the second definition. The element comes back by reference, so the new text is
    // seen by later lookups.
    e.getElementById(1).text = "neu";
    EXPECT_STREQ(e.getElement(CKSString("a%%COMMA%%b%%SLASH%%c")).text.c_str(), "neu");
    e.erase(CKSString("5"));
    EXPECT_FALSE(e.HasElement(5L));
    EXPECT_EQ(e.getNextValue(), 7);
}

// Values keep 32 bits. The ends of that range are values with their own keys; anything beyond
// is refused, as CKSVariant(long) refuses it, never cut to another value's key.
TEST(KSDynEnum, ValuesOutsideThirtyTwoBitsAreRefused)
{
    struct Case {
        long value;
        const char* key; // null: refused
    };
    // The table needs a long of 64 bits. 4294967297 is 2^32 + 1 and would become 1 if cut to 32
    // bits; the casts widen INT32_MAX and INT32_MIN before the step beyond, which would overflow
    // an int.
    const Case cases[] = {
        {INT32_MAX, "2147483647"},
        {INT32_MIN, "-2147483648"},
        {0, "0"},
        {4294967297L, nullptr},
        {LONG_MAX, nullptr},
        {LONG_MIN, nullptr},
        {static_cast<long>(INT32_MAX) + 1, nullptr},
        {static_cast<long>(INT32_MIN) - 1, nullptr},
    };
    for (const Case& c : cases) {
        if (!c.key) {
            EXPECT_THROW(CEnumDefinition(c.value, CKSString("big")), KS::CKSConvertException) << c.value;
            EXPECT_THROW(CEnumDefinition(c.value, CKSString("k"), CKSString("big")), KS::CKSConvertException) << c.value;
            continue;
        }
        CDynEnum e(CKSString("n"));
        e.push_back(CEnumDefinition(c.value, CKSString("t")));
        // The value leads to its key and, in the next line, the key leads back to the value, so
        // neither end of the range loses digits or sign.
        EXPECT_STREQ(e.getElement(c.value).key.c_str(), c.key) << c.value;
        EXPECT_EQ(e.getElement(CKSString(c.key)).value, c.value) << c.value;
    }
    // A definition whose public value was set beyond the range is refused by the list.
    CDynEnum e(CKSString("n"));
    CEnumDefinition forged(1, CKSString("eins"));
    // The constructor accepted 1, so this assignment gets past its check and push_back has to test
    // the range again.
    forged.value = LONG_MAX;
    EXPECT_THROW(e.push_back(forged), KS::CKSConvertException);
    EXPECT_EQ(e.size(), 0);
    EXPECT_EQ(e.getNextValue(), 0);
    // After the highest value there is no next one.
    e.push_back(CEnumDefinition(INT32_MAX, CKSString("max")));
    // 2147483647 + 1 does not fit in 32 bits. The call raises instead of wrapping to a negative
    // value, and works again once that entry is erased.
    EXPECT_THROW(e.getNextValue(), KS::CKSConvertException);
    e.erase(static_cast<long>(INT32_MAX));
    EXPECT_EQ(e.getNextValue(), 0);
}

TEST(KSDynEnum, CopiesAreIndependent)
{
    CDynEnum e(CKSString("n"));
    e.push_back(CEnumDefinition(2, CKSString("zwei")));
    CDynEnum copy(e);
    e.clear();
    EXPECT_EQ(copy.size(), 1);
    EXPECT_EQ(copy.getNextValue(), 3);
    CDynEnum assigned(CKSString("m"));
    // Assignment replaces the name too: "m" becomes "n".
    assigned = copy;
    EXPECT_STREQ(assigned.Name().c_str(), "n");
    EXPECT_EQ(assigned.getNextValue(), 3);
}

} // namespace
