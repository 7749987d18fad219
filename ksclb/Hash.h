#pragma once
/* String-keyed hash tables with open addressing. A table may have a parent: a look-up that
 * misses in a table goes on in its parent. The hash functions give slot indexes, or -1 on any
 * failure. Values are integers wide enough to carry a pointer. */
#include "ksclb/KsApi.h"

#include <stdint.h>

typedef struct KsHashTable KsHashTable;
typedef int (*KS_HASH_FKT)(const char* key);

/* A table of the smallest prime size not below wanted (at least 3); fn NULL takes the parent's
 * function, or the default (the sum of the key's bytes as signed 8-bit values). */
KSCLB_API KsHashTable* hash_open(long id, long wanted, KS_HASH_FKT fn, KsHashTable* parent);
/* Closes a table that has no child tables (one that has is left alone). */
KSCLB_API void hash_close(KsHashTable* table);
KSCLB_API KsHashTable* hash_reset(KsHashTable* table);
KSCLB_API int hash_put(KsHashTable* table, const char* key, intptr_t value);
/* Looks the key up in the table and then its parents; id receives the identifier of the table
 * that holds it. */
KSCLB_API int hash_get(KsHashTable* table, const char* key, intptr_t* value, long* id);
/* key receives a copy of the slot's key (free it with heap_free). */
KSCLB_API int hash_get_index(KsHashTable* table, int index, char** key, intptr_t* value);
KSCLB_API int hash_remove_name(KsHashTable* table, const char* key);
KSCLB_API int hash_remove_index(KsHashTable* table, int index);
/* The number of slots of a table (0 for NULL). */
KSCLB_API int hash_size(const KsHashTable* table);
