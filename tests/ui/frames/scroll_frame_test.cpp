// Scroll frames: where the content, headers, corner pane and bars go for
// each option bit; the bars' values, line and page steps taken from the
// lists; bar actions, the wheel's remembered remainder, and lists kept in
// step with each other. The bars are stand-ins that record what the frame
// sets and send what a test presses.
#include "ui/frames/scroll_frame.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/runtime/mouse_state.h"
#include "platform/headless/native_control_headless.h"
#include "platform/headless/recording_draw_context.h"
#include "tests/support/pane_support.h"
#include "ui/draw/draw_context.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace scroll_frame_test {

namespace {

using pane_support::TestFrame;

using platform::ScrollPart;
using platform::headless::HeadlessNativeControl;

constexpr int32_t kBarThickness = platform::headless::HeadlessNativeControls::kScrollBarWidth;
static_assert(kBarThickness == 16, "the layout table below counts with 16-pixel bars");

// The user uses a part of a bar (the thumb dragged to `thumb`).
void Use(LScrollBar& bar, ScrollPart part, int32_t thumb = 0) {
  ASSERT_TRUE(static_cast<HeadlessNativeControl*>(bar.Native())->Scroll(part, thumb));
}

class TestList : public LListPane {
 public:
  TestList(LPane& frame, int32_t columns, int32_t rows, int32_t cell_width, int32_t cell_height)
      : LListPane(&frame, &frame, LListSelTracker::kModeNone) {
    SetCellSize(cell_width, cell_height);
    InsertColumns(0, columns);
    InsertRows(0, rows);
  }
  void DrawCell(LDrawContext&, CLPoint, const CLRect&) override {}
};

// Keeps the ids of what the frame sends to its owner.
class Owner : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    ids.emplace_back(in.Id());
    return LMessage::Empty();
  }
  int Count(const char* id) const {
    int count = 0;
    for (const std::string& seen : ids) count += seen == id;
    return count;
  }
  std::vector<std::string> ids;
};

class ScrollFrameTest : public ::testing::Test {
 protected:
  std::unique_ptr<LScrollFrame> Make(uint32_t options, const CLRect& rect = {0, 0, 200, 100}) {
    auto frame = std::make_unique<LScrollFrame>(&owner, &window, options, false);
    frame->SetFrame(rect);
    frame->ChangeState(LPaneState::kShown);
    frame->ChangeState(LPaneState::kActivate);
    return frame;
  }
  LScrollBar& Vertical(LScrollFrame& frame) { return *frame.VerticalBar(); }
  LScrollBar& Horizontal(LScrollFrame& frame) { return *frame.HorizontalBar(); }

  LMouseState mouse;
  Owner owner;
  TestFrame window{nullptr, {0, 0, 400, 300}};
};

TEST_F(ScrollFrameTest, OptionBitsPlaceBarsHeadersCornerAndContent) {
  // A 200 x 100 frame: a 1-pixel border, a top header 18 high, a side header
  // 30 wide, bars 16 thick.
  struct Case {
    uint32_t options;
    CLRect content, top, side, corner, horizontal, vertical;
  };
  const CLRect kNone{};
  const Case kCases[] = {
      {0x00, {31, 19, 199, 99}, {31, 1, 199, 19}, {1, 19, 31, 99}, {1, 1, 31, 19}, kNone, kNone},
      {0x01, {31, 19, 183, 99}, {31, 1, 183, 19}, {1, 19, 31, 99}, {1, 1, 31, 19}, kNone, {183, 19, 199, 99}},
      {0x03, {31, 19, 183, 83}, {31, 1, 183, 19}, {1, 19, 31, 83}, {1, 1, 31, 19}, {31, 83, 183, 99},
       {183, 19, 199, 83}},
      {0x05, {47, 19, 199, 99}, {47, 1, 199, 19}, {17, 19, 47, 99}, {17, 1, 47, 19}, kNone, {1, 19, 17, 99}},
      {0x0A, {31, 35, 199, 99}, {31, 17, 199, 35}, {1, 35, 31, 99}, {1, 17, 31, 35}, {31, 1, 199, 17}, kNone},
      {0x13, {31, 1, 183, 65}, {31, 65, 183, 83}, {1, 1, 31, 65}, {1, 65, 31, 83}, {31, 83, 183, 99},
       {183, 1, 199, 65}},
      {0x3F, {17, 17, 169, 81}, {17, 81, 169, 99}, {169, 17, 199, 81}, {169, 81, 199, 99}, {17, 1, 169, 17},
       {1, 17, 17, 81}},
  };
  auto frame = Make(0x00);
  TestList content(*frame, 5, 50, 40, 20);
  TestList top(*frame, 5, 1, 40, 18);
  TestList side(*frame, 1, 50, 30, 20);
  LPane corner(frame.get(), frame.get());
  frame->SetContent(&content);
  frame->SetTopHeader(&top);
  frame->SetSideHeader(&side);
  frame->SetCornerPane(&corner);
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.options);
    frame->SetScrollOptions(test.options);
    EXPECT_EQ(content.Frame(), test.content);
    EXPECT_EQ(top.Frame(), test.top);
    EXPECT_EQ(side.Frame(), test.side);
    EXPECT_EQ(corner.Frame(), test.corner);
    EXPECT_EQ(frame->HorizontalBar() ? frame->HorizontalBar()->Frame() : kNone, test.horizontal);
    EXPECT_EQ(frame->VerticalBar() ? frame->VerticalBar()->Frame() : kNone, test.vertical);
  }
  // The frame's size asks the same question of every pane.
  frame->SetScrollOptions(0x03);
  EXPECT_EQ(frame->PrefWidth(1), 40 + kBarThickness + 30 + 2);
  EXPECT_EQ(frame->PrefHeight(1), 20 + kBarThickness + 18 + 2);
  EXPECT_EQ(frame->PrefWidth(-3), 1);
  EXPECT_EQ(frame->PrefWidth(-1), kBarThickness + 2 + 30);
}

TEST_F(ScrollFrameTest, BarsFollowTheListWithLineAndPageStepsFromItsCells) {
  auto frame = Make(LScrollFrame::kVerticalBar | LScrollFrame::kHorizontalBar, {0, 0, 102, 118});
  // The content is 84 x 100: 21 columns of 4 pixels, 5 rows of 20.
  TestList list(*frame, 40, 200, 4, 20);
  frame->SetContent(&list);
  ASSERT_EQ(list.Frame().Width(), 100 - kBarThickness);
  LScrollBar& rows = Vertical(*frame);
  LScrollBar& columns = Horizontal(*frame);
  EXPECT_EQ(rows.GetValue(), 0);
  EXPECT_EQ(rows.Maximum(), 200 - 5);
  EXPECT_EQ(rows.Page(), 4);
  EXPECT_EQ(frame->ColumnStep(), 4);  // 16 / 4
  EXPECT_EQ(frame->RowStep(), 1);

  Use(columns, ScrollPart::kLineDown);
  EXPECT_EQ(list.FirstColumn(), 4);
  EXPECT_EQ(columns.GetValue(), 4);  // the bar follows
  EXPECT_EQ(owner.Count(LListNavi_Navi), 1);
  EXPECT_EQ(owner.Count(LPane_ReqFocus), 1);
  Use(rows, ScrollPart::kPageDown);
  EXPECT_EQ(list.FirstRow(), 4);  // a page is the full rows less a line
  Use(rows, ScrollPart::kLineUp);
  EXPECT_EQ(list.FirstRow(), 3);

  // The thumb reaches the last full view, or where the list already is.
  Use(rows, ScrollPart::kThumb, 250);
  EXPECT_EQ(list.FirstRow(), 195);
  list.ScrollTo(list.FirstColumn(), 198);
  EXPECT_EQ(rows.Maximum(), 198);
  Use(rows, ScrollPart::kThumb, 250);
  EXPECT_EQ(list.FirstRow(), 198);
  Use(rows, ScrollPart::kThumb, -3);
  EXPECT_EQ(list.FirstRow(), 0);

  // Cells of 9 pixels or more move one at a time; a view of no whole cell
  // still pages by one.
  list.SetCellSize(9, 200);
  EXPECT_EQ(frame->ColumnStep(), 1);
  EXPECT_EQ(list.FullRows(), 0);
  EXPECT_EQ(rows.Page(), 1);
  Use(rows, ScrollPart::kPageDown);
  EXPECT_EQ(list.FirstRow(), 1);
}

TEST_F(ScrollFrameTest, AWheelMoveUnderHalfACellIsKeptUntilTheNextOne) {
  auto frame = Make(LScrollFrame::kVerticalBar, {0, 0, 100, 102});
  TestList list(*frame, 1, 200, 85, 20);
  frame->SetContent(&list);
  list.ScrollTo(0, 50);
  const auto wheel = [&](int32_t dy) {
    mouse.SetEvent({0, 0}, 0, dy, 0);
    LMessage(LMouse_Wheel, &mouse, &list).Send();  // the list passes it to the frame
  };
  wheel(-6);  // down, less than half a cell
  EXPECT_EQ(list.FirstRow(), 50);
  EXPECT_EQ(owner.Count(LListNavi_Navi), 0);
  wheel(-6);
  EXPECT_EQ(list.FirstRow(), 51);
  EXPECT_EQ(owner.Count(LListNavi_Navi), 1);
  wheel(30);  // up 30 pixels less the 2 kept: two half cells
  EXPECT_EQ(list.FirstRow(), 49);
  wheel(-1000);  // at most a page (the full rows less a line)
  EXPECT_EQ(list.FirstRow(), 53);
}

TEST_F(ScrollFrameTest, TheWheelScrollsSidewaysWithShiftOrWhereOnlyTheColumnsScroll) {
  // 50 x 50 cells of 20 x 20 from column 10, row 10; a notch (20 pixels) is
  // two half cells: two steps.
  struct Case {
    const char* what;
    uint32_t options;
    bool over_bar;  // the wheel over the horizontal bar, else over the list
    int32_t dx, dy;
    uint32_t flags;
    int32_t column, row;  // where the list stands after the notch
  };
  constexpr uint32_t kBoth = LScrollFrame::kVerticalBar | LScrollFrame::kHorizontalBar;
  const Case kCases[] = {
      {"a notch down, only a horizontal bar", LScrollFrame::kHorizontalBar, false, 0, -20, 0, 12, 10},
      {"a notch up, only a horizontal bar", LScrollFrame::kHorizontalBar, false, 0, 20, 0, 8, 10},
      {"Shift, only a horizontal bar", LScrollFrame::kHorizontalBar, false, 0, -20, kModifierShift, 12, 10},
      {"a notch over the horizontal bar", LScrollFrame::kHorizontalBar, true, 0, -20, 0, 12, 10},
      {"a notch down, both bars", kBoth, false, 0, -20, 0, 10, 12},
      {"Shift, both bars", kBoth, false, 0, -20, kModifierShift, 12, 10},
      {"Shift turned sideways by the platform, both bars", kBoth, false, -20, 0, kModifierShift, 12, 10},
      {"Shift over the horizontal bar, both bars", kBoth, true, 0, -20, kModifierShift, 12, 10},
      {"a horizontal notch, both bars", kBoth, false, -20, 0, 0, 12, 10},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    auto frame = Make(c.options);
    TestList list(*frame, 50, 50, 20, 20);
    frame->SetContent(&list);
    list.ScrollTo(10, 10);
    mouse.SetEvent({0, 0}, c.dx, c.dy, c.flags);
    LPane* const under = c.over_bar ? static_cast<LPane*>(frame->HorizontalBar()) : &list;
    LMessage(LMouse_Wheel, &mouse, under).Send();
    EXPECT_EQ(list.FirstColumn(), c.column);
    EXPECT_EQ(list.FirstRow(), c.row);
    EXPECT_EQ(Horizontal(*frame).GetValue(), c.column);
  }
}

TEST_F(ScrollFrameTest, HeadersScrollWithTheContentAndDriveTheBarsWithoutIt) {
  auto frame = Make(LScrollFrame::kVerticalBar | LScrollFrame::kHorizontalBar);
  TestList side(*frame, 1, 100, 30, 20);
  frame->SetSideHeader(&side);
  // Without content the side header drives the vertical bar.
  EXPECT_EQ(Vertical(*frame).Maximum(), 100 - side.FullRows());
  Use(Vertical(*frame), ScrollPart::kLineDown);
  EXPECT_EQ(side.FirstRow(), 1);
  EXPECT_EQ(Horizontal(*frame).Maximum(), 0);

  TestList content(*frame, 10, 100, 40, 20);
  frame->SetContent(&content);
  EXPECT_EQ(content.FirstRow(), 1);  // scrolled to the bar's value
  content.ScrollTo(2, 7);
  EXPECT_EQ(side.FirstRow(), 7);
  EXPECT_EQ(Vertical(*frame).GetValue(), 7);
  EXPECT_EQ(Horizontal(*frame).GetValue(), 2);
  side.ScrollTo(0, 9);
  EXPECT_EQ(content.FirstRow(), 9);

  // A list that goes is forgotten.
  {
    TestList top(*frame, 10, 1, 40, 18);
    frame->SetTopHeader(&top);
    EXPECT_EQ(top.FirstColumn(), 2);
  }
  EXPECT_EQ(frame->TopHeader(), nullptr);
  content.ScrollTo(3, 9);
  EXPECT_EQ(Horizontal(*frame).GetValue(), 3);
}

TEST_F(ScrollFrameTest, BorderShowsTheFocusRingOnlyForAFrameThatTakesTheFocus) {
  for (const bool focus_on_click : {false, true}) {
    SCOPED_TRACE(focus_on_click);
    LScrollFrame frame(&owner, &window, LScrollFrame::kVerticalBar, focus_on_click);
    frame.SetFrame({20, 30, 120, 90});
    frame.ChangeState(LPaneState::kShown);
    frame.ChangeState(LPaneState::kKeyWindow);
    frame.ChangeState(LPaneState::kFocus);
    platform::headless::RecordingDrawContext surface;
    LDrawContext context(&surface, CLRegion::Create({0, 0, 400, 300}));
    frame.Draw(context);
    ASSERT_FALSE(surface.Calls().empty());
    const platform::headless::DrawCall& border = surface.Calls().front();
    EXPECT_EQ(border.kind, platform::headless::DrawCall::Kind::kListBoxFrame);
    EXPECT_EQ(border.rect, (platform::Rect{21, 31, 119, 89}));
    EXPECT_EQ(border.focused, focus_on_click);

    // The border's band reaches past the frame for the ring; a click asks
    // for the focus only when the frame takes it.
    EXPECT_TRUE(frame.NeedsDraw(CLRegion::Create({17, 27, 18, 28})));
    EXPECT_FALSE(frame.NeedsDraw(CLRegion::Create({15, 25, 16, 26})));
    const LMessage reply = frame.Handle(LMessage(LMouse_Click, &mouse, &frame));
    EXPECT_EQ(reply.Is(LPane_ReqFocus), focus_on_click);
  }
}

}  // namespace

}  // namespace scroll_frame_test
