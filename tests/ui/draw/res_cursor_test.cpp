#include "ui/draw/res_cursor.h"

#include <gtest/gtest.h>

#include <optional>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace res_cursor_test {

namespace {

TEST(ResCursor, WithoutAPictureTheNameMayStillBeAStandardCursor) {
  LResMemSource source;
  source.Add(LResCursor::kResType, "garbled", {1, 2, 3});  // found, but no picture
  struct Case {
    const char* name;
    std::optional<platform::CursorShape> shape;  // none: not valid, the arrow is set
  };
  const Case cases[] = {
      {"resizeLeftRightCursor", platform::CursorShape::kResizeLeftRight},
      {"resizeUpDownCursor", platform::CursorShape::kResizeUpDown},
      {"kPlusCursor", std::nullopt},
      {"garbled", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LResCursor cursor(c.name, &source);
    EXPECT_EQ(cursor.IsValid(), c.shape.has_value());
    platform::SetCursorShape(platform::CursorShape::kIBeam);
    cursor.Set();
    EXPECT_EQ(platform::CurrentCursorShape(), c.shape.value_or(platform::CursorShape::kArrow));
  }
  platform::SetCursorShape(platform::CursorShape::kIBeam);
  SetCursorObject(nullptr);
  EXPECT_EQ(platform::CurrentCursorShape(), platform::CursorShape::kArrow);
}

}  // namespace

}  // namespace res_cursor_test
