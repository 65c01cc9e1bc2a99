// Cell lists on the headless desktop: a window holding a list of 3 x 100
// cells whose frames hold one field each (a pane that takes the focus and
// fills itself green). The list counts the frames it is asked to create and
// the positions it is asked to load; a load fails where the test says so,
// and a cell may come without a field (its field disabled).
// Covered: drawing through the prototype and the live frames, live-cells
// mode, the cell under the mouse becoming live, arrow keys with their edge
// codes and the searches upward and leftward, focus and selection, rows
// removed and inserted around live cells, a failed load painting the
// background, the selected look, and the cell size after a relayout.
#include "ui/lists/cell_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/runtime/mouse_state.h"
#include "tests/support/window_support.h"
#include "ui/draw/draw_context.h"
#include "ui/draw/fill_rect.h"
#include "ui/frames/frame.h"
#include "ui/panes/key_state.h"
#include "ui/panes/ui_root_handler.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace cell_list_test {

namespace {

using platform::headless::DrawCall;
using window_support::Headless;

constexpr platform::Color kGreen = platform::Color::Rgb(0, 200, 0);
constexpr platform::Color kBack = platform::Color::Rgb(250, 250, 240);
constexpr platform::Color kSelected = platform::Color::System(platform::SystemColor::kSelectedTextBackground);
constexpr int32_t kCellWidth = 60;
constexpr int32_t kCellHeight = 20;

// A field of a cell: takes the focus and fills itself green.
class Field : public LPane {
 public:
  Field(LPane& cell, const CLRect& rect) : LPane(&cell, &cell) {
    SetFrame(rect);
    ChangeState(LPaneState::kFocusRingInside);
  }
  void Draw(LDrawContext& context) override { LFillRect(Frame(), LColorSpec::FromRGB(0, 200, 0)).Draw(context); }
};

class TestCell : public CCellFrame {
 public:
  TestCell(LPane* list, int32_t width, int32_t height, int field_count) : CCellFrame(list), m_width(width), m_height(height) {
    const int32_t field_width = (width - 10) / field_count;
    for (int i = 0; i < field_count; ++i) {
      const int32_t left = 5 + i * field_width;
      fields.push_back(std::make_unique<Field>(*this, CLRect{left, 4, left + field_width - 4, height - 4}));
    }
  }
  ~TestCell() override { fields.clear(); }

  int32_t PrefWidth(int32_t) override { return m_width; }
  int32_t PrefHeight(int32_t) override { return m_height; }

  std::vector<std::unique_ptr<Field>> fields;

 private:
  int32_t m_width;
  int32_t m_height;
};

struct ListSetup {
  bool keep_selection_on_focus = false;
  bool live_cells_mode = false;
  int32_t columns = 3;
  int32_t rows = 100;
  int32_t cell_width = kCellWidth;
  int32_t cell_height = kCellHeight;
  int field_count = 1;
};

class TestList : public CCellListPane {
 public:
  TestList(LFrame& window, const ListSetup& setup)
      : CCellListPane(&window, &window, LListSelTracker::kModeMultiple, setup.keep_selection_on_focus,
                      setup.live_cells_mode),
        m_setup(setup) {}

  std::unique_ptr<CCellFrame> CreateCell() override {
    ++creates;
    return std::make_unique<TestCell>(this, m_setup.cell_width, m_setup.cell_height, m_setup.field_count);
  }
  bool LoadCell(CCellFrame& frame, CLPoint position) override {
    loads.push_back(position);
    if (failing.count({position.x, position.y})) return false;
    const bool has_field = !fieldless.count({position.x, position.y});
    for (auto& field : static_cast<TestCell&>(frame).fields) {
      field->ChangeState(has_field ? LPaneState::kEnable : LPaneState::kDisable);
    }
    return true;
  }
  void PrepareCell(CCellFrame& /*frame*/) override { ++prepares; }
  LPane* NameField(CCellFrame& frame) override {
    return name_field < 0 ? nullptr : static_cast<TestCell&>(frame).fields[static_cast<size_t>(name_field)].get();
  }
  int32_t CellSizePolicy(int32_t& width, int32_t& height) override {
    if (policy >= 5) {
      width = 33;
      height = 11;
    }
    return policy;
  }

  int creates = 0;
  int prepares = 0;
  int32_t policy = 0;
  int name_field = -1;  // the field NameField answers; none below 0
  std::vector<CLPoint> loads;
  std::set<std::pair<int32_t, int32_t>> failing;
  std::set<std::pair<int32_t, int32_t>> fieldless;

 private:
  ListSetup m_setup;
};

platform::KeyEvent Key(std::string characters) {
  platform::KeyEvent event;
  event.characters = characters;
  event.characters_ignoring_modifiers = std::move(characters);
  return event;
}

const char* const kLeft = "\xEF\x9C\x82";   // U+F702
const char* const kRight = "\xEF\x9C\x83";  // U+F703
const char* const kUp = "\xEF\x9C\x80";     // U+F700
const char* const kDown = "\xEF\x9C\x81";   // U+F701

// A module window at (100, 100), 200 x 430, in front, with the list at
// (10, 10) showing 3 columns of 20 rows.
class CellListTest : public window_support::WindowTest {
 protected:
  void Open(const ListSetup& setup = {}) {
    window = std::make_unique<LFrame>(&root, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
    window->SetBounds({100, 100, 300, 530});
    window->SelectWindow();
    list = std::make_unique<TestList>(*window, setup);
    list->SetFrame({10, 10, 10 + 3 * kCellWidth, 10 + 20 * kCellHeight});
    list->InsertColumns(0, setup.columns);
    list->InsertRows(0, setup.rows);
    list->PrototypeCell();
    list->RequestFocus();
  }
  void TearDown() override {
    list.reset();
    window.reset();
    WindowTest::TearDown();
  }

  // Draws the whole window; the calls of that update only.
  const std::vector<DrawCall>& DrawAll() {
    Headless(*window).Surface().ClearCalls();
    Headless(*window).InvalRect({0, 0, 200, 430});
    Headless(*window).UpdateNow();
    return Headless(*window).Surface().Calls();
  }

  // The colour last painted at a window point.
  std::optional<platform::Color> ColorAt(int32_t x, int32_t y) {
    std::optional<platform::Color> color;
    for (const DrawCall& call : Headless(*window).Surface().Calls()) {
      if (call.kind != DrawCall::Kind::kFill) continue;
      for (const platform::Rect& rect : call.VisibleArea()) {
        if (x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom) color = call.color;
      }
    }
    return color;
  }

  // A cell's rectangle in the window, and the global point at its centre.
  CLRect WindowRect(CLPoint cell) const { return list->CellRect(cell); }
  LMousePoint GlobalCentre(CLPoint cell) const {
    const CLRect rect = list->CellRect(cell);
    return {100 + rect.left + kCellWidth / 2, 100 + rect.top + kCellHeight / 2};
  }
  void Hover(CLPoint cell) {
    mouse.Update(nullptr, GlobalCentre(cell), 0);
    Headless(*window).Report(platform::WindowEvent::kCursor);
  }

  // The focused field of the focus cell, or null.
  Field* FocusedField() {
    CLPoint at;
    if (!list->GetFocusCell(at)) return nullptr;
    CCellListPane::CellRef cell(*list, at, true);
    for (auto& field : static_cast<TestCell*>(cell.Frame())->fields) {
      if (field->HasFlags(LPane::kFocused)) return field.get();
    }
    return nullptr;
  }
  CLPoint FocusCell() {
    CLPoint at{-1, -1};
    list->GetFocusCell(at);
    return at;
  }
  int32_t Arrow(const char* key, uint32_t options = 0) {
    keys.Update(Key(key));
    return list->ArrowKey(LMessage(LKeyboard_Down, &keys, list.get()), options);
  }

  CUIRootHandler root;
  LKeyState keys;
  LMouseState mouse;
  std::unique_ptr<LFrame> window;
  std::unique_ptr<TestList> list;
};

TEST_F(CellListTest, DrawingVisibleRowsMakesOnlyThePrototypeAndTheEditCell) {
  Open();
  ASSERT_EQ(list->creates, 1);  // the prototype
  EXPECT_EQ(list->CellWidth(), kCellWidth);
  EXPECT_EQ(list->CellHeight(), kCellHeight);

  Hover({1, 5});  // the cell under the mouse becomes live
  EXPECT_EQ(list->creates, 2);
  list->loads.clear();

  DrawAll();
  EXPECT_EQ(list->creates, 2);
  // 60 cells are visible; the live one draws itself without a load.
  EXPECT_EQ(list->loads.size(), 59u);
  for (const CLPoint& loaded : list->loads) {
    EXPECT_TRUE(loaded.y < 20 && !(loaded == CLPoint{1, 5})) << loaded.x << ", " << loaded.y;
  }
  // Every visible cell shows its green field.
  for (int32_t row = 0; row < 20; ++row) {
    for (int32_t column = 0; column < 3; ++column) {
      const CLRect rect = WindowRect({column, row});
      EXPECT_EQ(ColorAt(rect.left + 30, rect.top + 10), kGreen) << column << ", " << row;
    }
  }
  // The mouse is over the live cell's field.
  CLPoint position;
  CCellFrame* const under = list->FindCellOf(LFrame::PaneUnderMouse(), &position);
  ASSERT_NE(under, nullptr);
  EXPECT_EQ(position, (CLPoint{1, 5}));
  EXPECT_EQ(LFrame::PaneUnderMouse(), static_cast<TestCell*>(under)->fields[0].get());
  LFrame::MouseLeave();
}

TEST_F(CellListTest, InLiveCellsModeEveryDrawnCellIsALiveFrame) {
  ListSetup setup;
  setup.live_cells_mode = true;
  Open(setup);
  list->loads.clear();
  DrawAll();
  EXPECT_EQ(list->loads.size(), 60u);
  EXPECT_EQ(list->creates, 1 + 60);
  for (int32_t row = 0; row < 20; ++row) {
    for (int32_t column = 0; column < 3; ++column) {
      const CCellListPane::CellRef cell(*list, {column, row}, true);
      ASSERT_TRUE(cell.IsLive()) << column << ", " << row;
      EXPECT_TRUE(cell.Frame()->HasFlags(LPane::kVisible | LPane::kShown));
      EXPECT_EQ(cell.Frame()->Frame(), list->CellRect({column, row}));
      EXPECT_EQ(cell.Offset(), (CLPoint{0, 0}));
    }
  }
  EXPECT_FALSE(CCellListPane::CellRef(*list, {0, 20}, true).IsLive());

  // Drawn again, the live frames draw themselves.
  list->loads.clear();
  DrawAll();
  EXPECT_TRUE(list->loads.empty());
  EXPECT_EQ(list->creates, 61);
}

TEST_F(CellListTest, ArrowKeysMoveTheFocusOrAnswerTheEdgeCode) {
  constexpr int32_t kMoved = CCellListPane::kArrowMoved;
  struct Case {
    const char* what;
    CLPoint start;
    const char* key;
    uint32_t options;
    std::vector<std::pair<int32_t, int32_t>> fieldless;
    int32_t code;
    CLPoint focus;
    int32_t first_row;
  };
  const Case kCases[] = {
      {"right to the next cell", {1, 5}, kRight, 0, {}, kMoved, {2, 5}, 0},
      {"right in the last column", {2, 5}, kRight, 0, {}, CCellListPane::kArrowEdgeRight, {2, 5}, 0},
      {"left in the first column", {0, 5}, kLeft, 0, {}, CCellListPane::kArrowEdgeLeft, {0, 5}, 0},
      {"up in the first row", {1, 0}, kUp, 0, {}, CCellListPane::kArrowEdgeUp, {1, 0}, 0},
      {"down in the last row", {1, 99}, kDown, 0, {}, CCellListPane::kArrowEdgeDown, {1, 99}, 80},
      {"down past the view scrolls one row", {0, 19}, kDown, 0, {}, kMoved, {0, 20}, 1},
      {"right over a cell without a field", {0, 5}, kRight, 0, {{1, 5}}, kMoved, {2, 5}, 0},
      {"right where the row ends: edge, focus back", {0, 5}, kRight, 0, {{1, 5}, {2, 5}},
       CCellListPane::kArrowEdgeRight, {0, 5}, 0},
      {"right where the row ends, searching upward", {0, 5}, kRight, CCellListPane::kArrowSearchUp,
       {{1, 5}, {2, 5}}, kMoved, {1, 4}, 0},
      {"upward search goes on up the column", {0, 5}, kRight, CCellListPane::kArrowSearchUp,
       {{1, 5}, {2, 5}, {1, 4}, {1, 3}}, kMoved, {1, 2}, 0},
      {"down without a field below goes further down", {2, 5}, kDown, 0, {{2, 6}}, kMoved, {2, 7}, 0},
      {"down without a field below, searching leftward", {2, 5}, kDown, CCellListPane::kArrowSearchLeft,
       {{2, 6}}, kMoved, {1, 6}, 0},
      {"leftward search is not made for a horizontal move", {0, 5}, kRight, CCellListPane::kArrowSearchLeft,
       {{1, 5}, {2, 5}}, CCellListPane::kArrowEdgeRight, {0, 5}, 0},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.what);
    Open();
    for (const auto& cell : test.fieldless) list->fieldless.insert(cell);
    list->ScrollIntoView(test.start);
    list->FocusCellAt(test.start);
    ASSERT_EQ(FocusCell(), test.start);
    ASSERT_NE(FocusedField(), nullptr);

    EXPECT_EQ(Arrow(test.key, test.options), test.code);
    EXPECT_EQ(FocusCell(), test.focus);
    EXPECT_NE(FocusedField(), nullptr);
    EXPECT_EQ(list->FirstRow(), test.first_row);
    list.reset();
    window.reset();
  }
}

TEST_F(CellListTest, TheKeyWindowsArrowReachesTheListThroughTheFocusedField) {
  Open();
  list->FocusCellAt({0, 3});
  ASSERT_TRUE(list->HasFlags(LPane::kFocused));
  Field* const field = FocusedField();
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(window->FocusTarget(), field);

  keys.DeliverKeyDown(Key(kDown), window->FocusTarget());
  EXPECT_EQ(FocusCell(), (CLPoint{0, 4}));
  EXPECT_FALSE(field->HasFlags(LPane::kFocused));
  ASSERT_NE(FocusedField(), nullptr);
  EXPECT_EQ(window->FocusTarget(), FocusedField());
  // No focus cell: the list lets the key pass.
  list->ChangeState(LPaneState::kUnfocus);
  CLPoint position;
  EXPECT_FALSE(list->GetFocusCell(position));
  EXPECT_EQ(Arrow(kDown), CCellListPane::kArrowNotHandled);
}

TEST_F(CellListTest, InASingleColumnLeftAndRightMoveBetweenFieldsOnlyInWideCells) {
  ListSetup wide;
  wide.columns = 1;
  wide.field_count = 2;
  Open(wide);
  list->FocusCellAt({0, 2});
  TestCell* cell = static_cast<TestCell*>(CCellListPane::CellRef(*list, {0, 2}, true).Frame());
  ASSERT_TRUE(cell->fields[0]->HasFlags(LPane::kFocused));
  EXPECT_EQ(Arrow(kRight), CCellListPane::kArrowMoved);
  EXPECT_TRUE(cell->fields[1]->HasFlags(LPane::kFocused));
  EXPECT_EQ(FocusCell(), (CLPoint{0, 2}));
  EXPECT_EQ(Arrow(kLeft), CCellListPane::kArrowMoved);
  EXPECT_TRUE(cell->fields[0]->HasFlags(LPane::kFocused));
  list.reset();
  window.reset();

  ListSetup tall = wide;
  tall.cell_width = 20;
  tall.cell_height = 40;
  Open(tall);
  list->FocusCellAt({0, 2});
  EXPECT_EQ(Arrow(kRight), CCellListPane::kArrowNotHandled);
  EXPECT_EQ(Arrow(kDown), CCellListPane::kArrowMoved);
  EXPECT_EQ(FocusCell(), (CLPoint{0, 3}));
}

TEST_F(CellListTest, FocusingAFieldClearsTheSelectionUnlessItsCellIsSelectedAndKept) {
  struct Case {
    bool keep;
    CLRect selected;
    bool selection_left;
  };
  const Case kCases[] = {
      {false, {1, 4, 2, 5}, false},  // an unselected cell's field clears it
      {false, {1, 5, 2, 6}, false},  // so does a selected one's without the option
      {true, {1, 4, 2, 5}, false},   // the option keeps only a selection holding the cell
      {true, {1, 5, 2, 6}, true},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(testing::Message() << "keep " << test.keep << ", selected row " << test.selected.top);
    ListSetup setup;
    setup.keep_selection_on_focus = test.keep;
    Open(setup);
    list->SetSelection(CLRegion::Create(test.selected));
    list->FocusCellAt({1, 5});
    EXPECT_EQ(FocusCell(), (CLPoint{1, 5}));
    EXPECT_EQ(!list->Selection().IsNull(), test.selection_left);
    // A selection elsewhere drops the focus cell, one holding it keeps it
    // when the option is set.
    list->SetSelection(CLRegion::Create({1, 5, 3, 6}));
    EXPECT_EQ(FocusCell() == (CLPoint{1, 5}), test.keep);
    list.reset();
    window.reset();
  }
}

TEST_F(CellListTest, ANewRowToNameIsScrolledToAndItsNameFieldTakesTheFocus) {
  struct Case {
    int name_field;
    bool keep;
  };
  const Case kCases[] = {
      {-1, false},  // no name field: the first field
      {1, false},   // the name field, although another comes first
      {1, true},    // a list that keeps the selection on focus keeps the row selected
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(testing::Message() << "name field " << test.name_field << ", keep " << test.keep);
    ListSetup setup;
    setup.field_count = 2;
    setup.keep_selection_on_focus = test.keep;
    Open(setup);
    list->name_field = test.name_field;
    list->SelectAndEditCell({1, 100});  // past the last row
    EXPECT_EQ(FocusCell(), (CLPoint{-1, -1}));
    EXPECT_TRUE(list->Selection().IsNull());
    EXPECT_EQ(list->FirstRow(), 0);

    list->SelectAndEditCell({1, 60});
    EXPECT_LE(list->FirstRow(), 60);
    EXPECT_GT(list->FirstRow() + list->FullRows(), 60) << "the row is in view";
    ASSERT_EQ(FocusCell(), (CLPoint{1, 60}));
    CCellListPane::CellRef cell(*list, {1, 60}, true);
    ASSERT_TRUE(cell.IsLive());
    const size_t name = test.name_field < 0 ? 0 : static_cast<size_t>(test.name_field);
    EXPECT_EQ(FocusedField(), static_cast<TestCell*>(cell.Frame())->fields[name].get());
    EXPECT_EQ(list->Selection().Contains({1, 60}), test.keep);
    list.reset();
    window.reset();
  }
}

TEST_F(CellListTest, RemovingTheFocusRowUnfocusesAndReleasesItsFrame) {
  Open();
  list->FocusCellAt({1, 5});
  Field* const field = FocusedField();
  ASSERT_NE(field, nullptr);
  auto* const frame = static_cast<CCellFrame*>(field->ParentPane());

  // Rows removed above move the focus cell with its frame.
  list->RemoveRows(2, 2);
  EXPECT_EQ(FocusCell(), (CLPoint{1, 3}));
  EXPECT_EQ(frame->Frame(), list->CellRect({1, 3}));
  EXPECT_TRUE(field->HasFlags(LPane::kFocused));
  list->InsertRows(0, 1);
  EXPECT_EQ(FocusCell(), (CLPoint{1, 4}));
  EXPECT_EQ(frame->Frame(), list->CellRect({1, 4}));

  list->RemoveRows(4, 1);
  CLPoint position;
  EXPECT_FALSE(list->GetFocusCell(position));
  EXPECT_FALSE(field->HasFlags(LPane::kFocused));
  EXPECT_FALSE(frame->HasFlags(LPane::kShown));
  EXPECT_EQ(list->FindCellOf(field), nullptr);
  EXPECT_EQ(window->FocusTarget(), list.get());
}

TEST_F(CellListTest, AFailedLoadPaintsTheBackgroundAndSelectedCellsTakeColourThree) {
  Open();
  list->SetBackColor(LColorSpec::FromRGB(250, 250, 240));
  list->SelectCell({0, 2});
  list->failing.insert({2, 3});
  Hover({1, 7});  // a live cell that will fail later
  list->failing.insert({1, 7});
  list->UpdateCell({1, 7});
  LFrame::MouseLeave();

  DrawAll();
  const auto at = [&](CLPoint cell, int32_t x, int32_t y) {
    const CLRect rect = WindowRect(cell);
    return ColorAt(rect.left + x, rect.top + y);
  };
  EXPECT_EQ(at({2, 3}, 30, 10), kBack);  // no field drawn: background only
  EXPECT_EQ(at({2, 3}, 1, 1), kBack);
  EXPECT_EQ(at({1, 7}, 30, 10), kBack);  // nor a stale frame
  EXPECT_EQ(at({0, 2}, 1, 1), kSelected);
  EXPECT_EQ(at({0, 2}, 30, 10), kGreen);
  EXPECT_EQ(at({1, 2}, 1, 1), kBack);

  // An empty list paints only background, and loads nothing.
  list->RemoveRows(0, 100);
  list->loads.clear();
  DrawAll();
  EXPECT_TRUE(list->loads.empty());
  EXPECT_EQ(at({1, 1}, 30, 10), kBack);
}

TEST_F(CellListTest, ACellReferenceRealisesAFrameOnlyWhenAskedAndKeepsTheEditCell) {
  Open();
  Hover({0, 1});
  LPane* const under = LFrame::PaneUnderMouse();
  LFrame::MouseLeave();

  // Live only: the prototype stands for the cell, not moved there.
  const CCellListPane::CellRef seen(*list, {2, 6}, true);
  EXPECT_FALSE(seen.IsLive());
  EXPECT_EQ(seen.Frame(), list->PrototypeCell());
  const CLRect cell = list->CellRect({2, 6});
  EXPECT_EQ(seen.ToListRect({5, 4, 55, 16}), (CLRect{cell.left + 5, cell.top + 4, cell.left + 55, cell.top + 16}));

  // Otherwise a live frame is made for it, and the cell under the mouse
  // stays the edit cell.
  list->loads.clear();
  const CCellListPane::CellRef made(*list, {2, 6}, false);
  ASSERT_TRUE(made.IsLive());
  EXPECT_EQ(made.Frame()->Frame(), cell);
  EXPECT_EQ(made.Offset(), (CLPoint{0, 0}));
  EXPECT_EQ(list->loads, (std::vector<CLPoint>{{2, 6}}));
  CLPoint position;
  EXPECT_EQ(list->FindCellOf(under, &position), under->ParentPane());
  EXPECT_EQ(position, (CLPoint{0, 1}));
  EXPECT_EQ(list->FindCellOf(made.Frame(), &position), made.Frame());
  EXPECT_EQ(position, (CLPoint{2, 6}));

  // Reloading a live cell asks for its data again.
  list->loads.clear();
  list->UpdateCell({2, 6});
  EXPECT_EQ(list->loads, (std::vector<CLPoint>{{2, 6}}));
}

TEST_F(CellListTest, ARelayoutPreparesEveryFrameAgainAndSizesCellsByThePolicy) {
  Open();
  Hover({0, 1});
  LFrame::MouseLeave();
  list->SetCellSize(50, 30);
  struct Case {
    int32_t policy;
    CLPoint size;
  };
  const Case kCases[] = {
      {0, {kCellWidth, kCellHeight}},
      {1, {3 * kCellWidth, kCellHeight}},  // pane width
      {2, {kCellWidth, 20 * kCellHeight}},  // pane height
      {5, {33, 11}},                        // as the policy left it
  };
  for (const Case& test : kCases) {
    list->policy = test.policy;
    const int prepares = list->prepares;
    list->ChangeState(LPaneState::kRelayout);
    EXPECT_EQ(list->prepares - prepares, 2) << test.policy;  // the edit cell and the prototype
    EXPECT_EQ(list->CellWidth(), test.size.x) << test.policy;
    EXPECT_EQ(list->CellHeight(), test.size.y) << test.policy;
    EXPECT_FALSE(CCellListPane::CellRef(*list, {0, 1}, true).IsLive());
  }
}

}  // namespace

}  // namespace cell_list_test
