// The parallel set: rows built from the pairs (and kept in their places as
// the pairs change), row input changes that move a row's pairs and merge
// rows, output edits that leave a disconnected input disconnected, and the
// bulk edits as single undo steps.
#include "sequencing/patchbay_views/patch_para_set.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/layout_support.h"
#include "ui/undo/undo_queue.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace patch_para_set_test {

namespace {

// The window an editor lives in: its undo queue sees every message first.
class UndoHost : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    if (queue.Handle(in)) return LMessage::Empty();
    return LHandler::Handle(in);
  }
  CUNDOQ queue;
};

using Pairs = std::vector<std::pair<uint16_t, uint16_t>>;
// A row as "input: outputs", e.g. "5: 7 9".
using Rows = std::vector<std::string>;

void Assign(CPatchSet& set, const Pairs& pairs) {
  CPatchPairList list;
  for (const auto& [input, output] : pairs) list.AddPair({input, output});
  set.Assign(nullptr, list);
}

Pairs PairsOf(const CPatchSet& set) {
  Pairs pairs;
  for (const SPatchPair& pair : set.Pairs()) pairs.emplace_back(pair.input, pair.output);
  return pairs;
}

Rows RowsOf(const CPatchParaSet& para) {
  Rows rows;
  for (uint32_t row = 0; row < para.RowCount(); ++row) {
    std::string text = std::to_string(para.RowAt(row).input) + ":";
    for (const uint16_t output : para.RowAt(row).outputs) text += " " + std::to_string(output);
    rows.push_back(text);
  }
  return rows;
}

struct Notice {
  uint32_t kind;
  uint32_t row;
  uint32_t k;
  friend bool operator==(const Notice&, const Notice&) = default;
};

void Record(void* context, uint32_t kind, uint32_t row, uint32_t k) {
  static_cast<std::vector<Notice>*>(context)->push_back({kind, row, k});
}

class PatchParaSetTest : public testing::Test {
 protected:
  void SetUp() override { layout_support::UseAppResources(); }

  UndoHost host;
  LHandler editor{&host};
  CPatchSet set;
};

TEST_F(PatchParaSetTest, RowsFollowThePairsInListOrder) {
  struct Case {
    Pairs pairs;
    Rows rows;
  };
  const Case cases[] = {
      {{}, {}},
      {{{5, 7}, {3, 1}, {5, 9}}, {"5: 7 9", "3: 1"}},
      {{{6, 0}}, {"6:"}},                               // a disconnected input: a row without outputs
      {{{5, 7}, {5, 0}, {5, 7}}, {"5: 7 7"}},           // duplicates kept, the pair to 0 not shown
      {{{512, 1}, {1, 512}}, {"512: 1", "1: 512"}},
  };
  for (const Case& c : cases) {
    Assign(set, c.pairs);
    CPatchParaSet para(set);
    EXPECT_EQ(RowsOf(para), c.rows) << c.pairs.size() << " pairs";
  }
}

TEST_F(PatchParaSetTest, SyncKeepsRowsInTheirPlacesAndTellsOnlyWhatChanged) {
  Assign(set, {{5, 7}, {3, 1}, {5, 9}});
  CPatchParaSet para(set);
  std::vector<Notice> notices;
  para.AddListener(&notices, &Record);

  set.InsertPair(nullptr, 0, {3, 4});  // before every other pair: row 3 still follows row 5
  para.Sync();
  EXPECT_EQ(RowsOf(para), (Rows{"5: 7 9", "3: 4 1"}));
  EXPECT_EQ(notices, (std::vector<Notice>{{CPatchParaSet::kOutputChanged, 1, 0},
                                          {CPatchParaSet::kOutputAdded, 1, 1}}));

  notices.clear();
  set.InsertPair(nullptr, 0, {8, 2});  // a new input joins at the end
  set.RemovePair(nullptr, 4);          // (5, 9)
  para.Sync();
  EXPECT_EQ(RowsOf(para), (Rows{"5: 7", "3: 4 1", "8: 2"}));
  EXPECT_EQ(notices, (std::vector<Notice>{{CPatchParaSet::kRowAdded, 2, 0},
                                          {CPatchParaSet::kOutputRemoved, 0, 1},
                                          {CPatchParaSet::kOutputAdded, 2, 0}}));

  notices.clear();
  set.RemovePair(nullptr, 2);  // (5, 7): input 5 has no pair left
  para.Sync();
  EXPECT_EQ(RowsOf(para), (Rows{"3: 4 1", "8: 2"}));
  EXPECT_EQ(notices, (std::vector<Notice>{{CPatchParaSet::kRowRemoved, 0, 0}}));

  notices.clear();
  para.Sync();
  EXPECT_TRUE(notices.empty()) << "nothing changed";
  para.RemoveListener(&notices, &Record);
}

TEST_F(PatchParaSetTest, ChangingARowsInputMovesItsPairsAndMergesWithAnExistingRow) {
  Assign(set, {{5, 7}, {3, 1}, {5, 9}, {3, 4}});
  CPatchParaSet para(set);
  std::vector<Notice> notices;
  para.AddListener(&notices, &Record);

  para.SetRowInput(&editor, 0, 8);  // a free input: the row takes it at once
  EXPECT_EQ(notices, (std::vector<Notice>{{CPatchParaSet::kRowInputChanged, 0, 0}}));
  EXPECT_EQ(PairsOf(set), (Pairs{{8, 7}, {3, 1}, {8, 9}, {3, 4}}));
  para.Sync();
  EXPECT_EQ(RowsOf(para), (Rows{"8: 7 9", "3: 1 4"}));

  notices.clear();
  para.SetRowInput(&editor, 0, 3);  // row 3 exists: the rows merge at the next sync
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(PairsOf(set), (Pairs{{3, 7}, {3, 1}, {3, 9}, {3, 4}}));
  para.Sync();
  EXPECT_EQ(RowsOf(para), (Rows{"3: 7 1 9 4"}));

  para.SetRowInput(&editor, 0, 3);  // unchanged
  para.SetRowInput(&editor, 0, 0);  // no channel
  para.SetRowInput(&editor, 0, 513);
  para.SetRowInput(&editor, 4, 9);  // no row
  EXPECT_EQ(PairsOf(set), (Pairs{{3, 7}, {3, 1}, {3, 9}, {3, 4}}));
  para.RemoveListener(&notices, &Record);
}

TEST_F(PatchParaSetTest, RowInputChangesMergeIntoOneStepUntilAnotherRowIsChanged) {
  Assign(set, {{5, 7}, {3, 1}});
  CPatchParaSet para(set);
  para.SetRowInput(&editor, 0, 6);
  para.SetRowInput(&editor, 0, 8);  // the same row again: the same step
  para.Sync();
  para.SetRowInput(&editor, 1, 4);  // another row: a step of its own
  para.Sync();
  EXPECT_EQ(PairsOf(set), (Pairs{{8, 7}, {4, 1}}));

  ASSERT_TRUE(host.queue.Replay(false));
  EXPECT_EQ(PairsOf(set), (Pairs{{8, 7}, {3, 1}}));
  ASSERT_TRUE(host.queue.Replay(false));
  EXPECT_EQ(PairsOf(set), (Pairs{{5, 7}, {3, 1}})) << "both changes of row 0 undo at once";
  EXPECT_FALSE(host.queue.Replay(false));
  ASSERT_TRUE(host.queue.Replay(true));
  EXPECT_EQ(PairsOf(set), (Pairs{{8, 7}, {3, 1}}));
}

TEST_F(PatchParaSetTest, RemovingOutputsLeavesADisconnectedInputDisconnected) {
  struct Case {
    const char* what;
    Pairs pairs;
    std::vector<CPatchParaSet::Place> places;
    Pairs after;
    Rows rows;
  };
  const Case cases[] = {
      {"the only output", {{6, 2}}, {{0, 0}}, {{6, 0}}, {"6:"}},
      {"one of two", {{5, 7}, {5, 9}}, {{0, 0}}, {{5, 9}}, {"5: 9"}},
      {"both, the last first", {{5, 7}, {3, 1}, {5, 9}}, {{0, 0}, {0, 1}}, {{5, 0}, {3, 1}}, {"5:", "3: 1"}},
      {"a place past the row", {{5, 7}}, {{0, 1}, {1, 0}}, {{5, 7}}, {"5: 7"}},
  };
  for (const Case& c : cases) {
    Assign(set, c.pairs);
    CPatchParaSet para(set);
    if (c.places.size() == 1) {
      para.RemoveOutput(&editor, c.places[0].row, c.places[0].k);
    } else {
      para.RemoveOutputs(&editor, c.places);
    }
    EXPECT_EQ(PairsOf(set), c.after) << c.what;
    para.Sync();
    EXPECT_EQ(RowsOf(para), c.rows) << c.what;
  }
}

TEST_F(PatchParaSetTest, AddingAndDuplicatingOutputsPutsThemInTheirRowsOrder) {
  Assign(set, {{5, 7}, {3, 1}, {5, 9}});
  CPatchParaSet para(set);
  const CPatchParaSet::Place first_of_five[] = {{0, 0}};
  para.DuplicateOutputs(&editor, first_of_five);
  EXPECT_EQ(PairsOf(set), (Pairs{{5, 7}, {3, 1}, {5, 7}, {5, 9}}));
  para.Sync();
  // A last output's copy goes to the end of the list.
  const CPatchParaSet::Place last_of_five_and_three[] = {{0, 2}, {1, 0}};
  para.DuplicateOutputs(&editor, last_of_five_and_three);
  EXPECT_EQ(PairsOf(set), (Pairs{{5, 7}, {3, 1}, {5, 7}, {5, 9}, {3, 1}, {5, 9}}));
  const uint32_t rows[] = {1};
  para.AddOwnOutputs(&editor, rows);
  para.InsertOutput(&editor, 0, 1, 44);  // before row 5's second output
  para.Sync();
  EXPECT_EQ(RowsOf(para), (Rows{"5: 7 44 7 9 9", "3: 1 1 3"}));
  EXPECT_EQ(para.PairIndex(0, 1), 2);
  EXPECT_EQ(para.PairIndex(0, 5), CPatchParaSet::kNoPair);
  EXPECT_EQ(para.PairIndex(2, 0), CPatchParaSet::kNoPair);
}

TEST_F(PatchParaSetTest, SortingOutputsReusesTheRowsPairsAsOneStep) {
  Assign(set, {{5, 9}, {3, 1}, {5, 7}, {4, 12}, {4, 0}, {4, 2}});
  const Pairs before = PairsOf(set);
  CPatchParaSet para(set);
  para.SortOutputs(&editor);
  EXPECT_EQ(PairsOf(set), (Pairs{{5, 7}, {3, 1}, {5, 9}, {4, 2}, {4, 0}, {4, 12}}));
  ASSERT_TRUE(host.queue.Replay(false));
  EXPECT_EQ(PairsOf(set), before);
  EXPECT_FALSE(host.queue.Replay(false)) << "one step";
}

TEST_F(PatchParaSetTest, RemovingRowsTakesAllTheirPairsAsOneStep) {
  Assign(set, {{5, 7}, {3, 1}, {5, 9}, {6, 0}, {3, 3}});
  CPatchParaSet para(set);
  const uint32_t rows[] = {0, 2};
  para.RemoveRows(&editor, rows);
  EXPECT_EQ(PairsOf(set), (Pairs{{3, 1}, {3, 3}}));
  para.Sync();
  EXPECT_EQ(RowsOf(para), (Rows{"3: 1 3"}));
  ASSERT_TRUE(host.queue.Replay(false));
  EXPECT_EQ(PairsOf(set), (Pairs{{5, 7}, {3, 1}, {5, 9}, {6, 0}, {3, 3}}));
  EXPECT_FALSE(host.queue.Replay(false));
}

TEST_F(PatchParaSetTest, EditsOfOneOutputMergeIntoOneStep) {
  Assign(set, {{5, 7}, {5, 9}});
  CPatchParaSet para(set);
  para.SetOutput(&editor, 0, 1, 10);
  para.SetOutput(&editor, 0, 1, 11);
  para.SetOutput(&editor, 0, 0, 1);
  EXPECT_EQ(PairsOf(set), (Pairs{{5, 1}, {5, 11}}));
  ASSERT_TRUE(host.queue.Replay(false));
  EXPECT_EQ(PairsOf(set), (Pairs{{5, 7}, {5, 11}}));
  ASSERT_TRUE(host.queue.Replay(false));
  EXPECT_EQ(PairsOf(set), (Pairs{{5, 7}, {5, 9}}));
}

}  // namespace

}  // namespace patch_para_set_test
