#include "ksStandard/KSDynEnum.h"

#include <gtest/gtest.h>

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
    try {
        call();
    } catch (const CDynEnumException& e) {
        return e.Message().c_str();
    }
    return "";
}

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
    EXPECT_EQ(Raised([&] { e.push_back(CEnumDefinition(3, CKSString("x"), CKSString("y"))); }),
              "Element schon vorhanden");
    EXPECT_EQ(e.size(), 1);
    EXPECT_STREQ(e.getElement(3L).text.c_str(), "drei");
    // Duplicates are values only: a second definition may share the key.
    e.push_back(CEnumDefinition(4, CKSString("k"), CKSString("vier")));
    EXPECT_EQ(e.getElement(CKSString("k")).value, 3);
}

TEST(KSDynEnum, MissingElementsRaise)
{
    CDynEnum e(CKSString("n"));
    e.push_back(CEnumDefinition(0, CKSString("null")));
    const CDynEnum& c = e;
    EXPECT_EQ(Raised([&] { e.getElement(7L); }), "Element nicht vorhanden");
    EXPECT_EQ(Raised([&] { c.getElement(7L); }), "Element nicht vorhanden");
    EXPECT_EQ(Raised([&] { e.getElement(CKSString("x")); }), "Element nicht vorhanden");
    EXPECT_EQ(Raised([&] { c.getElement(CKSString("x")); }), "Element nicht vorhanden");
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
    e.push_back(CEnumDefinition(5, CKSString("fünf")));
    e.push_back(CEnumDefinition(6, CKSString("a,b/c"), CKSString("t,x/y")));
    EXPECT_TRUE(e.HasElement(CKSString("5")));
    EXPECT_TRUE(e.HasElement(6L));
    EXPECT_FALSE(e.HasElement(CKSString("a,b/c")));
    EXPECT_TRUE(e.HasElement(CKSString("a%%COMMA%%b%%SLASH%%c")));
    EXPECT_STREQ(e.getElement(6L).text.c_str(), "t,x/y");
    e.getElementById(1).text = "neu";
    EXPECT_STREQ(e.getElement(CKSString("a%%COMMA%%b%%SLASH%%c")).text.c_str(), "neu");
    e.erase(CKSString("5"));
    EXPECT_FALSE(e.HasElement(5L));
    EXPECT_EQ(e.getNextValue(), 7);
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
    assigned = copy;
    EXPECT_STREQ(assigned.Name().c_str(), "n");
    EXPECT_EQ(assigned.getNextValue(), 3);
}

} // namespace
