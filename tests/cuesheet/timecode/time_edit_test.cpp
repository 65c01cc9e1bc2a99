// The time edit field over the headless text field (7 pixels a character):
// the text it shows, the field under a click and the step it takes, the
// arrow keys, typing, and times set while the user edits.
#include "cuesheet/timecode/time_edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/runtime/mouse_state.h"
#include "platform/headless/native_text_field_headless.h"
#include "platform/headless/system_services_headless.h"
#include "platform/system/clock.h"
#include "tests/support/pane_support.h"
#include "ui/panes/key_state.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace time_edit_test {

namespace {

using pane_support::TestFrame;
using platform::headless::HeadlessTextField;

constexpr int64_t kMsPerFrame30 = 1000 / 30;

// A time in milliseconds from its fields at 30 frames a second, the frames
// to the nearest millisecond (as the field reads them).
int64_t Ms(int64_t hours, int64_t minutes, int64_t seconds, int64_t frames = 0) {
  return ((hours * 60 + minutes) * 60 + seconds) * 1000 + (frames * 1000 + 15) / 30;
}

// Records what reaches the field's owner.
class Owner final : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    ids.emplace_back(in.Id());
    if (in.Is(CNumVol_Fix)) fixed.push_back(edit->GetTime(1000));
    return LHandler::Handle(in);
  }
  int Count(const std::string& id) const {
    int count = 0;
    for (const std::string& seen : ids) count += seen == id ? 1 : 0;
    return count;
  }

  CTimeEdit* edit = nullptr;
  std::vector<std::string> ids;
  std::vector<int64_t> fixed;  // the time in ms at each "CNumVol_Fix"
};

platform::KeyEvent Key(std::string characters, uint32_t modifiers = 0) {
  platform::KeyEvent event;
  event.characters = characters;
  event.characters_ignoring_modifiers = std::move(characters);
  event.modifiers = modifiers;
  return event;
}

const std::string kUp = "\xEF\x9C\x80";    // U+F700
const std::string kDown = "\xEF\x9C\x81";  // U+F701

// One field in a shown, active frame of the key window; the field's frame
// runs from x = 10 to 160 and its text starts 2 pixels in (its border).
class TimeEditTest : public ::testing::Test {
 protected:
  static constexpr int32_t kLeft = 10;
  static constexpr int32_t kBorder = 2;
  static constexpr int32_t kCharWidth = 7;

  void Make(uint32_t rate, bool is_signed) {
    edit = std::make_unique<CTimeEdit>(&frame, &frame, rate, is_signed);
    owner.edit = edit.get();
    frame.ChangeState(LPaneState::kFocus);
    edit->SetFrame({kLeft, 10, kLeft + 150, 30});
    for (LPaneState state : {LPaneState::kShown, LPaneState::kActivate, LPaneState::kKeyWindow}) {
      frame.ChangeState(state);
      edit->ChangeState(state);
    }
  }
  HeadlessTextField& Focus() {
    edit->RequestFocus();
    EXPECT_TRUE(edit->IsEditing());
    return *platform::headless::SystemHeadlessTextFields().Newest();
  }
  void Mouse(LEventId id, int32_t x) {
    mouse.Update(nullptr, {x, 20}, 0);
    LMessage(id, &mouse, edit.get()).Send();
  }
  // A click and its release over the middle of character `index`.
  void ClickChar(size_t index) {
    const int32_t x = kLeft + kBorder + kCharWidth * static_cast<int32_t>(index) + kCharWidth / 2;
    Mouse(LMouse_Click, x);
    Mouse(LMouse_Release, x);
  }
  std::string Shown() { return edit->GetText(); }

  platform::ManualClock clock{10000};
  LKeyState keys;
  LMouseState mouse;
  Owner owner;
  TestFrame frame{&owner, {0, 0, 300, 100}};
  std::unique_ptr<CTimeEdit> edit;
};

TEST(TimeEditText, SignColumnAndWrapFollowTheFieldKind) {
  const struct {
    int64_t ms;
    uint32_t rate;
    bool is_signed;
    const char* text;
  } cases[] = {
      {-10, 30, true, " 00:00:00:00"},  // rounds to zero: no minus
      {-1000, 30, false, "23:59:59:00"},
      {-1000, 30, true, "-00:00:01:00"},
      {1000, 30, true, " 00:00:01:00"},
      {-86401000, 30, false, "23:59:59:00"},  // more than a day back
      {-86401000, 30, true, "-00:00:01:00"},
      {86400000 + kMsPerFrame30 + 1, 30, false, "00:00:00:01"},
      {3723450, 100, false, "01:02:03.45"},
      {45000000, 1, false, "12:30:00"},
      {60061, 29, false, "00:01:00:02"},  // frame 1800 of the ten minutes
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CTimeEdit::TimeText(c.ms, 1000, c.rate, c.is_signed), c.text) << c.ms << " at " << c.rate;
  }
}

// A field as narrow as its borders leaves no width for the text: no point
// lies over a field (rather than a division by zero).
TEST(TimeEditText, HalfFieldUnderAPointNeedsRoomInsideTheBorders) {
  const struct {
    int32_t x;
    int32_t width;
    size_t length;
    bool is_signed;
    int32_t half;
  } cases[] = {
      {12, 4, 11, false, CTimeEdit::kNoHalfField},  // width = 2 x border
      {12, 3, 11, false, CTimeEdit::kNoHalfField},  // narrower still
      {12, 0, 11, false, CTimeEdit::kNoHalfField},
      {12, 81, 11, false, 0},
      {12 + 31, 81, 11, false, 3},   // the second minutes digit
      {12 + 76, 81, 11, false, 7},   // the last frames digit
      {500, 81, 11, false, 7},       // past the end: held to the last
      {-500, 81, 11, false, 0},      // before the start: the first
      {12 + 10, 88, 12, true, 0},    // first hours digit after the sign
      {12 + 17, 88, 12, true, 1},
      {12 + 80, 88, 12, true, 7},
      {12 + 3, 5, 11, false, 7},     // one pixel of text
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CTimeEdit::HalfFieldAt(c.x, 10, c.width, 2, c.length, c.is_signed), c.half)
        << "x " << c.x << " width " << c.width;
  }
}

TEST_F(TimeEditTest, AClickStepsTheFieldUnderItDownOnItsLeftAndUpOnItsRight) {
  const struct {
    uint32_t rate;
    bool is_signed;
    const char* start;
    size_t index;  // character clicked
    const char* stepped;
    size_t selected;  // first character of the highlighted field
  } cases[] = {
      {30, false, "01:02:03:04", 0, "00:02:03:04", 0},
      {30, false, "01:02:03:04", 1, "02:02:03:04", 0},
      {30, false, "01:02:03:04", 3, "01:01:03:04", 3},
      {30, false, "01:02:03:04", 4, "01:03:03:04", 3},
      {30, false, "01:02:03:04", 6, "01:02:02:04", 6},
      {30, false, "01:02:03:04", 7, "01:02:04:04", 6},
      {30, false, "01:02:03:04", 9, "01:02:03:03", 9},
      {30, false, "01:02:03:04", 10, "01:02:03:05", 9},
      {30, false, "00:00:00:00", 9, "23:59:59:29", 9},  // down past zero wraps
      {30, true, " 01:02:03:04", 1, " 00:02:03:04", 1},
      {30, true, " 01:02:03:04", 5, " 01:03:03:04", 4},
      {30, true, " 01:02:03:04", 11, " 01:02:03:05", 10},
      {30, true, " 00:00:00:00", 7, "-00:00:01:00", 7},  // a signed field goes negative
      {24, false, "00:00:00:23", 10, "00:00:01:00", 9},
      {25, false, "00:00:00:24", 10, "00:00:01:00", 9},
      {29, false, "00:00:59:29", 10, "00:01:00:02", 9},  // ;00 and ;01 are dropped
      {100, false, "00:00:00.99", 10, "00:00:01.00", 9},
      {1, false, "00:00:05", 7, "00:00:06", 6},  // no frames: the seconds are last
  };
  for (const auto& c : cases) {
    Make(c.rate, c.is_signed);
    HeadlessTextField& field = Focus();
    edit->SetText(c.start);
    owner.fixed.clear();
    ClickChar(c.index);
    EXPECT_EQ(Shown(), c.stepped) << c.start << " at " << c.rate << ", character " << c.index;
    EXPECT_EQ(field.Selection(), (platform::TextSelection{c.selected, 2})) << c.start << ", character " << c.index;
    EXPECT_EQ(owner.fixed.size(), 1u) << "each click is fixed once";
    edit.reset();
  }
}

TEST_F(TimeEditTest, TheFirstClickOnlyFocusesAndADragStepsTheSelectedField) {
  Make(30, false);
  edit->SetTime(Ms(1, 2, 3, 4), 1000);
  ClickChar(4);
  EXPECT_EQ(Shown(), "01:02:03:04");
  EXPECT_EQ(edit->SelectedField(), CTimeEdit::kNoField);
  const int32_t x = kLeft + kBorder + kCharWidth * 4 + 3;
  Mouse(LMouse_Click, x);
  EXPECT_EQ(Shown(), "01:03:03:04");
  Mouse(LMouse_Move, x + 8);  // 8 pixels: 16 steps of the minutes
  Mouse(LMouse_Release, x + 8);
  EXPECT_EQ(Shown(), "01:19:03:04");
  EXPECT_EQ(owner.fixed.back(), Ms(1, 19, 3, 4));
  edit->ChangeState(LPaneState::kUnfocus);
  Mouse(LMouse_Click, x);
  Mouse(LMouse_Release, x);
  EXPECT_EQ(platform::headless::SystemHeadlessTextFields().Newest()->Selection(), (platform::TextSelection{0, 11}))
      << "focused again by a click, the whole text is selected";
}

TEST_F(TimeEditTest, ANarrowFieldHasNoFieldToClickOrWheel) {
  Make(30, false);
  edit->SetFrame({kLeft, 10, kLeft + 2 * kBorder, 30});
  edit->SetTime(Ms(1, 2, 3, 4), 1000);
  edit->RequestFocus();  // no room to edit in, but focused
  Mouse(LMouse_Click, kLeft + 1);
  Mouse(LMouse_Release, kLeft + 1);
  mouse.SetEvent({kLeft + 1, 20}, 0, 20, 0);
  LMessage(LMouse_Wheel, &mouse, edit.get()).Send();
  EXPECT_EQ(Shown(), "01:02:03:04");
  EXPECT_EQ(edit->SelectedField(), CTimeEdit::kNoField);
  EXPECT_EQ(owner.Count(CNumVol_Fix), 0);
}

TEST_F(TimeEditTest, TheWheelStepsTheFieldUnderThePointer) {
  Make(25, false);
  edit->SetTime(Ms(1, 2, 3), 1000);
  Focus();
  mouse.SetEvent({kLeft + kBorder + kCharWidth * 3 + 3, 20}, 0, 20, 0);  // one notch up over the minutes
  LMessage(LMouse_Wheel, &mouse, edit.get()).Send();
  EXPECT_EQ(Shown(), "01:03:03:00");
  mouse.SetEvent({kLeft + kBorder + kCharWidth * 10 + 3, 20}, 0, -20, 0);  // one notch down over the frames
  LMessage(LMouse_Wheel, &mouse, edit.get()).Send();
  EXPECT_EQ(Shown(), "01:03:02:24");
}

// Up and Down move by a minute, with Shift by a second, past the range
// (the text wraps at a day); the stepped time is an entry that Return
// reports.
TEST_F(TimeEditTest, ArrowsStepMinutesOrWithShiftSecondsAndReturnReportsTheEntry) {
  const struct {
    bool is_signed;
    int64_t start_ms;
    std::vector<std::pair<std::string, uint32_t>> keys;
    const char* shown;
    int64_t reported_ms;
  } cases[] = {
      {false, Ms(0, 0, 10), {{kUp, 0}}, "00:01:10:00", Ms(0, 1, 10)},
      {false, Ms(0, 0, 10), {{kUp, platform::kEventShift}, {kUp, platform::kEventShift}}, "00:00:12:00", Ms(0, 0, 12)},
      {false, Ms(23, 59, 30), {{kUp, 0}}, "00:00:30:00", Ms(0, 0, 30)},
      {false, Ms(0, 0, 30), {{kDown, 0}}, "23:59:30:00", Ms(23, 59, 30)},
      {true, Ms(0, 0, 30), {{kDown, 0}}, "-00:00:30:00", -Ms(0, 0, 30)},
      {true, -Ms(0, 0, 1), {{kUp, platform::kEventShift}}, " 00:00:00:00", 0},
  };
  for (const auto& c : cases) {
    Make(30, c.is_signed);
    edit->SetTime(c.start_ms, 1000);
    HeadlessTextField& field = Focus();
    owner.ids.clear();
    owner.fixed.clear();
    for (const auto& [key, modifiers] : c.keys) EXPECT_FALSE(field.PressKey(Key(key, modifiers)));
    EXPECT_EQ(Shown(), c.shown) << c.shown;
    EXPECT_EQ(owner.Count(LKeyboard_Down), 0) << "the arrows stay with the field";
    EXPECT_TRUE(owner.fixed.empty()) << "nothing is reported at the key";
    field.PressKey(Key("\r"));
    EXPECT_EQ(owner.fixed, (std::vector<int64_t>{c.reported_ms})) << c.shown;
    edit.reset();
  }
}

// A ":" or " " typed ends the field: what followed the caret goes.
TEST_F(TimeEditTest, TypedTextIsReadAsTimecodeAndASeparatorCutsWhatFollows) {
  const struct {
    uint32_t rate;
    bool is_signed;
    platform::TextSelection selection;  // in "01:02:03:04" (" 01:02:03:04" signed)
    std::vector<std::string> typed;
    const char* shown;
    int64_t ms;
  } cases[] = {
      {30, false, {0, 11}, {"1", ":", "3", "0"}, "1:30", Ms(1, 30, 0)},
      {30, false, {0, 11}, {"::90"}, "::90", Ms(0, 1, 30)},
      {30, false, {3, 2}, {"5", ":", "7"}, "01:5:7", Ms(1, 5, 7)},
      {30, false, {3, 2}, {"5", " ", "7"}, "01:5 7", Ms(1, 5, 7)},
      {30, false, {0, 11}, {"x", "1", "-"}, "1", Ms(1, 0, 0)},  // letters and a minus never enter
      {30, true, {0, 12}, {"-0:0:5"}, "-0:0:5", -Ms(0, 0, 5)},
      {100, false, {0, 11}, {"0:0:1,5"}, "0:0:1.5", Ms(0, 0, 1) + 500},
  };
  for (const auto& c : cases) {
    Make(c.rate, c.is_signed);
    edit->SetTime(Ms(1, 2, 3, 4), 1000);
    HeadlessTextField& field = Focus();
    field.SetSelection(c.selection);
    for (const std::string& text : c.typed) field.Type(text);
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_EQ(edit->GetTime(1000), c.ms) << c.shown;
    EXPECT_GE(owner.Count(LEditText_Change), 1) << "the owner hears each change";
    edit.reset();
  }
}

// Fields add up ("::90" is a minute and a half), but an entry of a day or
// more is held at the day's last frame, audibly, never wrapped into the day.
TEST_F(TimeEditTest, AnEntryOfADayOrMoreIsHeldAtTheLastFrameWithTheAlertSound) {
  const struct {
    uint32_t rate;
    bool is_signed;
    const char* typed;
    const char* shown;
    int64_t reported_ms;
    int beeps;
  } cases[] = {
      {30, false, "99:99:99:99", "23:59:59:29", Ms(23, 59, 59, 29), 1},
      {25, false, "24", "23:59:59:24", Ms(23, 59, 59) + 960, 1},
      {30, false, "::90", "00:01:30:00", Ms(0, 1, 30), 0},
      {30, false, "23:59:59:29", "23:59:59:29", Ms(23, 59, 59, 29), 0},
      {1, false, "30:00:00", "23:59:59", Ms(23, 59, 59), 1},
      {30, true, "-99:00:00:00", "-23:59:59:00", -Ms(23, 59, 59), 1},  // the signed range ends a second early
  };
  for (const auto& c : cases) {
    Make(c.rate, c.is_signed);
    HeadlessTextField& field = Focus();
    field.SetSelection({0, Shown().size()});
    field.Type(c.typed);
    owner.fixed.clear();
    platform::headless::ResetBeepCount();
    field.PressKey(Key("\r"));
    EXPECT_EQ(Shown(), c.shown) << c.typed;
    EXPECT_EQ(owner.fixed, (std::vector<int64_t>{c.reported_ms})) << c.typed;
    EXPECT_EQ(platform::headless::BeepCount(), c.beeps) << c.typed;
    edit.reset();
  }
}

TEST_F(TimeEditTest, ATimeSetWhileTheUserTypesWaitsForASelection) {
  Make(30, false);
  edit->SetTime(Ms(0, 0, 1), 1000);
  HeadlessTextField& field = Focus();
  field.SetSelection({11, 0});
  field.Type(":");
  edit->SetTime(Ms(0, 0, 2), 1000);
  EXPECT_EQ(Shown(), "00:00:01:00:") << "a bare caret: the user is typing";
  field.SetSelection({0, 2});
  edit->SetTimeValue([] {
    CTimeValue value(24);
    value.Set(0, 0, 3, 12);
    return value;
  }());
  EXPECT_EQ(Shown(), "00:00:03:15") << "12 frames at 24 are 15 at 30";
  edit->ChangeState(LPaneState::kUnfocus);
  edit->SetTime(Ms(0, 0, 4), 1000);
  EXPECT_EQ(Shown(), "00:00:04:00");
}

// Seen as a numeric control, the value is seconds; an unsigned field reads
// a wrapped negative time as the time of day it shows.
TEST_F(TimeEditTest, TheNumericValueIsSecondsInUnitsOf1024) {
  Make(100, false);
  edit->SetValueRaw(3723.5f);
  EXPECT_EQ(Shown(), "01:02:03.50");
  EXPECT_EQ(edit->GetValue(), 3723.5f);
  edit->SetValueRaw(-1.0f);
  EXPECT_EQ(Shown(), "23:59:59.00");
  EXPECT_EQ(edit->GetValue(), 86399.0f);
  Make(30, true);
  edit->SetValueRaw(-0.01f);
  EXPECT_EQ(Shown(), " 00:00:00:00");
  edit->SetValueRaw(-2.5f);
  EXPECT_EQ(edit->GetValue(), -2.5f);
  edit->SetValue(-100000.0f);
  EXPECT_EQ(edit->GetValue(), -86399.0f) << "held to the signed range";
}

}  // namespace

}  // namespace time_edit_test
