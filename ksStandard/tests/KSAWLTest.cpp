/*
 * Checks the entry set from two sides: tables and single cases with hand-written results, then a
 * long random run against a small model. In the random run one operation goes to both the model
 * and the real set, whether the set raises is compared with what the model predicts, and flag,
 * stored size, count and entries are compared after the step. The model therefore has to change
 * together with the set's rules, or the two drift apart in later steps too. Most cases turn on two
 * distinctions: fixed against dynamic size, and stored entries against the all flag.
 */
#include "ksStandard/KSAWL.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using KS::CAWL;
using KS::CKSString;

std::string Text(const CAWL& set)
{
    CKSString out;
    set.toStr(out);
    return out.c_str();
}

// Reads into a set without a fixed size, so the stored size follows the highest entry: "1,7" gives
// size 8.
CAWL Dynamic(const char* text)
{
    return CAWL(CKSString(text));
}

TEST(KSAWL, TextForm)
{
    CAWL empty;
    // The old content shows that toStr replaces the string instead of appending to it, even when
    // the set is empty.
    CKSString out("alt");
    EXPECT_EQ(empty.toStr(out), 0);
    EXPECT_STREQ(out.c_str(), "");
    CAWL all(5);
    all.AllSet(true);
    EXPECT_EQ(all.toStr(out), 1);
    EXPECT_STREQ(out.c_str(), "A");
    CAWL some;
    for (unsigned short e : {0, 1, 2, 7, 9, 10})
        some.Insert(e);
    // The return value is the length of the text. Neighbours join into a range even when there are
    // only two, so 9 and 10 become "9-10", and the whole text has 10 characters.
    EXPECT_EQ(some.toStr(out), 10);
    EXPECT_STREQ(out.c_str(), "0-2,7,9-10");
    std::ostringstream stream;
    stream << some << "|" << empty;
    EXPECT_EQ(stream.str(), "0-2,7,9-10|");

    // result is 0 for an accepted text, otherwise the 1-based position where reading stopped; read
    // is the text form of the set afterwards, empty after a failure.
    struct Case {
        const char* text;
        unsigned short result;
        const char* read;
    };
    // A number is judged once it has been read, so the position lies just behind it: "70000,1"
    // fails at 6, and "3-1" at 4, one past its end. A blank may stand before a number but not
    // before a separator, hence " 2, 4" is read and "2 ,4" fails at 2. A separator needs a number
    // after it, so "1," fails at 3.
    const Case cases[] = {
        {"1-3,5", 0, "1-3,5"},  {"1;3", 0, "1,3"},   {" 2, 4", 0, "2,4"},  {"2 ,4", 2, ""},
        {"3-1", 4, ""},         {"1-", 3, ""},       {"x", 1, ""},         {"a", 0, "A"},
        {"All", 0, "A"},        {"", 0, ""},         {"1- 4", 0, "1-4"},   {"1,", 3, ""},
        {"65534", 0, "65534"},  {"65535", 6, ""},    {"70000,1", 6, ""},   {"65530-65540", 12, ""},
        {"1-1", 0, "1"},        {"5-6,x", 5, ""},
    };
    for (const Case& c : cases) {
        CAWL set(3);
        set.Insert(0);
        CAWL dynamic;
        EXPECT_EQ(dynamic.Init(CKSString(c.text)), c.result) << c.text;
        EXPECT_EQ(Text(dynamic), c.read) << c.text;
        EXPECT_EQ(CAWL::isValidAWLString(CKSString(c.text)), c.result == 0) << c.text;
    }

    CAWL fixed(5);
    // Entry 7 does not fit size 5, so the whole text is refused at position 4 and entry 1 is not
    // kept either. The fixed size survives the failure.
    EXPECT_EQ(fixed.Init(CKSString("1,7")), 4);
    EXPECT_TRUE(fixed.isEmpty());
    EXPECT_EQ(fixed.Size(), 5);
    EXPECT_EQ(Dynamic("1,7").Size(), 8);
    EXPECT_EQ(fixed.Init(CKSString("2-9")), 4);
}

TEST(KSAWL, EntriesFlagsAndExceptions)
{
    CAWL dynamic;
    dynamic.Insert(10);
    // Size counts the stored places from 0 up to the highest entry, Count only the entries
    // present.
    EXPECT_EQ(dynamic.Size(), 11);
    EXPECT_EQ(dynamic.Count(), 1);
    CAWL fixed(5);
    try {
        fixed.Insert(10);
        FAIL() << "no exception";
    } catch (const KS::CKSBaseException& e) {
        EXPECT_STREQ(e.Message().c_str(), "KS::CAWL::Set: AWL-Liste zu klein! Element 10 soll hinzugefügt werden!");
    }
    EXPECT_THROW(dynamic.Insert(CAWL::eNoEntry), CAWLException);
    CAWL ranged;
    // A range that fails part way is not rolled back: 65530 to 65534 stay, which is why the count
    // is 5.
    EXPECT_THROW(ranged.Insert(65530, 65535), CAWLException);
    EXPECT_EQ(ranged.Count(), 5);
    EXPECT_EQ(ranged.LastEntry(), 65534);

    // Deleting from a fixed set with the all flag drops the flag and leaves the other entries of
    // its size. A dynamic set has no bound up to which the rest could be stored, so the same call
    // raises below, as does asking for its first entry or shifting it.
    fixed.AllSet(true);
    fixed.Delete(2);
    EXPECT_EQ(Text(fixed), "0-1,3-4");
    CAWL dynamicAll;
    dynamicAll.AllSet(true);
    EXPECT_THROW(dynamicAll.Delete(2), CAWLException);
    EXPECT_THROW(dynamicAll.FirstEntry(), CAWLException);
    EXPECT_THROW(dynamicAll << 1, CAWLException);

    CAWL six(6);
    six.Insert(2);
    six.Insert(4);
    unsigned short e = six.FirstEntry();
    EXPECT_EQ(e, 2);
    // NextEntry moves the variable it is given and also returns the new value. Once at eNoEntry it
    // stays there, so a further call does no harm.
    EXPECT_EQ(six.NextEntry(&e), 4);
    EXPECT_EQ(six.NextEntry(&e), CAWL::eNoEntry);
    EXPECT_EQ(e, CAWL::eNoEntry);
    EXPECT_EQ(six.NextEntry(&e), CAWL::eNoEntry);
    EXPECT_EQ(six.LastEntry(), 4);

    CAWL ten(10);
    ten.Insert(3);
    ten.Insert(8);
    CAWL up(ten);
    // Shifting down by 3 takes 3 and 8 to 0 and 5. Shifting the copy up by 3 takes them to 6 and
    // 11, and 11 is lost because the fixed size stays 10.
    ten << 3;
    EXPECT_EQ(Text(ten), "0,5");
    EXPECT_EQ(ten.Size(), 10);
    up >> 3;
    EXPECT_EQ(Text(up), "6");
    CAWL one = Dynamic("1");
    // A dynamic set's size moves with the shift: 2 becomes 4 here, and shifting down by more than
    // the size gives 0. Upwards it stops at 65535, so the entry 65534 shifted by 5 falls out and
    // leaves an empty set that still has a stored size.
    one >> 2;
    EXPECT_EQ(Text(one), "3");
    EXPECT_EQ(one.Size(), 4);
    one << 9;
    EXPECT_EQ(one.Size(), 0);
    CAWL top = Dynamic("65534");
    top >> 5;
    EXPECT_EQ(top.Size(), 65535);
    EXPECT_TRUE(top.isEmpty());

    // A set of stored size 0 differs from a set that stores absent entries, and is the less;
    // sets that store something are equal with the same entries, whatever their sizes.
    EXPECT_NE(CAWL(), CAWL(3));
    EXPECT_TRUE(CAWL() < CAWL(3));
    EXPECT_FALSE(CAWL(3) < CAWL());
    EXPECT_EQ(CAWL(3), CAWL(5));
    EXPECT_FALSE(CAWL(3) < CAWL(5));
    EXPECT_FALSE(CAWL(5) < CAWL(3));
    EXPECT_EQ(CAWL(), Dynamic(""));
    CAWL emptied = Dynamic("4");
    // Deleting does not shrink the stored size, so this set is empty but still differs from a
    // fresh one.
    emptied.Delete(4);
    EXPECT_NE(emptied, CAWL());
    EXPECT_TRUE(CAWL() < emptied);
    EXPECT_TRUE(emptied < Dynamic("0"));

    // Union with an all-set leaves a fixed set whole when it later loses the flag.
    CAWL fixedUnion(4);
    // The operand's own size of 2 is smaller than the receiver's on purpose: the union must fill
    // the receiver's four places, not just the first two.
    CAWL allSet(2);
    allSet.AllSet(true);
    fixedUnion += allSet;
    fixedUnion.Delete(1);
    EXPECT_EQ(Text(fixedUnion), "0,2-3");
}

// A range changes the set as setting its entries one by one would, up to the first that fails.
TEST(KSAWL, Ranges)
{
    struct Case {
        const char* start; // "" dynamic, "F<n>" fixed size n, "A" with the all flag
        bool insert;
        unsigned short from;
        unsigned short to;
        bool raises;
        const char* text;
        unsigned short size;
    };
    // A range whose start lies above its end does nothing, not even to the all flag. Inserting 3-7
    // into size 5 stores 3 and 4 and raises at 5, while deleting 3-9 there does not raise, because
    // places beyond the size are absent already. Inserting under the all flag stores nothing, so
    // the dynamic "A" keeps size 0.
    const Case cases[] = {
        {"", true, 2, 5, false, "2-5", 6},
        {"", true, 5, 2, false, "", 0},
        {"", true, 65530, 65535, true, "65530-65534", 65535},
        {"", true, 0, 65534, false, "0-65534", 65535},
        {"", false, 2, 5, false, "", 0},
        {"F5", true, 3, 7, true, "3-4", 5},
        {"F5", true, 6, 8, true, "", 5},
        {"F5", true, 0, 4, false, "0-4", 5},
        {"F5", false, 3, 9, false, "", 5},
        {"F5A", false, 1, 2, false, "0,3-4", 5},
        {"F5A", true, 1, 9, false, "A", 5},
        {"F5A", false, 3, 1, false, "A", 5},
        {"A", false, 1, 2, true, "A", 0},
        {"A", true, 1, 2, false, "A", 0},
    };
    for (const Case& c : cases) {
        const std::string start = c.start;
        CAWL set;
        // stoi stops at the first character that is no digit, so "F5A" gives size 5 and the flag
        // is set separately.
        if (start.rfind("F", 0) == 0)
            set.maxSizeSet(static_cast<unsigned short>(std::stoi(start.substr(1))));
        if (start.find('A') != std::string::npos)
            set.AllSet(true);
        bool raised = false;
        try {
            c.insert ? set.Insert(c.from, c.to) : set.Delete(c.from, c.to);
        } catch (const CAWLException&) {
            raised = true;
        }
        EXPECT_EQ(raised, c.raises) << c.start << " " << c.from << "-" << c.to;
        EXPECT_EQ(Text(set), c.text) << c.start << " " << c.from << "-" << c.to;
        EXPECT_EQ(set.Size(), c.size) << c.start << " " << c.from << "-" << c.to;
    }
    // The message names the first entry that does not fit, 5, and not an end of the range.
    CAWL fixed(5);
    try {
        fixed.Insert(3, 7);
        FAIL() << "no exception";
    } catch (const KS::CKSBaseException& e) {
        EXPECT_STREQ(e.Message().c_str(), "KS::CAWL::Set: AWL-Liste zu klein! Element 5 soll hinzugefügt werden!");
    }
}

// Overlapping and repeated ranges read to the set of their entries.
TEST(KSAWL, ReadsRepeatedRanges)
{
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "0-65534,";
    text += "7";
    const CAWL set = Dynamic(text.c_str());
    EXPECT_EQ(set.Size(), 65535);
    EXPECT_EQ(Text(set), "0-65534");
    // Entry 1, the merged run 10 to 30 with its 21 entries, and entry 40.
    EXPECT_EQ(Dynamic("10-20,15-30,1;40-40").Count(), 1 + 21 + 1);
    CAWL fixed(100);
    // The first range already exceeds the fixed size, so reading stops behind its 7 characters, at
    // position 8.
    EXPECT_EQ(fixed.Init(CKSString(text.c_str())), 8);
    EXPECT_TRUE(fixed.isEmpty());
}

// The set against a plain model of its rules, on random operations.
struct Model {
    // While this is set, Has answers true for entries beyond size too. The bits below are still
    // kept, because Count reports them and they reappear when the flag is lost.
    bool all = false;
    bool fixed = false;
    size_t size = 0;
    std::set<unsigned> bits;

    bool Has(unsigned e) const { return all || (e < size && bits.count(e)); }
    bool Set(unsigned e, bool present) // false: the set raises
    {
        // Adding under the flag changes nothing. Removing from a fixed set drops the flag and goes
        // on to erase the one bit, so what remains is whatever the bits held.
        if (all) {
            if (present)
                return true;
            if (!fixed)
                return false;
            all = false;
        }
        // Beyond the size, removing has nothing to do, while adding grows a dynamic set to e + 1.
        // Entry 65535 is refused, which keeps the size at 65535 or less.
        if (e >= size) {
            if (!present)
                return true;
            if (fixed || e == 65535)
                return false;
            size = e + 1;
        }
        if (present)
            bits.insert(e);
        else
            bits.erase(e);
        return true;
    }
    // Gives the entries as a sequence that ends at the highest one, so comparing two of them
    // ignores differing stored sizes: entries 0 and 2 give 1, 0, 1.
    std::vector<bool> Trimmed() const
    {
        std::vector<bool> v(bits.empty() ? 0 : *bits.rbegin() + 1, false);
        for (unsigned e : bits)
            v[e] = true;
        return v;
    }
};

void Expect(const CAWL& set, const Model& m, int step)
{
    ASSERT_EQ(set.isAllSet(), m.all) << step;
    ASSERT_EQ(set.Size(), m.size) << step;
    ASSERT_EQ(set.Count(), m.bits.size()) << step;
    // The operands reach up to 79, so this window also covers absent entries beyond the size.
    // Entries that shifts or growth push past it are still caught by the count.
    for (unsigned e = 0; e < 80; ++e)
        ASSERT_EQ(set.hasEntry(static_cast<unsigned short>(e)), m.Has(e)) << step << " entry " << e;
}

// Suits a model fresh from RandomModel, where a dynamic size is exactly the highest entry plus
// one, since inserting is what produces that size here. The flag comes last because inserts under
// it would store nothing.
CAWL Make(const Model& m)
{
    CAWL set;
    if (m.fixed)
        set.maxSizeSet(static_cast<unsigned short>(m.size));
    for (unsigned e : m.bits)
        set.Insert(static_cast<unsigned short>(e));
    if (m.all)
        set.AllSet(true);
    return set;
}

Model RandomModel(std::mt19937& rng)
{
    Model m;
    m.fixed = rng() % 2;
    m.size = m.fixed ? rng() % 70 : 0;
    const unsigned limit = m.fixed ? static_cast<unsigned>(m.size) : 70;
    // The check on limit also protects the modulo, as a fixed size may be 0. Repeated draws fold
    // together, so there are at most ten entries.
    for (int i = 0; limit > 0 && i < 10; ++i) {
        const unsigned e = rng() % limit;
        m.bits.insert(e);
        if (!m.fixed)
            m.size = std::max<size_t>(m.size, e + 1);
    }
    // Setting the flag also fills the stored places, so the model's bits must be filled for the
    // counts to agree.
    if (rng() % 8 == 0) {
        m.all = true;
        for (unsigned e = 0; e < m.size; ++e)
            m.bits.insert(e);
    }
    return m;
}

TEST(KSAWLDifferential, AgreesWithAModelOfItsRules)
{
    // The constant seed repeats the same sequence of draws, so a reported step can be reached
    // again.
    std::mt19937 rng(4711);
    for (int round = 0; round < 300; ++round) {
        Model m = RandomModel(rng);
        CAWL set = Make(m);
        for (int step = 0; step < 60; ++step) {
            const unsigned a = rng() % 80;
            const unsigned b = rng() % 80;
            const Model o = RandomModel(rng);
            const CAWL other = Make(o);
            Model before = m;
            bool raised = false;
            switch (rng() % 11) {
            case 0:
            case 1: {
                const bool present = rng() % 2;
                const bool ok = m.Set(a, present);
                try {
                    set.Set(static_cast<unsigned short>(a), present);
                } catch (const CAWLException&) {
                    raised = true;
                }
                ASSERT_EQ(raised, !ok);
                if (!ok)
                    m = before;
                break;
            }
            case 2: { // ranges stop at the first failing entry
                const bool present = rng() % 2;
                bool ok = true;
                // What was set before the failure stays in the model, so there is no return to
                // before here. With a above b the loop does not run and the set must not raise.
                for (unsigned e = a; ok && e <= b; ++e)
                    ok = m.Set(e, present);
                try {
                    present ? set.Insert(a, b) : set.Delete(a, b);
                } catch (const CAWLException&) {
                    raised = true;
                }
                ASSERT_EQ(raised, !ok);
                break;
            }
            case 3:
                // An operand with the all flag passes on the flag but not its size: the receiver
                // fills only its own places. A receiver that already has the flag stays as it is.
                if (!m.all && o.all) {
                    m.all = true;
                    for (unsigned e = 0; e < m.size; ++e)
                        m.bits.insert(e);
                } else if (!m.all) {
                    // Union may enlarge even a fixed set: size 5 joined with size 9 becomes 9.
                    m.size = std::max(m.size, o.size);
                    m.bits.insert(o.bits.begin(), o.bits.end());
                }
                set += other;
                break;
            case 4: {
                bool ok = true;
                // Subtracting an all-set clears flag and entries but keeps the size. An operand of
                // stored size 0 changes nothing, even for a receiver with the all flag.
                if (o.all) {
                    m.all = false;
                    m.bits.clear();
                } else if (o.size != 0) {
                    // A receiver with the all flag raises here, fixed or not, even if the operand
                    // stores only absent entries.
                    ok = !m.all;
                    for (unsigned e : o.bits)
                        m.bits.erase(e);
                }
                try {
                    set -= other;
                } catch (const CAWLException&) {
                    raised = true;
                }
                ASSERT_EQ(raised, !ok);
                // The bits were already erased above although the call was going to fail, and the
                // real set must come out unchanged.
                if (!ok)
                    m = before;
                break;
            }
            case 5:
                if (!o.all) {
                    // Everything intersected with the operand is the operand, so its size is taken
                    // over too, even by a fixed set. Without the flag the receiver keeps its size
                    // and loses only entries.
                    if (m.all) {
                        m.all = false;
                        m.bits = o.bits;
                        m.size = o.size;
                    } else {
                        std::set<unsigned> kept;
                        for (unsigned e : m.bits)
                            if (o.Has(e))
                                kept.insert(e);
                        m.bits = kept;
                    }
                }
                set *= other;
                break;
            case 6:
            case 7: {
                const bool down = rng() % 2;
                const unsigned short n = static_cast<unsigned short>(rng() % 12);
                const bool ok = n == 0 || !m.all || m.fixed;
                if (ok && n != 0) {
                    // The new size must be known before the bits move: entry 1 in size 2 shifted
                    // up by 2 lands on 3, which is kept only because the size is 4 by then. The
                    // test n >= m.size keeps the unsigned subtraction from wrapping.
                    if (!m.fixed)
                        m.size = down ? (n >= m.size ? 0 : m.size - n) : std::min<size_t>(m.size + n, 65535);
                    std::set<unsigned> moved;
                    for (unsigned e : m.bits) {
                        const long target = down ? static_cast<long>(e) - n : static_cast<long>(e) + n;
                        if (target >= 0 && static_cast<size_t>(target) < m.size)
                            moved.insert(static_cast<unsigned>(target));
                    }
                    // A fixed set keeps its all flag through a shift while the bits under it move,
                    // so losing the flag later shows the gap: size 5 shifted up by 2 holds only 2
                    // to 4.
                    m.bits = moved;
                }
                try {
                    down ? set << n : set >> n;
                } catch (const CAWLException&) {
                    raised = true;
                }
                ASSERT_EQ(raised, !ok);
                break;
            }
            case 8: { // iteration
                // A dynamic set with the all flag has no last entry, so both ends of the iteration
                // must raise.
                const bool ok = !m.all || m.fixed;
                if (!ok) {
                    EXPECT_THROW(set.FirstEntry(), CAWLException);
                    EXPECT_THROW(set.LastEntry(), CAWLException);
                    break;
                }
                std::vector<unsigned> expected;
                for (unsigned e = 0; e < m.size; ++e)
                    if (m.Has(e))
                        expected.push_back(e);
                std::vector<unsigned> seen;
                for (unsigned short e = set.FirstEntry(); e != CAWL::eNoEntry && e < m.size; set.NextEntry(&e))
                    seen.push_back(e);
                if (!m.all || m.size > 0) {
                    ASSERT_EQ(seen, expected);
                }
                ASSERT_EQ(set.LastEntry(), expected.empty() ? CAWL::eNoEntry : expected.back());
                break;
            }
            case 9: { // text round trip
                const std::string text = Text(set);
                const CAWL reread = Dynamic(text.c_str());
                // An empty text reads to a set of stored size 0.
                if (set.isEmpty())
                    ASSERT_TRUE(reread.isEmpty() && reread.Size() == 0) << text;
                else
                    ASSERT_TRUE(reread == set) << text;
                ASSERT_EQ(Text(reread), text);
                break;
            }
            default: { // comparisons
                // Under the flag neither bits nor size count. Otherwise the size matters only as
                // zero or not zero.
                const bool equal = m.all == o.all && (m.all || (m.bits == o.bits && (m.size == 0) == (o.size == 0)));
                ASSERT_EQ(set == other, equal);
                ASSERT_EQ(set != other, !equal);
                // Exactly one of less, greater and equal must hold, so the sum is 1.
                const int order = (set < other) + (other < set) + (set == other);
                ASSERT_EQ(order, 1);
                if (m.all != o.all) {
                    ASSERT_EQ(set < other, o.all);
                } else if (!m.all) {
                    // Entries are compared first, from 0 upwards with absent before present, so
                    // the set {1} is less than {0}. The stored size decides only between sets with
                    // the same entries.
                    ASSERT_EQ(set < other, std::make_pair(m.Trimmed(), m.size != 0) < std::make_pair(o.Trimmed(), o.size != 0));
                }
                break;
            }
            }
            // This also runs after a step that raised, so it checks what a failed call left
            // behind.
            Expect(set, m, step);
        }
    }
}

} // namespace
