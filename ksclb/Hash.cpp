// String-keyed hash tables with open addressing and parent chains.
#include "ksclb/Hash.h"

#include "ksclb/Heap.h"
#include "ksclb/Ks.h"
#include "ksclb/Str.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

struct Slot {
    char* key = nullptr;  // heap copy; null when the slot is free
    intptr_t value = 0;
    bool everUsed = false; // a freed slot may lie on the probe path of a stored key
};

} // namespace

struct KsHashTable {
    long id = 0;
    int size = 0;
    std::vector<Slot> slots;
    KS_HASH_FKT fn = nullptr;
    KsHashTable* parent = nullptr;
    int children = 0;
    int probePosition = -1;
    int probeStep = -1;
};

namespace {

int DefaultHash(const char* key)
{
    if (key == nullptr) {
        ks_error(" NIL  parameter", nullptr, nullptr, "Hash", __LINE__);
        return 0;
    }
    int sum = 0;
    for (const char* p = key; *p != '\0'; ++p)
        sum += static_cast<signed char>(*p);
    return sum;
}

bool IsPrime(long n)
{
    if (n < 2 || (n > 2 && n % 2 == 0))
        return false;
    for (long d = 3; d <= n / d; d += 2) {
        if (n % d == 0)
            return false;
    }
    return true;
}

// The smallest prime not below wanted, at least 3; 0 when it would not fit an int.
int TableSize(long wanted)
{
    constexpr long kLargest = INT_MAX - 64;
    if (wanted > kLargest)
        return 0;
    long n = wanted < 3 ? 3 : wanted;
    while (!IsPrime(n) || n == 2)
        ++n;
    return n <= kLargest ? static_cast<int>(n) : 0;
}

// Home slot: never slot 0. The value's magnitude is taken in a wider type, so INT_MIN works.
int Home(const KsHashTable& table, const char* key)
{
    long long h = table.fn(key);
    if (h < 0)
        h = -h;
    return static_cast<int>(h % (table.size - 1)) + 1;
}

bool Holds(const Slot& slot, const char* key)
{
    return slot.key != nullptr && std::strcmp(slot.key, key) == 0;
}

struct Place {
    int index = -1;
    bool found = false;
};

// Where a key lies, or the first free slot on its probe path where it would go. Every position
// of the path is reachable (the size is prime and the step lies between 1 and size-1); the walk
// ends at a slot that was never used, as no key lies behind one.
Place FindSlot(const KsHashTable& table, const char* key)
{
    const int home = Home(table, key);
    int firstFree = -1;
    int position = home;
    do {
        const Slot& slot = table.slots[static_cast<size_t>(position)];
        if (Holds(slot, key))
            return {position, true};
        if (slot.key == nullptr) {
            if (firstFree < 0)
                firstFree = position;
            if (!slot.everUsed)
                break;
        }
        position = static_cast<int>((static_cast<long long>(position) + home) % table.size);
    } while (position != home);
    return {firstFree, false};
}

void FreeSlot(Slot& slot)
{
    heap_free(slot.key);
    slot.key = nullptr;
}

} // namespace

KsHashTable* hash_open(long id, long wanted, KS_HASH_FKT fn, KsHashTable* parent)
{
    const int size = TableSize(wanted);
    if (size == 0)
        return nullptr;
    auto* table = new (std::nothrow) KsHashTable;
    if (table == nullptr)
        return nullptr;
    try {
        table->slots.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        delete table;
        return nullptr;
    }
    table->id = id;
    table->size = size;
    table->parent = parent;
    table->fn = fn != nullptr ? fn : (parent != nullptr ? parent->fn : DefaultHash);
    if (parent != nullptr)
        ++parent->children;
    return table;
}

void hash_close(KsHashTable* table)
{
    if (table == nullptr || table->children > 0)
        return;
    for (Slot& slot : table->slots)
        FreeSlot(slot);
    if (table->parent != nullptr)
        --table->parent->children;
    delete table;
}

KsHashTable* hash_reset(KsHashTable* table)
{
    if (table == nullptr)
        return nullptr;
    for (Slot& slot : table->slots) {
        FreeSlot(slot);
        slot.everUsed = false;
    }
    table->probePosition = -1;
    table->probeStep = -1;
    return table;
}

int hash_put(KsHashTable* table, const char* key, intptr_t value)
{
    if (table == nullptr || key == nullptr)
        return -1;
    const Place place = FindSlot(*table, key);
    if (place.index < 0)
        return -1;
    Slot& slot = table->slots[static_cast<size_t>(place.index)];
    if (!place.found) {
        slot.key = str_alloc(key);
        if (slot.key == nullptr)
            return -1;
        slot.everUsed = true;
    }
    slot.value = value;
    return place.index;
}

int hash_get(KsHashTable* table, const char* key, intptr_t* value, long* id)
{
    if (table == nullptr || key == nullptr)
        return -1;
    std::vector<KsHashTable*> chain;
    for (KsHashTable* t = table; t != nullptr; t = t->parent)
        chain.push_back(t);

    KsHashTable* where = nullptr;
    int index = -1;
    // First every table's home slot, the table before its parents.
    std::vector<bool> probing(chain.size(), true);
    for (size_t i = 0; i < chain.size() && where == nullptr; ++i) {
        KsHashTable* t = chain[i];
        const int home = Home(*t, key);
        t->probePosition = home;
        t->probeStep = home;
        const Slot& slot = t->slots[static_cast<size_t>(home)];
        if (Holds(slot, key)) {
            where = t;
            index = home;
        }
        probing[i] = slot.everUsed;
    }
    // Then all tables in passes, one probe step each per pass; a table drops out when its probe
    // has come round or has met a slot that was never used.
    while (where == nullptr) {
        bool yielded = false;
        for (size_t i = 0; i < chain.size() && where == nullptr; ++i) {
            if (!probing[i])
                continue;
            KsHashTable* t = chain[i];
            t->probePosition =
                static_cast<int>((static_cast<long long>(t->probePosition) + t->probeStep) % t->size);
            if (t->probePosition == t->probeStep) {
                probing[i] = false;
                continue;
            }
            yielded = true;
            const Slot& slot = t->slots[static_cast<size_t>(t->probePosition)];
            if (Holds(slot, key)) {
                where = t;
                index = t->probePosition;
            } else if (!slot.everUsed) {
                probing[i] = false;
            }
        }
        if (!yielded)
            break;
    }
    if (where == nullptr)
        return -1;
    if (value != nullptr)
        *value = where->slots[static_cast<size_t>(index)].value;
    if (id != nullptr)
        *id = where->id;
    return index;
}

int hash_get_index(KsHashTable* table, int index, char** key, intptr_t* value)
{
    if (key != nullptr)
        *key = nullptr;
    if (table == nullptr || index < 0 || index >= table->size)
        return -1;
    const Slot& slot = table->slots[static_cast<size_t>(index)];
    if (slot.key == nullptr)
        return -1;
    if (key != nullptr)
        *key = str_alloc(slot.key);
    if (value != nullptr)
        *value = slot.value;
    return index;
}

int hash_remove_name(KsHashTable* table, const char* key)
{
    if (table == nullptr || key == nullptr)
        return -1;
    const Place place = FindSlot(*table, key);
    if (!place.found)
        return -1;
    FreeSlot(table->slots[static_cast<size_t>(place.index)]);
    return place.index;
}

int hash_remove_index(KsHashTable* table, int index)
{
    if (table == nullptr || index < 0 || index >= table->size)
        return -1;
    Slot& slot = table->slots[static_cast<size_t>(index)];
    if (slot.key == nullptr)
        return -1;
    FreeSlot(slot);
    return index;
}

int hash_size(const KsHashTable* table)
{
    return table != nullptr ? table->size : 0;
}
