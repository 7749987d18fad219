/*
 * Tests the block heap, the string hash table and the chain of exit handlers through the library's
 * C functions. Expected slots are computed with DefaultHome and then followed along the probe
 * path, which is home, 2*home, 3*home and so on modulo the table size. The hash tests leave
 * closing to Table, whose destructor also runs when a fatal assertion returns early, except for
 * the parent test, which closes by hand because the order counts there. The exit handlers write to
 * one global log, so their test clears it first.
 */
#include "ksclb/ksclb.h"

#include "platform/win/DebugOutput.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

using platform::win::DebugOutputCapture;

namespace {

// The home slot of the default hash function: the sum of the bytes as signed values.
int DefaultHome(const std::string& key, int size)
{
    long long sum = 0;
    // Plain char may be signed or unsigned depending on the platform; the cast makes bytes above
    // 0x7F count as negative everywhere.
    for (char c : key)
        sum += static_cast<signed char>(c);
    if (sum < 0)
        sum = -sum;
    // The result lies in 1 to size - 1, never 0, since a home of 0 would keep every multiple at
    // slot 0. For "ab" and size 11: 97 + 98 = 195, 195 % 10 = 5, home 6.
    return static_cast<int>(sum % (size - 1)) + 1;
}

// Puts all keys on one probe path, with the one int value whose absolute value overflows.
int MinHash(const char*)
{
    return INT_MIN;
}

struct Table {
    KsHashTable* table;
    explicit Table(KsHashTable* t) : table(t) {}
    ~Table() { hash_close(table); }
};

} // namespace

TEST(CacheHeap, BlocksServeRequestsInStepsOfEight)
{
    KsCacheHeap* heap = heap_open(16, 0);
    ASSERT_NE(heap, nullptr);
    // 16 bytes: a block serves one request of 8, as 8 bytes left are not more than 8.
    auto* a = static_cast<char*>(heap_allocate(heap, 8));
    auto* b = static_cast<char*>(heap_allocate(heap, 1));
    auto* c = static_cast<char*>(heap_allocate(heap, 8));
    ASSERT_TRUE(a && b && c);
    EXPECT_NE(b, a + 8);
    EXPECT_NE(c, b + 8);
    heap_close(heap);

    // Room for three steps: the 3 bytes take 8, and the 16 left are enough for the next request to
    // follow in the same block.
    heap = heap_open(20, 1); // raised to 24
    auto* x = static_cast<unsigned char*>(heap_allocate(heap, 3));
    auto* y = static_cast<unsigned char*>(heap_allocate(heap, 8));
    EXPECT_EQ(y, x + 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(y[i], 0);
    heap_close(heap);
}

TEST(CacheHeap, WrongRequestsAreReported)
{
    KsCacheHeap* heap = heap_open(16, 0);
    DebugOutputCapture capture;
    EXPECT_EQ(heap_allocate(heap, 17), nullptr);
    EXPECT_NE(capture.Text().find("heap_allocate: parameter 'size' greater than cachesize"), std::string::npos);
    EXPECT_EQ(heap_allocate(nullptr, 8), nullptr);
    EXPECT_NE(capture.Text().find("heap_allocate: incorrect ID for this heap"), std::string::npos);
    heap_deallocate(nullptr);
    EXPECT_NE(capture.Text().find("heap_deallocate: incorrect ID for this heap"), std::string::npos);
    capture.Clear();
    heap_deallocate(heap_allocate(heap, 8)); // does nothing
    EXPECT_EQ(capture.Text(), "");
    heap_close(heap);
    heap_close(nullptr);
}

TEST(Hash, SizesArePrimes)
{
    struct Case { long wanted; int size; };
    // A wanted size goes up to the next odd prime, at least 3: 98 gives 101, as 99 is 9 * 11. With
    // a prime size the multiples of a home reach every slot before they repeat.
    const Case cases[] = {{0, 3}, {-5, 3}, {2, 3}, {3, 3}, {4, 5}, {9, 11}, {10, 11}, {97, 97}, {98, 101}};
    for (const Case& c : cases) {
        Table t(hash_open(1, c.wanted, nullptr, nullptr));
        ASSERT_NE(t.table, nullptr);
        EXPECT_EQ(hash_size(t.table), c.size) << c.wanted;
    }
    EXPECT_EQ(hash_open(1, LONG_MAX, nullptr, nullptr), nullptr);
}

TEST(Hash, CollidingKeysAreStoredAndFound)
{
    Table t(hash_open(7, 11, nullptr, nullptr));
    const int home = DefaultHome("ab", 11);
    EXPECT_EQ(hash_put(t.table, "ab", 1), home);
    EXPECT_EQ(hash_put(t.table, "ba", 2), (2 * home) % 11); // same sum: probed
    EXPECT_EQ(hash_put(t.table, "ab", 3), home);           // replaced in place
    intptr_t value = 0;
    long id = 0;
    EXPECT_EQ(hash_get(t.table, "ba", &value, &id), (2 * home) % 11);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(id, 7);
    EXPECT_EQ(hash_get(t.table, "ab", &value, nullptr), home);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(hash_get(t.table, "zz", &value, nullptr), -1);

    char* key = nullptr;
    EXPECT_EQ(hash_get_index(t.table, home, &key, &value), home);
    ASSERT_NE(key, nullptr);
    EXPECT_STREQ(key, "ab");
    // The key handed out belongs to the caller and is released with heap_free.
    heap_free(key);
    // Only slots 6 and 1 are taken, so slot 0 is empty; a failed call also sets the key to null.
    EXPECT_EQ(hash_get_index(t.table, 0, &key, &value), -1);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(hash_get_index(t.table, 11, &key, &value), -1);

    EXPECT_EQ(hash_put(nullptr, "x", 1), -1);
    EXPECT_EQ(hash_put(t.table, nullptr, 1), -1);
}

TEST(Hash, RemovedSlotsDoNotHideOrDoubleKeys)
{
    Table t(hash_open(1, 11, nullptr, nullptr));
    // Three keys with one home: home, 2*home, 3*home.
    const char* keys[] = {"abc", "bca", "cab"};
    // The sum is 294, so home is 294 % 10 + 1 = 5 and the path runs through slots 5, 10 and 4.
    const int home = DefaultHome("abc", 11);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(hash_put(t.table, keys[i], i), ((i + 1) * home) % 11);
    EXPECT_EQ(hash_remove_name(t.table, "bca"), (2 * home) % 11);
    // The key behind the freed slot is still found, and a new value replaces it in place.
    intptr_t value = -1;
    EXPECT_EQ(hash_get(t.table, "cab", &value, nullptr), (3 * home) % 11);
    // Taking the freed slot 10 here would leave a second "cab" in slot 4, which would reappear
    // after the removal below.
    EXPECT_EQ(hash_put(t.table, "cab", 42), (3 * home) % 11);
    EXPECT_EQ(hash_remove_name(t.table, "cab"), (3 * home) % 11);
    EXPECT_EQ(hash_get(t.table, "cab", &value, nullptr), -1); // no old copy comes back
    // A new key takes the first free slot of its path.
    EXPECT_EQ(hash_put(t.table, "bca", 5), (2 * home) % 11);
    EXPECT_EQ(hash_remove_index(t.table, home), home);
    EXPECT_EQ(hash_remove_index(t.table, home), -1);
    EXPECT_EQ(hash_remove_name(t.table, "abc"), -1);
    EXPECT_EQ(hash_get(t.table, "bca", &value, nullptr), (2 * home) % 11);
    EXPECT_EQ(value, 5);

    hash_reset(t.table);
    EXPECT_EQ(hash_get(t.table, "bca", &value, nullptr), -1);
    EXPECT_EQ(hash_put(t.table, "cab", 1), home);
}

TEST(Hash, FullTableAndExtremeHashValues)
{
    Table t(hash_open(1, 3, MinHash, nullptr));
    // |INT_MIN| does not fit an int; the home slot is still in range.
    const int first = hash_put(t.table, "a", 1);
    EXPECT_GE(first, 1);
    EXPECT_LE(first, 2);
    // The path is h, 2h, 3h modulo 3, so the third key lands in slot 0, which is no key's home.
    EXPECT_GE(hash_put(t.table, "b", 2), 0);
    EXPECT_GE(hash_put(t.table, "c", 3), 0);
    EXPECT_EQ(hash_put(t.table, "d", 4), -1); // all three slots taken
    for (const char* key : {"a", "b", "c"})
        EXPECT_GE(hash_get(t.table, key, nullptr, nullptr), 0) << key;
    EXPECT_EQ(hash_get(t.table, "d", nullptr, nullptr), -1);
}

TEST(Hash, ParentChains)
{
    KsHashTable* parent = hash_open(1, 7, nullptr, nullptr);
    KsHashTable* child = hash_open(2, 5, nullptr, parent);
    ASSERT_TRUE(parent && child);
    hash_put(parent, "shared", 10);
    hash_put(child, "shared", 20);
    hash_put(parent, "parentOnly", 30);
    intptr_t value = 0;
    long id = 0;
    EXPECT_GE(hash_get(child, "shared", &value, &id), 0);
    EXPECT_EQ(value, 20);
    EXPECT_EQ(id, 2);
    EXPECT_GE(hash_get(child, "parentOnly", &value, &id), 0);
    EXPECT_EQ(value, 30);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(hash_get(child, "nowhere", &value, &id), -1);
    EXPECT_EQ(hash_get(parent, "shared", &value, &id), hash_get(parent, "shared", nullptr, nullptr));
    EXPECT_EQ(value, 10);

    // A key deep in the parent's probe path, found through the child.
    for (const char* key : {"ab", "ba"})
        hash_put(parent, key, 7);
    // Both keys have home 195 % 6 + 1 = 4 in the parent; the next slot, 8 % 7 = 1, holds
    // "parentOnly", so "ba" sits in slot 5.
    EXPECT_GE(hash_get(child, "ba", &value, &id), 0);
    EXPECT_EQ(id, 1);

    hash_close(parent); // still has a child: nothing happens
    EXPECT_GE(hash_get(parent, "shared", nullptr, nullptr), 0);
    // Child first, since the parent stays open as long as it has a child.
    hash_close(child);
    hash_close(parent);
}

namespace {
std::vector<int> calls;
void First() { calls.push_back(1); }
void Second() { calls.push_back(2); }
void Unregistered() { calls.push_back(99); }
} // namespace

TEST(ExitHandlers, RegisterRunAndForget)
{
    calls.clear();
    EXPECT_EQ(endprog_fkt(0, nullptr), -1);
    EXPECT_EQ(endprog_fkt(0, First), 0);
    EXPECT_EQ(endprog_fkt(0, Second), 0);
    EXPECT_EQ(endprog_fkt(2, Unregistered), -1);
    // Runs Second at once but keeps it registered, so it appears again when the whole chain is
    // run.
    EXPECT_EQ(endprog_fkt(2, Second), 0);
    EXPECT_EQ(endprog_fkt(7, First), -1);
    EXPECT_EQ(calls, (std::vector<int>{2}));
    EXPECT_EQ(ks_atexit(), 0);
    EXPECT_EQ(calls, (std::vector<int>{2, 1, 2}));
    EXPECT_EQ(endprog_fkt(1, nullptr), 0); // the chain is empty now
    EXPECT_EQ(calls.size(), 3u);
}
