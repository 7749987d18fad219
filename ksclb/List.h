#pragma once
/* Intrusive doubly linked lists (list_), queues (queue_) and stacks (stack_) of pointer-sized
 * values, and sorting of arrays and lists (sort_). A list element is the caller's: it begins with
 * the two pointers previous and next; the list never allocates or frees one itself. */
#include "ksclb/KsApi.h"

#include <stddef.h>
#include <stdint.h>

typedef struct KS_LIST_ELEM {
    struct KS_LIST_ELEM* prev;
    struct KS_LIST_ELEM* next;
} KS_LIST_ELEM;

typedef struct KS_LIST {
    long count;
    KS_LIST_ELEM* first;
    KS_LIST_ELEM* last;
} KS_LIST;

/* A search matches when the callback returns exactly 1. */
typedef int (*KS_LIST_CALLBACK)(void* element, void* value);
typedef void (*KS_LIST_FREE)(void* element);
/* sort_list: 1 or 2 say which of the two belongs in front (see sort_list). */
typedef int (*KS_LIST_COMPARE)(void* a, void* b);

KSCLB_API void list_init(KS_LIST* list);
/* ref NULL: at the front (before) or the end (after). 0 inserted, -1 not (list out of order). */
KSCLB_API int list_insert_before(KS_LIST* list, void* ref, void* element);
KSCLB_API int list_insert_after(KS_LIST* list, void* ref, void* element);
KSCLB_API void list_delete(KS_LIST* list, void* element);
KSCLB_API void list_free(KS_LIST* list, void* element, KS_LIST_FREE free_fn);
KSCLB_API KS_LIST* list_free_all(KS_LIST* list, KS_LIST_FREE free_fn);
KSCLB_API void* list_search(KS_LIST* list, KS_LIST_CALLBACK fn, void* value);
KSCLB_API void* list_search_from(KS_LIST* list, void* start, KS_LIST_CALLBACK fn, void* value);
KSCLB_API void* list_search_to(KS_LIST* list, void* end, KS_LIST_CALLBACK fn, void* value);
KSCLB_API void* list_search_from_to(KS_LIST* list, void* start, void* end, KS_LIST_CALLBACK fn,
                                    void* value);
KSCLB_API void* list_search_backward(KS_LIST* list, KS_LIST_CALLBACK fn, void* value);
/* The callback may free the element it is given. */
KSCLB_API void list_traverse(KS_LIST* list, KS_LIST_CALLBACK fn, void* value);
KSCLB_API void list_traverse_backward(KS_LIST* list, KS_LIST_CALLBACK fn, void* value);
/* Counted from 1 (below 2: the first); NULL beyond the end. */
KSCLB_API void* list_get_element_by_number(KS_LIST* list, long n);
KSCLB_API void* list_next_elem(void* element);
KSCLB_API void* list_prev_elem(void* element);
KSCLB_API int list_isinlist(KS_LIST* list, void* element);

typedef struct KS_QUEUE KS_QUEUE;
KSCLB_API KS_QUEUE* queue_open(void);
/* 0 posted, -1 not (NULL queue, no memory). */
KSCLB_API int queue_post(KS_QUEUE* queue, intptr_t value);
/* The head's value (removed by queue_get); 0 for an empty or NULL queue. */
KSCLB_API intptr_t queue_get(KS_QUEUE* queue);
KSCLB_API intptr_t queue_look(KS_QUEUE* queue);
KSCLB_API void queue_clear(KS_QUEUE* queue);
KSCLB_API void queue_close(KS_QUEUE* queue);

typedef struct KS_STACK KS_STACK;
KSCLB_API KS_STACK* stack_open(void);
/* The stack, or NULL (NULL stack, no memory). */
KSCLB_API KS_STACK* stack_push(KS_STACK* stack, intptr_t value);
KSCLB_API intptr_t stack_pop(KS_STACK* stack);
KSCLB_API intptr_t stack_get(KS_STACK* stack);
KSCLB_API void stack_close(KS_STACK* stack);

/* Ascending; NaN values go behind all numbers. A negative count does nothing. */
KSCLB_API void sort_dvector(double* values, long n);
KSCLB_API void sort_lvector(long* values, long n);
/* Fills pointers with the addresses of the n values, sorted by the values they point to. */
KSCLB_API void sort_dvector_by_index(double* values, double** pointers, long n);
KSCLB_API void sort_lvector_by_index(long* values, long** pointers, long n);
KSCLB_API void sort_quick(void* base, long n, size_t size, int (*compare)(const void*, const void*));
/* Insertion sort of a list: with direction 1 an element goes in front of the first x for which
 * compare(x, element) is not 1, otherwise in front of the first x for which it is not 2.
 * Returns the new last element. */
KSCLB_API void* sort_list(KS_LIST* list, int direction, KS_LIST_COMPARE compare);
