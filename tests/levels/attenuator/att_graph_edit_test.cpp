// The curve graph: where points are drawn and which pixel maps to which
// value, the hit test, and the mouse's edits of a curve (add, pick and drag,
// delete, the end points that stay).
#include "levels/attenuator/att_graph_edit.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/runtime/mouse_state.h"
#include "platform/headless/recording_draw_context.h"
#include "tests/support/pane_support.h"
#include "ui/draw/draw_context.h"

namespace att_graph_edit_test {
namespace {

// A graph 101 x 51 pixels at (10, 20): one pixel per 1/100 across and per
// 1/50 up.
class GraphEdit : public testing::Test {
 protected:
  void SetUp() override {
    // The right and bottom edges lie outside the pane, so its last column is 110 and its last row
    // 70. The cases below count on spans of 100 and 50 between the first and last pixels.
    graph.SetFrame({10, 20, 111, 71});
    graph.SetCurve(&curve);
  }
  // The graph holds the curve's address, and `curve`, declared after `graph`, is destroyed before
  // it. Detaching here keeps the graph from pointing at a curve that is gone.
  void TearDown() override { graph.SetCurve(nullptr); }

  std::vector<SAttPoint> Points() const { return curve.Points(); }

  // The fills of one drawing of the graph in `color`, and its lines.
  std::vector<platform::Rect> Fills(const platform::Color& color) {
    platform::headless::RecordingDrawContext surface;
    LDrawContext context(&surface, CLRegion::Create({0, 0, 200, 200}));
    graph.Draw(context);
    std::vector<platform::Rect> fills;
    // Counted afresh for one drawing, so a test must read `lines` right after the Fills call it
    // means.
    lines = 0;
    for (const platform::headless::DrawCall& call : surface.Calls()) {
      if (call.kind == platform::headless::DrawCall::Kind::kStroke) ++lines;
      // Only red, green and blue are compared; a fill's alpha plays no part.
      if (call.kind == platform::headless::DrawCall::Kind::kFill && call.color.red == color.red &&
          call.color.green == color.green && call.color.blue == color.blue) {
        fills.push_back(call.rect);
      }
    }
    return fills;
  }

  LMouseState mouse;
  int lines = 0;
  LHandler owner;
  pane_support::TestFrame frame{&owner, {0, 0, 200, 200}};
  CGraphEditPane graph{&frame, &frame};
  CAttCurve curve;
};

TEST_F(GraphEdit, PointsAndPixelsMapThroughTheInnerSpan) {
  struct Case {
    SAttPoint point;
    CLPoint pixel;
  };
  // Values grow upwards while pixel rows grow downwards: (0.25, 0.5) lands at 10 + 0.25 x 100 = 35
  // and 70 - 0.5 x 50 = 45.
  const Case cases[] = {
      {{0.0f, 0.0f}, {10, 70}},   // bottom left is the pane's last row
      {{1.0f, 1.0f}, {110, 20}},  // top right is its last column
      {{0.25f, 0.5f}, {35, 45}},
      {{0.5f, 0.2f}, {60, 60}},
  };
  for (const Case& c : cases) {
    const CLPoint pixel = graph.PointToPixel(c.point);
    EXPECT_EQ(pixel.x, c.pixel.x) << c.point.x;
    EXPECT_EQ(pixel.y, c.pixel.y) << c.point.y;
    const SAttPoint back = graph.PixelToPoint(c.pixel);
    EXPECT_FLOAT_EQ(back.x, c.point.x);
    EXPECT_FLOAT_EQ(back.y, c.point.y);
  }
}

// The span between the first and last pixel is 0 here on both axes, so there is nothing to divide
// by. The answer must be 0 even for pixels outside the pane.
TEST_F(GraphEdit, APaneOnePixelAcrossMapsEveryPixelToZero) {
  graph.SetFrame({10, 20, 11, 21});
  for (const CLPoint pixel : {CLPoint{10, 20}, CLPoint{50, -4}, CLPoint{-3, 90}}) {
    const SAttPoint point = graph.PixelToPoint(pixel);
    EXPECT_EQ(point.x, 0.0f);
    EXPECT_EQ(point.y, 0.0f);
  }
}

TEST_F(GraphEdit, AHitLiesWithinThreePixelsOnBothAxes) {
  curve.AddPoint({0.5f, 0.5f});  // drawn at (60, 45)
  struct Case {
    CLPoint pixel;
    int32_t hit;
  };
  // The limit is inclusive and holds for each axis alone: (63, 42) is 3 off on both and hits, (64,
  // 45) is 4 off on one and misses.
  const Case cases[] = {
      {{60, 45}, 1}, {{63, 42}, 1}, {{57, 48}, 1}, {{64, 45}, -1}, {{60, 49}, -1},
      {{11, 68}, 0},  // near the first point
      {{108, 22}, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(graph.PointAt(c.pixel), c.hit) << c.pixel.x << "," << c.pixel.y;
}

TEST_F(GraphEdit, AClickOnEmptySpaceAddsAPointThatTheDragMovesPastItsNeighbour) {
  curve.AddPoint({0.7f, 0.2f});
  graph.MouseDown({35, 45}, 0);  // (0.25, 0.5)
  ASSERT_EQ(Points().size(), 4u);
  EXPECT_EQ(graph.HotPoint(), 1);
  EXPECT_FLOAT_EQ(Points()[1].x, 0.25f);
  // Dragged beyond the point at 0.7 it swallows it.
  graph.MouseDrag({90, 30});  // (0.8, 0.8)
  // The pixel (90, 30) is (80 / 100, 40 / 50). The moving point passes 0.7 and the point there
  // goes, so four points become three while the dragged one stays at index 1.
  ASSERT_EQ(Points().size(), 3u);
  EXPECT_FLOAT_EQ(Points()[1].x, 0.8f);
  EXPECT_FLOAT_EQ(Points()[1].y, 0.8f);
  EXPECT_EQ(graph.HotPoint(), 1);
  graph.MouseUp();
  EXPECT_EQ(graph.HotPoint(), -1);
}

TEST_F(GraphEdit, ShiftClickDeletesAnInnerPointButNeverAnEnd) {
  curve.AddPoint({0.5f, 0.5f});
  graph.MouseDown({10, 70}, kModifierShift);
  graph.MouseDown({110, 20}, kModifierShift);
  EXPECT_EQ(Points().size(), 3u) << "the end points stay";
  graph.MouseDown({60, 45}, kModifierShift);
  EXPECT_EQ(Points().size(), 2u);
  EXPECT_EQ(graph.HotPoint(), -1);
  // The same click without Shift adds a point in the drag test above.
  graph.MouseDown({35, 45}, kModifierShift);
  EXPECT_EQ(Points().size(), 2u) << "Shift off the points adds nothing";
}

TEST_F(GraphEdit, HoveringPicksThePointAndWithShiftAsksForTheDeleteCursor) {
  curve.AddPoint({0.5f, 0.5f});
  // The return value tells whether the delete cursor is wanted, not whether a point was hit: this
  // hover picks point 1 and still answers false.
  EXPECT_FALSE(graph.MouseHover({61, 44}, 0));
  EXPECT_EQ(graph.HotPoint(), 1);
  EXPECT_TRUE(graph.MouseHover({61, 44}, kModifierShift));
  EXPECT_FALSE(graph.MouseHover({30, 30}, kModifierShift));
  EXPECT_EQ(graph.HotPoint(), -1);
  graph.MouseHover({61, 44}, 0);
  graph.MouseLeave();
  EXPECT_EQ(graph.HotPoint(), -1);
}

TEST_F(GraphEdit, WithoutACurveTheMouseDoesNothing) {
  graph.SetCurve(nullptr);
  graph.MouseDown({35, 45}, 0);
  graph.MouseDrag({60, 45});
  EXPECT_FALSE(graph.MouseHover({10, 70}, kModifierShift));
  EXPECT_EQ(graph.HotPoint(), -1);
  EXPECT_EQ(Points().size(), 2u);
  // With a curve, this pixel would hit its first point.
  EXPECT_EQ(graph.PointAt({10, 70}), -1);
}

TEST_F(GraphEdit, AClickThroughTheMouseAsksForTheMouseAndTheDragFollowsIt) {
  mouse.Update(nullptr, {35, 45}, 0);
  const LMessage answer = graph.Handle(LMessage(LMouse_Click, &mouse, &graph));
  EXPECT_TRUE(answer.Is(LPane_ReqCapture));
  ASSERT_EQ(Points().size(), 3u);
  // Handle is called directly and only returns the request, so the test grants the capture itself
  // before it sends the move.
  mouse.SetCapture(&graph);
  mouse.Update(nullptr, {60, 45}, 0);
  graph.Handle(LMessage(LMouse_Move, &mouse, &graph));
  EXPECT_FLOAT_EQ(Points()[1].x, 0.5f);
  graph.Handle(LMessage(LMouse_Release, &mouse, &graph));
  mouse.SetCapture(nullptr);
  EXPECT_EQ(graph.HotPoint(), -1);
  EXPECT_EQ(Points().size(), 3u);
}

TEST_F(GraphEdit, EachPointIsASquareJoinedByLinesAndTheHotOneIsMarkedRed) {
  const platform::Color black = platform::Color::Rgb(0, 0, 0);
  const platform::Color red = platform::Color::Rgb(255, 0, 0);
  curve.AddPoint({0.5f, 0.5f});
  graph.MouseHover({60, 45}, 0);
  const std::vector<platform::Rect> squares = Fills(black);
  ASSERT_EQ(squares.size(), 3u);
  // The square covers one pixel either side of (60, 45), with right and bottom exclusive: 59 to 62
  // and 44 to 47.
  EXPECT_EQ(squares[1].left, 59);
  EXPECT_EQ(squares[1].top, 44);
  EXPECT_EQ(squares[1].right, 62);
  EXPECT_EQ(squares[1].bottom, 47);
  EXPECT_EQ(lines, 2);
  const std::vector<platform::Rect> hot = Fills(red);
  ASSERT_EQ(hot.size(), 1u);
  // The red mark reaches 3 pixels out, the same distance as the hit test: 60 - 3 = 57, and 45 + 3
  // + 1 = 49 for the exclusive bottom.
  EXPECT_EQ(hot[0].left, 57);
  EXPECT_EQ(hot[0].bottom, 49);
  // Without a curve only the paper, its frame and the grid.
  graph.SetCurve(nullptr);
  EXPECT_TRUE(Fills(black).empty());
  EXPECT_TRUE(Fills(red).empty());
  EXPECT_EQ(lines, 0);
}

}  // namespace
}  // namespace att_graph_edit_test
