// The pair-list view: its cell (the numbers it shows, the name field, the
// layout that follows the names flag), the columns that follow the patch set,
// edits made in the cells with their undo steps, deleting a selection,
// renamed channels and the highlights of presses and focus.
#include "sequencing/patchbay_views/patch_alt_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/runtime/mouse_state.h"
#include "tests/support/layout_support.h"
#include "tests/support/window_support.h"
#include "ui/menus/menu.h"
#include "ui/panes/ui_root_handler.h"
#include "ui/undo/undo_queue.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace patch_alt_list_test {

namespace {

// The window's handler: its undo queue sees every message first; above it
// the root handler, which hands out the focus.
class UndoHost : public LHandler {
 public:
  explicit UndoHost(LHandler* root) : LHandler(root) {}
  LMessage Handle(const LMessage& in) override {
    // An empty message means it was dealt with; whatever the queue does not take goes on to the
    // root handler.
    if (queue.Handle(in)) return LMessage::Empty();
    return LHandler::Handle(in);
  }
  CUNDOQ queue;
};

using Pairs = std::vector<std::pair<uint16_t, uint16_t>>;

Pairs PairsOf(const CPatchSet& set) {
  Pairs pairs;
  for (const SPatchPair& pair : set.Pairs()) pairs.emplace_back(pair.input, pair.output);
  return pairs;
}

// A module window at (100, 100) holding the view, with the pairs given.
class PatchAltListTest : public window_support::WindowTest {
 protected:
  // Call it first in a test. The pairs are assigned without an editor, so the undo queue starts
  // empty and a failing Replay later proves that the test's own steps are used up.
  void Open(const Pairs& pairs) {
    layout_support::UseAppResources();
    CPatchPairList list;
    for (const auto& [input, output] : pairs) list.AddPair({input, output});
    set.Assign(nullptr, list);
    // The host is the window's handler, which puts its undo queue on the way of messages sent up
    // from the cells.
    window = std::make_unique<LFrame>(&host, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
    window->SetBounds({100, 100, 700, 400});
    window->SelectWindow();
    view = std::make_unique<CPatchAltFrame>(window.get(), set, nullptr);
    view->SetFrame({0, 0, 600, 300});
  }
  void TearDown() override {
    // The view goes before the window it lies in, and both before the base class tears down.
    view.reset();
    window.reset();
    WindowTest::TearDown();
  }
  CPatchAltList& List() { return view->List(); }

  // The live cell of a column (made live by focusing it).
  CPatchCell& LiveCell(int32_t column) {
    List().RequestFocus();
    List().FocusCellAt({column, 0});
    // The reference ends with this function, yet tests keep using the returned cell, even after
    // making another column live.
    CCellListPane::CellRef ref(List(), {column, 0}, true);
    EXPECT_TRUE(ref.IsLive());
    return *static_cast<CPatchCell*>(ref.Frame());
  }
  // A value typed into a field of a live cell and fixed.
  static void Fix(CPatchCell& cell, CNumVol& field, float value) {
    // The value has to be in the field before the message goes out, because the message carries
    // the field and not the number.
    field.SetValue(value);
    LMessage(CNumVol_Fix, &field, &cell).Send();
  }
  // The prototype loaded for a column.
  CPatchCell& Shown(int32_t column) { return *static_cast<CPatchCell*>(List().PrepareCellAt({column, 0})); }

  void Press(int32_t column) {
    const CLRect rect = List().CellRect({column, 0});
    const CLPoint origin = List().GlobalToLocal({0, 0});
    // Points just inside the cell's lower left corner, which is in the output row. Subtracting the
    // local position of the global origin turns local into global: with the list at global (100,
    // 100), origin is (-100, -100) and a local x of 2 becomes 102.
    mouse.Update(nullptr, {rect.left + 2 - origin.x, rect.bottom - 4 - origin.y}, 0);
    LMessage(LMouse_Click, &mouse, &List()).Send();
  }
  // Uses the mouse position left by Press, so it has to follow one.
  void Release() { LMessage(LMouse_Release, &mouse, &List()).Send(); }

  CUIRootHandler root;
  UndoHost host{&root};
  LMouseState mouse;
  CPatchSet set;
  std::unique_ptr<LFrame> window;
  std::unique_ptr<CPatchAltFrame> view;
};

TEST(PatchCell, ShowsThePairClampedWithTheOutputsNameOnlyWhereThereIsAnOutput) {
  layout_support::UseAppResources();
  window_support::WindowOwner owner;
  LFrame window(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  {
    CPatchCell cell(&window);
    struct Case {
      uint16_t input, output;
      const char* name;
      float shown_input, shown_output;
      bool name_enabled;
      const char* name_shown;
    };
    const Case cases[] = {
        {3, 7, "Wash", 3, 7, true, "Wash"},
        {0, 0, "ignored", 1, 0, false, ""},  // a source of 0 shows the field's minimum
        {600, 700, "Far", 512, 512, true, "Far"},
    };
    for (const Case& c : cases) {
      // The one cell is reused, so the order of cases matters: the second must clear "Wash" and
      // disable the name field, and the third must enable it again.
      cell.Show(c.input, c.output, c.name, true);
      EXPECT_EQ(cell.Input().GetValue(), c.shown_input) << c.input;
      EXPECT_EQ(cell.Output().GetValue(), c.shown_output) << c.output;
      EXPECT_EQ(cell.Name().IsEnabled(), c.name_enabled) << c.output;
      EXPECT_EQ(cell.Name().GetText(), c.name_shown) << c.output;
    }
  }
}

TEST(PatchCell, HidingTheNameNarrowsTheCellAndOnlyAResizeLaysItOutAgain) {
  layout_support::UseAppResources();
  window_support::WindowOwner owner;
  LFrame window(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  {
    CPatchCell cell(&window);
    // Measured while the name still shows; this width also serves for the layout checks further
    // down, after the name is shown again.
    const int32_t with_name = cell.PrefWidth(0);
    const int32_t height_with_name = cell.PrefHeight(0);
    cell.Name().ChangeState(LPaneState::kHide);
    EXPECT_LT(cell.PrefWidth(0), with_name);
    EXPECT_LT(cell.PrefHeight(0), height_with_name);
    cell.Name().ChangeState(LPaneState::kShow);

    cell.SetFrame({0, 0, with_name, 80});
    const CLRect placed = cell.Input().Frame();
    EXPECT_FALSE(placed.IsEmpty());
    cell.Input().SetFrame({1, 1, 2, 2});  // the layout would place it back
    // Still with_name wide and 80 high, only at another place. The next call makes it 81 high, and
    // that single pixel is enough to lay it out again.
    cell.SetFrame({50, 20, 50 + with_name, 100});
    EXPECT_EQ(cell.Input().Frame(), (CLRect{1, 1, 2, 2})) << "moved, not resized";
    cell.SetFrame({50, 20, 50 + with_name, 101});
    EXPECT_EQ(cell.Input().Frame(), placed);
  }
}

TEST(PatchCell, NamesAreClippedToElevenCharacters) {
  // The cut falls after the second space, which is kept: the result is not trimmed.
  EXPECT_EQ(ClipChannelName("Front Wash Left"), "Front Wash ");
  EXPECT_EQ(ClipChannelName("Wash"), "Wash");
  // Each of these letters takes two bytes in UTF-8, so a cut after eleven bytes would split the
  // sixth letter.
  EXPECT_EQ(ClipChannelName("Ääääääääääää"), "Äääääääääää") << "characters, not bytes";
}

TEST_F(PatchAltListTest, ColumnsFollowThePairs) {
  Open({{1, 3}, {2, 4}, {5, 0}});
  EXPECT_EQ(List().Rows(), 1);
  EXPECT_EQ(List().Columns(), 3);
  EXPECT_EQ(Shown(1).Output().GetValue(), 4.0f);

  set.InsertPair(nullptr, 1, {9, 9});
  EXPECT_EQ(List().Columns(), 4);
  EXPECT_EQ(List().SelectedPairs(), (std::vector<uint32_t>{1})) << "the new column alone";
  EXPECT_EQ(Shown(1).Input().GetValue(), 9.0f);

  set.RemovePair(nullptr, 0);
  EXPECT_EQ(List().Columns(), 3);
  // The inserted pair moved from column 1 to column 0 when the pair before it went.
  EXPECT_EQ(Shown(0).Input().GetValue(), 9.0f);

  CPatchCell& live = LiveCell(1);
  // The edit goes to the set alone, so the live cell can only learn of it through the set's
  // notice.
  set.SetPairOut(nullptr, 1, 12, false);
  EXPECT_EQ(live.Output().GetValue(), 12.0f) << "a changed pair reloads its live cell";

  set.DisconnectAll(nullptr);
  // One column for each disconnected input; straight paths need no pairs, so the next edit leaves
  // no columns.
  EXPECT_EQ(List().Columns(), 512);
  set.MakeStraight(nullptr);
  EXPECT_EQ(List().Columns(), 0);
}

TEST_F(PatchAltListTest, FixingOneFieldTwiceIsOneStepAndAnotherColumnStartsANewOne) {
  Open({{1, 3}, {2, 4}});
  CPatchCell& first = LiveCell(0);
  Fix(first, first.Input(), 7);
  Fix(first, first.Input(), 8);
  EXPECT_EQ(PairsOf(set), (Pairs{{8, 3}, {2, 4}}));
  CPatchCell& second = LiveCell(1);
  Fix(second, second.Input(), 9);
  // The same column but another field, so it does not merge with the input edit: three steps in
  // all, undone one by one below.
  Fix(second, second.Output(), 0);  // no output
  EXPECT_EQ(PairsOf(set), (Pairs{{8, 3}, {9, 0}}));

  ASSERT_TRUE(host.queue.Replay(false));
  EXPECT_EQ(PairsOf(set), (Pairs{{8, 3}, {9, 4}}));
  ASSERT_TRUE(host.queue.Replay(false));
  EXPECT_EQ(PairsOf(set), (Pairs{{8, 3}, {2, 4}}));
  ASSERT_TRUE(host.queue.Replay(false));
  EXPECT_EQ(PairsOf(set), (Pairs{{1, 3}, {2, 4}})) << "both fixes of the first input at once";
  EXPECT_FALSE(host.queue.Replay(false));
}

TEST_F(PatchAltListTest, DeletingSelectedColumnsIsOneStep) {
  Open({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}});
  LMenu menu(nullptr, "Edit");
  LMenuItem item(&menu, "Delete", LStdCmd_Delete);
  // With nothing selected the message comes back instead of being used up.
  EXPECT_FALSE(List().Handle(LMessage(LMenuItem_Selected, &item, &List())).IsEmpty()) << "nothing selected";

  // The region is in cells, with right and bottom edges excluded: column 0 here, then columns 2
  // and 3 from {2, 0, 4, 1}.
  CLRegion selection = CLRegion::Create({0, 0, 1, 1});
  selection.Union(CLRect{2, 0, 4, 1});
  List().SetSelection(selection);
  EXPECT_EQ(List().SelectedPairs(), (std::vector<uint32_t>{0, 2, 3}));
  EXPECT_TRUE(List().Handle(LMessage(LMenuItem_Selected, &item, &List())).IsEmpty());
  // The selected indexes mean places in the list before the deletion. Removing 0, 2 and 3 in that
  // order without allowing for the shift would take {4, 4} at index 2 and leave {3, 3} behind.
  EXPECT_EQ(PairsOf(set), (Pairs{{2, 2}, {5, 5}}));
  EXPECT_EQ(List().Columns(), 2);

  ASSERT_TRUE(host.queue.Replay(false));
  EXPECT_EQ(PairsOf(set), (Pairs{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}));
  EXPECT_FALSE(host.queue.Replay(false)) << "one step";
}

TEST_F(PatchAltListTest, RenamingAnOutputRefreshesEveryColumnShowingIt) {
  Open({{1, 7}, {2, 8}, {3, 7}, {4, 0}});
  view->SetShowNames(true);
  CPatchCell& other = LiveCell(2);
  // Made live last, so the focus ends in the column whose name is edited.
  CPatchCell& first = LiveCell(0);
  // Both must be live cells of their own, or the check of the other column would only look at the
  // edited cell again.
  ASSERT_NE(&other, &first);
  first.Name().SetText("Front Wash Left");
  LMessage(LEditText_Change, &first.Name(), &first).Send();
  // Output 7 has name index 6. The stored name is also clipped to eleven characters.
  EXPECT_EQ(set.ChannelName(6).ToString(), "Front Wash ");
  EXPECT_EQ(other.Name().GetText(), "Front Wash ") << "column 2 shows output 7 too";
  EXPECT_EQ(Shown(1).Name().GetText(), "");

  set.SetName(nullptr, 6, "Spot", false);
  EXPECT_EQ(other.Name().GetText(), "Spot");
  EXPECT_EQ(first.Name().GetText(), "Spot");

  List().EditName(3, "Nothing");  // output 0 names no channel
  // Looks through the names of all the other channels, so that a name given for output 0 cannot
  // have landed on a wrong index unnoticed.
  for (uint32_t index = 0; index < CPatchSet::kChannels; ++index) {
    if (index != 6) {
      EXPECT_TRUE(set.ChannelName(index).IsEmpty()) << index;
    }
  }
  EXPECT_FALSE(Shown(3).Name().IsEnabled());
}

TEST_F(PatchAltListTest, ShowingNamesWidensTheColumnsAndAsksForRoom) {
  Open({{1, 7}});
  // Taken while names are still hidden, and used as the width to return to.
  const int32_t narrow = List().CellWidth();
  const int32_t height = List().CellHeight();
  EXPECT_EQ(height, List().Frame().Height()) << "the cells are as high as the list";
  view->SetShowNames(true);
  EXPECT_GT(List().CellWidth(), narrow);
  EXPECT_TRUE(Shown(0).Name().IsVisible());
  view->SetShowNames(false);
  EXPECT_EQ(List().CellWidth(), narrow);
  EXPECT_FALSE(Shown(0).Name().IsVisible());

  // A taller list makes taller cells; a wider one leaves them.
  const CLRect frame = List().Frame();
  List().SetFrame({frame.left, frame.top, frame.right + 40, frame.bottom});
  EXPECT_EQ(List().CellWidth(), narrow);
  List().SetFrame({frame.left, frame.top, frame.right + 40, frame.bottom + 30});
  EXPECT_EQ(List().CellHeight(), List().Frame().Height());
  EXPECT_EQ(List().CellWidth(), narrow);
}

TEST_F(PatchAltListTest, PressesAndFocusHighlightTheirChannels) {
  Open({{1, 7}, {2, 8}});
  Press(1);
  EXPECT_TRUE(set.IsClickHighlight());
  EXPECT_EQ(set.HighlightSide(), CPatchSet::kOutputSide);
  // The highlight holds the channel number as the pair has it, counted from 1, not a name index.
  EXPECT_EQ(set.HighlightChannel(), 8);
  Release();
  EXPECT_FALSE(set.IsClickHighlight());

  CPatchCell& cell = LiveCell(0);  // the input field takes the focus
  EXPECT_TRUE(set.IsFocusHighlight());
  EXPECT_EQ(set.HighlightSide(), CPatchSet::kInputSide);
  EXPECT_EQ(set.HighlightChannel(), 1);
  cell.Output().RequestFocus();
  EXPECT_EQ(set.HighlightSide(), CPatchSet::kOutputSide);
  EXPECT_EQ(set.HighlightChannel(), 7);
  set.SetPairOut(nullptr, 0, 9, false);  // the focused pair changes: the highlight follows
  EXPECT_EQ(set.HighlightChannel(), 9);
  // Letting go of the live cells also ends the focus highlight, with no other field taking the
  // focus.
  List().ReleaseCells();
  EXPECT_FALSE(set.IsFocusHighlight());
}

TEST_F(PatchAltListTest, TheFramesBaselinesAreThoseOfTheCellsFields) {
  Open({{1, 7}});
  // The point carries two heights, not a position: x is the baseline of the input row and y that
  // of the output row.
  const CLPoint baselines = view->TextBaselines();
  CPatchCell& cell = *static_cast<CPatchCell*>(List().PrototypeCell());
  // Field frames are relative to their cell, so the offsets of the scroll pane and the list are
  // added to reach the view's coordinates.
  const int32_t top = view->Scroll().Frame().top + List().Frame().top;
  EXPECT_EQ(baselines.x, top + cell.Input().Frame().top + cell.Input().PrefHeight(-10));
  EXPECT_EQ(baselines.y, top + cell.Output().Frame().top + cell.Output().PrefHeight(-10));
  EXPECT_LT(baselines.x, baselines.y) << "the input row above the output row";
}

}  // namespace

}  // namespace patch_alt_list_test
