// The X/Y pad: the point as a fraction of the frame, clamped at the edges,
// tracking toggled by a click and ended by a drag, the parent told only of
// real moves, and the marker areas redrawn.
#include "equipment/motion/pad_pane.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/runtime/mouse_state.h"
#include "tests/support/pane_support.h"

namespace pad_pane_test {
namespace {

using pane_support::TestFrame;

class Parent : public TestFrame {
 public:
  using TestFrame::TestFrame;
  // Change notices are counted and answered here, so the base frame never sees them; every other
  // message goes on to it.
  LMessage Handle(const LMessage& in) override {
    if (in.Is(CPadPane_Change)) {
      ++changes;
      return LMessage::Empty();
    }
    return TestFrame::Handle(in);
  }
  int changes = 0;
};

struct Pad {
  Pad() { pad.SetFrame({10, 20, 110, 70}); }  // 100 x 50
  // The state is updated before the send because the message carries only a pointer to it.
  void Mouse(LEventId id, int32_t x, int32_t y) {
    mouse.Update(nullptr, {x, y}, 0);
    LMessage(id, &mouse, &pad).Send();
  }
  // Declaration order matters: the parent takes the owner's address and the pad the parent's, and
  // destruction runs in reverse.
  LMouseState mouse;
  LHandler owner;
  Parent parent{&owner, {0, 0, 200, 100}};
  CPadPane pad{&parent, &parent};
};

TEST(PadPane, FollowsTheMouseAsAFractionClampedToTheFrame) {
  struct Case {
    int32_t x, y;
    float px, py;
  };
  // For the first case, (35 - 10) / 100 = 0.25 and (30 - 20) / 50 = 0.2; in the third, -50 clamps
  // to 0 and 500 to 1.
  const Case cases[] = {
      {35, 30, 0.25f, 0.2f}, {110, 70, 1.0f, 1.0f}, {-50, 500, 0.0f, 1.0f}, {10, 20, 0.0f, 0.0f},
  };
  Pad rig;
  for (const Case& c : cases) {
    rig.pad.Follow({c.x, c.y});
    EXPECT_FLOAT_EQ(rig.pad.X(), c.px) << c.x;
    EXPECT_FLOAT_EQ(rig.pad.Y(), c.py) << c.y;
  }
  CPadPane flat(&rig.parent, &rig.parent);
  flat.SetFrame({0, 0, 0, 10});
  flat.Follow({5, 5});
  EXPECT_FLOAT_EQ(flat.X(), 0.0f) << "an axis shorter than a pixel";
  EXPECT_FLOAT_EQ(flat.Y(), 0.5f);
}

TEST(PadPane, AClickTogglesTrackingAndADragEndsIt) {
  Pad rig;
  rig.Mouse(LMouse_Cursor, 35, 30);
  EXPECT_FLOAT_EQ(rig.pad.X(), 0.5f) << "no tracking: hovering changes nothing";
  rig.Mouse(LMouse_Click, 60, 45);  // the point it already has
  EXPECT_TRUE(rig.pad.IsTracking());
  EXPECT_EQ(rig.parent.changes, 0) << "no move, no notice";
  rig.Mouse(LMouse_Cursor, 35, 30);
  EXPECT_FLOAT_EQ(rig.pad.X(), 0.25f);
  EXPECT_EQ(rig.parent.changes, 1);
  rig.Mouse(LMouse_Click, 35, 30);
  EXPECT_FALSE(rig.pad.IsTracking());
  rig.Mouse(LMouse_Cursor, 60, 45);
  EXPECT_FLOAT_EQ(rig.pad.X(), 0.25f);
  // Clicking the current point turns tracking back on without a notice, so the drag below accounts
  // for the second change alone.
  rig.Mouse(LMouse_Click, 35, 30);
  rig.Mouse(LMouse_Move, 110, 20);
  EXPECT_FALSE(rig.pad.IsTracking());
  EXPECT_FLOAT_EQ(rig.pad.X(), 1.0f);
  EXPECT_FLOAT_EQ(rig.pad.Y(), 0.0f);
  EXPECT_EQ(rig.parent.changes, 2);
}

TEST(PadPane, AMoveRedrawsTheOldAndTheNewMarker) {
  Pad rig;
  rig.parent.ChangeState(LPaneState::kShown);
  rig.pad.ChangeState(LPaneState::kShown);
  // Drops whatever showing the panes recorded, so the entry read below comes from Follow.
  rig.parent.invalidations.clear();
  rig.pad.Follow({10, 20});
  ASSERT_FALSE(rig.parent.invalidations.empty());
  // Only the last entry is examined, so one redraw region must cover both markers.
  const CLRegion& redrawn = rig.parent.invalidations.back().redraw;
  EXPECT_TRUE(redrawn.Contains({60, 45})) << "the old marker, at the centre";
  EXPECT_TRUE(redrawn.Contains({10, 20})) << "the new one, at the corner";
  // This point lies between the two markers, so a single bounding rectangle around both would fail
  // here.
  EXPECT_FALSE(redrawn.Contains({35, 30}));
}

}  // namespace
}  // namespace pad_pane_test
