/*
 * Checks the text forms of CUUID and CShortUUID, first with their sources replaced by fixed
 * functions, then with the default sources, where only shape and distinctness can be tested.
 * Restore installs a replacement and puts the former source back at the end of the scope, even
 * when an ASSERT leaves the test early. An identifier reads its source while it is constructed, so
 * the Restore object has to come first. The replaced tick source counts its readings in gReadings,
 * which the test resets before use.
 */
#include "ksStandard/KSUUID.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <set>
#include <string>
#include <thread>
#include <vector>

using KS::CKSString;

namespace {

std::string Text(const CKSString& s)
{
    return std::string(s.c_str());
}

// Digits pass in either case setting; letters must match the requested one. An empty text passes
// too, so the callers check the length separately.
bool IsHex(const std::string& s, bool upper)
{
    for (char c : s) {
        // The ctype functions are undefined for negative values, which a plain char may hold.
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
        if (std::isalpha(static_cast<unsigned char>(c)) && (std::isupper(static_cast<unsigned char>(c)) != 0) != upper)
            return false;
    }
    return true;
}

// Puts a source back when the test ends.
template <class F>
class Restore {
public:
    // The setter returns the source it replaces, so one call both installs the replacement and
    // yields the one to restore.
    Restore(F (*set)(F), F replacement) : m_set(set), m_old(set(replacement)) {}
    ~Restore() { m_set(m_old); }

private:
    F (*m_set)(F);
    F m_old;
};

// The leading zeros in 0x0123ABCD, 0x0C and 0x07 reveal missing padding, and the letters in each
// group reveal its case.
void FixedGuid(KS::CUUID::Guid& guid)
{
    guid.Data1 = 0x0123ABCD;
    guid.Data2 = 0xBEEF;
    guid.Data3 = 0xCAFE;
    const uint8_t tail[8] = {0xA1, 0xB2, 0x0C, 0xD4, 0xE5, 0xF6, 0x07, 0x18};
    for (int n = 0; n < 8; ++n)
        guid.Data4[n] = tail[n];
}

void NoGuid(KS::CUUID::Guid&) {}

TEST(KSUUID, TextFormAndGroups)
{
    Restore<KS::UuidFillFunction> fixed(&KS::SetUuidFillFunction, &FixedGuid);
    const KS::CUUID id;
    // The third group is written in lower case, the others in upper case. The first two bytes of
    // Data4 form the fourth group, A1B2, and the other six the fifth.
    EXPECT_EQ(Text(id.Get()), "{0123ABCD-BEEF-cafe-A1B2-0CD4E5F60718}");
    EXPECT_EQ(Text(id.Get1()), "0123ABCD");
    EXPECT_EQ(Text(id.Get2()), "BEEF");
    EXPECT_EQ(Text(id.Get3()), "cafe");
    EXPECT_EQ(Text(id.Get4()), "A1B2");
    EXPECT_EQ(Text(id.Get5()), "0CD4E5F60718");
    EXPECT_EQ(Text(id.GetWithoutBrakets()), "0123ABCD-BEEF-cafe-A1B2-0CD4E5F60718");

    const KS::CUUID copy(id);
    EXPECT_EQ(Text(copy.Get()), Text(id.Get()));
    EXPECT_EQ(Text(copy.Get5()), "0CD4E5F60718");
}

TEST(KSUUID, WithoutAnIdentifierFromTheSystemTheTextStaysEmpty)
{
    Restore<KS::UuidFillFunction> none(&KS::SetUuidFillFunction, &NoGuid);
    const KS::CUUID id;
    EXPECT_EQ(Text(id.Get()), "");
    for (const CKSString& group : {id.Get1(), id.Get2(), id.Get3(), id.Get4(), id.Get5()})
        EXPECT_EQ(Text(group), "");
}

TEST(KSUUID, SystemIdentifiersAreWellFormedAndDistinct)
{
    std::set<std::string> seen;
    for (int n = 0; n < 200; ++n) {
        const KS::CUUID id;
        const std::string text = Text(id.Get());
        // 32 hex digits, four dashes and two braces make 38. This is an ASSERT because the
        // indexing below relies on that length.
        ASSERT_EQ(text.size(), 38U) << text;
        EXPECT_EQ(text.front(), '{');
        EXPECT_EQ(text.back(), '}');
        // Positions count the opening brace as 0: eight digits fill 1 to 8, so the first dash is
        // at 9, and groups of four put the next ones at 14, 19 and 24.
        for (size_t dash : {9U, 14U, 19U, 24U})
            EXPECT_EQ(text[dash], '-') << text;
        EXPECT_TRUE(IsHex(Text(id.Get1()) + Text(id.Get2()) + Text(id.Get4()) + Text(id.Get5()), true)) << text;
        EXPECT_TRUE(IsHex(Text(id.Get3()), false)) << text;
        EXPECT_EQ(Text(id.Get4()) + Text(id.Get5()), text.substr(20, 4) + text.substr(25, 12));
        EXPECT_TRUE(seen.insert(text).second) << text;
    }
}

TEST(KSUUID, BaseIdentifier)
{
    struct Case {
        const char* text;
        const char* bare;
    };
    // Braces are stripped from both ends, however many there are, while those inside, as in
    // "A{B}C", stay.
    const Case cases[] = {{"{ABC}", "ABC"}, {"{{ABC}}", "ABC"}, {"ABC", "ABC"}, {"", ""}, {"{}", ""}, {"A{B}C", "A{B}C"}};
    for (const Case& c : cases) {
        KS::CShortUUID id;
        id.Set(CKSString(c.text));
        EXPECT_EQ(Text(id.Get()), c.text);
        EXPECT_EQ(Text(id.GetWithoutBrakets()), c.bare);
    }

    KS::CShortUUID a;
    KS::CShortUUID b;
    a.Set(CKSString("{A}"));
    b.Set(CKSString("{B}"));
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    // An entry must not be less than itself, as ordered containers require of their comparison.
    EXPECT_FALSE(a < a);
}

// A clock that stands still for a number of readings before it moves on.
std::atomic<int> gReadings{0};
uint32_t SlowTicks()
{
    // Readings 0 to 4 give 0x1000 and readings 5 to 9 give 0x1001.
    return 0x1000U + static_cast<uint32_t>(gReadings++ / 5);
}
int64_t FixedSeconds()
{
    return 0x123456789LL;  // only the low 32 bits are written
}

TEST(KSShortUUID, WaitsForTheClockRatherThanRepeat)
{
    Restore<KS::TickCountFunction> ticks(&KS::SetShortUuidTickCount, &SlowTicks);
    Restore<KS::ClockSecondsFunction> seconds(&KS::SetShortUuidClock, &FixedSeconds);
    gReadings = 0;
    const KS::CShortUUID first;
    const KS::CShortUUID second;
    // The text is eight digits of seconds followed by eight of ticks: 0x123456789 cut to 32 bits
    // is 23456789, then 00001000.
    EXPECT_EQ(Text(first.Get()), "{2345678900001000}");
    EXPECT_EQ(Text(second.Get()), "{2345678900001001}");
    // The sixth reading is the first to return a new tick, since 5 / 5 = 1.
    EXPECT_GE(gReadings.load(), 6);  // the second one read the clock again until it moved
}

TEST(KSShortUUID, ConsecutiveIdentifiersDiffer)
{
    std::string last;
    for (int n = 0; n < 30; ++n) {
        const KS::CShortUUID id;
        const std::string text = Text(id.Get());
        ASSERT_EQ(text.size(), 18U);
        EXPECT_EQ(text.front(), '{');
        EXPECT_EQ(text.back(), '}');
        EXPECT_TRUE(IsHex(text.substr(1, 16), true)) << text;
        EXPECT_NE(text, last);
        last = text;
    }
}

TEST(KSShortUUID, ThreadsShareTheLastIdentifierSafely)
{
    // Identifiers made on several threads at once: each one well-formed, none lost.
    constexpr int kThreads = 4;
    constexpr int kEach = 10;
    std::vector<std::vector<std::string>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread appends only to its own inner vector, and the outer one got its full size
        // beforehand, so no lock is needed. The index is captured by value because the loop goes
        // on changing its own.
        threads.emplace_back([&made, t] {
            for (int n = 0; n < kEach; ++n)
                made[t].push_back(Text(KS::CShortUUID().Get()));
        });
    }
    // The lists may be read only after all threads have ended.
    for (std::thread& thread : threads)
        thread.join();
    for (const auto& list : made) {
        ASSERT_EQ(list.size(), static_cast<size_t>(kEach));
        for (const std::string& text : list)
            EXPECT_TRUE(text.size() == 18U && IsHex(text.substr(1, 16), true)) << text;
    }
}

} // namespace
