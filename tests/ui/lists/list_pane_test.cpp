// List panes: mouse selection in every mode, inserting and removing rows and
// columns, the selection notification, scrolling and its invalid areas, the
// cell-by-cell drawing, and the auto-scroll of a drag beyond the list on the
// key-repeat rhythm (a manual clock and the headless event loop).
#include "ui/lists/list_pane.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/runtime/main_loop.h"
#include "foundation/runtime/mouse_state.h"
#include "foundation/runtime/root_handler.h"
#include "platform/system/clock.h"
#include "platform/headless/headless_loop.h"
#include "platform/input/key_repeat.h"
#include "tests/support/pane_support.h"
#include "ui/draw/draw_context.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace list_pane_test {

namespace {

using pane_support::TestFrame;

// The list's owner: logs every message the list sends and consumes it.
class Log : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    ids.push_back(in.Id());
    return LMessage::Empty();
  }
  int Count(LEventId id) const {
    int count = 0;
    // The comparison gives a bool, which adds 1 for a match and 0 otherwise.
    for (const std::string& seen : ids) count += seen == id;
    return count;
  }
  std::vector<std::string> ids;
};

// One CellsMoved call. An insertion has a positive count and a removal a negative one, so removing
// two rows at row 4 reads {kRows, 4, -2}. The defaulted comparison lets a test check a whole
// vector of calls at once, order included.
struct Moved {
  int32_t axis;
  int32_t index;
  int32_t count;
  bool operator==(const Moved&) const = default;
};

struct Drawn {
  CLPoint cell;
  CLRect rect;
  bool operator==(const Drawn&) const = default;
};

// Records what the list reports through its virtual hooks. Invalidations also go into the owner's
// log, which puts them in one sequence with the messages, so a test can check which came first.
class TestList : public LListPane {
 public:
  TestList(Log& log, TestFrame& frame, uint32_t mode) : LListPane(&log, &frame, mode), m_log(log) {}

  void DrawCell(LDrawContext& /*context*/, CLPoint cell, const CLRect& cell_rect) override {
    drawn.push_back({cell, cell_rect});
  }
  // Keeps the last call alone, so a test has to read it before the next selection change.
  void SelectionChanged(const CLRegion& changed, const CLRegion& previous) override {
    last_changed = changed;
    last_previous = previous;
  }
  void CellsMoved(int32_t axis, int32_t index, int32_t count) override {
    moves.push_back({axis, index, count});
  }
  void SetSelectionV(const CLRegion& region) override {
    // Shows whether a request got as far as this override. Reset leaves the count alone, so a test
    // compares it with an earlier reading.
    ++set_selection_calls;
    LListPane::SetSelectionV(region);
  }
  void InvalRegion(const CLRegion& region) override {
    m_log.ids.push_back("invalidate");
    // Areas add up over calls, so a test sees the union of what was invalidated since the last
    // Reset, not the separate steps.
    invalid.Union(region);
    LListPane::InvalRegion(region);
  }

  std::vector<Drawn> drawn;
  std::vector<Moved> moves;
  CLRegion invalid;
  CLRegion last_changed;
  CLRegion last_previous;
  int set_selection_calls = 0;

 private:
  Log& m_log;
};

// A 5 x 5 pattern of cells, rows separated by '/', '#' selected.
CLRegion Cells(const std::string& pattern) {
  CLRegion region;
  int32_t column = 0;
  int32_t row = 0;
  for (const char c : pattern) {
    if (c == '/') {
      ++row;
      column = 0;
      continue;
    }
    // Rectangles are half-open: a '#' at column 2 of row 1 becomes {2, 1, 3, 2}, which is exactly
    // one cell.
    if (c == '#') region.Union(CLRect{column, row, column + 1, row + 1});
    ++column;
  }
  return region;
}

// The reverse of Cells. It looks at these 25 positions alone, so a cell selected outside them
// would not show in the text.
std::string Pattern(const CLRegion& region) {
  std::string text;
  for (int32_t row = 0; row < 5; ++row) {
    if (row > 0) text += '/';
    for (int32_t column = 0; column < 5; ++column) text += region.Contains({column, row}) ? '#' : '.';
  }
  return text;
}

// Right and bottom are exclusive: Rect(0, 2, 1, 6) is column 0, rows 2 to 5. The tests use it for
// regions of cells and for areas in pixels alike.
CLRegion Rect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return CLRegion::Create({left, top, right, bottom});
}

// A list of 10 x 10 cells whose 50 x 50 frame sits at (10, 20) of a frame
// with no window, so global points are the list's own coordinates.
class ListTest : public ::testing::Test {
 protected:
  explicit ListTest(uint32_t mode = LListSelTracker::kModeMultiple) : list(log, frame, mode) {
    list.SetFrame({10, 20, 60, 70});
    list.SetCellSize(10, 10);
    list.ChangeState(LPaneState::kShown);
  }

  // Called after the set-up, so that the checks see just the next action. The drawn cells, the
  // last selection change and the call counter are kept.
  void Reset() {
    log.ids.clear();
    list.invalid.SetNull();
    list.moves.clear();
  }

  // The centre of a cell under the current scroll position.
  LMousePoint PointOf(CLPoint cell) const {
    // The 5 is half of the fixture's 10-pixel cell. Unscrolled, cell (2, 3) starts at (30, 50), so
    // its centre is (35, 55).
    const CLRect rect = list.CellRect(cell);
    return {rect.left + 5, rect.top + 5};
  }

  void Mouse(LEventId id, LMousePoint where, uint32_t flags = 0) {
    // The message carries a pointer to this state, so the new position and modifiers must be in it
    // before the message goes out.
    mouse.Update(nullptr, where, flags);
    LMessage(id, &mouse, &list).Send();
  }

  // The order of these members matters: the list takes log and frame in its constructor, so both
  // must be built before it and outlive it.
  LMouseState mouse;
  Log log;
  TestFrame frame{nullptr, {0, 0, 300, 300}};
  TestList list;
};

TEST(ListSelection, ModesTurnClicksAndDragsIntoSelections) {
  constexpr uint32_t kShift = kModifierShift;
  constexpr uint32_t kCommand = kModifierCommand;
  enum Kind { kClick, kDrag };
  struct Step {
    Kind kind;
    CLPoint cell;
    uint32_t flags = 0;
  };
  struct Case {
    const char* what;
    uint32_t mode;
    bool toggle_on_plain_click;
    const char* before;
    std::vector<Step> steps;
    const char* after;
  };
  // A dragged area is the rectangle from the clicked cell to the pointer, not the pointer's path.
  // Mode 2 replaces it on each move, so it can shrink. A toggling drag in mode 3 accumulates: from
  // (0, 2) to (2, 2) and (2, 3) it takes in rows 2 and 3 of columns 0 to 2, including (0, 3),
  // which the pointer never touched, and going back to (0, 2) gives nothing up. Whether the drag
  // adds or removes depends on the state of the cell clicked first.
  const Case kCases[] = {
      {"mode 0 never changes the selection", 0, false, "#..../...../...../...../.....",
       {{kClick, {2, 2}}, {kDrag, {4, 4}}}, "#..../...../...../...../....."},

      {"mode 1: a click selects exactly that cell", 1, false, "#..../...../...../...../.....",
       {{kClick, {1, 1}}}, "...../.#.../...../...../....."},
      {"mode 1: Shift and Command change nothing", 1, false, "#..../...../...../...../.....",
       {{kClick, {3, 2}, kShift | kCommand}}, "...../...../...#./...../....."},
      {"mode 1: a drag moves the cell", 1, false, "...../...../...../...../.....",
       {{kClick, {0, 0}}, {kDrag, {2, 1}}, {kDrag, {3, 3}}}, "...../...../...../...#./....."},

      {"mode 2: a drag spans the rectangle from the click, and shrinks back", 2, false,
       "...../...../...../...../.....", {{kClick, {1, 1}}, {kDrag, {3, 2}}, {kDrag, {2, 1}}},
       "...../.##../...../...../....."},
      {"mode 2: Shift below and right extends from the top-left", 2, false,
       "...../.##../.##../...../.....", {{kClick, {3, 3}, kShift}}, "...../.###./.###./.###./....."},
      {"mode 2: Shift above or left extends from the bottom-right cell", 2, false,
       "...../...../..##./..##./.....", {{kClick, {0, 1}, kShift}}, "...../####./####./####./....."},
      {"mode 2: Command is a plain click", 2, false, "##.../...../...../...../.....",
       {{kClick, {4, 4}, kCommand}}, "...../...../...../...../....#"},

      {"mode 3: a plain click replaces the selection", 3, false, "###../...../...../...../.....",
       {{kClick, {4, 4}}}, "...../...../...../...../....#"},
      {"mode 3: Command-click adds a cell", 3, false, "#..../...../...../...../.....",
       {{kClick, {2, 2}, kCommand}}, "#..../...../..#../...../....."},
      {"mode 3: Command-click on a selected cell removes it", 3, false, "##.../...../...../...../.....",
       {{kClick, {1, 0}, kCommand}}, "#..../...../...../...../....."},
      {"mode 3: an adding drag keeps every cell it crossed", 3, false, "#..../...../...../...../.....",
       {{kClick, {0, 2}, kCommand}, {kDrag, {2, 2}}, {kDrag, {2, 3}}, {kDrag, {0, 2}}},
       "#..../...../###../###../....."},
      {"mode 3: a removing drag removes every cell it crossed", 3, false,
       "...../...../#####/...../.....", {{kClick, {1, 2}, kCommand}, {kDrag, {3, 2}}, {kDrag, {1, 2}}},
       "...../...../#...#/...../....."},
      {"mode 3: Shift without Command selects the rectangle alone", 3, false,
       "#..../...../...../...../....#", {{kClick, {2, 1}, kShift}}, "###../###../...../...../....."},
      {"mode 3: Command wins over Shift", 3, false, "#..../...../...../...../.....",
       {{kClick, {2, 2}, kShift | kCommand}}, "#..../...../..#../...../....."},
      {"mode 3 toggling on plain clicks: a plain click adds", 3, true, "#..../...../...../...../.....",
       {{kClick, {2, 2}}}, "#..../...../..#../...../....."},
      {"mode 3 toggling on plain clicks: a drag from a selected cell removes what it crosses", 3,
       true, "#..../#####/...../...../.....", {{kClick, {0, 1}}, {kDrag, {2, 1}}},
       "#..../...##/...../...../....."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Each case needs its own objects: a drag depends on the click before it and no case sends a
    // release, so a shared list could carry one gesture into the next.
    LMouseState mouse;
    Log log;
    TestFrame frame(nullptr, {0, 0, 300, 300});
    TestList list(log, frame, c.mode);
    list.SetFrame({10, 20, 60, 70});
    list.SetCellSize(10, 10);
    // The grid has to exist before the selection is set, because positions beyond its rows and
    // columns do not count as selected.
    list.InsertColumns(0, 5);
    list.InsertRows(0, 5);
    list.Tracker().SetToggleOnPlainClick(c.toggle_on_plain_click);
    list.SetSelection(Cells(c.before));
    for (const Step& step : c.steps) {
      const CLRect rect = list.CellRect(step.cell);
      mouse.Update(nullptr, {rect.left + 5, rect.top + 5}, step.flags);
      LMessage(step.kind == kClick ? LMouse_Click : LMouse_Move, &mouse, &list).Send();
    }
    EXPECT_EQ(Pattern(list.Selection()), c.after);
  }
}

TEST_F(ListTest, MouseDownSelectsThenAsksForFocusAndCaptureAndRepliesClicked) {
  list.InsertColumns(0, 5);
  list.InsertRows(0, 5);
  Reset();
  Mouse(LMouse_Click, PointOf({2, 3}));
  EXPECT_EQ(list.ClickedCell(), (CLPoint{2, 3}));
  EXPECT_EQ(list.SelectedCell(), (CLPoint{2, 3}));
  // The owner hears of the new selection before the requests for focus and capture, and the click
  // itself is reported last, when ClickedCell and the selection are already up to date.
  EXPECT_EQ(log.ids, (std::vector<std::string>{"invalidate", "LListPane_SelChange", "LPane_ReqFocus",
                                               "LPane_ReqCapture", "LListPane_Clicked"}));

  Reset();
  Mouse(LMouse_Release, PointOf({2, 3}));
  EXPECT_TRUE(log.ids.empty()) << "the release is consumed";
}

TEST_F(ListTest, ClickBeyondTheDataSetsTheClickedCellAndSelectsNothing) {
  list.InsertColumns(0, 2);
  list.InsertRows(0, 3);
  list.SelectCell({0, 0});
  // Cell (4, 4) lies inside the 5 x 5 view but outside the grid of 2 columns and 3 rows. The click
  // still clears the earlier selection of (0, 0), and SelectedCell answers (-1, -1) when nothing
  // is selected.
  Mouse(LMouse_Click, PointOf({4, 4}));
  EXPECT_EQ(list.ClickedCell(), (CLPoint{4, 4}));
  EXPECT_TRUE(list.Selection().IsNull());
  EXPECT_EQ(list.SelectedCell(), (CLPoint{-1, -1}));
}

TEST_F(ListTest, SelectionChangeIsSentOnlyForARealChange) {
  list.InsertColumns(0, 3);
  list.InsertRows(0, 20);
  list.SetSelection(Rect(0, 0, 3, 1));
  Reset();

  list.SetSelection(Rect(0, 0, 3, 1));
  list.SetSelection(Rect(0, 0, 5, 1));  // differs only beyond the 3 columns
  // Negative positions are cut off as well: what remains inside the grid is columns 0 to 2 of row
  // 0, the selection already set.
  list.SetSelection(Rect(-4, -4, 3, 1));
  const int calls = list.set_selection_calls;
  list.ApplySelection(Rect(0, 0, 9, 1));
  EXPECT_EQ(list.set_selection_calls, calls) << "an equal selection never reaches SetSelectionV";
  EXPECT_TRUE(log.ids.empty());

  // A change of one visible and one hidden cell: the changed cells go to
  // SelectionChanged, only the visible one is invalidated, and the message
  // follows the invalidation.
  list.ScrollTo(0, 2);
  // Scrolling invalidates and sends a message of its own, which must not mix with what the
  // selection changes below produce.
  Reset();
  list.SetSelection(Rect(0, 0, 1, 1));  // drops (1, 0) and (2, 0), scrolled out
  EXPECT_TRUE(list.invalid.IsNull());
  list.SetSelection(Rect(0, 3, 1, 4));
  // The changed region is the difference in both directions: (0, 0) lost its selection and (0, 3)
  // gained it.
  CLRegion changed = Rect(0, 0, 1, 1);
  changed.Union(CLRect{0, 3, 1, 4});
  EXPECT_EQ(list.last_changed, changed);
  EXPECT_EQ(list.last_previous, Rect(0, 0, 1, 1));
  // With row 2 at the top, row 3 starts at 20 + (3 - 2) * 10 = 30.
  EXPECT_EQ(list.invalid, Rect(10, 30, 20, 40)) << "row 3 is the second visible row";
  EXPECT_EQ(log.ids, (std::vector<std::string>{"LListPane_SelChange", "invalidate", "LListPane_SelChange"}));
}


TEST_F(ListTest, InsertingMovesTheSelectionOnAndGrowsTheGridUpToTheIndex) {
  list.InsertColumns(0, 2);
  list.InsertRows(0, 5);
  // Selected: a cell before the insertion row, one in it and one after it.
  list.SetSelection(Rect(0, 1, 1, 2));
  list.AddToSelection({0, 2});
  list.AddToSelection({1, 3});
  Reset();

  // Rows from index 2 on move down by 2, so (0, 2) becomes (0, 4) and (1, 3) becomes (1, 5), while
  // (0, 1) stays. The two new rows start unselected.
  list.InsertRows(2, 2);
  EXPECT_EQ(list.Rows(), 7);
  CLRegion expected = Rect(0, 1, 1, 2);
  expected.Union(CLRect{0, 4, 1, 5});  // the cell of the insertion row moved on with it
  expected.Union(CLRect{1, 5, 2, 6});
  EXPECT_EQ(list.Selection(), expected);
  EXPECT_EQ(list.moves, (std::vector<Moved>{{LListPane::kRows, 2, 2}}));
  // Row 2 starts at 20 + 2 * 10 = 40. The area spans the full frame width although the grid has
  // just two columns of 10 pixels.
  EXPECT_EQ(list.invalid, Rect(10, 40, 60, 70)) << "the frame from the insertion point down";
  EXPECT_EQ(log.Count(LListPane_Change), 1);

  Reset();
  list.InsertColumns(1, 3);
  EXPECT_EQ(list.Columns(), 5);
  expected = Rect(0, 1, 1, 2);
  expected.Union(CLRect{0, 4, 1, 5});
  expected.Union(CLRect{4, 5, 5, 6});  // column 1, the insertion column, moved on
  EXPECT_EQ(list.Selection(), expected);
  EXPECT_EQ(list.moves, (std::vector<Moved>{{LListPane::kColumns, 1, 3}}));

  Reset();
  list.InsertRows(3, 0);
  list.InsertRows(3, -2);
  EXPECT_EQ(list.Rows(), 7);
  EXPECT_TRUE(log.ids.empty()) << "a count below 1 does nothing";
}

TEST_F(ListTest, InsertingPastTheEndGrowsTheGridToIndexPlusCount) {
  list.InsertColumns(0, 1);
  list.InsertRows(0, 5);
  list.ScrollTo(0, 3);  // rows 3 to 7 in view
  Reset();
  list.InsertRows(10, 3);
  EXPECT_EQ(list.Rows(), 13);
  // The grid grows from 5 rows to 10 + 3 = 13. The notice keeps the requested index 10, but its
  // count is the real growth, 13 - 5 = 8.
  EXPECT_EQ(list.moves, (std::vector<Moved>{{LListPane::kRows, 10, 8}}));
  // The first new row is 5, the third in view, at 20 + (5 - 3) * 10 = 40. Row 10 itself would lie
  // below the frame, so an area taken from the index would miss the rows in view.
  EXPECT_EQ(list.invalid, Rect(10, 40, 60, 70)) << "rows 5 to 9 are new as well";
}

TEST_F(ListTest, RemovingKeepsTheSelectionBeforeAndMovesTheRestBack) {
  list.InsertColumns(0, 3);
  list.InsertRows(0, 10);
  list.SetSelection(Rect(0, 1, 1, 2));
  list.AddToSelection({0, 5});
  list.AddToSelection({0, 8});
  Reset();

  // Rows 4 and 5 go, and (0, 5) loses its selection with them. Row 8 becomes row 6, and row 1
  // keeps its place.
  list.RemoveRows(4, 2);
  EXPECT_EQ(list.Rows(), 8);
  CLRegion expected = Rect(0, 1, 1, 2);
  expected.Union(CLRect{0, 6, 1, 7});
  EXPECT_EQ(list.Selection(), expected);
  EXPECT_EQ(list.moves, (std::vector<Moved>{{LListPane::kRows, 4, -2}}));
  EXPECT_EQ(list.invalid, Rect(10, 60, 60, 70));
  EXPECT_EQ(log.Count(LListPane_Change), 1);

  Reset();
  // Each selected cell was in column 0, so no selection is left to move back.
  list.RemoveColumns(0, 1);
  EXPECT_EQ(list.Columns(), 2);
  EXPECT_TRUE(list.Selection().IsNull());

  Reset();
  // With 8 rows the last index is 7, so index 8 already lies past the end.
  list.RemoveRows(8, 1);
  list.RemoveRows(2, 0);
  EXPECT_EQ(list.Rows(), 8);
  EXPECT_TRUE(log.ids.empty()) << "nothing to remove";

  // The request covers rows -2 to 0, of which just row 0 exists. The notice therefore gives the
  // clipped range, index 0 and count -1, not the arguments.
  list.RemoveRows(-2, 3);
  EXPECT_EQ(list.Rows(), 7) << "only the part inside the grid goes";
  EXPECT_EQ(list.moves, (std::vector<Moved>{{LListPane::kRows, 0, -1}}));
}

TEST_F(ListTest, RemovingRowsFromTheFirstVisibleRowOnScrollsBackToTheLastRow) {
  list.InsertColumns(0, 1);
  list.InsertRows(0, 30);
  list.ScrollTo(0, 20);
  Reset();

  // The count is cut to the 15 rows from 15 to 29. The old first row 20 no longer exists, so the
  // list scrolls to row 14, the last one left, and not to row 10, which would fill the view. Both
  // changes together send one message.
  list.RemoveRows(15, 100);
  EXPECT_EQ(list.Rows(), 15);
  EXPECT_EQ(list.FirstRow(), 14);
  EXPECT_EQ(log.Count(LListPane_Change), 1);
  EXPECT_EQ(list.invalid, Rect(10, 20, 60, 70)) << "all the rows it showed are gone";

  list.RemoveRows(0, 15);
  EXPECT_EQ(list.Rows(), 0);
  EXPECT_EQ(list.FirstRow(), 0);

  // Rows left after the first visible one: no scrolling.
  list.InsertRows(0, 30);
  list.ScrollTo(0, 10);
  // The scroll position is an index and does not follow the content: row 10 is still at the top,
  // but it now shows what was row 15.
  list.RemoveRows(0, 5);
  EXPECT_EQ(list.FirstRow(), 10);
}

TEST_F(ListTest, ViewQueriesFollowTheFrameTheCellSizeAndTheScrollPosition) {
  list.SetCellSize(12, 15);  // the 50 x 50 frame: 4 full columns of 5, 3 full rows of 4
  list.InsertColumns(0, 7);
  list.InsertRows(0, 9);
  list.ScrollTo(2, 4);
  EXPECT_EQ(list.FullColumns(), 4);
  EXPECT_EQ(list.VisibleColumns(), 5);
  EXPECT_EQ(list.FullRows(), 3);
  EXPECT_EQ(list.VisibleRows(), 4);
  // The last full view: 7 - 4 = 3 for columns and 9 - 3 = 6 for rows. Partly visible cells do not
  // count here.
  EXPECT_EQ(list.MaxScrollColumn(), 3);
  EXPECT_EQ(list.MaxScrollRow(), 6);
  // Column 3 is one past the first visible column 2, so it starts at 10 + 12 = 22. Row 5 is one
  // past row 4 and starts at 20 + 15 = 35.
  EXPECT_EQ(list.CellRect({3, 5}), (CLRect{22, 35, 34, 50}));
  EXPECT_EQ(list.CellAt({30, 45}), (CLPoint{3, 5}));
  // The point is 20 pixels into the frame, 1.67 columns, so the nearest boundary is 2 and the gap
  // is 2 + 2 = 4. Downwards, 25 / 15 is also 1.67, which gives 4 + 2 = 6.
  EXPECT_EQ(list.NearestGap({30, 45}), (CLPoint{4, 6}));
  EXPECT_EQ(list.ClampToVisible({100, -5}), (CLPoint{6, 4}));
  // An argument of 0 or less still yields the size of one cell.
  EXPECT_EQ(list.PrefWidth(0), 12);
  EXPECT_EQ(list.PrefHeight(-13), 15);

  list.SetCellSize(60, 60);  // wider and higher than the frame
  EXPECT_EQ(list.FullColumns(), 0);
  EXPECT_EQ(list.VisibleColumns(), 1);
  // No row fits as a whole, so nothing is subtracted from the 9 rows.
  EXPECT_EQ(list.MaxScrollRow(), 9);
}

TEST_F(ListTest, CellSizeBelowOneIsStoredAsOneAndAnEqualSizeChangesNothing) {
  Reset();
  list.SetCellSize(0, -3);
  EXPECT_EQ(list.CellWidth(), 1);
  EXPECT_EQ(list.CellHeight(), 1);
  EXPECT_EQ(log.Count(LListPane_Change), 1);
  EXPECT_EQ(list.invalid, Rect(10, 20, 60, 70));

  Reset();
  // The 0 is raised to 1 before the comparison with the stored size, so this counts as the size
  // already set.
  list.SetCellSize(1, 0);
  EXPECT_TRUE(log.ids.empty());
}

TEST_F(ListTest, ScrollingInvalidatesTheGridBeforeAndAfterAndScrollIntoViewCentres) {
  list.InsertColumns(0, 3);
  list.InsertRows(0, 3);  // 30 x 30 of grid in the 50 x 50 frame
  Reset();
  // ScrollTo does not hold the position at the last full view: the whole grid fits, yet row 1
  // comes to the top. Three rows were shown before and two after, so the union is the old 30 x 30
  // area.
  list.ScrollTo(0, 1);
  EXPECT_EQ(list.invalid, Rect(10, 20, 40, 50));
  EXPECT_EQ(log.Count(LListPane_Change), 1);
  Reset();
  list.ScrollTo(0, 1);
  EXPECT_TRUE(log.ids.empty());

  list.InsertColumns(3, 4);
  list.InsertRows(3, 37);  // 7 x 40, 5 x 5 in view
  struct Case {
    CLPoint first;
    CLPoint cell;
    CLPoint expected;
  };
  // Centring puts two of the five visible cells before the target: row 20 gives 20 - 2 = 18, while
  // column 1 gives -1 and is held at 0. For (6, 39) the limits are 7 - 5 = 2 and 40 - 5 = 35. In
  // the last case just the column is out of view, yet the row is centred too, from 10 to 8.
  const Case kCases[] = {
      {{0, 0}, {4, 4}, {0, 0}},     // wholly visible: no scroll
      {{0, 0}, {1, 20}, {0, 18}},   // both axes centre, held at 0
      {{0, 0}, {6, 39}, {2, 35}},   // held at the last full view
      {{2, 10}, {0, 10}, {0, 8}},
  };
  for (const Case& c : kCases) {
    list.ScrollTo(c.first.x, c.first.y);
    list.ScrollIntoView(c.cell);
    EXPECT_EQ((CLPoint{list.FirstColumn(), list.FirstRow()}), c.expected)
        << c.cell.x << ", " << c.cell.y;
  }

  list.ScrollTo(0, 0);
  list.SelectCell({0, 30});
  list.AddToSelection({0, 33});
  list.ScrollToSelection();
  // Row 30, the upper of the two selected cells, is the one centred: 30 - 2 = 28.
  EXPECT_EQ(list.FirstRow(), 28);
  list.ScrollTo(0, 31);
  list.ScrollToSelection();
  EXPECT_EQ(list.FirstRow(), 31) << "row 33 is in view";
}

TEST_F(ListTest, DrawAsksForEveryCellTheUpdateAreaMeetsWithinTheFrame) {
  list.InsertColumns(0, 2);
  list.InsertRows(0, 1);

  // Left 25 and top 35 fall in column 1 and row 1. The right edge is cut at the frame's 60, which
  // leaves column 4 as the last, and the exclusive bottom 46 reaches into row 2. Cells come row by
  // row.
  LDrawContext context(nullptr, CLRegion::Create({25, 35, 100, 46}));
  list.Draw(context);
  std::vector<CLPoint> cells;
  for (const Drawn& drawn : list.drawn) cells.push_back(drawn.cell);
  EXPECT_EQ(cells, (std::vector<CLPoint>{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {1, 2}, {2, 2}, {3, 2}, {4, 2}}))
      << "positions beyond the data are drawn too, nothing beyond the frame";
  EXPECT_EQ(list.drawn.front().rect, (CLRect{20, 30, 30, 40}));

  list.drawn.clear();
  // Two small areas in opposite corners. Their bounding rectangle meets all 25 cells, so drawing
  // by bounds would fail here.
  CLRegion corners = Rect(12, 22, 14, 24);
  corners.Union(CLRect{55, 65, 57, 67});
  LDrawContext sparse(nullptr, corners);
  list.Draw(sparse);
  ASSERT_EQ(list.drawn.size(), 2u) << "only cells that meet the area";
  EXPECT_EQ(list.drawn[0].cell, (CLPoint{0, 0}));
  EXPECT_EQ(list.drawn[1].cell, (CLPoint{4, 4}));
}

TEST_F(ListTest, ResizingInPlaceInvalidatesOnlyWhatChanged) {
  Reset();
  list.SetFrame({10, 20, 70, 70});
  EXPECT_EQ(list.invalid, Rect(60, 20, 70, 70));
  Reset();
  list.SetFrame({15, 20, 75, 70});
  EXPECT_EQ(list.invalid, Rect(10, 20, 75, 70)) << "moved: old and new frame";

  for (const LPaneState state : {LPaneState::kActivate, LPaneState::kKeyWindow,
                                 LPaneState::kFocusRingOutside, LPaneState::kFocus}) {
    list.ChangeState(state);
  }
  // Without a visible ring the expectation below would not test what it is meant to, so the test
  // stops here if the states did not bring it up.
  ASSERT_TRUE(list.HasFlags(LPane::kRingVisible));
  Reset();
  list.SetFrame({15, 20, 85, 70});
  CLRegion expected = Rect(75, 20, 85, 70);
  expected.Union(list.FocusRing().Area({15, 20, 75, 70}));
  expected.Union(list.FocusRing().Area({15, 20, 85, 70}));
  EXPECT_EQ(list.invalid, expected) << "the ring around the frame moves with it";
}

// The list, the main loop on the headless event loop and a manual clock, with
// a key-repeat delay of 500 ms and an interval of 50 ms.
class AutoScrollTest : public ListTest {
 protected:
  // The repeat times are shared by the whole process, so the destructor puts the defaults back for
  // the tests that follow.
  AutoScrollTest() { platform::SetKeyRepeatTimes(500, 50); }
  ~AutoScrollTest() override {
    platform::SetKeyRepeatTimes(platform::kDefaultKeyRepeatDelayMs, platform::kDefaultKeyRepeatIntervalMs);
  }
  // Time moves first, so a timer that falls due at exactly the new time can fire in this pass.
  void Pass(uint64_t ms) {
    clock.Advance(ms);
    events.RunOnce(0);
  }

  platform::ManualClock clock{1000};
  platform::headless::HeadlessLoop events;
  CAppRootHandler root;
  // The loop refers to the root handler and the event loop, so it is declared after both and
  // destroyed before them.
  CMainLoopBase loop{&root, events};
  const LMousePoint kBelow{30, 200};
};

TEST_F(AutoScrollTest, DragBeyondTheListScrollsAtOnceThenAfterTheDelayThenEveryInterval) {
  list.InsertColumns(0, 1);
  list.InsertRows(0, 20);
  Mouse(LMouse_Click, PointOf({0, 2}));
  Mouse(LMouse_Move, kBelow);
  EXPECT_EQ(list.FirstRow(), 1);
  // The view now shows rows 1 to 5. The drag started at row 2, and the pointer's x lies beyond the
  // single column, so the selection is column 0, rows 2 to 5.
  EXPECT_EQ(list.Selection(), Rect(0, 2, 1, 6)) << "up to the last row in view";

  // One millisecond short of the first delay; the next pass completes the 500. The 49 and 1
  // further down check the 50 ms interval in the same way.
  Pass(499);
  EXPECT_EQ(list.FirstRow(), 1);
  Pass(1);
  EXPECT_EQ(list.FirstRow(), 2);
  EXPECT_EQ(list.Selection(), Rect(0, 2, 1, 7));
  Pass(49);
  EXPECT_EQ(list.FirstRow(), 2);
  Pass(1);
  EXPECT_EQ(list.FirstRow(), 3);
  Pass(50);
  EXPECT_EQ(list.FirstRow(), 4);

  // PointOf takes the scroll position into account: with row 4 on top, row 5 is the second visible
  // row, at y = 35.
  Mouse(LMouse_Move, PointOf({0, 5}));
  Pass(1000);
  EXPECT_EQ(list.FirstRow(), 4) << "back inside, the scrolling stopped";
  EXPECT_EQ(list.Selection(), Rect(0, 2, 1, 6));

  // Leaving the list again begins a new auto-scroll, with a step at once and not after the delay.
  Mouse(LMouse_Move, kBelow);
  EXPECT_EQ(list.FirstRow(), 5);
  Mouse(LMouse_Release, kBelow);
  Pass(1000);
  EXPECT_EQ(list.FirstRow(), 5) << "the release stopped it";
}

TEST_F(AutoScrollTest, AutoScrollStopsAtTheEndOfTheGrid) {
  list.InsertColumns(0, 1);
  list.InsertRows(0, 20);
  Mouse(LMouse_Click, PointOf({0, 0}));
  Mouse(LMouse_Move, kBelow);
  Pass(500);
  // Far more turns than needed: the position is 2 before this loop and can go no further than 20 -
  // 5 = 15.
  for (int i = 0; i < 30; ++i) Pass(50);
  EXPECT_EQ(list.FirstRow(), 15);
  EXPECT_EQ(list.Selection(), Rect(0, 0, 1, 20));

  // The timer ran on at the end, so the way back waits for its next turn.
  Mouse(LMouse_Move, {30, 0});  // above the list
  EXPECT_EQ(list.FirstRow(), 15);
  Pass(50);
  EXPECT_EQ(list.FirstRow(), 14);
  // The selection shrinks from the far end: it runs from the clicked row 0 to row 14, the first
  // visible one.
  EXPECT_EQ(list.Selection(), Rect(0, 0, 1, 15));
}

}  // namespace

}  // namespace list_pane_test
