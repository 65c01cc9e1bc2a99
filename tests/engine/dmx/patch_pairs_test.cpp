/*
 * Tests the list of patch pairs, each sending an input slot to an output slot, with output 0
 * meaning that the input is cut. Adding checks the slots, normalising removes pairs that change
 * nothing, and sorting runs a heap sort over a key made from each pair. The heap sort reports to a
 * callback after each sift, and the callback's answer decides whether it goes on.
 */
#include "engine/dmx/patch_pairs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace patch_pairs_test {

namespace {

using Pairs = std::vector<SPatchPair>;

CPatchPairList Make(const Pairs& pairs) {
  CPatchPairList list;
  for (const SPatchPair& pair : pairs) EXPECT_TRUE(list.AddPair(pair));
  return list;
}

Pairs Items(const CPatchPairList& list) { return Pairs(list.begin(), list.end()); }

TEST(PatchPairs, AddingChecksInputAndClearsWildOutputs) {
  CPatchPairList list;
  EXPECT_FALSE(list.AddPair({0, 5}));
  EXPECT_FALSE(list.AddPair({513, 5}));
  // An output above 512 does not reject the pair; it is stored as 0, while a bad input is refused.
  EXPECT_TRUE(list.AddPair({7, 600}));
  EXPECT_TRUE(list.AddPair({512, 512}));
  // An index past the end appends, so {1, 2} ends up last.
  EXPECT_TRUE(list.InsertPair(99, {1, 2}));
  EXPECT_TRUE(list.InsertPair(0, {3, 4}));
  EXPECT_EQ(Items(list), (Pairs{{3, 4}, {7, 0}, {512, 512}, {1, 2}}));
  const CPatchPairList copy(list);
  EXPECT_EQ(Items(copy), Items(list));
}

TEST(PatchPairs, NormaliseDropsRedundantCutAndIdentityPairs) {
  struct Case {
    Pairs in;
    Pairs out;
  };
  // A cut stays only if its input has no other route, and of repeated cuts the last one stays. A
  // pair to its own slot goes when it is the input's sole route: {3, 0}, {3, 3} first loses the
  // cut and then the identity pair. Repeated real routes such as {3, 9} are kept.
  const Case cases[] = {
      {{{3, 0}, {3, 0}, {3, 0}}, {{3, 0}}},
      {{{3, 3}}, {}},
      {{{3, 3}, {3, 9}}, {{3, 3}, {3, 9}}},
      {{{3, 0}, {3, 9}}, {{3, 9}}},
      {{{3, 0}, {3, 3}}, {}},
      {{{3, 9}, {3, 9}, {3, 0}}, {{3, 9}, {3, 9}}},
      {{{1, 0}, {2, 2}, {1, 0}, {2, 5}, {4, 4}}, {{2, 2}, {1, 0}, {2, 5}}},
      {{{5, 0}, {6, 0}, {5, 0}}, {{6, 0}, {5, 0}}},
  };
  for (const Case& c : cases) {
    CPatchPairList list = Make(c.in);
    list.Normalise();
    EXPECT_EQ(Items(list), c.out);
  }
}

// Pairs that came in through the plain list operations (a list filled from
// stored bytes) are normalised without reading or writing out of bounds.
TEST(PatchPairs, NormaliseCopesWithInputsOutsideTheSlots) {
  CPatchPairList list;
  for (const SPatchPair pair : {SPatchPair{60000, 0}, SPatchPair{600, 600}, SPatchPair{60000, 0}}) {
    // Append skips the slot checks of AddPair, which would refuse inputs above 512.
    ASSERT_TRUE(list.Append(pair));
  }
  list.Normalise();
  EXPECT_EQ(Items(list), (Pairs{{60000, 0}}));
}

TEST(PatchPairs, SortsByInputAndByOutput) {
  CPatchPairList list = Make({{2, 1}, {1, 9}, {1, 2}});
  // Pairs with the same input are ordered by output, so {1, 2} comes before {1, 9}.
  list.SortByInput();
  EXPECT_EQ(Items(list), (Pairs{{1, 2}, {1, 9}, {2, 1}}));
  list.SortByOutput();
  EXPECT_EQ(Items(list), (Pairs{{2, 1}, {1, 2}, {1, 9}}));

  std::mt19937 random(3);
  CPatchPairList big;
  for (int i = 0; i < 1000; ++i) {
    big.AddPair({static_cast<uint16_t>(1 + random() % 512), static_cast<uint16_t>(random() % 513)});
  }
  Pairs expected = Items(big);
  // Neither this sort nor std::sort keeps the order of equal keys. The results can still be
  // compared because the key covers both slots, so pairs with equal keys are identical.
  EXPECT_EQ(big.HeapSort(big.Count(), &CPatchPairList::InputKey, true, nullptr, nullptr), 0);
  std::sort(expected.begin(), expected.end(), [](const SPatchPair& a, const SPatchPair& b) {
    return CPatchPairList::InputKey(a) > CPatchPairList::InputKey(b);
  });
  EXPECT_EQ(Items(big), expected);
}

TEST(PatchPairs, ProgressCanStopTheSortAfterOneSift) {
  // Six pairs have three parents, at indexes 2, 1 and 0, which gives the three building sifts.
  const Pairs unsorted{{5, 1}, {4, 1}, {3, 1}, {2, 1}, {1, 1}, {6, 1}};
  std::vector<uint32_t> calls;
  auto record = [](void* context, uint32_t sifts) {
    static_cast<std::vector<uint32_t>*>(context)->push_back(sifts);
    return false;
  };
  CPatchPairList list = Make(unsorted);
  EXPECT_EQ(list.HeapSort(list.Count(), &CPatchPairList::InputKey, false, &calls, record), 0);
  // Three sifts build the heap, five more take it apart.
  EXPECT_EQ(calls, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));

  calls.clear();
  auto stop = [](void* context, uint32_t sifts) {
    static_cast<std::vector<uint32_t>*>(context)->push_back(sifts);
    return true;
  };
  CPatchPairList stopped = Make(unsorted);
  // A stopped sort returns a nonzero result and leaves the list partly sorted, with all its pairs
  // still in it.
  EXPECT_NE(stopped.HeapSort(stopped.Count(), &CPatchPairList::InputKey, false, &calls, stop), 0);
  EXPECT_EQ(calls, (std::vector<uint32_t>{1}));
  // One sift of the last parent (index 2) moved (6, 1) up, nothing else.
  EXPECT_EQ(Items(stopped), (Pairs{{5, 1}, {4, 1}, {6, 1}, {2, 1}, {1, 1}, {3, 1}}));
}

}  // namespace

}  // namespace patch_pairs_test
