/*
 * Checks a patch set's edits by three visible results: the pairs it holds, the notices its
 * listeners get and the undo steps left with the editor. A test passes the fixture's host as
 * editor when it wants steps recorded, and nullptr when it only prepares a list. Table-driven
 * tests build a fresh host and set per case, so their step counts start at zero. Pairs count
 * channels from 1, with 0 as "no output", while names are indexed from 0.
 */
#include "sequencing/patchbay/patch_set.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/records/undo_strm.h"
#include "tests/support/rec_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace patch_set_test {

namespace {

using Pairs = std::vector<std::pair<int, int>>;
using Notice = std::pair<uint32_t, uint32_t>;

Pairs PairsOf(const CPatchSet& set) {
  Pairs pairs;
  for (const SPatchPair& pair : set.Pairs()) pairs.emplace_back(pair.input, pair.output);
  return pairs;
}

CPatchPairList ListOf(const Pairs& pairs) {
  CPatchPairList list;
  for (const auto& [input, output] : pairs) {
    // The casts spell out the narrowing from int, which a braced list would reject. AddPair's
    // result is not looked at, so a pair it turned down would only show as a mismatch in the test.
    list.AddPair({static_cast<uint16_t>(input), static_cast<uint16_t>(output)});
  }
  return list;
}

// Records every notice the set gives.
struct Recorder {
  // Registers its own address, so a recorder must stay where it was built and be destroyed before
  // the set it listens to.
  explicit Recorder(CPatchSet& set) : set(set) { set.AddListener(this, &Heard); }
  ~Recorder() { set.RemoveListener(this, &Heard); }
  static void Heard(void* context, uint32_t kind, uint32_t index) {
    static_cast<Recorder*>(context)->notices.emplace_back(kind, index);
  }
  CPatchSet& set;
  std::vector<Notice> notices;
};

class PatchSet : public testing::Test {
 protected:
  // An ASSERT inside a helper leaves only the helper: after a failed replay the test itself still
  // runs on.
  void Undo() { ASSERT_TRUE(host.buffer.Replay(false)); }
  void Redo() { ASSERT_TRUE(host.buffer.Replay(true)); }

  rec_test::UndoHost host;
  CPatchSet set;
};

TEST_F(PatchSet, InsertTellsWhereThePairWentAndRefusesWhatTheChecksRefuse) {
  Recorder recorder(set);
  EXPECT_FALSE(set.InsertPair(&host, 0, {0, 5}));
  EXPECT_FALSE(set.InsertPair(&host, 0, {513, 5}));
  EXPECT_FALSE(set.IsModified());
  EXPECT_TRUE(recorder.notices.empty());
  EXPECT_EQ(host.buffer.UndoCount(), 0u);

  // A bad output is treated unlike a bad input: inputs 0 and 513 were refused above, but output
  // 600 goes in as 0, which is why the list starts with {5, 0}.
  EXPECT_TRUE(set.InsertPair(&host, 0, {5, 600}));
  EXPECT_TRUE(set.InsertPair(&host, 99, {7, 8}));  // past the end: appended
  EXPECT_TRUE(set.InsertPair(&host, 1, {6, 6}));
  EXPECT_EQ(PairsOf(set), (Pairs{{5, 0}, {6, 6}, {7, 8}}));
  // Kind 1 carries the place the pair really took: the request for 99 is told as 1, the end of a
  // list of one.
  EXPECT_EQ(recorder.notices, (std::vector<Notice>{{1, 0}, {1, 1}, {1, 1}}));
  EXPECT_TRUE(set.IsModified());

  set.RemovePair(&host, 3);  // no such pair
  EXPECT_EQ(set.PairCount(), 3u);
  set.RemovePair(&host, 0);
  EXPECT_EQ(recorder.notices.back(), (Notice{2, 0}));
  // Three insertions and one removal; removing the missing pair 3 left no step.
  EXPECT_EQ(host.buffer.UndoCount(), 4u);
  Undo();
  EXPECT_EQ(PairsOf(set), (Pairs{{5, 0}, {6, 6}, {7, 8}}));
  Undo();
  EXPECT_EQ(PairsOf(set), (Pairs{{5, 0}, {7, 8}}));
  Redo();
  Redo();
  EXPECT_EQ(PairsOf(set), (Pairs{{6, 6}, {7, 8}}));
}

// Each whole-list edit is one step: undo brings back the list before it,
// redo the list after it, and every change tells kind 0.
TEST_F(PatchSet, WholeListEditsUndoAndRedoTheirImages) {
  // Unsorted on purpose: {1, 3} stands before {1, 1}, so sorting by input shows that equal inputs
  // are ordered by output instead of keeping their places. {2, 0} is the needless pair, since {2,
  // 5} already gives input 2 a pair.
  const Pairs start{{4, 2}, {1, 3}, {1, 1}, {2, 0}, {2, 5}};
  struct Case {
    const char* name;
    std::function<void(CPatchSet&, LHandler*)> edit;
    Pairs after;
  };
  // Disconnecting needs a pair with output 0 for each of the 512 inputs, because an empty list
  // means straight paths.
  Pairs disconnected;
  for (int channel = 1; channel <= 512; ++channel) disconnected.emplace_back(channel, 0);
  const Case cases[] = {
      {"assign", [](CPatchSet& s, LHandler* e) { s.Assign(e, ListOf({{9, 9}})); }, {{9, 9}}},
      {"sort by input", [](CPatchSet& s, LHandler* e) { s.SortByInput(e); },
       {{1, 1}, {1, 3}, {2, 0}, {2, 5}, {4, 2}}},
      {"sort by output", [](CPatchSet& s, LHandler* e) { s.SortByOutput(e); },
       {{2, 0}, {1, 1}, {4, 2}, {1, 3}, {2, 5}}},
      {"straight", [](CPatchSet& s, LHandler* e) { s.MakeStraight(e); }, {}},
      {"disconnect", [](CPatchSet& s, LHandler* e) { s.DisconnectAll(e); }, disconnected},
      {"needless", [](CPatchSet& s, LHandler* e) { s.RemoveNeedless(e); }, {{4, 2}, {1, 3}, {1, 1}, {2, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rec_test::UndoHost editor;
    CPatchSet patch;
    // Filled without an editor and before the recorder listens, so the set-up adds neither a step
    // nor a notice to the counts below.
    patch.Assign(nullptr, ListOf(start));
    Recorder recorder(patch);
    c.edit(patch, &editor);
    EXPECT_EQ(PairsOf(patch), c.after);
    EXPECT_EQ(recorder.notices, (std::vector<Notice>{{0, CPatchSet::kNoIndex}}));
    EXPECT_EQ(editor.buffer.UndoCount(), 1u);
    ASSERT_TRUE(editor.buffer.Replay(false));
    EXPECT_EQ(PairsOf(patch), start);
    ASSERT_TRUE(editor.buffer.Replay(true));
    EXPECT_EQ(PairsOf(patch), c.after);
    // Replays record nothing of their own.
    EXPECT_EQ(editor.buffer.UndoCount(), 1u);
    EXPECT_EQ(editor.buffer.RedoCount(), 0u);
  }
}

TEST_F(PatchSet, ReversingSendsEachCableBackAndKeepsStraightPathsOfFormerOutputs) {
  struct Case {
    Pairs before;
    Pairs after;
  };
  // The order and the repeats are compared too. In the last case 1-5 gives {5, 1}, {1, 0}, {5, 5}
  // and 2-5 gives {5, 2}, {2, 0}, {5, 5}, so the straight pair of channel 5 is listed twice.
  const Case cases[] = {
      // Channel 3 now feeds 1 and itself; channel 1 feeds nothing.
      {{{1, 3}}, {{3, 1}, {1, 0}, {3, 3}}},
      // A disconnected input becomes nothing to reverse but stays dark.
      {{{2, 0}}, {{2, 0}}},
      // Two inputs onto one output: that output now feeds both and itself.
      {{{1, 5}, {2, 5}}, {{5, 1}, {1, 0}, {5, 5}, {5, 2}, {2, 0}, {5, 5}}},
  };
  for (const Case& c : cases) {
    rec_test::UndoHost editor;
    CPatchSet patch;
    patch.Assign(nullptr, ListOf(c.before));
    patch.ReverseDirection(&editor);
    EXPECT_EQ(PairsOf(patch), c.after);
    EXPECT_EQ(editor.buffer.UndoCount(), 1u);
    ASSERT_TRUE(editor.buffer.Replay(false));
    EXPECT_EQ(PairsOf(patch), c.before);
  }
}

TEST_F(PatchSet, FieldEditsOfOnePairMergeOnlyWhenAskedAndFromTheSameEditor) {
  set.Assign(nullptr, ListOf({{1, 1}, {2, 2}}));
  rec_test::UndoHost other;
  set.SetPairOut(&host, 0, 5, true);
  set.SetPairOut(&host, 0, 6, true);  // joins the step before
  set.SetPairOut(&host, 0, 6, true);  // unchanged: nothing
  EXPECT_EQ(host.buffer.UndoCount(), 1u);
  set.SetPairOut(&host, 1, 7, true);  // another pair
  set.SetPairOut(&host, 1, 8, false);  // no merge asked
  set.SetPairIn(&host, 1, 9, true);   // another field
  // The four steps: pair 0's output to 5 and then 6, pair 1's output to 7, the same output to 8,
  // and pair 1's input to 9. The edit to 10 below joins the last one.
  EXPECT_EQ(host.buffer.UndoCount(), 4u);
  set.SetPairIn(&host, 1, 10, true);
  EXPECT_EQ(host.buffer.UndoCount(), 4u);
  EXPECT_EQ(PairsOf(set), (Pairs{{1, 6}, {10, 8}}));

  Undo();  // both input edits
  EXPECT_EQ(PairsOf(set), (Pairs{{1, 6}, {2, 8}}));
  Undo();
  Undo();
  EXPECT_EQ(PairsOf(set), (Pairs{{1, 6}, {2, 2}}));
  Undo();  // both output edits of pair 0
  EXPECT_EQ(PairsOf(set), (Pairs{{1, 1}, {2, 2}}));
  Redo();
  EXPECT_EQ(PairsOf(set), (Pairs{{1, 6}, {2, 2}}));

  // A new edit drops the steps that could have been redone.
  set.SetPairOut(&host, 0, 3, true);
  // Joins the edit to 3, which had opened a second step of its own: after a replay, the same pair,
  // field and editor no longer merge into the redone step.
  set.SetPairOut(&host, 0, 4, true);
  EXPECT_EQ(host.buffer.UndoCount(), 2u);
  EXPECT_EQ(host.buffer.RedoCount(), 0u);
  // Clear forgets the last editor: the next edit starts a step.
  set.Clear();
  set.Assign(nullptr, ListOf({{1, 1}}));
  set.SetPairOut(&host, 0, 4, true);
  EXPECT_EQ(host.buffer.UndoCount(), 3u);
  // Nor an edit of another editor.
  set.SetPairOut(&other, 0, 5, true);
  set.SetPairOut(&host, 0, 6, true);
  EXPECT_EQ(host.buffer.UndoCount(), 4u);
}

TEST_F(PatchSet, NamesMergeAndUndoLikeFields) {
  Recorder recorder(set);
  set.SetName(&host, 4, "Wash", true);
  set.SetName(&host, 4, "Wash L", true);
  set.SetName(&host, 5, "Spot", true);
  set.SetName(&host, 512, "Nowhere", true);  // no such channel
  set.SetName(&host, 5, "Spot", true);       // unchanged
  // One step for channel 4's two edits and one for channel 5. The merged edit still gives its own
  // notice, hence three notices below.
  EXPECT_EQ(host.buffer.UndoCount(), 2u);
  EXPECT_EQ(set.ChannelName(4).View(), "Wash L");
  EXPECT_EQ(set.ChannelName(512).View(), "");
  EXPECT_EQ(recorder.notices, (std::vector<Notice>{{4, 4}, {4, 4}, {4, 5}}));
  Undo();
  EXPECT_EQ(set.ChannelName(5).View(), "");
  Undo();
  EXPECT_EQ(set.ChannelName(4).View(), "");
  Redo();
  EXPECT_EQ(set.ChannelName(4).View(), "Wash L");
}

TEST_F(PatchSet, ClearEmptiesPairsAndNamesAndKeepsTheModifiedFlag) {
  {
    Recorder recorder(set);
    set.Assign(nullptr, ListOf({{1, 2}}));
    set.SetModified(false);
    recorder.notices.clear();
    set.Clear();
    EXPECT_EQ(recorder.notices, (std::vector<Notice>{{0, CPatchSet::kNoIndex}}));
    EXPECT_EQ(set.PairCount(), 0u);
    EXPECT_FALSE(set.IsModified());
  }
  set.SetName(nullptr, 0, "A", false);
  set.SetName(nullptr, 511, "B", false);
  Recorder recorder(set);
  set.Clear();
  // Names are told first, and only for the channels that had one, here the lowest and highest
  // index; the list's own notice comes last.
  EXPECT_EQ(recorder.notices, (std::vector<Notice>{{4, 0}, {4, 511}, {0, CPatchSet::kNoIndex}}));
  EXPECT_EQ(set.ChannelName(511).View(), "");
  EXPECT_TRUE(set.IsModified());
  EXPECT_EQ(host.buffer.UndoCount(), 0u);
}

TEST_F(PatchSet, HighlightsTellOnlyChanges) {
  Recorder recorder(set);
  set.SetHighlight(CPatchSet::kInputSide, 7);
  set.SetHighlight(CPatchSet::kInputSide, 7);
  EXPECT_EQ(recorder.notices.size(), 1u);
  // Same channel as before, but the side counts as part of the highlight, so this is a change and
  // is told.
  set.SetHighlight(CPatchSet::kOutputSide, 7);  // another side
  set.SetThirdHighlight(CPatchSet::kOutputSide, 9);
  EXPECT_EQ(recorder.notices.size(), 3u);
  // The flags share one channel and side: the last setter wrote them.
  EXPECT_EQ(set.HighlightChannel(), 9);
  EXPECT_TRUE(set.IsClickHighlight());
  EXPECT_TRUE(set.IsHoverHighlight());
  EXPECT_FALSE(set.IsFocusHighlight());
  set.ClearSecondHighlight();  // already clear
  EXPECT_EQ(recorder.notices.size(), 3u);
  set.ClearHighlight();
  set.ClearHighlight();
  EXPECT_EQ(recorder.notices.size(), 4u);
  EXPECT_EQ(recorder.notices.back(), (Notice{5, 0}));
  EXPECT_FALSE(set.IsModified());
}

TEST_F(PatchSet, AListenerMayRemoveItselfWhileBeingTold) {
  struct Once {
    static void Heard(void* context, uint32_t, uint32_t) {
      auto& self = *static_cast<Once*>(context);
      ++self.count;
      self.set->RemoveListener(&self, &Heard);
    }
    // Must stay the first member: the braces at once{&set} fill the members in order.
    CPatchSet* set = nullptr;
    int count = 0;
  };
  Once once{&set};
  set.AddListener(&once, &Once::Heard);
  Recorder after(set);
  set.MakeStraight(nullptr);
  set.MakeStraight(nullptr);
  EXPECT_EQ(once.count, 1);
  // The second listener misses nothing when the first drops out in the middle of a notice.
  // MakeStraight tells even though the list is already empty, so two calls give two notices.
  EXPECT_EQ(after.notices.size(), 2u);
}

}  // namespace

}  // namespace patch_set_test
