// Path outlines: their bounds, adding a path to itself, and what a fill
// hands the drawing surface.
#include "ui/draw/path.h"

#include <gtest/gtest.h>

#include "platform/headless/recording_draw_context.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace path_test {

namespace {

using platform::PathElement;
using platform::headless::DrawCall;
using platform::headless::RecordingDrawContext;

TEST(Path, BoundsHoldEveryPointAndEllipseAndANullPathHasNone) {
  LHandle<LPath> path;
  LPath::LineTo(path, {5, 5});
  EXPECT_EQ(LPath::Bounds(path), CLRect{});
  EXPECT_TRUE(LPath::BoundsRegion(path).IsNull());

  LPath::Create(path);
  EXPECT_EQ(LPath::Bounds(path), CLRect{});
  LPath::MoveTo(path, {-3, 4});
  LPath::LineTo(path, {7, 2});
  LPath::AddEllipseInRect(path, {0, 0, 4, 20});
  EXPECT_EQ(LPath::Bounds(path), (CLRect{-3, 0, 7, 20}));
  EXPECT_EQ(LPath::BoundsRegion(path), CLRegion::Create({-3, 0, 7, 20}));

  LPath::AddPath(path, path);  // itself: every element twice
  EXPECT_EQ(path->Elements().size(), 6u);
}

TEST(Path, FillHandsTheOutlineOverInDeviceCoordinatesWithItsColourAndMode) {
  RecordingDrawContext surface;
  LDrawContext context(&surface, CLRegion::Create({0, 0, 100, 100}));
  LHandle<LPath> path;
  LPath::Create(path);
  LPath::MoveTo(path, {1, 2});
  LPath::AddEllipseInRect(path, {0, 0, 10, 10});
  {
    LOriginScope origin(context, 20, 30);
    LPath::Fill(path, context, LColor::FromGrey(2).Get(), 1);
  }
  ASSERT_EQ(surface.Calls().size(), 1u);
  const DrawCall& call = surface.Calls()[0];
  EXPECT_EQ(call.kind, DrawCall::Kind::kPath);
  ASSERT_EQ(call.path.size(), 2u);
  EXPECT_EQ(call.path[0].point, (platform::Point{21, 32}));
  EXPECT_EQ(call.path[1].rect, (platform::Rect{20, 30, 30, 40}));
  EXPECT_EQ(call.color, platform::Color::Rgb(128, 128, 128));
  EXPECT_EQ(call.blend, platform::BlendMode::kDifference);
  EXPECT_EQ(call.clip, (std::vector<platform::Rect>{{0, 0, 100, 100}}));
}

}  // namespace

}  // namespace path_test
