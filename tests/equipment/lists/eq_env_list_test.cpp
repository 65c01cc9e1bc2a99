// The step grid: paste placement and appending, level entry by unit and
// relative edits, bottom-up deletion, and the running-step markers, which
// redraw only the cells whose marker moved.
#include "equipment/lists/eq_env_list.h"

#include <gtest/gtest.h>

#include "tests/equipment/lists/eq_lists_support.h"
#include "ui/menus/menu.h"

namespace eq_env_list_test {
namespace {

class EqEnvListTest : public eq_lists_test::ListsTest {
 protected:
  // Hands the list to the fixture's `panes` and returns a reference to it. The reference is taken
  // before the move because `list` is null afterwards. The scene is set last, so the steps a test
  // wants to see are best in place before the call.
  CEqEnvList& Make(size_t control) {
    auto list = std::make_unique<CEqEnvList>(window.get(), window.get(), set, &runner);
    list->SetFrame({0, 0, 800, 380});
    CEqEnvList& made = *list;
    panes = std::move(list);
    made.SetControl(static_cast<int32_t>(control));
    made.SetScene(0);
    return made;
  }
  std::vector<std::array<int32_t, 2>> Selected(const CEqEnvList& list) const { return list.SelectedCells(); }
};

// The copied cells (2, 3) and (4, 5) have their top-left corner at (2, 3). Pasting at (0, 0)
// shifts both by two columns and three rows, so they land on (0, 0) and (2, 2), and the gap
// between them is kept.
TEST_F(EqEnvListTest, PasteLandsTheCopiedCornerOnTheSelection) {
  Build(5, 1);
  for (size_t u = 0; u < 5; ++u) Steps(u, eq_lists_test::kNarrow, {1, 2, 3, 4, 5, 6});
  // 200 and 150 occur nowhere else in the tracks, which hold 1 to 6, so finding them at the target
  // proves the paste.
  set.SetStepLevel(nullptr, 0, 2, eq_lists_test::kNarrow, 3, 200);
  set.SetStepLevel(nullptr, 0, 4, eq_lists_test::kNarrow, 5, 150);
  CEqEnvList& list = Make(eq_lists_test::kNarrow);
  ASSERT_EQ(list.Rows(), 6);
  list.ClearSelection();
  list.AddToSelection({2, 3});
  list.AddToSelection({4, 5});
  ASSERT_TRUE(list.Copy());
  list.SelectCell({0, 0});
  const size_t undo_before = UndoCount();
  EXPECT_EQ(list.Paste(), 2u);
  EXPECT_EQ(Level(0, eq_lists_test::kNarrow, 0), 200u);
  EXPECT_EQ(Level(2, eq_lists_test::kNarrow, 2), 150u);
  EXPECT_EQ(Selected(list), (std::vector<std::array<int32_t, 2>>{{0, 0}, {2, 2}}));
  EXPECT_EQ(UndoCount(), undo_before + 1);  // one step for the whole paste
}

TEST_F(EqEnvListTest, PastePastATracksEndAppendsAndSelectsTheNewStep) {
  Build(2, 1);
  Steps(0, eq_lists_test::kNarrow, {10, 20, 30});
  Steps(1, eq_lists_test::kNarrow, {40});
  CEqEnvList& list = Make(eq_lists_test::kNarrow);
  list.ClearSelection();
  list.AddToSelection({0, 0});
  list.AddToSelection({1, 0});
  ASSERT_TRUE(list.Copy());
  // The 10 copied from instrument 0 replaces the 30 in row 2. Instrument 1 has one step only, so
  // its 40 becomes a new step in row 1 instead of leaving a hole.
  list.SelectCell({0, 2});  // instrument 1 has no row 2: its step goes to the end
  EXPECT_EQ(list.Paste(), 2u);
  EXPECT_EQ(set.Scene(0)->Track(1, eq_lists_test::kNarrow)->StepCount(), 2u);
  EXPECT_EQ(Level(1, eq_lists_test::kNarrow, 1), 40u);
  EXPECT_EQ(Level(0, eq_lists_test::kNarrow, 2), 10u);
  // The cells come row by row, so (1, 1) stands before (0, 2) although its column is higher.
  EXPECT_EQ(Selected(list), (std::vector<std::array<int32_t, 2>>{{1, 1}, {0, 2}}));
}

TEST_F(EqEnvListTest, MalformedPasteChangesNothing) {
  Build(1, 1);
  Steps(0, eq_lists_test::kNarrow, {10});
  CEqEnvList& list = Make(eq_lists_test::kNarrow);
  const std::vector<uint8_t> cut = {'F', 'O', 'R', 'M', 0, 0, 0, 16, 'Z', 'O'};
  const size_t undo_before = UndoCount();
  // A refused paste returns 0 and must not leave an empty undo step behind either.
  EXPECT_EQ(list.PasteItems(cut, cut), 0u);
  EXPECT_EQ(UndoCount(), undo_before);
  EXPECT_EQ(Level(0, eq_lists_test::kNarrow, 0), 10u);
}

TEST_F(EqEnvListTest, HalfInPercentIsTheMiddleLevelOfEitherWidth) {
  Build(1, 1);
  Steps(0, eq_lists_test::kNarrow, {0});
  Steps(0, eq_lists_test::kWide, {0});
  CEqEnvList& list = Make(eq_lists_test::kNarrow);
  list.SetLevelUnit(EqLevelUnit::kPercent);
  // Half of 255 is 127.5 and half of 65535 is 32767.5; both are rounded up, to 128 and 32768.
  list.FixLevel({0, 0}, 50);
  EXPECT_EQ(Level(0, eq_lists_test::kNarrow, 0), 128u);
  list.SetControl(eq_lists_test::kWide);
  list.FixLevel({0, 0}, 50);
  EXPECT_EQ(Level(0, eq_lists_test::kWide, 0), 32768u);
}

TEST_F(EqEnvListTest, RelativeLevelEditsHoldAtTheTop) {
  Build(2, 1);
  Steps(0, eq_lists_test::kNarrow, {100});
  Steps(1, eq_lists_test::kNarrow, {250});
  CEqEnvList& list = Make(eq_lists_test::kNarrow);
  list.SetRelativeLevels(true);
  list.ClearSelection();
  list.AddToSelection({0, 0});
  list.AddToSelection({1, 0});
  // Going from 100 to 110 is a change of +10 for the whole selection. The other cell would reach
  // 260 and is held at 255 rather than wrapping round.
  list.FixLevel({0, 0}, 110);
  EXPECT_EQ(Level(0, eq_lists_test::kNarrow, 0), 110u);
  EXPECT_EQ(Level(1, eq_lists_test::kNarrow, 0), 255u);
  // Absolute again: the selection takes the value itself.
  list.SetRelativeLevels(false);
  // Both cells are still selected, so the value given for instrument 1 is checked on instrument 0.
  list.FixLevel({1, 0}, 7);
  EXPECT_EQ(Level(0, eq_lists_test::kNarrow, 0), 7u);
}

TEST_F(EqEnvListTest, RepeatedEditsOfOneFieldShareAnUndoStep) {
  Build(2, 1);
  Steps(0, eq_lists_test::kNarrow, {10}, 5, 0);
  Steps(1, eq_lists_test::kNarrow, {20}, 7, 0);
  CEqEnvList& list = Make(eq_lists_test::kNarrow);
  list.ClearSelection();
  list.AddToSelection({0, 0});
  list.AddToSelection({1, 0});
  list.SetGangMode(0);
  const size_t undo_before = UndoCount();
  // Delays are kept in tenths of a second. Taking instrument 0 from 5 to 8 is a change of +3 in
  // all, and instrument 1 follows from 7 to 10, keeping its distance.
  list.FixDelay({0, 0}, 0.6);  // a field stepped twice: one step
  list.FixDelay({0, 0}, 0.8);
  EXPECT_EQ(set.GetStep(0, 1, eq_lists_test::kNarrow, 0)->Delay(), 10);
  EXPECT_EQ(UndoCount(), undo_before + 1);
  list.FixFade({0, 0}, 1.0);  // another field: a step of its own
  EXPECT_EQ(UndoCount(), undo_before + 2);
  // The first replay takes back the fade, the second both delay edits at once, which returns the
  // delays to 5 and 7.
  ASSERT_TRUE(owner.undo.Replay(false));
  ASSERT_TRUE(owner.undo.Replay(false));
  EXPECT_EQ(set.GetStep(0, 0, eq_lists_test::kNarrow, 0)->Delay(), 5);
  EXPECT_EQ(set.GetStep(0, 1, eq_lists_test::kNarrow, 0)->Delay(), 7);
}

TEST_F(EqEnvListTest, DeletingARectangleKeepsTheOtherSteps) {
  Build(2, 1);
  Steps(0, eq_lists_test::kNarrow, {10, 11, 12, 13});
  Steps(1, eq_lists_test::kNarrow, {20, 21, 22, 23});
  CEqEnvList& list = Make(eq_lists_test::kNarrow);
  list.ClearSelection();
  for (const int32_t row : {1, 2}) {
    list.AddToSelection({0, row});
    list.AddToSelection({1, row});
  }
  // The order of removal matters. Were row 1 removed first, 12 would move up into it and 13 into
  // row 2, and removing row 2 would then take 13 and leave 12. Going from the bottom up leaves 10
  // and 13.
  list.DeleteSelected();
  EXPECT_EQ(set.Scene(0)->Track(0, eq_lists_test::kNarrow)->StepCount(), 2u);
  EXPECT_EQ(Level(0, eq_lists_test::kNarrow, 1), 13u);
  EXPECT_EQ(Level(1, eq_lists_test::kNarrow, 0), 20u);
  EXPECT_EQ(Level(1, eq_lists_test::kNarrow, 1), 23u);
  EXPECT_EQ(list.Rows(), 2);
}

TEST_F(EqEnvListTest, TheEditMenusDeleteReachesTheList) {
  Build(1, 1);
  Steps(0, eq_lists_test::kNarrow, {10, 11, 12});
  CEqEnvList& list = Make(eq_lists_test::kNarrow);
  list.SelectCell({0, 1});
  LMenu menu(nullptr, "Edit");
  LMenuItem item(&menu, "Delete", LStdCmd_Delete);
  // Sends the list the message a chosen menu item gives, with the item as its source, so the
  // command has to find its way to the deletion inside the list. Row 1 held 11; afterwards 12 has
  // moved up into it.
  LMessage(LMenuItem_Selected, &item, &list).Send();
  ASSERT_EQ(set.Scene(0)->Track(0, eq_lists_test::kNarrow)->StepCount(), 2u);
  EXPECT_EQ(Level(0, eq_lists_test::kNarrow, 1), 12u);
}

TEST_F(EqEnvListTest, CellsWithoutAStepCannotBeSelected) {
  Build(2, 1);
  Steps(0, eq_lists_test::kNarrow, {10, 11});
  Steps(1, eq_lists_test::kNarrow, {20});
  CEqEnvList& list = Make(eq_lists_test::kNarrow);
  list.ClearSelection();
  // Instrument 0 gives the grid two rows, so cell (1, 1) exists on the grid but has no step behind
  // it. Adding it must leave the selection as it was.
  list.AddToSelection({1, 1});
  list.AddToSelection({0, 1});
  EXPECT_EQ(Selected(list), (std::vector<std::array<int32_t, 2>>{{0, 1}}));
}

TEST_F(EqEnvListTest, MarkersFollowPlaybackRedrawingOnlyWhatMoved) {
  Build(3, 1);
  // Instrument 0 moves on after 1 s; the others hold their first step.
  Steps(0, eq_lists_test::kNarrow, {10, 20}, 10, 0);
  Steps(1, eq_lists_test::kNarrow, {30}, 0, 0);
  Steps(2, eq_lists_test::kNarrow, {40}, 0, 0);
  CEqEnvList& list = Make(eq_lists_test::kNarrow);
  runner.StartScene(0);
  Turn(23);
  // One turn is needed after the start for the runner to have positions to show. The count
  // returned is that of cells redrawn, here one for each instrument.
  EXPECT_EQ(list.UpdateMarkers(), 3u);  // every marker appears
  EXPECT_EQ(list.CurrentStep(0), 0);
  EXPECT_EQ(list.UpdateMarkers(), 0u);  // nothing moved: nothing drawn
  // Fifty turns of 23 ms are 1150 ms, past the 1 s delay of instrument 0's first step but well
  // short of a second such delay.
  for (int turn = 0; turn < 50; ++turn) Turn(23);
  EXPECT_EQ(list.UpdateMarkers(), 2u);  // instrument 0's old and new row
  EXPECT_EQ(list.CurrentStep(0), 1);
  EXPECT_EQ(list.CurrentStep(1), 0);
}

TEST_F(EqEnvListTest, TheHeaderNumbersRowsAndLinesCaptionsUpWithTheFields) {
  Build(1, 1);
  Steps(0, eq_lists_test::kNarrow, {1, 2, 3});
  CEqEnvList& list = Make(eq_lists_test::kNarrow);
  const EqEnvColumns columns = list.FieldColumns();
  EXPECT_LT(columns[0], columns[1]);
  EXPECT_LT(columns[1], columns[2]);
  CEqEnvHeadList header(window.get(), window.get());
  header.SetFrame({0, 0, 300, 300});
  header.SetRowCount(list.Rows());
  // Takes the grid's own cell height and field columns, so that captions stand over the fields and
  // numbers beside their rows.
  header.SetGeometry(list.CellHeight(), columns);
  EXPECT_EQ(header.Rows(), 3);
  EXPECT_EQ(header.CellHeight(), list.CellHeight());
  // Row 2 counts from zero, so the cell prepared for it shows the number 3.
  auto* cell = dynamic_cast<CEqEnvHeadCell*>(header.PrepareCellAt({0, 2}));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->Number().Text(), "3");
  for (size_t n = 0; n < columns.size(); ++n) EXPECT_EQ(cell->Caption(n).Frame().left, columns[n]) << n;
}

}  // namespace
}  // namespace eq_env_list_test
