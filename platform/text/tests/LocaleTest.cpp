// The locale service: "C" byte order, ICU collation and case mapping for named locales.
#include "platform/text/Locale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using platform::text::Locale;

namespace {

int Sign(int v)
{
    return (v > 0) - (v < 0);
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        ::setenv(name, value, 1);
    }
    ~ScopedEnv()
    {
        if (m_old.empty())
            ::unsetenv(m_name.c_str());
        else
            ::setenv(m_name.c_str(), m_old.c_str(), 1);
    }

private:
    std::string m_name;
    std::string m_old;
};

} // namespace

TEST(TextLocale, NamesThatSelectALocale)
{
    struct Case {
        const char* name;
        const char* canonical;  // nullptr: no locale
    };
    const Case cases[] = {
        {"C", "C"},         {"POSIX", "C"},        {"C.UTF-8", "C"},
        {"de_DE", "de_DE"}, {"de_DE.UTF-8", "de_DE"}, {"de-DE", "de_DE"},
        {"de", "de"},       {"xx_YY", nullptr},    {"German_Germany.1252", nullptr},
        {"de_QQ", nullptr},
    };
    for (const Case& c : cases) {
        const auto locale = Locale::Create(c.name);
        if (c.canonical == nullptr) {
            EXPECT_EQ(locale, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(locale, nullptr) << c.name;
        EXPECT_EQ(locale->Name(), c.canonical) << c.name;
        EXPECT_EQ(locale->IsC(), std::string(c.canonical) == "C") << c.name;
    }
}

TEST(TextLocale, CollationOfCAndGerman)
{
    const auto c = Locale::Create("C");
    const auto de = Locale::Create("de_DE");
    ASSERT_TRUE(c && de);
    struct Case {
        const char* a;
        const char* b;
        int inC;
        int inGerman;
    };
    const Case cases[] = {
        {"B", "a", -1, 1},           // bytes: upper case first; German: alphabet first
        {"Äpfel", "Birne", 1, -1},   // 0xC3 after 'B'; Ä sorts with A
        {"Apfel", "Äpfel", -1, -1},
        {"abc", "abc", 0, 0},
        {"", "a", -1, -1},
        {"straße", "strasse", 1, 1},
        // Ties of the collation (ignorable characters, bytes that are no UTF-8, canonically
        // equal forms) are broken by the bytes: texts that differ never compare equal.
        {"x\xB0", "x\xB1", -1, -1},
        {"a\x01" "b", "ab", -1, -1},
        {"a\xE2\x80\x8B" "b", "ab", 1, 1},
        {"\xC3\xA4", "a\xCC\x88", 1, 1},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(Sign(c->Compare(k.a, k.b)), k.inC) << k.a << " / " << k.b;
        EXPECT_EQ(Sign(de->Compare(k.a, k.b)), k.inGerman) << k.a << " / " << k.b;
    }
    EXPECT_EQ(c->CompareNoCase("ABC", "abc"), 0);
    EXPECT_NE(c->CompareNoCase("Ä", "ä"), 0);  // "C" folds ASCII only
    EXPECT_EQ(de->CompareNoCase("ÄPFEL", "äpfel"), 0);
    EXPECT_NE(de->CompareNoCase("Apfel", "Äpfel"), 0);  // accents still count
    EXPECT_NE(de->CompareNoCase("X\xB0", "x\xB1"), 0);  // a tie of the folded texts too
    EXPECT_NE(de->CompareNoCase("TRUE\x01", "true"), 0);
}

TEST(TextLocale, CaseMappingAndClasses)
{
    const auto c = Locale::Create("C");
    const auto de = Locale::Create("de_DE");
    const auto tr = Locale::Create("tr_TR");
    ASSERT_TRUE(c && de && tr);
    EXPECT_EQ(c->ToUpper("straße äb"), "STRAßE äB");
    EXPECT_EQ(de->ToUpper("straße äb"), "STRASSE ÄB");
    EXPECT_EQ(de->ToLower("GRÜN"), "grün");
    EXPECT_EQ(tr->ToLower("I"), "ı");
    EXPECT_EQ(tr->ToLower('I'), 'I');  // no single byte for it
    EXPECT_EQ(de->ToLower('Q'), 'q');
    EXPECT_EQ(de->ToLowerSameLength("GRÜNES İ"), "grünes İ");  // İ lower-cases longer: stays
    for (const auto* locale : {c.get(), de.get()}) {
        EXPECT_TRUE(locale->IsClass('a', platform::text::kAlpha));
        EXPECT_TRUE(locale->IsClass('7', platform::text::kDigit));
        EXPECT_TRUE(locale->IsClass('\v', platform::text::kSpace));
        EXPECT_TRUE(locale->IsClass('F', platform::text::kXdigit));
        EXPECT_FALSE(locale->IsClass('g', platform::text::kXdigit));
        EXPECT_FALSE(locale->IsClass('\xC3', platform::text::kAlpha));
    }
}

TEST(TextLocale, DefaultComesFromTheEnvironment)
{
    ScopedEnv all("LC_ALL", "");
    ScopedEnv collate("LC_COLLATE", "");
    {
        ScopedEnv lang("LANG", "de_DE.UTF-8");
        EXPECT_EQ(Locale::DefaultName(), "de_DE.UTF-8");
    }
    {
        ScopedEnv lang("LANG", "C.UTF-8");
        EXPECT_EQ(Locale::DefaultName(), "C");
    }
    {
        ScopedEnv lang("LANG", "nonsense_XX");
        EXPECT_EQ(Locale::DefaultName(), "C");
    }
}

TEST(TextLocale, CurrentLocaleIsReplacedAndFallsBack)
{
    ScopedEnv all("LC_ALL", "C");
    EXPECT_TRUE(platform::text::SetCurrentLocale("de_DE"));
    EXPECT_EQ(platform::text::CurrentLocale().Name(), "de_DE");
    const Locale& old = platform::text::CurrentLocale();
    EXPECT_FALSE(platform::text::SetCurrentLocale("xx_YY"));
    EXPECT_EQ(platform::text::CurrentLocale().Name(), "C");  // the default of the environment
    EXPECT_EQ(old.Compare("a", "B"), -1);  // a replaced locale stays usable
    EXPECT_TRUE(platform::text::SetCurrentLocale(""));
    EXPECT_TRUE(platform::text::CurrentLocale().IsC());
}
