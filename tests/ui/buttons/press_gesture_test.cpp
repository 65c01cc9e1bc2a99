// The press gesture as the push button, the colour button and the opener
// follow it: the pressed look follows the pointer, only a release inside
// chooses, and only the mouse state's messages count.
#include "ui/buttons/press_gesture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/runtime/mouse_state.h"
#include "tests/support/pane_support.h"
#include "ui/buttons/color_btn.h"
#include "ui/buttons/opener.h"
#include "ui/buttons/push_btn.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace press_gesture_test {

namespace {

using pane_support::TestFrame;

// Keeps the ids of what the control sends or replies to its owner.
class Owner : public LHandler {
 public:
  // The id is copied into a string, so the record does not depend on the message living on. The
  // empty answer means the opener's choice is not passed on.
  LMessage Handle(const LMessage& in) override {
    ids.emplace_back(in.Id());
    return LMessage::Empty();
  }
  // Compares the text of the ids, not their addresses, and ignores how often or in what order they
  // came.
  bool Got(const char* id) const {
    for (const std::string& got : ids) {
      if (got == id) return true;
    }
    return false;
  }
  std::vector<std::string> ids;
};

// The inside point lies within the button; the outside one is off the button but still within the
// 200 x 200 frame.
constexpr CLRect kButton{20, 20, 60, 40};
constexpr LMousePoint kInside{30, 30};
constexpr LMousePoint kOutside{100, 100};

enum Kind { kClick, kMove, kRelease };
struct Step {
  Kind kind;
  LMousePoint where;
};

// One control under test, so the same steps can run on different classes. looks_pressed casts the
// pane down to the entry's own class, so give it only a pane that the same entry's make built.
struct Control {
  const char* name;
  const char* selected;  // what a choice replies
  std::function<std::unique_ptr<LPane>(Owner&, LPane&)> make;
  std::function<bool(LPane&)> looks_pressed;
};

// The two buttons are asked directly, but the opener's pressed look is read from its picture. That
// picture is the closed one, so the check relies on a fresh opener starting closed.
const Control kControls[] = {
    {"push button", CPushBtn_Selected,
     [](Owner& owner, LPane& frame) { return std::make_unique<CPushBtn>(&owner, &frame); },
     [](LPane& pane) { return static_cast<CPushBtn&>(pane).IsPressed(); }},
    {"colour button", CColorBtn_rSelected,
     [](Owner& owner, LPane& frame) { return std::make_unique<CColorBtn>(&owner, &frame); },
     [](LPane& pane) { return static_cast<CColorBtn&>(pane).IsPressed(); }},
    {"opener", COpener_Selected,
     [](Owner& owner, LPane& frame) { return std::make_unique<COpener>(&owner, &frame); },
     [](LPane& pane) { return static_cast<COpener&>(pane).Showing() == LOpenerPicture::kClosedHighlighted; }},
};

TEST(PressGesture, OnlyAReleaseInsideChoosesAndThePressedLookFollowsThePointer) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
    // One character per step, 1 for pressed and 0 for not. "1010" reads: pressed, pointer left,
    // pointer back, released.
    std::string pressed;  // the look after each step
    bool selected;
  };
  const Case kCases[] = {
      {"press and release inside", {{kClick, kInside}, {kRelease, kInside}}, "10", true},
      {"press, leave, release outside", {{kClick, kInside}, {kMove, kOutside}, {kRelease, kOutside}}, "100",
       false},
      {"press, leave, come back, release inside",
       {{kClick, kInside}, {kMove, kOutside}, {kMove, kInside}, {kRelease, kInside}}, "1010", true},
      {"moves without a press change nothing", {{kMove, kInside}, {kMove, kOutside}}, "00", false},
  };
  // Each pairing of control and case builds its own mouse, owner, frame and pane, so no press or
  // recorded id carries over.
  for (const Control& control : kControls) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(control.name) + ": " + c.what);
      LMouseState mouse;
      Owner owner;
      TestFrame frame(nullptr, {0, 0, 200, 200});
      std::unique_ptr<LPane> pane = control.make(owner, frame);
      pane->SetFrame(kButton);
      std::string pressed;
      for (const Step& step : c.steps) {
        // The pointer moves before the message goes out, because the control gets the mouse state
        // as the message's origin and no separate position.
        mouse.Update(nullptr, step.where, 0);
        const LEventId id = step.kind == kClick ? LMouse_Click : step.kind == kMove ? LMouse_Move : LMouse_Release;
        LMessage(id, &mouse, pane.get()).Send();
        pressed += control.looks_pressed(*pane) ? '1' : '0';
      }
      EXPECT_EQ(pressed, c.pressed);
      EXPECT_EQ(owner.Got(control.selected), c.selected);
      // The cases that start with a click must ask for the capture, and the one made of moves
      // alone must not.
      EXPECT_EQ(owner.Got(LPane_ReqCapture), c.steps.front().kind == kClick) << "a press takes the mouse";
    }
  }
}

// Sends a click that differs from a real press in its origin alone: a plain handler stands where
// the mouse state would be. A control that took the origin for a mouse state unchecked would read
// the wrong object.
TEST(PressGesture, MouseMessagesFromAnotherOriginAreNotAPress) {
  for (const Control& control : kControls) {
    SCOPED_TRACE(control.name);
    LMouseState mouse;
    Owner owner;
    Owner stranger;
    TestFrame frame(nullptr, {0, 0, 200, 200});
    std::unique_ptr<LPane> pane = control.make(owner, frame);
    pane->SetFrame(kButton);
    // The pointer is inside the button, so its position cannot be why the click is ignored.
    mouse.Update(nullptr, kInside, 0);
    LMessage(LMouse_Click, &stranger, pane.get()).Send();
    EXPECT_FALSE(control.looks_pressed(*pane));
    EXPECT_FALSE(owner.Got(LPane_ReqCapture));
  }
}

}  // namespace

}  // namespace press_gesture_test
