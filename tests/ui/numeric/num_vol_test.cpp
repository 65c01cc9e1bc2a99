// Numeric value controls in a frame over the headless text field: the
// messages their gestures, keys, typing and wheel send to the owner.
#include "ui/numeric/num_vol.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/runtime/mouse_state.h"
#include "foundation/runtime/timer.h"
#include "platform/system/clock.h"
#include "platform/headless/native_text_field_headless.h"
#include "platform/headless/system_services_headless.h"
#include "platform/input/key_repeat.h"
#include "tests/support/pane_support.h"
#include "ui/panes/key_state.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace num_vol_test {

namespace {

using pane_support::TestFrame;
using platform::headless::HeadlessTextField;

// Stands for the dialog or window that owns the control: records the ids
// that reach it, and takes "CNumVol_Move" and "LNumEdit_Enter" when asked.
class Owner final : public LHandler {
 public:
  // The id is recorded before anything else, so Count sees messages that are taken as well as
  // those passed on. The value is read while the fix is being handled, which captures what the
  // control held at that moment. An empty reply marks a move as taken; whatever else arrives goes
  // on to LHandler.
  LMessage Handle(const LMessage& in) override {
    ids.emplace_back(in.Id());
    if (in.Is(CNumVol_Fix)) fixed.push_back(numeric->GetValue());
    if (in.Is(CNumVol_Move) && takes_moves) return LMessage::Empty();
    return LHandler::Handle(in);
  }
  int Count(const std::string& id) const {
    int count = 0;
    for (const std::string& seen : ids) count += seen == id ? 1 : 0;
    return count;
  }

  // Not owned; it must point at the control before the first fix arrives, and the fixture's
  // constructor sees to that.
  CNumVol* numeric = nullptr;
  // While false, a move comes back untaken and the control fixes its value at once; while true,
  // the fix waits for the release.
  bool takes_moves = false;
  std::vector<std::string> ids;
  std::vector<float> fixed;  // the value at each "CNumVol_Fix"
};

// The text is copied into the first field before it is moved into the second; the other order
// would leave the first one empty.
platform::KeyEvent Key(std::string characters, uint32_t modifiers = 0) {
  platform::KeyEvent event;
  event.characters = characters;
  event.characters_ignoring_modifiers = std::move(characters);
  event.modifiers = modifiers;
  return event;
}

// The private-use code AppKit gives the up arrow key, written out as its three UTF-8 bytes.
const std::string kUp = "\xEF\x9C\x80";  // U+F700

template <typename Control = CNumVol>
class NumVolTest : public ::testing::Test {
 protected:
  explicit NumVolTest(uint32_t precision = 0) : control(&frame, &frame, precision, 0) {
    owner.numeric = &control;
    frame.ChangeState(LPaneState::kFocus);
    control.SetFrame({10, 10, 110, 30});  // centre at x = 60
    // Each state reaches the frame before the control inside it.
    for (LPaneState state : {LPaneState::kShown, LPaneState::kActivate, LPaneState::kKeyWindow}) {
      frame.ChangeState(state);
      control.ChangeState(state);
    }
    // The range comes first because SetValue clamps to the range in force.
    control.SetRange(0, 100, 1);
    control.SetValue(50);
  }

  // Newest is the text field that the focus request has just opened, so a test that drops the
  // focus calls this again for a fresh reference.
  HeadlessTextField& Focus() {
    control.RequestFocus();
    EXPECT_TRUE(control.IsEditing());
    return *platform::headless::SystemHeadlessTextFields().Newest();
  }
  // The message goes straight to the control, with x and y in the same coordinates as its frame: x
  // below 60 is the left half, above it the right.
  void Mouse(LEventId id, int32_t x, int32_t y) {
    mouse.Update(nullptr, {x, y}, 0);
    LMessage(id, &mouse, &control).Send();
  }
  // Takes an absolute time on the manual clock, which starts at 10000, not a span. Timers that
  // have come due are sent one after another until none is left, so a single call may deliver
  // several.
  void RunTimers(uint64_t at_ms) {
    clock.Set(at_ms);
    const LTimerRun run = LTimerRun::Begin();
    for (LMessage due = LTimer::NextDue(run, nullptr, nullptr, true); !due.IsEmpty();
         due = LTimer::NextDue(run, nullptr, nullptr, true)) {
      due.Send();
    }
  }
  std::string Shown() { return control.GetText(); }

  // Members are built in this order and destroyed in reverse. The frame is given the owner and the
  // control is given the frame, so the control has to stay last.
  platform::ManualClock clock{10000};
  LKeyState keys;
  LMouseState mouse;
  Owner owner;
  TestFrame frame{&owner, {0, 0, 200, 100}};
  Control control;
};

using NumVolPaneTest = NumVolTest<>;

TEST_F(NumVolPaneTest, FirstClickFocusesThenClicksStepAndRepeatUntilTheLimit) {
  // Two steps of room above 50: one for the click and one for the repeat.
  control.SetRange(0, 52, 1);
  Mouse(LMouse_Click, 80, 20);
  EXPECT_TRUE(control.IsEditing()) << "the first click only focuses";
  EXPECT_EQ(Shown(), "50");
  Mouse(LMouse_Release, 80, 20);
  EXPECT_EQ(owner.Count(CNumVol_Fix), 0);

  // With the moves taken, no fix is due until the button is released.
  owner.takes_moves = true;
  Mouse(LMouse_Click, 80, 20);  // right half: up
  EXPECT_EQ(Shown(), "51");
  EXPECT_EQ(owner.Count(CNumVol_Move), 1);
  // One millisecond short of the delay, so the repeat must not have fired yet.
  RunTimers(10000 + platform::KeyRepeatDelayMs() - 1);
  EXPECT_EQ(Shown(), "51");
  RunTimers(10000 + platform::KeyRepeatDelayMs());
  EXPECT_EQ(Shown(), "52");
  RunTimers(20000);  // at the limit the repeat ends
  EXPECT_EQ(Shown(), "52");
  // A step refused at the limit sends no move: the two counted are 50 to 51 and 51 to 52.
  EXPECT_EQ(owner.Count(CNumVol_Move), 2);
  EXPECT_EQ(owner.Count(CNumVol_Fix), 0);
  Mouse(LMouse_Release, 80, 20);
  EXPECT_FALSE(control.IsRepeating());
  EXPECT_EQ(owner.fixed, (std::vector<float>{52}));
}

TEST_F(NumVolPaneTest, MovesAnOwnerIgnoresAreFixedAtOnce) {
  Focus();
  Mouse(LMouse_Click, 20, 20);  // left half: down
  EXPECT_EQ(owner.Count(CNumVol_Move), 1);
  EXPECT_EQ(owner.fixed, (std::vector<float>{49}));
  Mouse(LMouse_Release, 20, 20);
  EXPECT_EQ(owner.fixed.size(), 1u) << "the release has nothing left to fix";
}

TEST_F(NumVolPaneTest, DragPastTheDeadZoneStopsTheRepeatAndAccelerates) {
  Focus();
  owner.takes_moves = true;
  Mouse(LMouse_Click, 80, 20);
  ASSERT_EQ(Shown(), "51");
  // Three pixels stay inside the dead zone, so the click's step stands and its repeat keeps
  // running.
  Mouse(LMouse_Move, 83, 20);
  EXPECT_EQ(Shown(), "51");
  EXPECT_TRUE(control.IsRepeating());
  Mouse(LMouse_Move, 88, 20);
  // The drag adds to the value the click left: 51 + 16 = 67.
  EXPECT_EQ(Shown(), "67");  // 8 pixels: 16 steps
  EXPECT_FALSE(control.IsRepeating());
  Mouse(LMouse_Release, 88, 20);
  EXPECT_EQ(owner.fixed, (std::vector<float>{67}));
}

TEST_F(NumVolPaneTest, LockedFieldIgnoresTheMouse) {
  // Focused before locking; otherwise the click would only focus the field and the test would
  // prove nothing about the lock.
  Focus();
  control.SetLocked(true);
  Mouse(LMouse_Click, 80, 20);
  EXPECT_EQ(Shown(), "50");
  EXPECT_FALSE(control.IsRepeating());
}

TEST_F(NumVolPaneTest, ControlArrowsStepAndFixWhilePlainArrowsGoToTheOwner) {
  HeadlessTextField& field = Focus();
  // Control-Up moves a tenth of 0..100, from 50 to 60, and with Shift a single step, to 61.
  // PressKey returns false even though the control acted on the key.
  EXPECT_FALSE(field.PressKey(Key(kUp, platform::kEventControl)));
  EXPECT_EQ(Shown(), "60");
  EXPECT_FALSE(field.PressKey(Key(kUp, platform::kEventControl | platform::kEventShift)));
  EXPECT_EQ(Shown(), "61");
  EXPECT_EQ(owner.fixed, (std::vector<float>{60, 61}));
  EXPECT_FALSE(field.PressKey(Key(kUp)));
  EXPECT_EQ(Shown(), "61");
  EXPECT_EQ(owner.Count(LKeyboard_Down), 1) << "a list holding the field moves its selection";
}

TEST_F(NumVolPaneTest, WheelStepsTheDigitUnderThePointerOnlyWhenFocused) {
  control.SetRange(0, 1000, 1);
  control.SetValue(123);
  mouse.SetEvent({14, 20}, 0, 20, 0);  // over the first digit
  LMessage(LMouse_Wheel, &mouse, &control).Send();
  EXPECT_EQ(Shown(), "123") << "not focused";
  Focus();
  mouse.SetEvent({14, 20}, 0, 60, 0);  // three notches are one tick
  LMessage(LMouse_Wheel, &mouse, &control).Send();
  // The first digit of 123 stands for hundreds, so one tick up gives 223.
  EXPECT_EQ(Shown(), "223");
  // A delta of 20 is one tick just as 60 was, so the value falls by 100 again.
  mouse.SetEvent({-40, 20}, 0, -20, 0);  // far left of the text: still the first digit
  LMessage(LMouse_Wheel, &mouse, &control).Send();
  EXPECT_EQ(Shown(), "123");
  EXPECT_EQ(owner.fixed, (std::vector<float>{223, 123}));
}

class DecimalNumVolTest : public NumVolTest<> {
 protected:
  // The base constructor has already set 50 under the range 0..100, so tests that depend on the
  // starting value set their own.
  DecimalNumVolTest() : NumVolTest<>(1) { control.SetRange(-10, 10, 0.5f); }
};

TEST_F(DecimalNumVolTest, TypedTextIsCutToANumberAndTheEntryFixedClamped) {
  control.SetValue(0);
  HeadlessTextField& field = Focus();
  field.SelectAll();
  EXPECT_TRUE(field.Type("-1.2.3"));
  // The text is cut at the second point, and what precedes it is kept.
  EXPECT_EQ(Shown(), "-1.2");
  EXPECT_FALSE(field.Type("x"));
  EXPECT_TRUE(control.IsPending());
  EXPECT_FALSE(field.PressKey(Key("\r")));
  EXPECT_FALSE(control.IsPending());
  EXPECT_EQ(owner.fixed, (std::vector<float>{-1.2f}));
  EXPECT_EQ(owner.Count(LEditText_Down), 1) << "Return goes on to the default button";

  field.SelectAll();
  field.Type("99");
  // Losing the focus applies the entry as Return does: 99 is clamped to the maximum of 10, fixed
  // and shown with one decimal.
  control.ChangeState(LPaneState::kUnfocus);
  EXPECT_EQ(Shown(), "10.0");
  EXPECT_EQ(owner.fixed, (std::vector<float>{-1.2f, 10}));
  EXPECT_EQ(owner.Count(LNumEdit_Enter), 2);
}

// A German keyboard's decimal key gives ",": a decimal field takes it as its
// point, key by key or pasted whole, and shows the point it will read.
TEST_F(DecimalNumVolTest, ACommaIsTheDecimalPointAndTheFieldShowsAPoint) {
  // Each case lists separate insertions, so a comma is tried both as a single key and inside a
  // pasted text. A second mark ends the number: "1,2,3" keeps "1.2", and "1." followed by a comma
  // stays "1.", which reads as 1.
  const struct {
    std::vector<std::string> insertions;
    std::string shown;
    float fixed;
  } cases[] = {
      {{"0", ",", "5"}, "0.5", 0.5f},
      {{"-2,5"}, "-2.5", -2.5f},
      {{",5"}, ".5", 0.5f},
      {{"1,2,3"}, "1.2", 1.2f},
      {{"1", ".", ","}, "1.", 1.0f},
  };
  for (const auto& c : cases) {
    control.SetValue(0);
    owner.fixed.clear();
    HeadlessTextField& field = Focus();
    field.SelectAll();
    for (const std::string& text : c.insertions) field.Type(text);
    EXPECT_EQ(Shown(), c.shown) << c.shown;
    field.PressKey(Key("\r"));
    EXPECT_EQ(owner.fixed, (std::vector<float>{c.fixed})) << c.shown;
    // Ends this pass's editing, so the next one focuses the control anew.
    control.ChangeState(LPaneState::kUnfocus);
  }
}

// In a window with one field, Tab cannot move the focus away: it applies
// the entry as Return does, once.
TEST_F(DecimalNumVolTest, TabAppliesAPendingEntryOnce) {
  // The second character is the code AppKit sends for Shift-Tab, so both directions are covered.
  for (const char* tab : {"\t", "\x19"}) {
    control.SetValue(0);
    owner.fixed.clear();
    HeadlessTextField& field = Focus();
    field.SelectAll();
    field.Type("0,5");
    field.PressKey(Key(tab));
    EXPECT_FALSE(control.IsPending()) << int(tab[0]);
    EXPECT_EQ(owner.fixed, (std::vector<float>{0.5f})) << int(tab[0]);
    // The first Tab cleared the pending entry; another Tab, Return and the loss of focus must not
    // fix the same value again.
    field.PressKey(Key(tab));
    field.PressKey(Key("\r"));
    control.ChangeState(LPaneState::kUnfocus);
    EXPECT_EQ(owner.fixed, (std::vector<float>{0.5f})) << "nothing new to apply";
  }
}

// An integer field cannot hold a decimal mark: keeping the digits around it
// would make "1,5" 15, so the text is refused with the alert sound.
TEST_F(NumVolPaneTest, AnIntegerFieldRefusesADecimalMarkAudibly) {
  // The count is shared by the whole process, so it starts from zero here.
  platform::headless::ResetBeepCount();
  control.SetValue(7);
  HeadlessTextField& field = Focus();
  field.SelectAll();
  EXPECT_FALSE(field.Type("1,5"));
  EXPECT_FALSE(field.Type("2.5"));
  EXPECT_EQ(Shown(), "7");
  // The refused texts left the selection in place, so "1" replaces the 7 instead of following it.
  field.Type("1");
  EXPECT_FALSE(field.Type(","));
  EXPECT_EQ(Shown(), "1");
  // One alert for each refused insertion: "1,5", "2.5" and the lone comma.
  EXPECT_EQ(platform::headless::BeepCount(), 3);
}

TEST_F(DecimalNumVolTest, NewPrecisionChangesWhatMayBeTyped) {
  // The fixture starts with one decimal; after the change to none, a point is refused in the field
  // opened next.
  control.SetStyle(0);
  HeadlessTextField& field = Focus();
  field.SelectAll();
  EXPECT_TRUE(field.Type("4"));
  EXPECT_FALSE(field.Type("."));
  EXPECT_EQ(Shown(), "4");
}

using MonitorNumVolTest = NumVolTest<CMonitorNumVol>;

// The typed 7 is still pending when monitoring starts. It must be kept as the control's own value
// without being reported, survive the monitored 88, and come back once focus ends the monitoring.
TEST_F(MonitorNumVolTest, FocusEndsMonitoringAndRestoresTheOwnValue) {
  HeadlessTextField& field = Focus();
  field.SelectAll();
  field.Type("7");
  control.BeginMonitor();
  EXPECT_FALSE(control.IsEditing());
  EXPECT_EQ(owner.Count(LNumEdit_Enter), 0) << "a monitoring field reports no entry";
  EXPECT_EQ(owner.Count(LEditText_Unfocused), 0);
  control.SetValueRaw(88);
  EXPECT_EQ(Shown(), "88");
  control.RequestFocus();
  EXPECT_FALSE(control.IsMonitoring());
  EXPECT_EQ(owner.Count(CMonitorNumVol_ExitMonitor), 1);
  EXPECT_EQ(Shown(), "7");
}

}  // namespace

}  // namespace num_vol_test
