// Cable drags applied to the Patch bay's pairs: a picked-up cable end moved
// to another jack, a cable drawn from a jack, a cable end dropped into space,
// and drags copied to the other selected jacks (shifted, or onto the same
// channels with Control).
#include "sequencing/patchbay_views/patch_cable_edit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace patch_cable_edit_test {

namespace {

using Pairs = std::vector<SPatchPair>;
using patch_cables::SCableDrag;

CPatchPairList ListOf(const Pairs& pairs) {
  CPatchPairList list;
  for (const SPatchPair& pair : pairs) EXPECT_TRUE(list.AddPair(pair));
  return list;
}

// The pairs by (input, output): the order of the list carries no meaning
// for a drag.
Pairs Sorted(const CPatchPairList& list) {
  Pairs pairs(list.Span().begin(), list.Span().end());
  std::sort(pairs.begin(), pairs.end(), [](const SPatchPair& a, const SPatchPair& b) {
    return CPatchPairList::InputKey(a) < CPatchPairList::InputKey(b);
  });
  return pairs;
}

// The output frame of a frame whose slot n holds level n, by what the pairs
// mean: an input without pairs passes straight, one with pairs only to them,
// several sources of one output take the highest level.
std::array<int, 513> Routed(const CPatchPairList& pairs) {
  std::array<int, 513> out{};
  for (int channel = 1; channel <= 512; ++channel) {
    const bool patched = std::any_of(pairs.Span().begin(), pairs.Span().end(),
                                     [&](const SPatchPair& pair) { return pair.input == channel; });
    if (!patched) out[channel] = std::max(out[channel], channel);
  }
  for (const SPatchPair& pair : pairs.Span()) {
    if (pair.output != 0) out[pair.output] = std::max(out[pair.output], int{pair.input});
  }
  return out;
}

struct DragCase {
  const char* what;
  Pairs before;
  SCableDrag drag;  // channel indexes from 0
  std::vector<int32_t> selected_inputs;
  std::vector<int32_t> selected_outputs;
  bool control;
  Pairs after;  // sorted by input, then output
};

TEST(PatchCableEdit, DragsLeaveThePairsTheUserMeant) {
  const DragCase cases[] = {
      {"output end of straight cable 5-5 onto output 9", {}, {4, 4, 4, 8}, {}, {}, false, {{5, 9}}},
      {"from input jack 5 (straight) onto output 9", {}, {4, -1, 4, 8}, {}, {}, false, {{5, 5}, {5, 9}}},
      {"output end of cable 5-9 into space", {{5, 9}}, {4, 8, -1, -1}, {}, {}, false, {{5, 0}}},
      {"input end of cable 5-9 onto input 6", {{5, 9}}, {4, 8, 5, 8}, {}, {}, false, {{5, 0}, {6, 6}, {6, 9}}},
      {"cable 5-9 beside the straight path, into space", {{5, 5}, {5, 9}}, {4, 8, -1, -1}, {}, {}, false, {}},
      {"the straight path beside cable 5-9, into space", {{5, 5}, {5, 9}}, {4, 4, -1, -1}, {}, {}, false, {{5, 9}}},
      {"disconnected input 5 dragged onto output 9", {{5, 0}}, {4, -1, 4, 8}, {}, {}, false, {{5, 9}}},
      {"cable 5-9 dragged back onto output 5", {{5, 9}}, {4, 8, 4, 4}, {}, {}, false, {}},
      {"inputs 1-3 selected, output end of 1-1 onto 11",
       {}, {0, 0, 0, 10}, {0, 1, 2}, {}, false, {{1, 11}, {2, 12}, {3, 13}}},
      {"the same with Control: all onto 11",
       {}, {0, 0, 0, 10}, {0, 1, 2}, {}, true, {{1, 11}, {2, 11}, {3, 11}}},
      {"inputs 1-3 selected, from input jack 1 onto 11",
       {}, {0, -1, 0, 10}, {2, 0, 1}, {}, false, {{1, 1}, {1, 11}, {2, 2}, {2, 12}, {3, 3}, {3, 13}}},
      {"the dragged input not selected: no copies", {}, {0, 0, 0, 10}, {1, 2}, {}, false, {{1, 11}}},
      {"outputs 9 and 10 selected, input end of 5-9 onto 6",
       {{5, 9}}, {4, 8, 5, 8}, {}, {8, 9}, false, {{5, 0}, {6, 6}, {6, 9}, {7, 7}, {7, 10}, {10, 0}}},
      {"the same with Control: input 6 feeds both",
       {{5, 9}}, {4, 8, 5, 8}, {}, {8, 9}, true, {{5, 0}, {6, 6}, {6, 9}, {6, 10}, {10, 0}}},
      {"a copy past channel 512 is skipped",
       {}, {510, 510, 510, 511}, {510, 511}, {}, false, {{511, 512}, {512, 0}}},
      {"indexes outside the channels change nothing", {{5, 9}}, {-3, 600, 512, 4}, {}, {}, false, {{5, 9}}},
  };
  for (const DragCase& each : cases) {
    SCOPED_TRACE(each.what);
    CPatchPairList pairs = ListOf(each.before);
    patch_cables::ApplyDrag(pairs, each.drag, each.selected_inputs, each.selected_outputs, each.control);
    EXPECT_EQ(Sorted(pairs), each.after);
  }
}

TEST(PatchCableEdit, RemovingAndAddingACableRoutesAsTheCablesShow) {
  CPatchPairList pairs;
  patch_cables::AddCable(pairs, 3, 7);
  std::array<int, 513> out = Routed(pairs);
  EXPECT_EQ(out[3], 3) << "the straight path stays beside the new cable";
  EXPECT_EQ(out[7], 7) << "and output 7 takes the higher of its own input and 3";
  patch_cables::RemoveCable(pairs, 3, 3);
  out = Routed(pairs);
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(out[7], 7);
  patch_cables::RemoveCable(pairs, 3, 7);
  EXPECT_EQ(Sorted(pairs), (Pairs{{3, 0}})) << "its last cable gone, input 3 feeds nothing";
  patch_cables::AddCable(pairs, 3, 3);
  EXPECT_EQ(Sorted(pairs), Pairs{}) << "the straight cable back needs no pair";
  // The same cable twice is one pair.
  patch_cables::AddCable(pairs, 3, 7);
  patch_cables::AddCable(pairs, 3, 7);
  EXPECT_EQ(Sorted(pairs), (Pairs{{3, 3}, {3, 7}}));
}

TEST(PatchCableEdit, CablesOfAJackFollowThePairsMeaning) {
  const CPatchPairList pairs = ListOf({{1, 4}, {1, 5}, {2, 0}, {6, 4}});
  struct Case {
    bool input_side;
    uint16_t channel;
    Pairs cables;
  };
  const Case cases[] = {
      {true, 1, {{1, 4}, {1, 5}}},
      {true, 2, {}},        // disconnected
      {true, 3, {{3, 3}}},  // straight
      {false, 4, {{1, 4}, {6, 4}}},
      {false, 6, {}},       // its own input is patched away
      {false, 7, {{7, 7}}},
  };
  for (const Case& each : cases) {
    const Pairs cables = each.input_side ? patch_cables::InputCables(pairs, each.channel)
                                         : patch_cables::OutputCables(pairs, each.channel);
    EXPECT_EQ(cables, each.cables) << (each.input_side ? "input " : "output ") << each.channel;
  }
}

}  // namespace

}  // namespace patch_cable_edit_test
