// The list_, queue_, stack_ and sort_ families.
#include "ksclb/List.h"

#include "ksclb/Heap.h"
#include "ksclb/Ks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr const char* kSource = "List";

// Valid only because an element begins with its two links, so the caller's pointer is also the
// address of a KS_LIST_ELEM.
KS_LIST_ELEM* Elem(void* element) { return static_cast<KS_LIST_ELEM*>(element); }

void InsertFirstOfEmpty(KS_LIST* list, KS_LIST_ELEM* e)
{
    e->prev = e->next = nullptr;
    list->first = list->last = e;
    ++list->count;
}

// Backs the forward and backward searches; step picks the direction. The range includes end, and a
// null end matches no element, so the walk runs to the end of the chain.
template <class Step>
void* Search(KS_LIST_ELEM* from, KS_LIST_ELEM* end, KS_LIST_CALLBACK fn, void* value, Step step)
{
    if (fn == nullptr)
        return nullptr;
    for (KS_LIST_ELEM* e = from; e != nullptr; e = step(e)) {
        KS_LIST_ELEM* const stop = e;
        // Only exactly 1 is a match. On any other result step(e) still reads the element's links,
        // so unlike in Traverse the callback must not free it.
        if (fn(e, value) == 1)
            return e;
        if (stop == end)
            break;
    }
    return nullptr;
}

template <class Step>
void Traverse(KS_LIST_ELEM* from, KS_LIST_CALLBACK fn, void* value, Step step)
{
    if (fn == nullptr)
        return;
    for (KS_LIST_ELEM* e = from; e != nullptr;) {
        // Fetched before the call, so the callback may free e but not the following element, which
        // is visited next.
        KS_LIST_ELEM* const following = step(e); // the callback may free e
        fn(e, value);
        e = following;
    }
}

KS_LIST_ELEM* Next(KS_LIST_ELEM* e) { return e->next; }
KS_LIST_ELEM* Prev(KS_LIST_ELEM* e) { return e->prev; }

struct ValueNode {
    intptr_t value;
    ValueNode* next;
};

// Returns null when the allocation fails; the callers then leave their queue or stack as it was.
ValueNode* NewNode(intptr_t value, ValueNode* next)
{
    auto* node = static_cast<ValueNode*>(heap_malloc(sizeof(ValueNode)));
    if (node != nullptr) {
        node->value = value;
        node->next = next;
    }
    return node;
}

// A total order of doubles: NaN behind every number, so that no sort walks off the array.
bool DoubleLess(double a, double b)
{
    if (std::isnan(a))
        return false;
    // A number is less than NaN, and two NaNs are equivalent since neither is less. Plain a < b
    // would break the strict weak ordering that the sorts require.
    return std::isnan(b) || a < b;
}

} // namespace

// Values leave at head and enter at tail. Both pointers are null in an empty queue, and tail's
// next is always null.
struct KS_QUEUE {
    ValueNode* head;
    ValueNode* tail;
};

struct KS_STACK {
    ValueNode* top;
};

void list_init(KS_LIST* list)
{
    if (list == nullptr) {
        ks_error("list_open: invalid listdescriptor", nullptr, nullptr, kSource, __LINE__);
        return;
    }
    list->count = 0;
    list->first = list->last = nullptr;
}

int list_insert_before(KS_LIST* list, void* ref, void* element)
{
    if (list == nullptr || element == nullptr)
        return -1;
    KS_LIST_ELEM* e = Elem(element);
    // Without a reference an empty list has no neighbour to link to, so the element becomes both
    // ends.
    if (ref == nullptr && list->first == nullptr) {
        InsertFirstOfEmpty(list, e);
        return 0;
    }
    KS_LIST_ELEM* r = ref != nullptr ? Elem(ref) : list->first;
    // An element without a predecessor must be the list's first; otherwise it is not linked here.
    // This is checked before any write, so a refused insertion changes nothing.
    if (r->prev == nullptr && r != list->first) {
        ks_error("list_insert_before: list is not in order", nullptr, nullptr, kSource, __LINE__);
        return -1;
    }
    e->prev = r->prev;
    e->next = r;
    // Must run before r->prev is overwritten, as it still needs the old predecessor to link it to
    // e.
    if (r->prev != nullptr)
        r->prev->next = e;
    else
        list->first = e;
    r->prev = e;
    ++list->count;
    return 0;
}

int list_insert_after(KS_LIST* list, void* ref, void* element)
{
    if (list == nullptr || element == nullptr)
        return -1;
    KS_LIST_ELEM* e = Elem(element);
    if (ref == nullptr && list->last == nullptr) {
        InsertFirstOfEmpty(list, e);
        return 0;
    }
    KS_LIST_ELEM* r = ref != nullptr ? Elem(ref) : list->last;
    // Mirror of the check in list_insert_before: an element without a successor must be the list's
    // last.
    if (r->next == nullptr && r != list->last) {
        ks_error("list_insert_after: list is not in order", nullptr, nullptr, kSource, __LINE__);
        return -1;
    }
    e->next = r->next;
    e->prev = r;
    if (r->next != nullptr)
        r->next->prev = e;
    else
        list->last = e;
    r->next = e;
    ++list->count;
    return 0;
}

void list_delete(KS_LIST* list, void* element)
{
    if (list == nullptr || element == nullptr)
        return;
    KS_LIST_ELEM* e = Elem(element);
    // The ends move only if they really point to e, so an element with null links that is not an
    // end leaves first and last alone.
    if (e->prev != nullptr)
        e->prev->next = e->next;
    else if (list->first == e)
        list->first = e->next;
    if (e->next != nullptr)
        e->next->prev = e->prev;
    else if (list->last == e)
        list->last = e->prev;
    e->prev = e->next = nullptr;
    --list->count;
}

void list_free(KS_LIST* list, void* element, KS_LIST_FREE free_fn)
{
    if (list == nullptr || element == nullptr)
        return;
    // Unlinked first, because free_fn may release the memory that holds the links.
    list_delete(list, element);
    if (free_fn != nullptr)
        free_fn(element);
}

KS_LIST* list_free_all(KS_LIST* list, KS_LIST_FREE free_fn)
{
    if (list == nullptr)
        return nullptr;
    // Without free_fn the loop is skipped: the elements are dropped from the list but keep their
    // old links.
    for (KS_LIST_ELEM* e = list->first; e != nullptr && free_fn != nullptr;) {
        KS_LIST_ELEM* const following = e->next;
        free_fn(e);
        e = following;
    }
    list->count = 0;
    list->first = list->last = nullptr;
    return list;
}

void* list_search(KS_LIST* list, KS_LIST_CALLBACK fn, void* value)
{
    return list != nullptr ? Search(list->first, nullptr, fn, value, Next) : nullptr;
}

void* list_search_from(KS_LIST* list, void* start, KS_LIST_CALLBACK fn, void* value)
{
    // The walk begins at start itself and follows its links; list is only tested for null. A null
    // start finds nothing.
    return list != nullptr ? Search(Elem(start), nullptr, fn, value, Next) : nullptr;
}

void* list_search_to(KS_LIST* list, void* end, KS_LIST_CALLBACK fn, void* value)
{
    // If end is not met on the way, the search goes on through the last element.
    return list != nullptr ? Search(list->first, Elem(end), fn, value, Next) : nullptr;
}

void* list_search_from_to(KS_LIST* list, void* start, void* end, KS_LIST_CALLBACK fn, void* value)
{
    return list != nullptr ? Search(Elem(start), Elem(end), fn, value, Next) : nullptr;
}

void* list_search_backward(KS_LIST* list, KS_LIST_CALLBACK fn, void* value)
{
    return list != nullptr ? Search(list->last, nullptr, fn, value, Prev) : nullptr;
}

void list_traverse(KS_LIST* list, KS_LIST_CALLBACK fn, void* value)
{
    if (list != nullptr)
        Traverse(list->first, fn, value, Next);
}

void list_traverse_backward(KS_LIST* list, KS_LIST_CALLBACK fn, void* value)
{
    if (list != nullptr)
        Traverse(list->last, fn, value, Prev);
}

void* list_get_element_by_number(KS_LIST* list, long n)
{
    if (list == nullptr)
        return nullptr;
    KS_LIST_ELEM* e = list->first;
    // For n = 3 the loop steps twice from the first element; for n of 1 or less it does not step.
    for (long i = 1; i < n && e != nullptr; ++i)
        e = e->next;
    return e;
}

void* list_next_elem(void* element) { return element != nullptr ? Elem(element)->next : nullptr; }

void* list_prev_elem(void* element) { return element != nullptr ? Elem(element)->prev : nullptr; }

int list_isinlist(KS_LIST* list, void* element)
{
    if (list == nullptr || element == nullptr)
        return 0;
    // Compares addresses, not contents, and walks the list, so the cost grows with its length.
    for (KS_LIST_ELEM* e = list->first; e != nullptr; e = e->next) {
        if (e == element)
            return 1;
    }
    return 0;
}

KS_QUEUE* queue_open(void)
{
    // Relies on zeroed memory: null head and tail are the empty queue.
    return static_cast<KS_QUEUE*>(heap_calloc(1, sizeof(KS_QUEUE)));
}

int queue_post(KS_QUEUE* queue, intptr_t value)
{
    if (queue == nullptr)
        return -1;
    ValueNode* node = NewNode(value, nullptr);
    if (node == nullptr)
        return -1;
    // The old tail is linked to the new node before tail moves on; in an empty queue the node
    // becomes the head as well.
    if (queue->tail != nullptr)
        queue->tail->next = node;
    else
        queue->head = node;
    queue->tail = node;
    return 0;
}

intptr_t queue_get(KS_QUEUE* queue)
{
    // A stored 0 looks the same to the caller as an empty queue.
    if (queue == nullptr || queue->head == nullptr)
        return 0;
    ValueNode* node = queue->head;
    const intptr_t value = node->value;
    queue->head = node->next;
    // Taking the last node must clear tail too, or the next queue_post would write into the freed
    // node.
    if (queue->head == nullptr)
        queue->tail = nullptr;
    heap_free(node);
    return value;
}

intptr_t queue_look(KS_QUEUE* queue)
{
    return queue != nullptr && queue->head != nullptr ? queue->head->value : 0;
}

void queue_clear(KS_QUEUE* queue)
{
    while (queue != nullptr && queue->head != nullptr)
        queue_get(queue);
}

void queue_close(KS_QUEUE* queue)
{
    queue_clear(queue);
    heap_free(queue);
}

KS_STACK* stack_open(void)
{
    return static_cast<KS_STACK*>(heap_calloc(1, sizeof(KS_STACK)));
}

KS_STACK* stack_push(KS_STACK* stack, intptr_t value)
{
    if (stack == nullptr)
        return nullptr;
    // The new node already points to the old top, so pushing only has to move top, and a failed
    // allocation leaves the stack unchanged.
    ValueNode* node = NewNode(value, stack->top);
    if (node == nullptr)
        return nullptr;
    stack->top = node;
    return stack;
}

intptr_t stack_pop(KS_STACK* stack)
{
    if (stack == nullptr || stack->top == nullptr)
        return 0;
    ValueNode* node = stack->top;
    const intptr_t value = node->value;
    stack->top = node->next;
    heap_free(node);
    return value;
}

intptr_t stack_get(KS_STACK* stack)
{
    return stack != nullptr && stack->top != nullptr ? stack->top->value : 0;
}

void stack_close(KS_STACK* stack)
{
    // Pops every node before the stack itself is freed; the values are dropped, and whatever they
    // may point to stays with the caller.
    while (stack != nullptr && stack->top != nullptr)
        stack_pop(stack);
    heap_free(stack);
}

void sort_dvector(double* values, long n)
{
    if (values != nullptr && n > 1)
        std::sort(values, values + n, DoubleLess);
}

void sort_lvector(long* values, long n)
{
    if (values != nullptr && n > 1)
        std::sort(values, values + n);
}

void sort_dvector_by_index(double* values, double** pointers, long n)
{
    if (values == nullptr || pointers == nullptr || n < 1)
        return;
    for (long i = 0; i < n; ++i)
        pointers[i] = values + i;
    // Only the pointers move: values 3, 1, 2 give the addresses of elements 1, 2, 0. Being stable,
    // the sort keeps equal values in array order.
    std::stable_sort(pointers, pointers + n, [](const double* a, const double* b) { return DoubleLess(*a, *b); });
}

void sort_lvector_by_index(long* values, long** pointers, long n)
{
    if (values == nullptr || pointers == nullptr || n < 1)
        return;
    for (long i = 0; i < n; ++i)
        pointers[i] = values + i;
    std::stable_sort(pointers, pointers + n, [](const long* a, const long* b) { return *a < *b; });
}

void sort_quick(void* base, long n, size_t size, int (*compare)(const void*, const void*))
{
    // qsort gives no promise about the order of elements that compare equal.
    if (base != nullptr && n > 1 && size > 0 && compare != nullptr)
        std::qsort(base, static_cast<size_t>(n), size, compare);
}

void* sort_list(KS_LIST* list, int direction, KS_LIST_COMPARE compare)
{
    if (list == nullptr || compare == nullptr)
        return list != nullptr ? list->last : nullptr;
    // The compare result that lets the scan move past x. If compare gives 1 for a < b and 2
    // otherwise, direction 1 turns 3, 1, 2 into 1, 2, 3, and any other direction into 3, 2, 1.
    const int passes = direction == 1 ? 1 : 2;
    KS_LIST sorted{};
    for (KS_LIST_ELEM* e = list->first; e != nullptr;) {
        // Read before the insertion, which overwrites e's links. The elements are relinked into
        // sorted without being copied.
        KS_LIST_ELEM* const following = e->next;
        KS_LIST_ELEM* x = sorted.first;
        // Any result other than passes puts e in front of x. A compare that returns 0 for equal
        // elements therefore reverses their input order.
        while (x != nullptr && compare(x, e) == passes)
            x = x->next;
        if (x != nullptr)
            list_insert_before(&sorted, x, e);
        else
            list_insert_after(&sorted, nullptr, e);
        e = following;
    }
    *list = sorted;
    return list->last;
}
