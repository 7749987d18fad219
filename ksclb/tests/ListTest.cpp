// Lists, queues, stacks and sorting.
#include "ksclb/ksclb.h"

#include "platform/win/DebugOutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using platform::win::DebugOutputCapture;

namespace {

// The link has to stay the first member: the list hands out plain element pointers, and the casts
// back to Item work only while both share one address.
struct Item {
    KS_LIST_ELEM link;
    int value;
};

std::vector<int> Values(KS_LIST& list)
{
    std::vector<int> values;
    for (void* e = list.first; e != nullptr; e = list_next_elem(e))
        values.push_back(static_cast<Item*>(e)->value);
    return values;
}

// Search callback: the element comes first, the caller's value second, and a result other than 0
// is a match.
int Equals(void* element, void* value)
{
    return static_cast<Item*>(element)->value == *static_cast<int*>(value) ? 1 : 0;
}

// Sort callback: 1 means that a belongs in front of b, so equal values give 0 both ways.
int Ascending(void* a, void* b)
{
    return static_cast<Item*>(a)->value < static_cast<Item*>(b)->value ? 1 : 0;
}

} // namespace

TEST(List, InsertSearchAndDelete)
{
    Item a{{}, 1}, b{{}, 2}, c{{}, 3};
    KS_LIST list;
    list_init(&list);
    // Without a reference element, insert_after appends at the end.
    EXPECT_EQ(list_insert_after(&list, nullptr, &a), 0);
    EXPECT_EQ(list_insert_after(&list, nullptr, &b), 0);
    EXPECT_EQ(list_insert_after(&list, nullptr, &c), 0);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(list.count, 3);

    KS_LIST reversed;
    list_init(&reversed);
    Item d{{}, 1}, e{{}, 2}, f{{}, 3};
    // Without a reference, insert_before puts each item at the front, so 1, 2, 3 end up as 3, 2,
    // 1.
    for (Item* item : {&d, &e, &f})
        list_insert_before(&reversed, nullptr, item);
    EXPECT_EQ(Values(reversed), (std::vector<int>{3, 2, 1}));

    // Elements are numbered from 1; 0 also gives the first one, and a number past the end gives
    // null.
    EXPECT_EQ(list_get_element_by_number(&list, 0), &a);
    EXPECT_EQ(list_get_element_by_number(&list, 1), &a);
    EXPECT_EQ(list_get_element_by_number(&list, 3), &c);
    EXPECT_EQ(list_get_element_by_number(&list, 4), nullptr);
    int two = 2, nine = 9;
    EXPECT_EQ(list_search(&list, Equals, &two), &b);
    EXPECT_EQ(list_search(&list, Equals, &nine), nullptr);
    EXPECT_EQ(list_search_backward(&list, Equals, &two), &b);
    // The bounds limit the search: b lies before c and behind a, so neither of the first two calls
    // meets it. The third starts at b itself, which shows that the start element is included.
    EXPECT_EQ(list_search_from(&list, &c, Equals, &two), nullptr);
    EXPECT_EQ(list_search_to(&list, &a, Equals, &two), nullptr);
    EXPECT_EQ(list_search_from_to(&list, &b, &c, Equals, &two), &b);
    EXPECT_EQ(list_isinlist(&list, &b), 1);
    EXPECT_EQ(list_isinlist(&list, &d), 0);
    EXPECT_EQ(list_isinlist(&list, nullptr), 0);

    // Deleting only unlinks b. The item belongs to the test and can be inserted again below.
    list_delete(&list, &b);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 3}));
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(list_insert_before(&list, &c, &b), 0);
    // Linking d here overwrites the link it had in the reversed list, so that list must not be
    // walked from here on.
    EXPECT_EQ(list_insert_after(&list, &c, &d), 0);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3, 1}));
    EXPECT_EQ(list.last, &d.link);
    EXPECT_EQ(list_prev_elem(&b), &a);
    EXPECT_EQ(list_next_elem(nullptr), nullptr);

    // A reference without a previous element that is not the first: the list is out of order.
    Item stray{{nullptr, nullptr}, 7};
    // The capture has to exist before the calls below, since their messages are what is checked.
    DebugOutputCapture capture;
    EXPECT_EQ(list_insert_before(&list, &stray, &e), -1);
    EXPECT_NE(capture.Text().find("list_insert_before: list is not in order"), std::string::npos);
    EXPECT_EQ(list_insert_after(&list, &stray, &e), -1);
    EXPECT_NE(capture.Text().find("list_insert_after: list is not in order"), std::string::npos);
    // The two refused inserts left the list at its four elements.
    EXPECT_EQ(list.count, 4);
    list_init(nullptr);
    EXPECT_NE(capture.Text().find("list_open: invalid listdescriptor"), std::string::npos);
}

TEST(List, FreeAndTraverseWithCallbacksThatFree)
{
    KS_LIST list;
    list_init(&list);
    for (int i = 1; i <= 4; ++i) {
        // The items come from calloc because the callback below releases them with free.
        auto* item = static_cast<Item*>(std::calloc(1, sizeof(Item)));
        item->value = i;
        list_insert_after(&list, nullptr, item);
    }
    // A lambda passed as a plain function pointer cannot capture, so the counter is static. The
    // separate assignment sets it back when the test runs more than once in one process.
    static int freed = 0;
    freed = 0;
    const auto freeItem = [](void* e) {
        ++freed;
        std::free(e);
    };
    list_free(&list, list_get_element_by_number(&list, 2), freeItem);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 3, 4}));
    int sum = 0;
    // The third argument of list_traverse reaches the callback as its second. Returning 0 lets the
    // walk go on: 1 + 3 + 4 = 8.
    list_traverse(&list, [](void* e, void* value) {
        *static_cast<int*>(value) += static_cast<Item*>(e)->value;
        return 0;
    }, &sum);
    EXPECT_EQ(sum, 8);
    // The callback frees the element it is given, so the list must have read the next link before
    // calling it. One item went in list_free and three go here, which makes four.
    EXPECT_EQ(list_free_all(&list, freeItem), &list);
    EXPECT_EQ(freed, 4);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.first, nullptr);
}

TEST(List, SortList)
{
    Item a{{}, 3}, b{{}, 1}, c{{}, 2};
    KS_LIST list;
    list_init(&list);
    for (Item* item : {&a, &b, &c})
        list_insert_after(&list, nullptr, item);
    // Sorting relinks the items instead of moving their values, so the head changes and is
    // returned.
    EXPECT_EQ(sort_list(&list, 1, Ascending), &a);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(list.count, 3);
    // The backward links must be rebuilt too: 3 is now last, and 2 stands before it.
    EXPECT_EQ(list_prev_elem(&a), &c);

    // Another direction with the comparison returning 2 for "belongs in front".
    sort_list(&list, 0, [](void* x, void* e) {
        return static_cast<Item*>(x)->value > static_cast<Item*>(e)->value ? 2 : 0;
    });
    EXPECT_EQ(Values(list), (std::vector<int>{3, 2, 1}));
}

TEST(Queue, FirstInFirstOut)
{
    KS_QUEUE* queue = queue_open();
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(queue_get(queue), 0);
    int object = 0;
    const intptr_t pointer = reinterpret_cast<intptr_t>(&object);
    EXPECT_EQ(queue_post(queue, pointer), 0);
    // A posted 0 is a real entry, though queue_get also gives 0 for an empty queue; the caller
    // cannot tell the two apart by the result.
    EXPECT_EQ(queue_post(queue, 0), 0);
    EXPECT_EQ(queue_post(queue, 7), 0);
    EXPECT_EQ(queue_look(queue), pointer);
    EXPECT_EQ(queue_get(queue), pointer); // pointers keep all their bits
    EXPECT_EQ(queue_get(queue), 0);
    EXPECT_EQ(queue_get(queue), 7);
    EXPECT_EQ(queue_get(queue), 0);
    queue_post(queue, 1);
    queue_clear(queue);
    EXPECT_EQ(queue_look(queue), 0);
    // The queue is closed while it still holds an entry.
    queue_post(queue, 2);
    queue_close(queue);
    EXPECT_EQ(queue_post(nullptr, 1), -1);
    EXPECT_EQ(queue_get(nullptr), 0);
    queue_close(nullptr);
}

TEST(Stack, LastInFirstOut)
{
    KS_STACK* stack = stack_open();
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack_push(stack, 1), stack);
    // The largest value shows that no bits are lost on the way through the stack.
    EXPECT_EQ(stack_push(stack, INTPTR_MAX), stack);
    // stack_get leaves the value on top, so the pop after it returns the same one.
    EXPECT_EQ(stack_get(stack), INTPTR_MAX);
    EXPECT_EQ(stack_pop(stack), INTPTR_MAX);
    EXPECT_EQ(stack_pop(stack), 1);
    EXPECT_EQ(stack_pop(stack), 0);
    stack_push(stack, 5);
    stack_close(stack);
    EXPECT_EQ(stack_push(nullptr, 1), nullptr);
    EXPECT_EQ(stack_pop(nullptr), 0);
    stack_close(nullptr);
}

TEST(Sort, Vectors)
{
    // NaN compares false with every number, so a sort that relies on comparisons alone has no
    // fixed place for it.
    std::vector<double> d = {3.0, NAN, 1.0, 2.0, NAN, -1.0};
    sort_dvector(d.data(), static_cast<long>(d.size()));
    EXPECT_EQ(d[0], -1.0);
    EXPECT_EQ(d[3], 3.0);
    EXPECT_TRUE(std::isnan(d[4]) && std::isnan(d[5])); // NaN stays inside the array, at the end
    std::vector<long> l = {5, -2, 9, 0};
    sort_lvector(l.data(), 4);
    EXPECT_EQ(l, (std::vector<long>{-2, 0, 5, 9}));
    sort_lvector(l.data(), -3); // nothing done

    double values[] = {3.0, 1.0, 2.0};
    // Only the pointers are ordered: for 3, 1, 2 they lead to places 1, 2 and 0 of the values.
    double* pointers[3] = {};
    sort_dvector_by_index(values, pointers, 3);
    EXPECT_EQ(values[0], 3.0); // the values stay in place
    EXPECT_EQ(pointers[0], &values[1]);
    EXPECT_EQ(pointers[1], &values[2]);
    EXPECT_EQ(pointers[2], &values[0]);
    long longs[] = {30, 10, 20};
    long* lp[3] = {};
    sort_lvector_by_index(longs, lp, 3);
    EXPECT_EQ(*lp[0], 10);
    EXPECT_EQ(*lp[2], 30);

    int ints[] = {3, 1, 2};
    // The sign of the difference gives the order; the values are small enough for the subtraction
    // not to overflow.
    sort_quick(ints, 3, sizeof(int), [](const void* a, const void* b) {
        return *static_cast<const int*>(a) - *static_cast<const int*>(b);
    });
    EXPECT_EQ(ints[0], 1);
    EXPECT_EQ(ints[2], 3);
}
