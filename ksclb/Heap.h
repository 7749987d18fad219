#pragma once
/* The library's allocation functions (with which callers free what the library hands them)
 * and cache heaps: chains of fixed-capacity blocks from which memory is taken in steps of 8
 * bytes and given back only all at once with heap_close. */
#include "ksclb/KsApi.h"

#include <stddef.h>

KSCLB_API void* heap_malloc(size_t size);
KSCLB_API void* heap_calloc(size_t count, size_t size);
KSCLB_API void* heap_realloc(void* block, size_t size);
KSCLB_API void heap_free(void* block);
/* Frees *block and sets it to NULL. */
KSCLB_API void heap_smart_free(void** block);

typedef struct KsCacheHeap KsCacheHeap;
KSCLB_API KsCacheHeap* heap_open(size_t cacheSize, int zero);
KSCLB_API void* heap_allocate(KsCacheHeap* heap, size_t size);
KSCLB_API void heap_deallocate(void* block);
KSCLB_API void heap_close(KsCacheHeap* heap);
