// The parallel view: its two lists built from the parallel set and kept in
// step with the patch set on the next turn, edits in the input and output
// cells, Create and Delete in either list as single undo steps, sorting, the
// columns lined up, names and highlights.
#include "sequencing/patchbay_views/patch_para_frame.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "engine/modules/flow_chart_win.h"
#include "foundation/runtime/main_loop.h"
#include "sequencing/patchbay_views/patch_alt_list.h"
#include "sequencing/patchbay_views/patch_list_views.h"
#include "tests/support/layout_support.h"
#include "tests/support/window_support.h"
#include "ui/menus/menu.h"
#include "ui/panes/key_state.h"
#include "ui/panes/ui_root_handler.h"
#include "ui/undo/undo_queue.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace patch_para_frame_test {

namespace {

class UndoHost : public LHandler {
 public:
  explicit UndoHost(LHandler* root) : LHandler(root) {}
  LMessage Handle(const LMessage& in) override {
    if (queue.Handle(in)) return LMessage::Empty();
    return LHandler::Handle(in);
  }
  CUNDOQ queue;
};

using Pairs = std::vector<std::pair<uint16_t, uint16_t>>;

// Copies the set into plain pairs in list order, so a comparison checks the place of each pair as
// well as its numbers.
Pairs PairsOf(const CPatchSet& set) {
  Pairs pairs;
  for (const SPatchPair& pair : set.Pairs()) pairs.emplace_back(pair.input, pair.output);
  return pairs;
}

class PatchParaFrameTest : public window_support::WindowTest {
 protected:
  // Fills the set before the view is made, so the first lists come from the full set and no turn
  // of the main loop is needed. The fill has a null editor and leaves no undo step; the delete
  // test counts on that when its third Replay finds nothing.
  void Open(const Pairs& pairs) {
    layout_support::UseAppResources();
    CPatchPairList list;
    for (const auto& [input, output] : pairs) list.AddPair({input, output});
    set.Assign(nullptr, list);
    window = std::make_unique<LFrame>(&host, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
    window->SetBounds({100, 100, 700, 500});
    window->SelectWindow();
    RegisterPatchListViews();
    std::unique_ptr<CPatchViewFrame> made = MakePatchView(PatchViewMode::kParallel, window.get(), set, &host);
    // For a moment two pointers hold the same frame. If the cast gives null, view stays empty and
    // made still deletes the object; otherwise made has to let go below, or the frame would be
    // deleted twice.
    view.reset(dynamic_cast<CPatchParaFrame*>(made.get()));
    ASSERT_NE(view, nullptr) << "the parallel mode makes a parallel frame";
    made.release();
    view->SetFrame({0, 0, 600, 400});
  }
  void TearDown() override {
    // The view was made with a plain pointer to the window, so it goes first; the base class
    // cleans up last.
    view.reset();
    window.reset();
    WindowTest::TearDown();
  }
  // The main loop's next turn for the panes that asked for one.
  void NextTurn() {
    // Proves that the view asked for a turn before one is played. The message is then sent
    // straight to the root handler, so no real loop has to run.
    ASSERT_TRUE(root.IsWaiting(view.get()));
    LMessage(CMainLoopBase_Deferred, &root, &root).Send();
  }
  CPatchParaInCell* InputShown(int32_t column) {
    return static_cast<CPatchParaInCell*>(view->Inputs().PrepareCellAt({column, 0}));
  }
  // Here k is the grid row, which is the place of the output among those of its input. The result
  // is null where the column has no output at k.
  CPatchParaOutCell* OutputShown(int32_t column, int32_t k) {
    return static_cast<CPatchParaOutCell*>(view->Outputs().PrepareCellAt({column, k}));
  }
  // Gives the list the focus before the cell within it, as a click would, so highlights follow.
  // The cell type is the caller's promise: the cast does not check it.
  template <typename Cell>
  static Cell& Live(CCellListPane& list, CLPoint position) {
    list.RequestFocus();
    list.FocusCellAt(position);
    CCellListPane::CellRef ref(list, position, true);
    EXPECT_TRUE(ref.IsLive());
    return *static_cast<Cell*>(ref.Frame());
  }
  // Plays a finished edit. The value goes in first because the message names only the field, not
  // the number.
  static void Fix(LPane& cell, CNumVol& field, float value) {
    field.SetValue(value);
    LMessage(CNumVol_Fix, &field, &cell).Send();
  }
  // Returns true when the target answers with an empty message, which means it took the command.
  // Create goes to the frame itself; Delete goes to one list, the inputs if they have a selection
  // and the outputs otherwise.
  bool Command(const char* command) {
    LMenu menu(nullptr, "Edit");
    LMenuItem item(&menu, "item", command);
    LPane* target = view.get();
    if (StrEqual(command, LStdCmd_Delete)) {
      target = view->Inputs().Selection().IsNull() ? static_cast<LPane*>(&view->Outputs()) : &view->Inputs();
    }
    return target->Handle(LMessage(LMenuItem_Selected, &item, target)).IsEmpty();
  }

  // Members are destroyed in reverse order, so root, host and set outlive the window and view that
  // were given pointers or references to them.
  CUIRootHandler root;
  UndoHost host{&root};
  CPatchSet set;
  std::unique_ptr<LFrame> window;
  std::unique_ptr<CPatchParaFrame> view;
};

TEST_F(PatchParaFrameTest, TheWindowsMakersGiveThePairListAndTheParallelView) {
  Open({{5, 7}});
  // Open made the parallel view through its maker; the pair list's maker.
  std::unique_ptr<CPatchViewFrame> pairs = MakePatchView(PatchViewMode::kPairList, window.get(), set, &host);
  EXPECT_NE(dynamic_cast<CPatchAltFrame*>(pairs.get()), nullptr);
  EXPECT_EQ(pairs->Editor(), &host);
  // Positions grow downwards, so the larger baseline puts the output below the input.
  EXPECT_GT(pairs->OutputBaseline(), pairs->InputBaseline());
  EXPECT_GT(view->OutputBaseline(), view->InputBaseline());
  pairs.reset();
}

TEST_F(PatchParaFrameTest, ListsShowOneColumnPerInputWithItsOutputsBelow) {
  // Inputs 5, 3 and 6 take columns 0, 1 and 2 in the order they first appear. Input 5 has two
  // outputs, hence two grid rows; the pair to 0 gives input 6 a column with nothing below it.
  Open({{5, 7}, {3, 1}, {5, 9}, {6, 0}});
  EXPECT_EQ(view->Inputs().Columns(), 3);
  EXPECT_EQ(view->Outputs().Columns(), 3);
  EXPECT_EQ(view->Outputs().Rows(), 2);
  ASSERT_NE(InputShown(2), nullptr);
  EXPECT_EQ(InputShown(2)->Input().GetValue(), 6.0f);
  ASSERT_NE(OutputShown(0, 1), nullptr);
  EXPECT_EQ(OutputShown(0, 1)->Output().GetValue(), 9.0f);
  EXPECT_EQ(OutputShown(1, 1), nullptr) << "row 3 has one output";
  EXPECT_EQ(OutputShown(2, 0), nullptr) << "row 6 has none";
  EXPECT_EQ(view->Inputs().CellWidth(), view->Outputs().CellWidth()) << "the columns line up";
  view->SetShowNames(true);
  EXPECT_EQ(view->Inputs().CellWidth(), view->Outputs().CellWidth());
  EXPECT_TRUE(OutputShown(0, 0)->Name().IsVisible());
}

TEST_F(PatchParaFrameTest, ChangesOfTheSetReachTheListsOnTheNextTurn) {
  Open({{5, 7}});
  // Two changes, one turn: the list is now (5, 7), (3, 4), (5, 8), so 8 becomes the second output
  // of column 0.
  set.InsertPair(nullptr, 1, {3, 4});
  set.InsertPair(nullptr, 2, {5, 8});
  EXPECT_EQ(view->Inputs().Columns(), 1) << "not yet";
  NextTurn();
  EXPECT_EQ(view->Inputs().Columns(), 2);
  EXPECT_EQ(view->Outputs().Rows(), 2);
  EXPECT_EQ(OutputShown(0, 1)->Output().GetValue(), 8.0f);
  EXPECT_FALSE(root.IsWaiting(view.get()));

  set.SetName(nullptr, 7, "Wash", false);
  set.SetHighlight(CPatchSet::kInputSide, 5);
  EXPECT_FALSE(root.IsWaiting(view.get())) << "names and highlights need no synchronisation";
  set.MakeStraight(nullptr);
  NextTurn();
  // After MakeStraight neither list has anything to show.
  EXPECT_EQ(view->Inputs().Columns(), 0);
  EXPECT_EQ(view->Outputs().Rows(), 0);
}

TEST_F(PatchParaFrameTest, EditingAnInputMovesAllPairsOfItsRow) {
  Open({{5, 7}, {3, 1}, {5, 9}});
  auto& input = Live<CPatchParaInCell>(view->Inputs(), {0, 0});
  EXPECT_TRUE(set.IsFocusHighlight());
  EXPECT_EQ(set.HighlightSide(), CPatchSet::kInputSide);
  EXPECT_EQ(set.HighlightChannel(), 5);
  Fix(input, input.Input(), 8);
  EXPECT_EQ(PairsOf(set), (Pairs{{8, 7}, {3, 1}, {8, 9}}));
  // No turn has passed since the edit to 8, so this is the same cell and the same row. The set
  // changes at once; the columns merge only on the next turn.
  Fix(input, input.Input(), 3);  // onto row 3: the rows merge
  NextTurn();
  EXPECT_EQ(view->Inputs().Columns(), 1);
  EXPECT_EQ(view->Outputs().Rows(), 3);
  EXPECT_EQ(PairsOf(set), (Pairs{{3, 7}, {3, 1}, {3, 9}}));
  ASSERT_TRUE(host.queue.Replay(false));
  EXPECT_EQ(PairsOf(set), (Pairs{{5, 7}, {3, 1}, {5, 9}})) << "both changes of the row undo at once";
}

TEST_F(PatchParaFrameTest, EditingAnOutputAndItsName) {
  Open({{5, 7}, {3, 7}, {5, 9}});
  view->SetShowNames(true);
  auto& other = Live<CPatchParaOutCell>(view->Outputs(), {1, 0});
  // The second Live call moves the focus from output 7 of input 3 to output 9 of input 5, so the
  // highlight must show 9.
  auto& output = Live<CPatchParaOutCell>(view->Outputs(), {0, 1});
  EXPECT_EQ(set.HighlightSide(), CPatchSet::kOutputSide);
  EXPECT_EQ(set.HighlightChannel(), 9);
  Fix(output, output.Output(), 12);
  EXPECT_EQ(PairsOf(set), (Pairs{{5, 7}, {3, 7}, {5, 12}}));
  NextTurn();
  auto& first = Live<CPatchParaOutCell>(view->Outputs(), {0, 0});
  first.Name().SetText("Front");
  LMessage(LEditText_Change, &first.Name(), &first).Send();
  // Names are indexed from 0, so channel 7 has index 6.
  EXPECT_EQ(set.ChannelName(6).ToString(), "Front");
  (void)other;
  // Input 3 also goes to channel 7. The name belongs to the channel, so it shows in this cell too.
  EXPECT_EQ(OutputShown(1, 0)->Name().GetText(), "Front");
}

TEST_F(PatchParaFrameTest, CreateAddsAnOutputToTheFocusedRowOrDuplicatesTheFocusedOutput) {
  Open({{5, 7}, {3, 1}});
  // Nothing has the focus yet, so there is no row to add to and no output to copy.
  EXPECT_FALSE(view->CanCreate());

  Live<CPatchParaInCell>(view->Inputs(), {1, 0});
  EXPECT_TRUE(Command(CAppCmd_Create));
  EXPECT_EQ(PairsOf(set), (Pairs{{5, 7}, {3, 1}, {3, 3}})) << "the row's own input at its end";
  CLPoint focus;
  ASSERT_TRUE(view->Outputs().GetFocusCell(focus));
  // No turn is played here: after Create the grid already has the new cell, since the focus could
  // not stand on it otherwise.
  EXPECT_EQ(focus, (CLPoint{1, 1})) << "the focus goes to the new output";

  view->Inputs().ReleaseCells();
  Live<CPatchParaOutCell>(view->Outputs(), {0, 0});
  EXPECT_TRUE(view->Inputs().Selection().IsNull()) << "the input list lost the focus, and its selection";
  EXPECT_TRUE(Command(CAppCmd_Create));
  // Output 7 was the last of its row, so its copy goes to the end of the list, yet to grid row 1
  // of column 0.
  EXPECT_EQ(PairsOf(set), (Pairs{{5, 7}, {3, 1}, {3, 3}, {5, 7}}));
  ASSERT_TRUE(view->Outputs().GetFocusCell(focus));
  EXPECT_EQ(focus, (CLPoint{0, 1}));

  ASSERT_TRUE(host.queue.Replay(false));
  ASSERT_TRUE(host.queue.Replay(false));
  EXPECT_EQ(PairsOf(set), (Pairs{{5, 7}, {3, 1}}));
}

TEST_F(PatchParaFrameTest, DeleteRemovesSelectedOutputsOrRowsAsOneStep) {
  Open({{5, 7}, {3, 1}, {5, 9}, {4, 4}});
  // Regions are left, top, right, bottom with the last two excluded: column 0, rows 0 and 1, so
  // outputs 7 and 9.
  view->Outputs().SetSelection(CLRegion::Create({0, 0, 1, 2}));
  EXPECT_TRUE(Command(LStdCmd_Delete));
  EXPECT_EQ(PairsOf(set), (Pairs{{5, 0}, {3, 1}, {4, 4}})) << "row 5 stays, disconnected";
  NextTurn();
  EXPECT_EQ(view->Inputs().Columns(), 3);
  EXPECT_EQ(OutputShown(0, 0), nullptr);

  // Columns 1 and 2 are inputs 3 and 4. With an input selection present, Command sends Delete to
  // the input list.
  view->Inputs().SetSelection(CLRegion::Create({1, 0, 3, 1}));
  EXPECT_TRUE(Command(LStdCmd_Delete));
  EXPECT_EQ(PairsOf(set), (Pairs{{5, 0}}));
  ASSERT_TRUE(host.queue.Replay(false));
  ASSERT_TRUE(host.queue.Replay(false));
  EXPECT_EQ(PairsOf(set), (Pairs{{5, 7}, {3, 1}, {5, 9}, {4, 4}}));
  EXPECT_FALSE(host.queue.Replay(false));
}

TEST_F(PatchParaFrameTest, ArrowsMoveTheFocusBetweenAnInputAndTheOutputsBelowIt) {
  Open({{5, 7}, {3, 1}, {5, 9}, {6, 0}});
  LKeyState keys;
  // The key state is updated first because the message carries only a pointer to it.
  const auto arrow = [&](const char* key, CCellListPane& list) {
    platform::KeyEvent event;
    event.characters = key;
    event.characters_ignoring_modifiers = key;
    keys.Update(std::move(event));
    LMessage(LKeyboard_Down, &keys, &list).Send();
  };
  const char* const down = "\xEF\x9C\x81";  // U+F701
  const char* const up = "\xEF\x9C\x80";    // U+F700
  CLPoint focus;

  Live<CPatchParaInCell>(view->Inputs(), {0, 0});
  arrow(down, view->Inputs());
  ASSERT_TRUE(view->Outputs().GetFocusCell(focus));
  EXPECT_EQ(focus, (CLPoint{0, 0}));
  EXPECT_EQ(set.HighlightChannel(), 7);
  arrow(down, view->Outputs());  // inside the grid
  ASSERT_TRUE(view->Outputs().GetFocusCell(focus));
  EXPECT_EQ(focus, (CLPoint{0, 1}));
  // Two presses are needed from row 1: this one stops at row 0, and the next leaves the grid for
  // the input above.
  arrow(up, view->Outputs());
  ASSERT_TRUE(view->Outputs().GetFocusCell(focus));
  EXPECT_EQ(focus, (CLPoint{0, 0})) << "still in the grid";
  arrow(up, view->Outputs());  // from the first row up to the input
  ASSERT_TRUE(view->Inputs().GetFocusCell(focus));
  EXPECT_EQ(focus, (CLPoint{0, 0}));
  EXPECT_EQ(set.HighlightSide(), CPatchSet::kInputSide);

  Live<CPatchParaInCell>(view->Inputs(), {2, 0});  // row 6 has no outputs
  arrow(down, view->Inputs());
  ASSERT_TRUE(view->Inputs().GetFocusCell(focus));
  EXPECT_EQ(focus, (CLPoint{2, 0}));
}

TEST_F(PatchParaFrameTest, SortingOutputsIsOneStepAndTheGridFollows) {
  Open({{5, 9}, {3, 1}, {5, 7}});
  EXPECT_TRUE(view->SortOutputs());
  // Row 5 owns list places 0 and 2. Sorting writes 7 and 9 into those places, and the pair of
  // input 3 between them does not move.
  EXPECT_EQ(PairsOf(set), (Pairs{{5, 7}, {3, 1}, {5, 9}}));
  NextTurn();
  EXPECT_EQ(OutputShown(0, 0)->Output().GetValue(), 7.0f);
  EXPECT_EQ(OutputShown(0, 1)->Output().GetValue(), 9.0f);
  ASSERT_TRUE(host.queue.Replay(false));
  EXPECT_EQ(PairsOf(set), (Pairs{{5, 9}, {3, 1}, {5, 7}}));
}

}  // namespace

}  // namespace patch_para_frame_test
