/*
 * Runs a heap of caller-owned items through a long random mix of operations and compares it with a
 * std::set that holds the same (key, id) pairs. Items are ordered by key and then by id, so both
 * containers must agree on one exact first element. Each item carries its own place, which lets a
 * removal start from any element and lets an item be asked whether it is queued.
 */
#include "foundation/containers/index_heap.h"

#include <cstdint>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace index_heap_test {

namespace {

struct Item {
  uint32_t key = 0;
  uint32_t id = 0;
  // A fresh item holds UINT32_MAX here and counts as not queued.
  uint32_t place = UINT32_MAX;
};

bool Earlier(const Item* a, const Item* b) {
  return a->key != b->key ? a->key < b->key : a->id < b->id;
}

using Heap = LIndexHeap<Item, &Item::place, &Earlier>;

// Random pushes, removals from anywhere and takes of the first, checked
// against an ordered set after every step.
TEST(IndexHeap, KeepsTheFirstElementUnderAnyMixOfOperations) {
  std::mt19937 random(7);
  std::vector<Item> items(200);
  for (uint32_t i = 0; i < items.size(); ++i) items[i].id = i;
  std::set<std::pair<uint32_t, uint32_t>> expected;
  Heap heap;
  for (int step = 0; step < 20000; ++step) {
    Item& item = items[random() % items.size()];
    const uint32_t action = random() % 3;
    if (!Heap::IsQueued(&item)) {
      // The key changes only while the item is out of the heap; changing it in place would break
      // the heap's order and leave a stale pair in the set.
      item.key = random() % 50;  // many equal keys
      ASSERT_TRUE(heap.Push(&item));
      expected.emplace(item.key, item.id);
    } else if (action == 0) {
      heap.Remove(&item);
      expected.erase({item.key, item.id});
    } else if (action == 1) {
      Item* first = heap.First();
      heap.Remove(first);
      ASSERT_EQ(std::make_pair(first->key, first->id), *expected.begin());
      expected.erase(expected.begin());
    }
    ASSERT_EQ(heap.Count(), expected.size());
    if (!expected.empty()) {
      ASSERT_EQ(std::make_pair(heap.First()->key, heap.First()->id), *expected.begin());
    }
    for (const Item& each : items) {
      // A removed item keeps its old key, but ids are unique, so its pair is found only while that
      // very item is queued.
      ASSERT_EQ(Heap::IsQueued(&each), expected.count({each.key, each.id}) > 0);
    }
  }
}

TEST(IndexHeap, ElementsLeftBehindForgetTheirPlaces) {
  Item a{1, 0}, b{2, 1};
  {
    Heap heap;
    ASSERT_TRUE(heap.Push(&a));
    ASSERT_TRUE(heap.Push(&b));
    heap.Clear();
    EXPECT_FALSE(Heap::IsQueued(&a));
    EXPECT_TRUE(heap.IsEmpty());
    ASSERT_TRUE(heap.Push(&b));
  }
  EXPECT_FALSE(Heap::IsQueued(&b));
}

}  // namespace

}  // namespace index_heap_test
