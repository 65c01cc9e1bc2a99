// The merge window's list: a mode chosen in a selected row goes to every
// selected row, in an unselected row to that row alone, and record changes
// from elsewhere show in the rows. The time-parameter list keeps the items'
// flags in step with its selection.
#include "equipment/window/eq_merge_win.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "equipment/model/eq_merge_records.h"
#include "equipment/module_registry.h"
#include "equipment/window/eq_time_param_win.h"
#include "tests/support/layout_support.h"
#include "tests/support/window_support.h"

namespace eq_merge_win_test {
namespace {

// The records are filled through the Raw setters before a CRecNotifier takes over the tree. The
// running index n gives the items the order of the list, so the third pair becomes item 2, which
// the tests address as row 2.
LRecPtr MergeRecord(std::initializer_list<std::pair<const char*, uint8_t>> controls) {
  RegisterEquipmentModules();
  LRecPtr merge = LRec::Create(&EqMergeSetSchema());
  uint32_t n = 0;
  for (const auto& [name, mode] : controls) {
    LRecPtr control = LRec::Create(&EqMergeControlSchema());
    control->SetStringRaw(kEqmcName, LStr(name));
    control->SetSlotRaw(kEqmcMode, mode);
    merge->InsertItemRaw(kEqmsControls, n++, std::move(control));
  }
  return merge;
}

// Reads the modes back from the records and not from the cells, so a test sees what reached the
// model.
std::vector<int> Modes(const LRec& merge) {
  std::vector<int> out;
  for (uint32_t i = 0; i < merge.ItemCount(kEqmsControls); ++i)
    out.push_back(merge.Item(kEqmsControls, i)->GetU8(kEqmcMode));
  return out;
}

class EqMergeWin : public window_support::WindowTest {
 protected:
  void SetUp() override { layout_support::UseAppResources(); }

  // Chooses `mode` in the pop-up of `row` as the user would.
  static void Choose(CEqMergeList& list, int32_t row, int32_t mode) {
    CCellListPane::CellRef ref(list, {0, row}, false);
    auto* cell = dynamic_cast<CEqMergeCell*>(ref.Frame());
    // A failed ASSERT leaves only this helper: the calling test goes on and compares records that
    // were not changed.
    ASSERT_NE(cell, nullptr);
    // The cell must hold the data of this row before the mode is picked, because the change is
    // sent on behalf of the row the cell stands for.
    ASSERT_TRUE(list.LoadCell(*cell, {0, row}));
    cell->Mode().Select(mode);
    LMessage(LPopupList_Changed, &cell->Mode(), cell).Send();
  }
  static void SelectRows(CEqMergeList& list, std::initializer_list<int32_t> rows) {
    CLRegion selection;
    // Rectangles are half open: row 3 becomes {0, 3, 1, 4}, one cell in column 0. An empty list
    // leaves the region empty and so clears the selection, as the third case below needs.
    for (const int32_t row : rows) selection.Union(CLRect{0, row, 1, row + 1});
    list.SetSelection(selection);
  }

  window_support::WindowOwner owner;
  CRecNotifier holder{MergeRecord({{"Pan", 1}, {"Tilt", 1}, {"Dimmer", 1}, {"Zoom", 1}})};
};

TEST_F(EqMergeWin, ModeGoesToEverySelectedRowOrToItsOwnRowAlone) {
  struct Case {
    std::initializer_list<int32_t> selected;
    int32_t row;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {{0, 1, 3}, 1, {2, 2, 1, 2}},  // a selected row: all three
      {{0, 1, 3}, 2, {1, 1, 2, 1}},  // an unselected row: only it
      {{}, 0, {2, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    // The holder lives through all the cases, so the modes go back to 1 first. Without this the
    // second case would start from 2, 2, 1, 2, and its expected 1, 1, 2, 1 could not come out.
    for (uint32_t i = 0; i < 4; ++i) holder.Root()->Item(kEqmsControls, i)->SetSlotRaw(kEqmcMode, 1);
    CEqMergeWin window(&owner, nullptr, *holder.Root());
    EXPECT_EQ(window.List().Rows(), 4);
    SelectRows(window.List(), c.selected);
    Choose(window.List(), c.row, 2);
    EXPECT_EQ(Modes(*holder.Root()), c.expected);
  }
}

TEST_F(EqMergeWin, RowsShowTheRecordsAndFollowTheirChanges) {
  CEqMergeWin window(&owner, nullptr, *holder.Root());
  CEqMergeList& list = window.List();
  auto* cell = dynamic_cast<CEqMergeCell*>(list.PrepareCellAt({0, 2}));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->Name().Text(), "Dimmer");
  EXPECT_EQ(cell->Mode().GetSelection(), 1);
  EXPECT_EQ(cell->Mode().CountItems(), 4);
  // This change goes through a notifying setter and past the window. The cell is then prepared
  // again, because the row is expected to show the new mode the next time it is prepared.
  LRecRef(holder.Root()->Item(kEqmsControls, 2)).SetU8(nullptr, kEqmcMode, 3);
  cell = dynamic_cast<CEqMergeCell*>(list.PrepareCellAt({0, 2}));
  EXPECT_EQ(cell->Mode().GetSelection(), 3);
}

TEST_F(EqMergeWin, TimeParamFlagsFollowTheSelection) {
  std::vector<CEqTimeParamItem> items{{LStr("Pan"), false, 0}, {LStr("Tilt"), true, 1}, {LStr("Dimmer"), false, 4}};
  CEqTimeParamWin window(&owner, nullptr, items);
  CEqTimeParamList& list = window.List();
  EXPECT_TRUE(list.Selection().Contains(CLPoint{0, 1}));
  EXPECT_FALSE(list.Selection().Contains(CLPoint{0, 0}));
  EXPECT_EQ(window.Choice(), 0u);
  window.SelectChoice(2);
  EXPECT_EQ(window.Choice(), 2u);
  CLRegion selection;
  selection.Union(CLRect{0, 0, 1, 1});
  selection.Union(CLRect{0, 2, 1, 3});
  // Replaces the whole selection: items 0 and 2 gain their flag and item 1, flagged at the start,
  // loses it. The flags are read from the caller's own vector, which is declared before the window
  // and so outlives it.
  list.SetSelection(selection);
  EXPECT_TRUE(items[0].selected);
  EXPECT_FALSE(items[1].selected);
  EXPECT_TRUE(items[2].selected);
}

TEST_F(EqMergeWin, TimeParamTableWithoutFlagsOpensEmpty) {
  std::vector<CEqTimeParamItem> items{{LStr("Pan"), false, 0}, {LStr("Tilt"), false, 1}};
  CEqTimeParamWin window(&owner, nullptr, items);
  // With no item flagged the list opens with a null region, and opening it must not set a flag of
  // its own either.
  EXPECT_TRUE(window.List().Selection().IsNull());
  EXPECT_FALSE(items[0].selected || items[1].selected);
}

}  // namespace
}  // namespace eq_merge_win_test
