/*
 * Plays mouse gestures on a list that has a drag-and-drop helper, with a manual clock and a
 * headless platform in place of a user and a desktop. A press goes to the list, and advancing the
 * clock and turning the loop lets the helper's timer make a request pane. That pane takes the
 * mouse, gets the moves that follow and starts the platform's drag. The list logs the helper's
 * action codes, which the tests compare with the selection and the recorded drags. Separate tests
 * cover the drag distance, positions after a removal and timed scrolling at an edge.
 */
#include "ui/dnd/list_drag_drop.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "foundation/four_cc.h"
#include "foundation/runtime/main_loop.h"
#include "foundation/runtime/mouse_state.h"
#include "foundation/runtime/root_handler.h"
#include "platform/system/clock.h"
#include "platform/headless/drag_drop_headless.h"
#include "platform/headless/headless_loop.h"
#include "platform/input/key_repeat.h"
#include "tests/support/pane_support.h"
#include "ui/dnd/dragger.h"
#include "ui/lists/list_pane.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace list_drag_drop_test {

namespace {

using pane_support::TestFrame;

// Gives the mouse to whoever asks, as the root handler would.
class Owner : public LHandler {
 public:
  explicit Owner(LMouseState& mouse) : m_mouse(mouse) {}
  LMessage Handle(const LMessage& in) override {
    if (in.Is(LPane_ReqCapture)) m_mouse.SetCapture(in.Origin());
    return LMessage::Empty();
  }

 private:
  LMouseState& m_mouse;
};

// A list that runs its drag-and-drop helper first and logs the action codes.
class DragList : public LListPane {
 public:
  DragList(LHandler* owner, LPane* parent) : LListPane(owner, parent, LListSelTracker::kModeMultiple) {}

  LMessage Handle(const LMessage& in) override {
    // The helper sees the message before the list does, and its code decides what is left to do:
    // kNormal passes the message on, kDragStarts supplies the data, and other codes swallow it.
    const int32_t code = by_click ? helper.TrackClick(in) : helper.Track(in);
    // The request pane's own requests are not part of the gesture.
    const std::string_view id = in.Id();
    // Searching from position 0 matches a prefix only. The timer is compared by origin, because
    // other timers may also expire through this handler.
    if (in.Is(LMouse_Click) || in.Is(LMouse_Move) || in.Is(LMouse_Release) || id.rfind("CDragger_", 0) == 0 ||
        (in.Is(LTimer_Expire) && in.Origin() == &helper.StartTimer())) {
      codes.push_back(code);
    }
    if (code == CListDragDropHelper::kNormal) return LListPane::Handle(in);
    if (code == CListDragDropHelper::kDragStarts) {
      LHandle<LScrapData> payload(new LScrapData);
      const uint8_t bytes[] = {1, 2, 3};
      AddScrapItem(*payload, "", FourCC("CSOP"), bytes, 0);
      // The data has to be in place before the message returns to its origin, since the drag runs
      // from there.
      helper.SetDragData(payload, false);
      return LMessage::Retarget(in, in.Origin());  // the request runs the drag
    }
    return LMessage::Empty();
  }
  void DrawCell(LDrawContext&, CLPoint, const CLRect&) override {}

  CListDragDropHelper helper{this, LListPane::kRows, 0};
  std::vector<int32_t> codes;
  bool by_click = false;  // TrackClick in place of Track
};

// Column 0 from row `first` up to but not including `end`: Rows(2, 3) is row 2 alone.
CLRegion Rows(int32_t first, int32_t end) { return CLRegion::Create({0, first, 1, end}); }

class ListDragTest : public ::testing::Test {
 protected:
  // Ten rows of 10 pixels fill the 100-pixel height exactly, so row r starts at y = 20 + 10 * r
  // and no row is out of sight.
  ListDragTest() {
    list.SetFrame({10, 20, 60, 120});
    list.SetCellSize(50, 10);
    list.InsertColumns(0, 1);
    list.InsertRows(0, 10);
    list.ChangeState(LPaneState::kShown);
  }
  // The headless drag-and-drop is shared by the whole process; without the reset, the drags
  // recorded here would be counted by the next test.
  ~ListDragTest() override { platform::headless::SystemHeadlessDragDrop().Reset(); }

  // The middle of the row: row 2 gives y = 20 + 20 + 5 = 45.
  LMousePoint PointOf(int32_t row) const { return {30, 20 + row * 10 + 5}; }
  // The mouse state is updated first because it goes along as the message's origin. A click goes
  // to the list even under capture; moves and releases go to the capturing handler if there is
  // one. Capture ends only after the release was sent, so its holder still receives it.
  void Mouse(LEventId id, LMousePoint where, uint32_t flags = 0) {
    mouse.Update(nullptr, where, flags);
    LHandler* receiver = mouse.Capture() && !id_is_click(id) ? mouse.Capture() : &list;
    LMessage(id, &mouse, receiver).Send();
    if (StrEqual(id, LMouse_Release)) mouse.SetCapture(nullptr);
  }
  static bool id_is_click(LEventId id) { return StrEqual(id, LMouse_Click); }
  // The main loop wakes at most every kMinWakeMs, also for a timer due now.
  static constexpr uint64_t kLoopStepMs = CMainLoopBase::kMinWakeMs;
  void Pass(uint64_t ms) {
    clock.Advance(ms);
    events.RunOnce(0);
  }

  // The order matters: the loop is built on the root and the event source, the owner refers to the
  // mouse, and the list sits in the frame. Destruction runs in reverse, so each goes before what
  // it uses.
  platform::ManualClock clock{1000};
  platform::headless::HeadlessLoop events;
  CAppRootHandler root;
  CMainLoopBase loop{&root, events};
  LMouseState mouse;
  Owner owner{mouse};
  TestFrame frame{nullptr, {0, 0, 300, 300}};
  DragList list{&owner, &frame};
};

TEST_F(ListDragTest, ClickHoldDragAndEndGiveTheActionCodesInOrder) {
  Mouse(LMouse_Click, PointOf(2));
  EXPECT_EQ(list.Selection(), Rows(2, 3)) << "the list selected the clicked row";
  // One millisecond short, then one more: together they pin the hold time exactly.
  Pass(CListDragDropHelper::kHoldMs - 1);
  EXPECT_EQ(list.helper.Request(), nullptr);
  Pass(1);
  ASSERT_NE(list.helper.Request(), nullptr) << "holding still made a drag request";
  EXPECT_EQ(list.helper.SourceCell(), (CLPoint{0, 2}));
  EXPECT_EQ(mouse.Capture(), list.helper.Request());

  // 3 pixels on both axes is about 4.2 in a straight line, so this also shows that the axes are
  // measured separately.
  Mouse(LMouse_Move, {PointOf(2).x + 3, PointOf(2).y - 3});
  EXPECT_TRUE(platform::headless::SystemHeadlessDragDrop().Drags().empty()) << "3 pixels start no drag";
  // The offset counts from the press, not from the previous move. The whole drag runs inside this
  // call, which is why its record can be read right after it and no release follows.
  Mouse(LMouse_Move, {PointOf(2).x, PointOf(2).y + 4});
  ASSERT_EQ(platform::headless::SystemHeadlessDragDrop().Drags().size(), 1u) << "4 pixels do";
  const auto& drag = platform::headless::SystemHeadlessDragDrop().Drags()[0];
  ASSERT_EQ(drag.content.data.entries.size(), 1u);
  EXPECT_EQ(drag.content.data.entries[0].first, "application/x-quorvane-CSOP");
  // Row 2 runs from y = 20 + 2 * 10 = 40 to 50, and the list from x = 10 to 60.
  ASSERT_EQ(drag.image.size(), 1u);
  EXPECT_EQ(drag.image[0], (platform::Rect{10, 40, 60, 50})) << "the picture of the selected row";

  // The click, the timer and two messages of the request pane give the four codes. The 3-pixel
  // move went to the pane and left no entry.
  EXPECT_EQ(list.codes, (std::vector<int32_t>{CListDragDropHelper::kNormal, CListDragDropHelper::kRequest,
                                              CListDragDropHelper::kDragStarts, CListDragDropHelper::kTaken}));
  EXPECT_EQ(list.helper.Request(), nullptr) << "the request is gone once the drag ended";
}

TEST_F(ListDragTest, ShiftClickExtendsTheSelectionAndNeverStartsADrag) {
  Mouse(LMouse_Click, PointOf(1));
  Mouse(LMouse_Release, PointOf(1));
  // Lets anything the first gesture left due run before the log is cleared, so the one code
  // expected below belongs to the shift-click.
  Pass(kLoopStepMs);
  list.codes.clear();
  Mouse(LMouse_Click, PointOf(4), kModifierShift);
  EXPECT_EQ(list.Selection(), Rows(1, 5));
  Pass(5000);
  EXPECT_EQ(list.helper.Request(), nullptr);
  EXPECT_EQ(list.codes, std::vector<int32_t>{CListDragDropHelper::kNormal});
}

TEST_F(ListDragTest, MovingBeforeTheHoldTurnsTheGestureIntoASelectionDrag) {
  Mouse(LMouse_Click, PointOf(1));
  Mouse(LMouse_Move, PointOf(3));
  // The clock stood still between press and move, so the hold had not elapsed. No request now
  // means that the move cancelled it for good.
  Pass(1000);
  EXPECT_EQ(list.helper.Request(), nullptr);
  EXPECT_EQ(list.Selection(), Rows(1, 4));
}

TEST_F(ListDragTest, ClickAndReleaseOnASelectedCellLeaveOnlyThatCell) {
  // With true, the button is up again before the loop has made a request; with false, the request
  // exists and receives the release. Either way rows 1 to 3 must shrink to row 2.
  for (const bool release_first : {true, false}) {
    list.SetSelection(Rows(1, 4));
    list.codes.clear();
    Mouse(LMouse_Click, PointOf(2));
    EXPECT_EQ(list.Selection(), Rows(1, 4)) << "the selection survives the press";
    if (!release_first) Pass(kLoopStepMs);  // the request is made while the button is down
    Mouse(LMouse_Release, PointOf(2));
    Pass(kLoopStepMs);
    EXPECT_EQ(list.Selection(), Rows(2, 3)) << release_first;
    EXPECT_EQ(list.codes.back(), CListDragDropHelper::kEnded) << release_first;
    EXPECT_EQ(list.helper.Request(), nullptr);
    EXPECT_TRUE(platform::headless::SystemHeadlessDragDrop().Drags().empty());
  }
}

TEST_F(ListDragTest, TrackClickEndsOnlyARequestThatNeverDragged) {
  list.by_click = true;
  // With 0 the request sees only a release and reports kEnded. With 4 the drag runs and finishes
  // inside the move, so no release is sent and the last code is kTaken.
  for (const int32_t moved : {0, 4}) {
    list.codes.clear();
    Mouse(LMouse_Click, PointOf(2));
    Pass(CListDragDropHelper::kHoldMs);
    ASSERT_NE(list.helper.Request(), nullptr) << moved;
    Mouse(LMouse_Move, {PointOf(2).x, PointOf(2).y + moved});
    if (moved == 0) Mouse(LMouse_Release, PointOf(2));
    EXPECT_EQ(list.codes.back(), moved == 0 ? CListDragDropHelper::kEnded : CListDragDropHelper::kTaken) << moved;
    EXPECT_EQ(list.helper.Request(), nullptr) << moved;
    platform::headless::SystemHeadlessDragDrop().Reset();
  }
}

TEST(DragDistance, StartsAtFourPixelsInEitherDirection) {
  struct Case {
    platform::Point now;
    bool drag;
  };
  const platform::Point press{100, 100};
  // One axis is enough: {100, 96} reaches 4 with x unchanged, while {97, 97} stays at 3 on both.
  // The sign of the movement does not count.
  for (const Case c : {Case{{103, 103}, false}, Case{{97, 97}, false}, Case{{104, 100}, true},
                       Case{{100, 96}, true}, Case{{100, 100}, false}}) {
    EXPECT_EQ(platform::IsDragDistance(press, c.now), c.drag) << c.now.x << "," << c.now.y;
  }
}

TEST(PosAfterRemovingSelection, MovesTheCellBackByTheSelectedCellsBeforeIt) {
  CLRegion selection = CLRegion::Create({0, 1, 1, 2});
  selection.Union(CLRect{0, 3, 1, 4});
  // Rows 1 and 3 both lie before row 6, which gives 6 - 2 = 4; nothing lies before row 0, so it
  // stays.
  EXPECT_EQ(PosAfterRemovingSelection({0, 6}, selection), (CLPoint{0, 4}));
  EXPECT_EQ(PosAfterRemovingSelection({0, 0}, selection), (CLPoint{0, 0}));
  EXPECT_EQ(PosAfterRemovingSelection({0, 4}, selection), (CLPoint{-1, -1})) << "the cell above is selected";
  // Row 3 is itself selected and gets (-1, -1) as well, although row 2 above it is not selected.
  EXPECT_EQ(PosAfterRemovingSelection({0, 3}, selection), (CLPoint{-1, -1}));
}

// The owner of a scroll helper: counts its scroll requests.
class ScrollCounter : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    if (in.Is(CScrollHelper_Scroll)) ++scrolls;
    return LMessage::Empty();
  }
  int scrolls = 0;
};

class ScrollHelperTest : public ::testing::Test {
 protected:
  // The repeat times are global to the process. Fixed values make the waits in the test exact, and
  // the destructor restores the defaults for the tests that follow.
  ScrollHelperTest() { platform::SetKeyRepeatTimes(500, 50); }
  ~ScrollHelperTest() override {
    platform::SetKeyRepeatTimes(platform::kDefaultKeyRepeatDelayMs, platform::kDefaultKeyRepeatIntervalMs);
  }
  void Pass(uint64_t ms) {
    clock.Advance(ms);
    events.RunOnce(0);
  }

  platform::ManualClock clock{1000};
  platform::headless::HeadlessLoop events;
  CAppRootHandler root;
  CMainLoopBase loop{&root, events};
  ScrollCounter owner;
  CScrollHelper helper{&owner};
};

TEST_F(ScrollHelperTest, NearAnEdgeScrollsAfterTheDelayTwiceThenEveryInterval) {
  const CLRect rect{0, 0, 100, 80};
  // y = 77 is 3 pixels from the bottom edge at 80, while x = 50 is far from both sides, so only
  // the vertical direction is set.
  helper.Track({50, 77}, rect, 8, 8);  // within 8 pixels of the bottom
  EXPECT_EQ(helper.Direction(), (CLPoint{0, 1}));
  Pass(499);
  EXPECT_EQ(owner.scrolls, 0);
  Pass(1);
  EXPECT_EQ(owner.scrolls, 1);
  // Counted from the first Track, the scrolls come at 500, 1000 and 1050 ms: the delay applies
  // twice before the interval takes over.
  Pass(499);
  EXPECT_EQ(owner.scrolls, 1);
  Pass(1);
  EXPECT_EQ(owner.scrolls, 2) << "again after one more delay";
  Pass(50);
  EXPECT_EQ(owner.scrolls, 3) << "then every interval";
  helper.Track({3, 40}, rect, 8, 8);
  EXPECT_EQ(helper.Direction(), (CLPoint{-1, 0}));
  helper.Track({50, 40}, rect, 8, 8);
  EXPECT_FALSE(helper.IsScrolling());
  // Twenty intervals long, so a timer that was still running would show up in the count.
  Pass(1000);
  EXPECT_EQ(owner.scrolls, 3) << "inside, it stopped";
}

}  // namespace

}  // namespace list_drag_drop_test
