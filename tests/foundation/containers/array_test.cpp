/*
 * Exercises a growable array and a listener array whose cursors stay usable while entries come and
 * go. The array tests compare contents, count and capacity with worked cases, including clamped
 * indexes, refused growth and counts near the 32-bit limit. The listener tests pass small integers
 * as contexts, so the order in which a cursor delivers entries can be read back as numbers. The
 * last test mixes two walks with random removals and appends and checks the result against the
 * entries left at the end.
 */
#include "foundation/containers/array.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "foundation/containers/grow_buffer.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace array_test {

namespace {

std::vector<int> Contents(const LArray<int>& array) { return {array.begin(), array.end()}; }

// Each value equals its starting index, so an expected list shows directly which element went
// where.
LArray<int> Filled(int count) {
  LArray<int> array;
  for (int i = 0; i < count; ++i) EXPECT_TRUE(array.Append(i));
  return array;
}

// Makes every growth fail while it lives.
class AllocationFailure {
 public:
  // The hook stays set beyond this call, so the failure lasts until the destructor clears it.
  // Clearing sets null instead of an earlier hook, so with two nested objects the inner one would
  // end the failure for both.
  AllocationFailure() {
    SetGrowFailHook([](std::size_t) { return true; });
  }
  ~AllocationFailure() { SetGrowFailHook(nullptr); }
};

TEST(Array, GrowsBy33WhileSmallThenDoubles) {
  struct Case {
    int inserts;
    uint32_t capacity;
  };
  // A capacity past 33 is twice the count needed at that moment, not twice the old capacity:
  // insert 34 gives 68, insert 69 gives 138, insert 139 gives 278.
  const Case cases[] = {{1, 33}, {33, 33}, {34, 68}, {68, 68}, {69, 138}, {139, 278}};
  for (const Case& c : cases) {
    LArray<int> array;
    for (int i = 0; i < c.inserts; ++i) ASSERT_TRUE(array.Insert(0, i));
    EXPECT_EQ(array.Capacity(), c.capacity) << c.inserts << " inserts";
    EXPECT_EQ(array.Count(), uint32_t(c.inserts));
  }
}

TEST(Array, InsertClampsTheIndexAndAcceptsItsOwnElement) {
  LArray<int> array = Filled(33);  // full: the next insert moves the block
  ASSERT_EQ(array.Capacity(), 33u);
  // The argument is an element of the block being replaced; its value 32 must still arrive at the
  // front.
  ASSERT_TRUE(array.Insert(0, array[32]));
  EXPECT_EQ(array[0], 32);
  // Index 1000 is past the count of 34, so the value lands at index 34, the end.
  ASSERT_TRUE(array.Insert(1000, -1));
  EXPECT_EQ(array[array.Count() - 1], -1);
  EXPECT_EQ(array.Count(), 35u);
}

TEST(Array, RemoveTakesWhatFollowsTheIndexAtMost) {
  struct Case {
    uint32_t index, n;
    std::vector<int> left;
  };
  // For index 4 with UINT32_MAX, a 32-bit sum would wrap to 3, below the index; the expected
  // result still loses just element 4.
  const Case cases[] = {
      {2, 10, {0, 1}},          // more than remain: everything from the index goes
      {1, 2, {0, 3, 4}},        // the tail moves down
      {3, 2, {0, 1, 2}},        // exactly the rest
      {5, 1, {0, 1, 2, 3, 4}},  // at the count: nothing
      {9, 3, {0, 1, 2, 3, 4}},  // past the count: nothing
      {0, UINT32_MAX, {}},      // no overflow in index + n
      {4, UINT32_MAX, {0, 1, 2, 3}},
      {0, 0, {0, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    LArray<int> array = Filled(5);
    array.Remove(c.index, c.n);
    EXPECT_EQ(Contents(array), c.left) << "Remove(" << c.index << ", " << c.n << ")";
  }
}

TEST(Array, MoveShiftsTheElementsBetween) {
  struct Case {
    uint32_t from, to;
    std::vector<int> result;
  };
  // The target is the index the element has afterwards. Moving 0 to 3 shifts 1, 2 and 3 down one
  // place; moving 4 to 1 shifts them up.
  const Case cases[] = {
      {0, 3, {1, 2, 3, 0, 4}},
      {4, 1, {0, 4, 1, 2, 3}},
      {2, 2, {0, 1, 2, 3, 4}},
      {5, 0, {0, 1, 2, 3, 4}},  // out of range: nothing
  };
  for (const Case& c : cases) {
    LArray<int> array = Filled(5);
    array.Move(c.from, c.to);
    EXPECT_EQ(Contents(array), c.result) << "Move(" << c.from << ", " << c.to << ")";
  }
}

TEST(Array, BulkOperationsCopyOrZeroFill) {
  const int kSource[] = {7, 8, 9};
  LArray<int> array = Filled(3);

  ASSERT_TRUE(array.InsertN(1, 3, kSource));
  EXPECT_EQ(Contents(array), (std::vector<int>{0, 7, 8, 9, 1, 2}));
  // Index 99 is clamped to the count of 6, and a null source appends zeros.
  ASSERT_TRUE(array.InsertN(99, 2, nullptr));
  EXPECT_EQ(Contents(array), (std::vector<int>{0, 7, 8, 9, 1, 2, 0, 0}));

  ASSERT_TRUE(array.SetAll(kSource, 2));
  EXPECT_EQ(Contents(array), (std::vector<int>{7, 8}));

  // Index 1 plus 3 elements needs a count of 4: the 8 is overwritten and two elements are added.
  ASSERT_TRUE(array.SetRange(1, kSource, 3));  // overlaps the end
  EXPECT_EQ(Contents(array), (std::vector<int>{7, 7, 8, 9}));
  // The count is 4, so indexes 4 and 5 become zero before 7 is stored at 6.
  ASSERT_TRUE(array.SetRange(6, kSource, 1));  // past the end: the gap is zeroed
  EXPECT_EQ(Contents(array), (std::vector<int>{7, 7, 8, 9, 0, 0, 7}));
  ASSERT_TRUE(array.SetRange(0, kSource + 2, 1));  // inside: the count stays
  EXPECT_EQ(Contents(array), (std::vector<int>{9, 7, 8, 9, 0, 0, 7}));

  // Starts longer than the source, so the assignment also has to shrink the count from 50 to 7.
  LArray<int> copy = Filled(50);
  ASSERT_TRUE(copy.Assign(array));
  EXPECT_EQ(Contents(copy), Contents(array));
}

TEST(Array, FailedGrowthLeavesTheArrayUnchanged) {
  const int kSource[] = {7, 8, 9, 10, 11, 12};
  const LArray<int> other = Filled(40);
  // Each operation needs more than the four slots available, for example 5 for the insert, 8 for
  // the range at 2 and 51 for the one at 50. One that fitted would succeed without growing and
  // test nothing here.
  const std::vector<std::pair<const char*, std::function<bool(LArray<int>&)>>> operations = {
      {"Insert", [](LArray<int>& a) { return a.Insert(1, 5); }},
      {"InsertN", [&](LArray<int>& a) { return a.InsertN(1, 6, kSource); }},
      {"InsertN null", [](LArray<int>& a) { return a.InsertN(0, 6, nullptr); }},
      {"SetAll", [&](LArray<int>& a) { return a.SetAll(kSource, 6); }},
      {"SetAll null", [](LArray<int>& a) { return a.SetAll(nullptr, 6); }},
      {"SetRange", [&](LArray<int>& a) { return a.SetRange(2, kSource, 6); }},
      {"SetRange past end", [&](LArray<int>& a) { return a.SetRange(50, kSource, 1); }},
      {"Assign", [&](LArray<int>& a) { return a.Assign(other); }},
      {"Reserve", [](LArray<int>& a) { return a.Reserve(1000); }},
  };
  for (const auto& [name, operation] : operations) {
    LArray<int> array;
    ASSERT_TRUE(array.SetAll(kSource, 4));  // count 4, capacity 4: full
    const int* data = array.Data();
    {
      // The inner scope ends the failure before the next round, whose own SetAll has to allocate.
      AllocationFailure failure;
      EXPECT_FALSE(operation(array)) << name;
    }
    // An unchanged pointer shows that the old block was kept, not replaced by an equal copy.
    EXPECT_EQ(array.Data(), data) << name;
    EXPECT_EQ(array.Capacity(), 4u) << name;
    EXPECT_EQ(Contents(array), (std::vector<int>{7, 8, 9, 10})) << name;
  }
}

TEST(Array, CountsPastThe32BitRangeAreRefused) {
  LArray<uint8_t> array;
  ASSERT_TRUE(array.Append(1));
  // One element plus UINT32_MAX wraps to 0 in 32 bits. The null source spares the test a buffer of
  // that size.
  EXPECT_FALSE(array.InsertN(0, UINT32_MAX, nullptr));
  // This end wraps to 1, equal to the present count, so a check on the wrapped sum would take the
  // range as fitting.
  EXPECT_FALSE(array.SetRange(UINT32_MAX, nullptr, 2));
  EXPECT_EQ(array.Count(), 1u);
}

TEST(Array, EmptyOperationsOnAnArrayWithoutBlockDoNothing) {
  const int kSource[] = {7};
  LArray<int> array;
  EXPECT_TRUE(array.InsertN(0, 0, kSource));
  EXPECT_TRUE(array.InsertN(0, 0, nullptr));
  EXPECT_TRUE(array.SetAll(kSource, 0));
  EXPECT_TRUE(array.SetRange(0, kSource, 0));
  LArray<int> copy;
  EXPECT_TRUE(copy.Assign(array));
  array.Remove(0, 5);
  array.Move(0, 1);
  EXPECT_EQ(array.Count(), 0u);
  // Still null: none of the empty operations allocated a block.
  EXPECT_EQ(array.Data(), nullptr);
}

// ---- listener arrays and cursors ----

using Callback = void (*)(void*);
void CallbackA(void*) {}
void CallbackB(void*) {}

// The number is carried in the pointer itself and is never dereferenced.
void* Context(uintptr_t n) { return reinterpret_cast<void*>(n); }
uintptr_t Number(void* context) { return reinterpret_cast<uintptr_t>(context); }

TEST(ListenerArray, AddIgnoresNullCallbacksAndRepeatedPairs) {
  LListenerArray<Callback> listeners;
  EXPECT_TRUE(listeners.Add(Context(1), CallbackA));
  EXPECT_TRUE(listeners.Add(Context(1), CallbackA));
  // Ignored additions also return true, so the count is what shows that nothing was added.
  EXPECT_TRUE(listeners.Add(Context(1), nullptr));
  EXPECT_TRUE(listeners.Add(Context(1), CallbackB));  // same context, other callback
  EXPECT_TRUE(listeners.Add(Context(2), CallbackA));
  ASSERT_EQ(listeners.Count(), 3u);
  EXPECT_TRUE(listeners.Remove(Context(1), CallbackA));
  EXPECT_FALSE(listeners.Remove(Context(1), CallbackA));
  EXPECT_EQ(listeners.Count(), 2u);
  // Removal keeps the order: the entry with the second callback moves up to index 0.
  EXPECT_EQ(listeners[0].callback, CallbackB);
}

TEST(ListenerArray, ListenerMayRemoveItselfDuringTheWalk) {
  LListenerArray<Callback> listeners;
  for (uintptr_t n = 1; n <= 4; ++n) listeners.Add(Context(n), CallbackA);
  std::vector<uintptr_t> called;
  LArrayCursor cursor(listeners);
  LListener<Callback> entry;
  while (cursor.Next(entry)) {
    called.push_back(Number(entry.context));
    // Removing 2 slides 3 into its place, so a cursor that simply advanced its index would skip 3.
    if (Number(entry.context) % 2 == 0) listeners.Remove(entry);  // itself
  }
  EXPECT_EQ(called, (std::vector<uintptr_t>{1, 2, 3, 4}));
  EXPECT_EQ(listeners.Count(), 2u);
}

TEST(ListenerArray, CursorOutlivingItsArraySeesTheEnd) {
  auto listeners = std::make_unique<LListenerArray<Callback>>();
  listeners->Add(Context(1), CallbackA);
  LArrayCursor cursor(*listeners);
  listeners.reset();
  LListener<Callback> entry;
  EXPECT_FALSE(cursor.Next(entry));
}

// Two cursors walk at once (a notification inside a notification) while
// entries are removed anywhere and appended: every entry is delivered to each
// cursor at most once, in array order, and every entry present when the
// cursor reaches its place is delivered.
TEST(ListenerArray, RemovalsAndAppendsDuringWalksNeitherSkipNorRepeat) {
  // The fixed seed makes the engine repeat its sequence, so a failing round can be reproduced.
  std::mt19937 random(20240613);
  for (int round = 0; round < 10000; ++round) {
    LListenerArray<Callback> listeners;
    // Ids only grow and new entries go to the end, so array order is also ascending id order; the
    // sorted check below relies on it.
    uintptr_t next_id = 1;
    const int initial = std::uniform_int_distribution<int>(0, 12)(random);
    for (int i = 0; i < initial; ++i) listeners.Add(Context(next_id++), CallbackA);

    struct Walk {
      std::unique_ptr<LArrayCursor<Callback>> cursor;
      std::vector<uintptr_t> seen;
      bool done = false;
    };
    Walk walks[2];
    for (Walk& walk : walks) walk.cursor = std::make_unique<LArrayCursor<Callback>>(listeners);
    std::vector<uintptr_t> removed;

    while (!walks[0].done || !walks[1].done) {
      Walk& walk = walks[random() % 2];
      // A finished walk is drawn again without an action, so changes happen only after a cursor
      // step.
      if (walk.done) continue;
      LListener<Callback> entry;
      if (!walk.cursor->Next(entry)) {
        walk.done = true;
      } else {
        walk.seen.push_back(Number(entry.context));
      }
      const uint32_t action = random() % 4;
      if (action == 0 && listeners.Count() > 0) {
        const uint32_t index = random() % listeners.Count();
        // The id is recorded first, because after the removal this index may hold another entry or
        // none.
        removed.push_back(Number(listeners[index].context));
        listeners.Remove(listeners[index]);
      } else if (action == 1 && next_id < 40 && !walks[0].done && !walks[1].done) {
        listeners.Add(Context(next_id++), CallbackA);
      }
    }

    // The survivors, in order, are what every walk must have delivered
    // beyond what it saw of the removed ones.
    std::vector<uintptr_t> survivors;
    for (uint32_t i = 0; i < listeners.Count(); ++i)
      survivors.push_back(Number(listeners[i].context));
    for (const Walk& walk : walks) {
      ASSERT_TRUE(std::is_sorted(walk.seen.begin(), walk.seen.end())) << "round " << round;
      // In a sorted list equal ids are neighbours, so this finds any repeat.
      ASSERT_EQ(std::adjacent_find(walk.seen.begin(), walk.seen.end()), walk.seen.end())
          << "round " << round << ": repeated";
      std::vector<uintptr_t> seen_survivors;
      // Removed ids are dropped because a walk may have seen them or not, depending on timing. If
      // a walk saw 1, 2, 3 and 1 was then removed, 2 and 3 remain to match the survivors.
      std::copy_if(walk.seen.begin(), walk.seen.end(), std::back_inserter(seen_survivors),
                   [&](uintptr_t id) {
                     return std::find(removed.begin(), removed.end(), id) == removed.end();
                   });
      ASSERT_EQ(seen_survivors, survivors) << "round " << round << ": skipped";
    }
  }
}

}  // namespace

}  // namespace array_test
