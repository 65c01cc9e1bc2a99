// The list-box frame adornment: which state flags draw a frame, and in which
// state the surface is asked to draw it.
#include "ui/draw/list_box_frame.h"

#include <gtest/gtest.h>

#include "platform/headless/recording_draw_context.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace list_box_frame_test {

namespace {

using platform::headless::DrawCall;
using platform::headless::RecordingDrawContext;

TEST(ListBoxFrame, DrawsTheFrameInTheStateItsFlagsGive) {
  struct Case {
    uint32_t flags;
    bool drawn, active, focused;
  };
  const Case cases[] = {
      {0, false, false, false},
      {4, false, false, false},  // focus alone shows nothing
      {1, true, false, false},
      {1 | 4, true, false, false},  // focus without activity: no ring
      {2, true, true, false},
      {2 | 4, true, true, true},
      {1 | 2 | 4, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    RecordingDrawContext surface;
    LDrawContext context(&surface, CLRegion::Create({0, 0, 100, 100}));
    LOriginScope origin(context, 10, 20);
    LListBoxFrame frame;
    EXPECT_EQ(frame.Kind(), 3);
    frame.Draw(context, {5, 6, 50, 40}, c.flags);
    if (!c.drawn) {
      EXPECT_TRUE(surface.Calls().empty());
      continue;
    }
    ASSERT_EQ(surface.Calls().size(), 1u);
    const DrawCall& call = surface.Calls()[0];
    EXPECT_EQ(call.kind, DrawCall::Kind::kListBoxFrame);
    EXPECT_EQ(call.rect, (platform::Rect{15, 26, 60, 60}));
    EXPECT_EQ(call.active, c.active);
    EXPECT_EQ(call.focused, c.focused);
  }
}

TEST(ListBoxFrame, DrawFrameDrawsWhateverTheFlagsAndNothingWithoutASurface) {
  RecordingDrawContext surface;
  LDrawContext context(&surface, CLRegion::Create({0, 0, 100, 100}));
  LListBoxFrame().DrawFrame(context, {5, 6, 50, 40}, 0);
  ASSERT_EQ(surface.Calls().size(), 1u);
  EXPECT_FALSE(surface.Calls()[0].active);

  LDrawContext measuring(nullptr, CLRegion::Create({0, 0, 100, 100}));
  LListBoxFrame().Draw(measuring, {5, 6, 50, 40}, 7);
}

}  // namespace

}  // namespace list_box_frame_test
