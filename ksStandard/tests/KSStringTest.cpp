// CKSString: representation, sharing, growth, appending, buffer and element access, wide form.
#include "ksStandard/KSException.h"
#include "ksStandard/KSString.h"
#include "platform/com/Bstr.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using KS::CKSString;
using KS::CKSStringException;

namespace {

// Takes the length from GetLength instead of searching for the NUL, so a wrong stored length
// changes the result even where the characters themselves are right.
std::string Std(const CKSString& s)
{
    return std::string(s.c_str(), static_cast<std::size_t>(s.GetLength()));
}

} // namespace

TEST(KSString, DefaultStringIsTheSharedEmptyText)
{
    // Two unrelated default strings must return the same pointer: the empty state is one text
    // common to them, not a block of their own, and a capacity of 0 marks it. Copying such a
    // string must not allocate either.
    const CKSString a;
    const CKSString b;
    EXPECT_EQ(a.GetLength(), 0);
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(a.GetAllocLength(), 0);
    EXPECT_EQ(a.c_str(), b.c_str());
    EXPECT_STREQ(a.c_str(), "");
    const CKSString copy(a);
    EXPECT_EQ(copy.c_str(), a.c_str());
    EXPECT_EQ(copy.GetAllocLength(), 0);
}

TEST(KSString, ConstructionFromTextCountAndCharacter)
{
    struct Case {
        const char* name;
        std::function<CKSString()> make;
        const char* text;
        long capacity;  // -1: not checked
    };
    // The count sets the room as well as the cut. Null text with count 40 yields an empty string
    // whose block still has capacity 44, while count 0, an empty text or a NUL character stay in
    // the shared empty state with capacity 0. A count above the text, as in ("ab", 5), stops at
    // the text's own NUL.
    const Case cases[] = {
        {"count below the text", [] { return CKSString("abcdef", 3); }, "abc", 12},
        {"count above the text", [] { return CKSString("ab", 5); }, "ab", 12},
        {"whole text", [] { return CKSString("abc"); }, "abc", 12},
        {"null text, count 0", [] { return CKSString(nullptr, 0); }, "", 0},
        {"empty text", [] { return CKSString(""); }, "", 0},
        {"null text with count", [] { return CKSString(nullptr, 40); }, "", 44},
        {"NUL character", [] { return CKSString('\0'); }, "", 0},
        {"character", [] { return CKSString('x'); }, "x", 12},
    };
    for (const Case& c : cases) {
        const CKSString s = c.make();
        EXPECT_STREQ(s.c_str(), c.text) << c.name;
        EXPECT_EQ(s.GetLength(), static_cast<long>(std::strlen(c.text))) << c.name;
        if (c.capacity >= 0) {
            EXPECT_EQ(s.GetAllocLength(), c.capacity) << c.name;
        }
    }
}

// Capacities count the place of the NUL. Those given from the empty state fit the pattern 32k -
// 20: add 20, round up to a multiple of 32, take 20 off. So 12 gives 32 - 20 = 12, 13 gives 64 -
// 20 = 44, and 108 gives 128 - 20 = 108.
TEST(KSString, ReserveRoundsFitsAndGrows)
{
    struct Case {
        long n;
        long capacity;
    };
    for (const Case c : {Case{22, 44}, Case{12, 12}, Case{13, 44}, Case{1, 12}, Case{108, 108}}) {
        CKSString s;
        s.Reserve(c.n);
        EXPECT_EQ(s.GetAllocLength(), c.capacity) << "Reserve " << c.n;
        EXPECT_STREQ(s.c_str(), "");
    }

    CKSString big;
    big.Reserve(108);
    big += "0123456789";
    ASSERT_EQ(big.GetAllocLength(), 108);
    // Ten characters and the NUL need 11 places, which round to 12, so the capacity drops from 108
    // although nothing but a reservation of 0 was asked for. A caller that wants to keep spare
    // room must not call Reserve(0).
    big.Reserve(0);  // fits the unique block to its text
    EXPECT_EQ(big.GetAllocLength(), 12);
    EXPECT_STREQ(big.c_str(), "0123456789");

    CKSString full("abcdefghijk");  // 11 characters, capacity 12
    ASSERT_EQ(full.GetAllocLength(), 12);
    full.Reserve(13);
    EXPECT_EQ(full.GetAllocLength(), 44);
    EXPECT_STREQ(full.c_str(), "abcdefghijk");

    CKSString large;
    large.Reserve(1000);
    large.GetBuffer(0)[0] = '\0';
    const long before = large.GetAllocLength();
    // Reserve(1000) gives 1004, and 1004 characters need 1005 places with the NUL, one more than
    // there are. Growth by half then gives 1004 + 502 - 20 = 1486, which is exactly the lower
    // bound checked next.
    large += std::string(before, 'x').c_str();  // beyond the capacity: grows by half
    EXPECT_GE(large.GetAllocLength(), before + before / 2 - 20);

    // A shared block is left for one reserved from the empty state for the allocation size:
    // Reserve 5 computes size 32, and 32 characters from the empty state give capacity 44.
    CKSString shared("abc");
    const CKSString other(shared);
    shared.Reserve(5);
    EXPECT_EQ(shared.GetAllocLength(), 44);
    EXPECT_EQ(other.GetAllocLength(), 12);
    EXPECT_STREQ(shared.c_str(), "abc");
}

TEST(KSString, ReserveBeyondMemoryThrowsAndKeepsTheText)
{
    CKSString s("keep");
    try {
        // The request cannot be met, and adding to LONG_MAX while working out the size would
        // overflow. The refusal has to come before the old block is let go, since the text is read
        // again after the exception.
        s.Reserve(LONG_MAX);
        FAIL() << "no exception";
    } catch (const CKSStringException& e) {
        EXPECT_STREQ(e.Message().c_str(),
                     "CKSStringException in KS::CKSString::Reserve: Nicht genügend Speicher verfügbar");
    }
    EXPECT_STREQ(s.c_str(), "keep");
}

namespace {

using NamedWrite = std::pair<const char*, std::function<void(CKSString&)>>;

// Writes to "hello" that keep text in the block: on a shared block each makes a copy first.
std::vector<NamedWrite> WritesThatCopyASharedBlock()
{
    // Each write really changes "hello": Replace looks for 'h', which is there, so it cannot
    // return early without touching the block. An entry added here also runs in
    // CopyOnWriteReservesTheOldCapacityAfresh and must therefore leave a copy with the old
    // capacity rounded afresh.
    return {
        {"append", [](CKSString& s) { s += "!"; }},
        {"append char", [](CKSString& s) { s += '!'; }},
        {"GetBuffer", [](CKSString& s) { s.GetBuffer(0)[0] = 'X'; }},
        {"writable index", [](CKSString& s) { s[0] = 'X'; }},
        {"Insert", [](CKSString& s) { s.Insert(0, "X"); }},
        {"Delete", [](CKSString& s) { s.Delete(0, 1); }},
        {"Replace", [](CKSString& s) { s.Replace('h', 'X'); }},
    };
}

} // namespace

TEST(KSString, CopiesShareUntilOneWrites)
{
    std::vector<NamedWrite> writes = WritesThatCopyASharedBlock();
    // MakeUpper and Clear join only this test. They too must leave the other holder alone, but the
    // common list also promises a certain capacity for the copy, which is not claimed for these
    // two.
    writes.emplace_back("MakeUpper", [](CKSString& s) { s.MakeUpper(); });
    writes.emplace_back("Clear", [](CKSString& s) { s.Clear(); });
    for (const auto& [name, write] : writes) {
        CKSString original("hello");
        CKSString copy(original);
        ASSERT_EQ(copy.c_str(), original.c_str()) << name;
        write(copy);
        EXPECT_STREQ(original.c_str(), "hello") << name;
        EXPECT_NE(copy.c_str(), original.c_str()) << name;
        // The original holds its block alone now: it is written in place.
        const char* before = original.c_str();
        // An unchanged pointer proves that the write gave back the copy's hold on the old block.
        // Were that hold still counted, the block would look shared and GetBuffer would move the
        // text to a new one.
        EXPECT_EQ(original.GetBuffer(0), before) << name;
    }
}

TEST(KSString, AssignmentSharesAndReleases)
{
    CKSString a("first");
    CKSString b("second");
    b = a;
    EXPECT_EQ(b.c_str(), a.c_str());
    a = "other";  // shared: released, a gets its own block
    EXPECT_STREQ(a.c_str(), "other");
    EXPECT_STREQ(b.c_str(), "first");
    // The cast picks the char overload: assignment also takes const char16_t*, so a bare nullptr
    // would not say which is meant. Null assigns the empty text.
    a = static_cast<const char*>(nullptr);
    EXPECT_TRUE(a.IsEmpty());

    CKSString moved(std::move(b));
    EXPECT_STREQ(moved.c_str(), "first");
    EXPECT_TRUE(b.IsEmpty());  // NOLINT(bugprone-use-after-move): moved-from strings are empty
}

TEST(KSString, UniqueAssignmentKeepsItsCapacity)
{
    CKSString s;
    s.Reserve(200);
    // Read back instead of written as a number, so the test holds whatever the rounding is: a
    // block with one holder is reused when the new text fits, and its spare room survives.
    const long capacity = s.GetAllocLength();
    s = "short";
    EXPECT_EQ(s.GetAllocLength(), capacity);
    EXPECT_STREQ(s.c_str(), "short");
}

TEST(KSString, TextsOutOfTheStringsOwnBlock)
{
    CKSString s("abcdef");
    // Source and target overlap: "cdef" moves two places down within the same block. Assignment
    // must neither empty the block first nor use a copy that forbids overlap.
    s = s.c_str() + 2;
    EXPECT_STREQ(s.c_str(), "cdef");

    CKSString shared("abcdef");
    const CKSString other(shared);
    // Here the block has a second holder, so the text must go to a new block while the source
    // pointer still refers to the old one, which must stay as it was for the other string.
    shared = shared.c_str() + 3;
    EXPECT_STREQ(shared.c_str(), "def");
    EXPECT_STREQ(other.c_str(), "abcdef");

    CKSString doubled("abc");
    // The seven places needed fit into capacity 12, so source and target are one block. The first
    // character appended overwrites the NUL that ends the source, so the length has to be fixed
    // before copying; searching for the end while copying would run on.
    doubled += doubled;
    EXPECT_STREQ(doubled.c_str(), "abcabc");

    CKSString tail("abc");  // room left: no reallocation
    tail += tail.c_str() + 1;
    EXPECT_STREQ(tail.c_str(), "abcbc");

    CKSString grows("abcdefghijk");  // full: the append reallocates
    // 11 + 10 characters and the NUL need 22 places, but the block has 12. The source lies in the
    // block being replaced, so it must be copied, or its offset carried over, before that block
    // goes away.
    grows += grows.c_str() + 1;
    EXPECT_STREQ(grows.c_str(), "abcdefghijkbcdefghijk");

    CKSString big(std::string(500, 'y').c_str());
    big += big;
    EXPECT_EQ(big.GetLength(), 1000);
}

TEST(KSString, Concatenation)
{
    const CKSString ab("ab");
    EXPECT_STREQ((ab + CKSString("cd")).c_str(), "abcd");
    EXPECT_STREQ((ab + "cd").c_str(), "abcd");
    EXPECT_STREQ((ab + 'c').c_str(), "abc");
    EXPECT_STREQ(("x" + ab).c_str(), "xab");
    EXPECT_STREQ(('x' + ab).c_str(), "xab");
    // Null and the NUL character count as empty operands on the left side too, and the result is
    // just the other operand.
    EXPECT_STREQ((static_cast<const char*>(nullptr) + ab).c_str(), "ab");
    EXPECT_STREQ(('\0' + ab).c_str(), "ab");
    EXPECT_TRUE((CKSString() + CKSString()).IsEmpty());
    EXPECT_EQ((CKSString() + CKSString()).GetAllocLength(), 0);
}

TEST(KSString, LengthAfterGetBufferIsCountedAgain)
{
    CKSString s;
    char* buffer = s.GetBuffer(10);
    ASSERT_GE(s.GetAllocLength(), 10);
    // The write goes through a raw pointer, so the string is not told of it. GetLength must count
    // up to the NUL again instead of trusting a length stored before GetBuffer; a caller has to
    // leave a NUL within the capacity.
    std::strcpy(buffer, "abc");
    EXPECT_EQ(s.GetLength(), 3);

    CKSString empty;
    char* own = empty.GetBuffer(0);  // the shared empty text is never handed out
    EXPECT_NE(own, CKSString().c_str());
    EXPECT_GT(empty.GetAllocLength(), 0);
}

TEST(KSString, ClearKeepsACapacity)
{
    CKSString unique;
    unique.Reserve(100);
    unique = "text";
    const long capacity = unique.GetAllocLength();
    unique.Clear();
    EXPECT_TRUE(unique.IsEmpty());
    EXPECT_EQ(unique.GetAllocLength(), capacity);

    CKSString shared("text");
    const CKSString keep(shared);
    // Clearing a shared string must not put the NUL into the common block, as that would empty the
    // other holder as well. The cleared string ends with the same capacity as before, but not in
    // the same block.
    shared.Clear();
    EXPECT_TRUE(shared.IsEmpty());
    EXPECT_EQ(shared.GetAllocLength(), keep.GetAllocLength());
    EXPECT_STREQ(keep.c_str(), "text");

    CKSString empty;
    empty.Clear();
    EXPECT_EQ(empty.GetAllocLength(), 0);
}

TEST(KSString, IndexRanges)
{
    CKSString s("abc");
    // A const view of the same object, so that c[...] selects the read-only operators and s[...]
    // the writable ones. Only the writable unsigned form stops one short of the length: for "abc"
    // it takes 0 to 2, the others 0 to 3.
    const CKSString& c = s;
    EXPECT_EQ(c[0], 'a');
    EXPECT_EQ(c[3], '\0');  // signed: the NUL at the length
    EXPECT_EQ(c[3L], '\0');
    EXPECT_EQ(c[3u], '\0');  // read-only unsigned: up to the length
    EXPECT_EQ(c[3ul], '\0');
    EXPECT_EQ(s[3], '\0');   // writable signed: the NUL too

    const std::vector<std::pair<const char*, std::function<void()>>> outside = {
        {"writable unsigned long at the length", [&] { s[3ul] = 'x'; }},
        {"writable unsigned at the length", [&] { s[3u] = 'x'; }},
        {"index -1", [&] { (void)c[-1]; }},
        {"writable -1", [&] { s[-1L] = 'x'; }},
        {"unsigned 2^31", [&] { (void)c[2147483648u]; }},
        {"signed beyond", [&] { (void)c[4]; }},
    };
    for (const auto& [name, access] : outside) {
        try {
            access();
            ADD_FAILURE() << name << ": no exception";
        } catch (const CKSStringException& e) {
            EXPECT_STREQ(e.Message().c_str(),
                         "CKSStringException in KS::CKSString::operator []: Außerhalb der Grenzen")
                << name;
        }
    }
    // A refused write must leave no trace: the range is checked before a character can be stored.
    EXPECT_STREQ(s.c_str(), "abc");

    s[1] = 'X';
    EXPECT_STREQ(s.c_str(), "aXc");
    EXPECT_EQ(s.GetLength(), 3);

    CKSString empty;
    empty[0] = '\0';  // index 0 of an empty string: never the shared empty text
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_STREQ(CKSString().c_str(), "");
}

// A character written at the length through a signed index takes the place of the NUL: the
// text must end right behind it, whatever the block held there, also where the block is full.
TEST(KSString, WritingAtTheLengthKeepsTheTextTerminated)
{
    const auto stale = [] {  // "abc", then bytes of an earlier text up to the end of the block
        CKSString s;
        char* buffer = s.GetBuffer(40);
        // GetBuffer(40) gives capacity 44, so places 0 to 42 become 'q' and place 43 the NUL,
        // before "abc" and its NUL go in front. If writing 'x' at place 3 did not also set a NUL
        // at place 4, the text would read on into the q's.
        std::memset(buffer, 'q', static_cast<std::size_t>(s.GetAllocLength()) - 1);
        buffer[s.GetAllocLength() - 1] = '\0';
        buffer[3] = '\0';
        std::memcpy(buffer, "abc", 3);
        return s;
    };
    struct Case {
        const char* name;
        std::function<CKSString()> make;
        const char* expected;  // after writing 'x' at the length
    };
    const Case cases[] = {
        {"full block", [] { return CKSString("abcdefghijk"); }, "abcdefghijkx"},
        {"room left", [] { return CKSString("abc"); }, "abcx"},
        {"empty", [] { return CKSString(); }, "x"},
        {"bytes behind the NUL", stale, "abcx"},
        {"shared full block", [] {
             static const CKSString keep("abcdefghijk");
             return keep;
         }, "abcdefghijkx"},
    };
    for (const Case& c : cases) {
        CKSString s = c.make();
        const long length = s.GetLength();
        // The length is a signed long, which selects the operator that accepts it as an index. In
        // the full block 11 characters and the NUL fill all 12 places, so the block must grow
        // before the reference is returned; 'x' is stored only afterwards.
        s[length] = 'x';
        EXPECT_STREQ(s.c_str(), c.expected) << c.name;
        EXPECT_EQ(s.GetLength(), length + 1) << c.name;
        EXPECT_LT(s.GetLength(), s.GetAllocLength()) << c.name;
    }

    CKSString grown;  // one character at a time through the index, across several blocks
    // Every turn asks for the length anew, so it must follow the write just made through the
    // returned reference. The cast goes to the int form of the index, where the loop above used
    // long.
    for (int n = 0; n < 100; ++n)
        grown[static_cast<int>(grown.GetLength())] = static_cast<char>('a' + n % 26);
    EXPECT_EQ(grown.GetLength(), 100);
    EXPECT_EQ(std::strlen(grown.c_str()), 100u);
}

// A shared block that one holder writes is copied into a block reserved from the empty state
// for the old capacity: the copy has that capacity rounded as every reservation is.
TEST(KSString, CopyOnWriteReservesTheOldCapacityAfresh)
{
    const std::vector<NamedWrite> writes = WritesThatCopyASharedBlock();
    struct Block {
        long reserve;       // first reservation on an empty string
        long grow;          // then a reservation that grows the unique block by half (0: none)
        long capacity;      // the capacity that gives
        long copyCapacity;  // the capacity of the written copy
    };
    // First row traced: 200 + 20 rounds to 224, capacity 204. Reserve(205) no longer fits and
    // grows by half, 204 + 102 - 20 = 286, without rounding. The copy reserves 286 from the empty
    // state: 306 rounds to 320, capacity 300. In the last row 108 grows to 142 and the copy gets
    // 172.
    const Block blocks[] = {
        {200, 205, 286, 300},  // a grown capacity is not rounded: the copy rounds it
        {12, 0, 12, 12},
        {100, 0, 108, 108},
        {100, 109, 142, 172},
    };
    for (const Block& b : blocks) {
        for (const auto& [name, write] : writes) {
            CKSString original;
            original.Reserve(b.reserve);
            // The 0 has to be skipped and not passed on, because Reserve(0) would shrink the block
            // to its text and lose the capacity under test.
            if (b.grow != 0)
                original.Reserve(b.grow);
            ASSERT_EQ(original.GetAllocLength(), b.capacity) << name;
            // The string is the only holder and "hello" fits, so this assignment keeps the block
            // and the capacity just checked. Copying comes after it, so that the write below meets
            // a shared block.
            original = "hello";
            CKSString copy(original);
            write(copy);
            EXPECT_EQ(copy.GetAllocLength(), b.copyCapacity) << name << " of " << b.capacity;
            EXPECT_EQ(original.GetAllocLength(), b.capacity) << name << " of " << b.capacity;
            EXPECT_STREQ(original.c_str(), "hello") << name;
        }
    }
}

// Lengths, counts and positions at the ends of their types: each is cut to the text or refused
// with the string's exception, and no sum or difference of them overflows.
TEST(KSString, ExtremeLengthsAndPositionsAreCutOrRefused)
{
    const CKSString abc("abc");
    const auto text = [](const CKSString& s) { return Std(s); };
    const auto number = [](long n) { return std::to_string(n); };
    // Runs an edit on a string with a block of its own and joins text and returned length, as in
    // "abcx 4". Expected values show the rule for positions: Insert and Replace cut one beyond the
    // end to the end, Delete there does nothing, and a negative position leaves the text as it is.
    const auto edited = [&](const std::function<long(CKSString&)>& edit) {
        CKSString s(abc.c_str());
        const long result = edit(s);
        return Std(s) + " " + std::to_string(result);
    };
    // Brackets mark where each line starts and ends, so blanks at the edges and the number of
    // lines show in one string. A width below one still has to make progress: "ab" at LONG_MIN
    // gives one character per line, [a][b].
    const auto lines = [](const char* from, long width, CKSString::EJustificationType type) {
        std::vector<CKSString> out;
        CKSString(from).Justification(out, width, type);
        std::string joined;
        for (const CKSString& line : out)
            joined += "[" + Std(line) + "]";
        return joined;
    };
    // The message names the function that throws. A constructor or GetBuffer asked for LONG_MAX
    // therefore reports Reserve, which shows that the size is refused there and not in the caller.
    const std::string outOfMemory =
        "CKSStringException in KS::CKSString::Reserve: Nicht genügend Speicher verfügbar";
    const std::string badFormat = "CKSStringException in KS::CKSString::FormatV: Fehler im Format";
    const std::string outOfBounds =
        "CKSStringException in KS::CKSString::operator []: Außerhalb der Grenzen";
    struct Case {
        const char* what;
        std::function<std::string()> run;
        std::string expected;  // the result, or the message of the exception
    };
    // For '*', a negative width means left-justified, so -3 gives "1  |", and precision -1 counts
    // as none given, hence six decimals. INT_MIN is refused, as its positive value does not fit an
    // int. Wider arguments must be checked before they are narrowed: 1LL << 32 cut to 32 bits
    // would pass as width 0, and ULLONG_MAX as -1.
    const Case cases[] = {
        {"construction, count LONG_MAX", [&] { return text(CKSString("abc", LONG_MAX)); }, outOfMemory},
        {"construction, null, count LONG_MAX", [&] { return text(CKSString(nullptr, LONG_MAX)); }, outOfMemory},
        {"construction, count LONG_MIN", [&] { return text(CKSString("abc", LONG_MIN)); }, "abc"},
        {"Reserve LONG_MIN", [&] { CKSString s(abc); s.Reserve(LONG_MIN); return text(s); }, "abc"},
        {"GetBuffer LONG_MAX", [&] { CKSString s(abc); return std::string(s.GetBuffer(LONG_MAX)); }, outOfMemory},
        {"index LONG_MAX", [&] { return std::string(1, abc[LONG_MAX]); }, outOfBounds},
        {"index LONG_MIN", [&] { CKSString s(abc); s[LONG_MIN] = 'x'; return text(s); }, outOfBounds},
        {"Part LONG_MIN..3", [&] { return text(abc.Part(LONG_MIN, 3)); }, "abc"},
        {"Part LONG_MIN..-1", [&] { return text(abc.Part(LONG_MIN, -1)); }, "abc"},
        {"Part LONG_MIN..LONG_MAX", [&] { return text(abc.Part(LONG_MIN, LONG_MAX)); }, "abc"},
        {"Part 1..LONG_MAX", [&] { return text(abc.Part(1, LONG_MAX)); }, "bc"},
        {"Part LONG_MAX..LONG_MIN", [&] { return text(abc.Part(LONG_MAX, LONG_MIN)); }, ""},
        {"Mid LONG_MIN, LONG_MAX", [&] { return text(abc.Mid(LONG_MIN, LONG_MAX)); }, "abc"},
        {"Mid 1, LONG_MAX", [&] { return text(abc.Mid(1, LONG_MAX)); }, "bc"},
        {"Mid LONG_MAX, LONG_MAX", [&] { return text(abc.Mid(LONG_MAX, LONG_MAX)); }, ""},
        {"Mid LONG_MIN", [&] { return text(abc.Mid(LONG_MIN)); }, "abc"},
        {"Left LONG_MAX", [&] { return text(abc.Left(LONG_MAX)); }, "abc"},
        {"Left LONG_MIN", [&] { return text(abc.Left(LONG_MIN)); }, ""},
        {"Right LONG_MAX", [&] { return text(abc.Right(LONG_MAX)); }, "abc"},
        {"Right LONG_MIN", [&] { return text(abc.Right(LONG_MIN)); }, ""},
        {"Find char from LONG_MAX", [&] { return number(abc.Find('c', LONG_MAX)); }, "-1"},
        {"Find text from LONG_MAX", [&] { return number(abc.Find("c", LONG_MAX)); }, "-1"},
        {"FindNoCase from LONG_MAX", [&] { return number(abc.FindNoCase("C", LONG_MAX)); }, "-1"},
        {"FindOneOf from LONG_MAX", [&] { return number(abc.FindOneOf("c", LONG_MAX)); }, "-1"},
        {"ReverseFind char skipping LONG_MAX", [&] { return number(abc.ReverseFind('a', LONG_MAX)); }, "-1"},
        {"ReverseFind text skipping LONG_MAX", [&] { return number(abc.ReverseFind("ab", LONG_MAX)); }, "-1"},
        {"ReverseFindNoCase skipping LONG_MAX", [&] { return number(abc.ReverseFindNoCase("AB", LONG_MAX)); }, "-1"},
        {"Insert at LONG_MAX", [&] { return edited([](CKSString& s) { return s.Insert(LONG_MAX, "x"); }); }, "abcx 4"},
        {"Insert at LONG_MIN", [&] { return edited([](CKSString& s) { return s.Insert(LONG_MIN, 'x'); }); }, "abc 3"},
        {"Delete LONG_MAX from 1", [&] { return edited([](CKSString& s) { return s.Delete(1, LONG_MAX); }); }, "a 1"},
        {"Delete at LONG_MAX", [&] { return edited([](CKSString& s) { return s.Delete(LONG_MAX, LONG_MAX); }); }, "abc 3"},
        {"Delete at LONG_MIN", [&] { return edited([](CKSString& s) { return s.Delete(LONG_MIN, LONG_MAX); }); }, "abc 3"},
        {"Replace LONG_MAX from 1", [&] { return edited([](CKSString& s) { return s.Replace(1, LONG_MAX, "X"); }); }, "aX 2"},
        {"Replace at LONG_MAX", [&] { return edited([](CKSString& s) { return s.Replace(LONG_MAX, LONG_MAX, "de"); }); }, "abcde 5"},
        {"Tokenize from INT_MAX", [&] {
             // The position is an int taken by reference, so INT_MAX is the end of its range. Past
             // the text the call returns an empty token and sets the position to -1, which gives
             // the expected " -1".
             int pos = INT_MAX;
             const CKSString token = abc.Tokenize(",", pos, false);
             return text(token) + " " + std::to_string(pos);
         }, " -1"},
        {"ToTokenList from LONG_MAX", [&] {
             std::vector<CKSString> out;
             abc.ToTokenList(out, ',', LONG_MAX);
             return std::to_string(out.size());
         }, "0"},
        {"Justification width LONG_MAX", [&] { return lines("abc def", LONG_MAX, CKSString::eJustifyWords); }, "[abc def]"},
        {"Justification width LONG_MAX, markup", [&] { return lines("@<b>ab @c@ d", LONG_MAX, CKSString::eJustifyMarkup); }, "[@<b>ab @c@ d]"},
        {"Justification width LONG_MIN", [&] { return lines("ab", LONG_MIN, CKSString::eJustifyWords); }, "[a][b]"},
        {"Format width INT_MIN", [&] { return text(CKSString().Format("%*d", INT_MIN, 1)); }, badFormat},
        {"Format width LLONG_MIN", [&] { return text(CKSString().Format("%*d", LLONG_MIN, 1)); }, badFormat},
        {"Format width beyond int", [&] { return text(CKSString().Format("%*d", 1LL << 32, 1)); }, badFormat},
        {"Format width beyond int, unsigned", [&] { return text(CKSString().Format("%*d", ULLONG_MAX, 1)); }, badFormat},
        {"Format precision INT_MIN", [&] { return text(CKSString().Format("%.*d", INT_MIN, 1)); }, badFormat},
        {"Format width -3", [&] { return text(CKSString().Format("%*d|", -3, 1)); }, "1  |"},
        {"Format precision -1", [&] { return text(CKSString().Format("%.*f", -1, 0.5)); }, "0.500000"},
        {"double to width LONG_MIN", [&] { return text(CKSString(2.5, "%.3f", LONG_MIN)); }, "2.5"},
        {"double to width LONG_MAX", [&] { return text(CKSString(2.5, "%.3f", LONG_MAX)); }, "2.500"},
    };
    for (const Case& c : cases) {
        std::string got;
        try {
            // Result and exception message land in the same variable, so a case that should throw
            // but returns normally fails in the comparison below, as does one that throws
            // unexpectedly with this exception type.
            got = c.run();
        } catch (const CKSStringException& e) {
            got = e.Message().c_str();
        }
        EXPECT_EQ(got, c.expected) << c.what;
    }
    // Several cases copy this string and then write to or reserve in the copy, sharing its block
    // at first. The text must have survived them all.
    EXPECT_STREQ(abc.c_str(), "abc");
}

TEST(KSString, WideFormIsCachedPerBlock)
{
    CKSString a("Grüße");
    const CKSString b(a);
    const char16_t* wa = a.w_str();
    EXPECT_EQ(std::u16string(wa), u"Grüße");
    // Equal pointers show that the wide text belongs to the block and not to the string object:
    // both holders get the one conversion. It stays valid while some string holds that block
    // unchanged, here b.
    EXPECT_EQ(b.w_str(), wa);
    a += "!";
    EXPECT_EQ(std::u16string(wa), u"Grüße");  // still b's, still valid
    EXPECT_EQ(b.w_str(), wa);
    EXPECT_EQ(std::u16string(a.w_str()), u"Grüße!");
    EXPECT_NE(a.w_str(), wa);
    EXPECT_EQ(std::u16string(CKSString().w_str()), u"");
}

TEST(KSString, AutomationStringHoldsTheWideForm)
{
    const CKSString s("Grüße");
    BSTR b = s.AllocSysString();
    ASSERT_NE(b, nullptr);
    // The length comes from the BSTR itself, not from a search for a NUL, so a wrong allocation
    // length shows up. The caller owns the string and must release it with SysFreeString.
    EXPECT_EQ(std::u16string(b, SysStringLen(b)), u"Grüße");
    EXPECT_NE(b, s.w_str());  // a string of its own
    SysFreeString(b);
    // A null BSTR also stands for an empty string: SysStringLen returns 0 for it and SysFreeString
    // accepts it. So this holds whether or not something is allocated for an empty text.
    BSTR empty = CKSString().AllocSysString();
    EXPECT_EQ(SysStringLen(empty), 0u);
    SysFreeString(empty);
}

TEST(KSString, AssignFromUtf16)
{
    CKSString s("old");
    s = u"Maß 3°";
    EXPECT_STREQ(s.c_str(), "Maß 3°");
    // The narrow text is UTF-8: ß and ° take two bytes each and the other four characters one, 2 *
    // 2 + 4 = 8.
    EXPECT_EQ(s.GetLength(), 8);  // bytes
    // The source is the wide text held with the string's own block, so it must be converted before
    // that block is changed or released.
    s = s.w_str();                // its own wide copy: nothing changes
    EXPECT_STREQ(s.c_str(), "Maß 3°");
    s = static_cast<const char16_t*>(nullptr);
    EXPECT_TRUE(s.IsEmpty());
}

TEST(KSString, StreamsItsText)
{
    std::ostringstream out;
    out << CKSString("a b") << '|' << CKSString();
    EXPECT_EQ(out.str(), "a b|");
}

TEST(KSString, ManyAppendsStayLinear)
{
    CKSString s;
    std::string expected;
    for (int i = 0; i < 20000; ++i) {
        // The letters repeat with period 26, so characters lost or shifted when the block moves
        // show up in the comparison with the std::string built alongside.
        s += static_cast<char>('a' + i % 26);
        expected += static_cast<char>('a' + i % 26);
    }
    EXPECT_EQ(Std(s), expected);
    // Checks room, not time. Growth by half leaves the capacity well under twice the text, and the
    // 64 allows for the rounding of small blocks. Doubling or a larger step could break this
    // limit.
    EXPECT_LT(s.GetAllocLength(), 2 * 20000 + 64);
}

TEST(KSString, CopiesReleasedInSeveralThreads)
{
    const CKSString shared("shared between threads");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // All threads copy and release the same block at once, so its count of holders must change
        // atomically. Capturing by reference is fine because the threads are joined before the
        // string goes out of scope.
        threads.emplace_back([&shared] {
            for (int i = 0; i < 20000; ++i) {
                CKSString copy(shared);
                CKSString other = copy;
                if (i % 100 == 0)
                    other += "x";  // detaches from the shared block
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_STREQ(shared.c_str(), "shared between threads");
    CKSString last(shared);
    // The count must still be right after all those copies. Had a hold been lost, the block would
    // seem to have one holder, and GetBuffer would return the very characters that the const
    // string still reads.
    EXPECT_EQ(last.GetBuffer(0) == shared.c_str(), false);  // two holders: writing detaches
}
