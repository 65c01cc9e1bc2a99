// The lists' clipboard items and edit arithmetic: the step items as bytes
// and as a paste placement, level entry by unit, gang reach, scene items
// between two sets, effect-row drags and clicks.
#include "equipment/lists/eq_list_clips.h"

#include <gtest/gtest.h>

#include <vector>

#include "equipment/document/eq_document_snapshots.h"
#include "equipment/model/eq_scn_set.h"
#include "tests/equipment/model/eq_model_support.h"

namespace eq_list_clips_test {
namespace {

using Bytes = std::vector<uint8_t>;
using Cell = std::array<int32_t, 2>;

// One step at column 2, row 3 of a one-channel control: delay 0 s, fade
// 2 s, level 200. Written by hand from the item layout in the header.
const Bytes kPositions = {
    'F', 'O', 'R', 'M', 0x00, 0x00, 0x00, 0x10,  // list, 16 bytes
    'Z', 'O', 'Z', 'O', 0x00, 0x00, 0x00, 0x08,  // one form, 8 bytes
    'P', 'S', 'T', 'N',                          // position form
    0x00, 0x02,                                  // column 2
    0x00, 0x03,                                  // row 3
};
const Bytes kSteps = {
    'F', 'O', 'R', 'M', 0x00, 0x00, 0x00, 0x16,  // list, 22 bytes
    'Z', 'O', 'Z', 'O', 0x00, 0x00, 0x00, 0x0e,  // one form, 14 bytes
    'E', 'E', 'N', 'V',                          // step form
    0x00, 0x00, 0x00, 0x00,                      // delay 0.0 s
    0x40, 0x00, 0x00, 0x00,                      // fade 2.0 s
    0xc8, 0xc8,                                  // level 200 as (l << 8) | l
};

TEST(EqStepClip, OneChannelStepWritesTheWidenedLevelAndReadsBack) {
  const SEqStepClip cell{2, 3, {200, 0, 20}};
  const SEqStepClipBytes bytes = WriteStepClip(std::span(&cell, 1), 1);
  EXPECT_EQ(bytes.positions, kPositions);
  EXPECT_EQ(bytes.steps, kSteps);
  const auto back = ReadStepClip(kPositions, kSteps, 1);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, std::vector<SEqStepClip>{cell});
  // A wide control keeps the stored word.
  const auto wide = ReadStepClip(kPositions, kSteps, 2);
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->at(0).step.level, 0xc8c8);
}

TEST(EqStepClip, CutOrOverlongItemsAreRefused) {
  for (size_t keep = 0; keep < kSteps.size(); ++keep) {
    const Bytes cut(kSteps.begin(), kSteps.begin() + static_cast<std::ptrdiff_t>(keep));
    EXPECT_FALSE(ReadStepClip(kPositions, cut, 1)) << "steps cut to " << keep;
  }
  Bytes longer = kPositions;
  longer.push_back(0);
  EXPECT_FALSE(ReadStepClip(longer, kSteps, 1));
  Bytes claims_more = kSteps;
  claims_more[15] = 0x40;  // the form claims 64 bytes inside a list of 22
  EXPECT_FALSE(ReadStepClip(kPositions, claims_more, 1));
}

TEST(EqStepClip, PositionsWithoutStepsAreDropped) {
  const std::vector<SEqStepClip> cells = {{0, 0, {1, 0, 0}}, {1, 0, {2, 0, 0}}};
  const SEqStepClipBytes two = WriteStepClip(cells, 2);
  const SEqStepClipBytes one = WriteStepClip(std::span(cells).first(1), 2);
  const auto read = ReadStepClip(two.positions, one.steps, 2);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, std::vector<SEqStepClip>{cells[0]});
}

TEST(EqStepClip, PasteMovesTheTopLeftCornerOntoTheSelection) {
  const std::vector<SEqStepClip> copied = {{2, 3, {}}, {4, 5, {}}};
  struct Case {
    std::optional<Cell> origin;
    std::vector<Cell> expected;
  };
  const Case cases[] = {
      {Cell{0, 0}, {{0, 0}, {2, 2}}},
      {std::nullopt, {{0, 0}, {2, 2}}},
      {Cell{3, 7}, {{3, 7}, {5, 9}}},
  };
  for (const Case& c : cases) {
    std::vector<Cell> got;
    for (const SEqStepClip& cell : PlaceStepClip(copied, c.origin)) got.push_back({cell.column, cell.row});
    EXPECT_EQ(got, c.expected);
  }
}

TEST(EqLevels, EntriesBecomeLevelsByUnitAndWidth) {
  struct Case {
    double entry;
    EqLevelUnit unit;
    uint32_t channels;
    uint32_t level;
  };
  const Case cases[] = {
      {50, EqLevelUnit::kPercent, 1, 128},     {50, EqLevelUnit::kPercent, 2, 32768},
      {100, EqLevelUnit::kPercent, 1, 255},    {100, EqLevelUnit::kPercent, 2, 65535},
      {1.5, EqLevelUnit::kCoarseFine, 2, 384}, {200.9, EqLevelUnit::kCoarseFine, 1, 200},
      {300, EqLevelUnit::kRaw, 1, 255},        {70000, EqLevelUnit::kRaw, 2, 65535},
      {-3, EqLevelUnit::kRaw, 2, 0},           {12.7, EqLevelUnit::kRaw, 2, 12},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EqLevelFromEntry(c.entry, c.unit, c.channels), c.level)
        << c.entry << " unit " << static_cast<int>(c.unit) << " width " << c.channels;
  }
  EXPECT_EQ(EqLevelShown(255, EqLevelUnit::kPercent, 1), 100);
  EXPECT_EQ(EqLevelShown(128, EqLevelUnit::kPercent, 1), 50);
  EXPECT_DOUBLE_EQ(EqLevelShown(384, EqLevelUnit::kCoarseFine, 2), 1.5);
  EXPECT_EQ(EqRelativeLevel(250, 10, 1), 255u);
  EXPECT_EQ(EqRelativeLevel(65000, 1000, 2), 65535u);
  EXPECT_EQ(EqRelativeLevel(5, -10, 2), 0u);
}

TEST(EqGang, ModesReachTheSelectionOrTheRow) {
  const std::vector<Cell> selection = {{0, 1}, {2, 1}};
  struct Case {
    Cell edited;
    int32_t mode;
    std::vector<SEqGangCell> expected;
  };
  const Case cases[] = {
      // In the selection: the other selected cells, relative below mode 4.
      {{0, 1}, 0, {{2, 1, 1, true}, {0, 1, 1, false}}},
      {{0, 1}, 4, {{2, 1, 1, false}, {0, 1, 1, false}}},
      // Outside it: mode 0 reaches nothing else, mode 1 the row of the shown
      // control, mode 2 the row of every control.
      {{1, 4}, 0, {{1, 4, 1, false}}},
      {{1, 4}, 5, {{0, 4, 1, false}, {2, 4, 1, false}, {1, 4, 1, false}}},
      {{1, 4},
       2,
       {{0, 4, 0, true},
        {1, 4, 0, true},
        {2, 4, 0, true},
        {0, 4, 1, true},
        {2, 4, 1, true},
        {1, 4, 1, false}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EqGangTargets(c.edited, 1, selection, c.mode, 3, 2), c.expected) << "mode " << c.mode;
  }
}

TEST(EqSceneMarks, MarksAboveFiveShowGreyAndZeroShowsNothing) {
  EXPECT_FALSE(EqSceneMarkColor(0));
  EXPECT_EQ(EqSceneMarkColor(1), (std::array<uint8_t, 3>{255, 0, 0}));
  EXPECT_EQ(EqSceneMarkColor(4), (std::array<uint8_t, 3>{255, 255, 0}));
  EXPECT_EQ(EqSceneMarkColor(7), (std::array<uint8_t, 3>{128, 128, 128}));
}

// Two documents of the same fixture, the document forms in use.
class EqSceneClipTest : public ::testing::Test {
 protected:
  EqSceneClipTest() { SetEqSnapshotForms(&EqDocSnapshotForms()); }
  ~EqSceneClipTest() override { SetEqSnapshotForms(nullptr); }

  static void Fill(eq_model_test::ModelFixture& doc, std::initializer_list<const char*> names) {
    doc.set.AddInstrument(nullptr, -1, 1);
    doc.set.AddInstrument(nullptr, -1, 13);
    for (const char* name : names) {
      const auto at = static_cast<size_t>(doc.set.InsertScene(nullptr, doc.set.SceneCount(), doc.set.NewScene()));
      doc.set.SetSceneName(nullptr, at, name);
    }
  }
  static std::vector<std::string> Names(const CEqScnSet& set) {
    std::vector<std::string> names;
    for (size_t s = 0; s < set.SceneCount(); ++s) names.emplace_back(set.Scene(s)->Name().View());
    return names;
  }

  eq_model_test::ModelFixture source;
  eq_model_test::ModelFixture target;
};

TEST_F(EqSceneClipTest, ScenesCopiedInOneSetPasteIntoAnother) {
  Fill(source, {"Open", "Sweep", "Close"});
  Fill(target, {"A", "B"});
  source.set.AddStep(nullptr, 2, 1, 0);
  source.set.SetStepLevel(nullptr, 2, 1, 0, 0, 40000);
  const size_t picked[] = {0, 2};
  const Bytes item = WriteSceneClip(source.set, picked, "spot");
  const auto scenes = ReadSceneClip(item);
  ASSERT_TRUE(scenes);
  ASSERT_EQ(scenes->size(), 2u);
  EXPECT_EQ(scenes->at(0).equipment_id.View(), "spot");
  EXPECT_EQ(InsertSceneClip(target.set, &target.undo, 1, *scenes), (std::vector<size_t>{1, 2}));
  EXPECT_EQ(Names(target.set), (std::vector<std::string>{"A", "Open", "Close", "B"}));
  ASSERT_NE(target.set.GetStep(2, 1, 0, 0), nullptr);
  EXPECT_EQ(target.set.GetStep(2, 1, 0, 0)->Level(), 40000);

  for (size_t keep : {item.size() - 1, item.size() / 2, size_t{7}}) {
    EXPECT_FALSE(ReadSceneClip(std::span(item).first(keep))) << keep;
  }
}

TEST_F(EqSceneClipTest, ReplaceDropCopiesOnlyLfosOfTheSameEquipment) {
  Fill(source, {"S0", "S1"});
  Fill(target, {"T0", "T1", "T2"});
  source.set.SetLfoDepth(nullptr, 0, 1, 2, 70);
  source.set.SetLfoDepth(nullptr, 1, 0, 0, 30);
  target.set.AddStep(nullptr, 2, 0, 0);
  const size_t both[] = {0, 1};
  const auto scenes = ReadSceneClip(WriteSceneClip(source.set, both, "spot"));
  ASSERT_TRUE(scenes);

  // Another module name: nothing changes, the rows are still reached.
  EXPECT_EQ(ReplaceSceneLfos(target.set, nullptr, 0, *scenes, "wash"), (std::vector<size_t>{0, 1}));
  EXPECT_EQ(target.set.GetLfo(0, 1, 2)->Value().depth, 0);

  // Near the end: only the existing scene 2 is written, none appended.
  EXPECT_EQ(ReplaceSceneLfos(target.set, nullptr, 2, *scenes, "spot"), (std::vector<size_t>{2}));
  EXPECT_EQ(target.set.SceneCount(), 3u);
  EXPECT_EQ(target.set.GetLfo(2, 1, 2)->Value().depth, 70);
  EXPECT_EQ(target.set.Scene(2)->Name().View(), "T2");
  EXPECT_NE(target.set.GetStep(2, 0, 0, 0), nullptr);  // the steps stay
}

TEST(EqSceneRows, MovingRowsTwoAndThreeToSixLandsAtFour) {
  const size_t selected[] = {2, 3};
  EXPECT_EQ(EqMoveDropRow(6, selected), 4u);
  EXPECT_EQ(EqMoveDropRow(1, selected), 1u);
  EXPECT_EQ(EqMoveDropRow(3, selected), 2u);  // between the two: they stay where they were
}

TEST(EqSceneRows, SelectingKeepsTheRowNearWhereTheOldOneStood) {
  struct Case {
    int32_t next, previous, first, visible, rows, expected;
  };
  const Case cases[] = {
      {10, -1, 0, 8, 40, 8},  // nothing selected: two rows above stay in view
      {11, 10, 6, 8, 40, 7},  // one down, old at position 4: the list follows
      {9, 10, 6, 8, 40, 6},   // one up from position 4: held one row lower
      {7, 6, 6, 8, 40, 6},    // one down from the top row: keeps one above
      {39, -1, 0, 8, 40, 32}, // never past the end
      {1, -1, 0, 8, 40, 0},   // never above the start
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EqSceneScrollRow(c.next, c.previous, c.first, c.visible, c.rows), c.expected)
        << c.next << " from " << c.previous;
  }
}

TEST(EqFxRows, DragItemRoundTripsAndShortOnesAreRefused) {
  const SEqFxDrag drag{0x0102030405060708, 0x1112131415161718, 5};
  const auto bytes = drag.Encode();
  EXPECT_EQ(bytes[0], 0x01);
  EXPECT_EQ(bytes[19], 5);
  EXPECT_EQ(bytes[23], 0);
  const auto back = SEqFxDrag::Decode(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->process, drag.process);
  EXPECT_EQ(back->window, drag.window);
  EXPECT_EQ(back->row, 5u);
  EXPECT_FALSE(SEqFxDrag::Decode(std::span(bytes).first(23)));
}

TEST(EqFxRows, DropsNextToTheRowDoNothing) {
  EXPECT_FALSE(EqFxDropRow(2, 2));
  EXPECT_FALSE(EqFxDropRow(2, 3));
  EXPECT_EQ(EqFxDropRow(2, 5), 4u);
  EXPECT_EQ(EqFxDropRow(2, 0), 0u);
}

TEST(EqFxRows, DoubleClicksToggleThenMakeCurrent) {
  using Act = CEqFxClicks::Act;
  CEqFxClicks clicks;
  EXPECT_EQ(clicks.Click(1, false), Act::kClearCurrent);
  EXPECT_EQ(clicks.Click(1, true), Act::kToggle);
  EXPECT_EQ(clicks.Click(1, true), Act::kActivateCurrent);
  EXPECT_EQ(clicks.Click(1, true), Act::kActivateCurrent);
  EXPECT_EQ(clicks.Click(1, false), Act::kClearCurrent);
  EXPECT_EQ(clicks.Click(1, true), Act::kToggle);
  // A double click on another row is a first click there.
  EXPECT_EQ(clicks.Click(2, true), Act::kClearCurrent);
}

}  // namespace
}  // namespace eq_list_clips_test
