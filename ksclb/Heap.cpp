// The library's allocation functions and the cache heaps.
#include "ksclb/Heap.h"

#include "ksclb/Ks.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// One block of a cache heap; its capacity bytes follow the header.
struct KsCacheHeap {
    // Usable bytes behind the header, the same for every block of a chain.
    size_t capacity;
    // Falls by exactly what `next` advances, so the two together always mark the end of the block.
    size_t freeBytes;
    int zero;
    unsigned char* next;
    KsCacheHeap* successor;
};

namespace {

constexpr const char* kSource = "Heap";
// The memory of a block starts behind its header, aligned as malloc aligns.
constexpr size_t kHeaderSize = (sizeof(KsCacheHeap) + alignof(std::max_align_t) - 1) /
                               alignof(std::max_align_t) * alignof(std::max_align_t);

// The next multiple of 8: 13 becomes 16, and 16 stays 16. False when adding 7 would overflow.
bool RoundUp8(size_t size, size_t& rounded)
{
    if (size > SIZE_MAX - 7)
        return false;
    rounded = (size + 7) & ~static_cast<size_t>(7);
    return true;
}

// Header and memory come from one malloc, so one free of the block returns both. Null when the sum
// overflows or memory is short; reporting that is left to the callers.
KsCacheHeap* NewBlock(size_t capacity, int zero)
{
    if (capacity > SIZE_MAX - kHeaderSize)
        return nullptr;
    void* memory = std::malloc(kHeaderSize + capacity);
    if (memory == nullptr)
        return nullptr;
    auto* block = static_cast<KsCacheHeap*>(memory);
    block->capacity = capacity;
    block->freeBytes = capacity;
    block->zero = zero;
    block->next = static_cast<unsigned char*>(memory) + kHeaderSize;
    block->successor = nullptr;
    return block;
}

} // namespace

void* heap_malloc(size_t size)
{
    return std::malloc(size);
}

void* heap_calloc(size_t count, size_t size)
{
    return std::calloc(count, size);
}

void* heap_realloc(void* block, size_t size)
{
    return std::realloc(block, size);
}

void heap_free(void* block)
{
    std::free(block);
}

void heap_smart_free(void** block)
{
    if (block == nullptr) {
        ks_message("heap_smart_free: NIL-reference", nullptr, nullptr, kSource, __LINE__);
        return;
    }
    // free accepts null, so calling this twice on the same pointer does no harm.
    std::free(*block);
    *block = nullptr;
}

// The heap handle is simply the first block of the chain. An overflowing size and a failed malloc
// are reported alike.
KsCacheHeap* heap_open(size_t cacheSize, int zero)
{
    size_t capacity = 0;
    KsCacheHeap* heap = RoundUp8(cacheSize, capacity) ? NewBlock(capacity, zero) : nullptr;
    if (heap == nullptr)
        ks_error("heap_open: out of space", nullptr, nullptr, kSource, __LINE__);
    return heap;
}

// Takes memory from the first block with more than n bytes free, and appends a block when the
// chain has none. The header is not searched for or locked, so threads sharing a heap must take
// turns.
void* heap_allocate(KsCacheHeap* heap, size_t size)
{
    if (heap == nullptr) {
        ks_error("heap_allocate: incorrect ID for this heap", nullptr, nullptr, kSource, __LINE__);
        return nullptr;
    }
    size_t n = 0;
    // No request may exceed one block's capacity, since memory is never joined across blocks.
    if (!RoundUp8(size, n) || n > heap->capacity) {
        ks_error("heap_allocate: parameter 'size' greater than cachesize", nullptr, nullptr, kSource,
                 __LINE__);
        return nullptr;
    }
    KsCacheHeap* block = heap;
    for (;;) {
        if (block->freeBytes > n)
            break;
        if (block->successor == nullptr) {
            block->successor = NewBlock(heap->capacity, heap->zero);
            if (block->successor == nullptr) {
                ks_error("heap_allocate: out of space", nullptr, nullptr, kSource, __LINE__);
                return nullptr;
            }
            block = block->successor;
            // A fresh block needs no test of its free bytes, as n was checked against the capacity
            // above.
            break;
        }
        block = block->successor;
    }
    unsigned char* result = block->next;
    block->next += n;
    block->freeBytes -= n;
    // Only the requested bytes are cleared, not the padding up to n; with `zero` at 0 the content
    // is undefined.
    if (block->zero != 0)
        std::memset(result, 0, size);
    return result;
}

void heap_deallocate(void* block)
{
    // The memory of a cache heap returns only with heap_close.
    if (block == nullptr)
        ks_error("heap_deallocate: incorrect ID for this heap", nullptr, nullptr, kSource, __LINE__);
}

// Every pointer taken from the heap becomes invalid here. Null is accepted and does nothing.
void heap_close(KsCacheHeap* heap)
{
    while (heap != nullptr) {
        // Read before the free, because the link lies inside the block.
        KsCacheHeap* next = heap->successor;
        std::free(heap);
        heap = next;
    }
}
