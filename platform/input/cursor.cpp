#include "platform/input/cursor.h"

namespace platform {

std::optional<CursorShape> NamedCursorShape(std::string_view name) noexcept {
  struct Named {
    std::string_view name;
    CursorShape shape;
  };
  static constexpr Named kNamed[] = {
      {"arrowCursor", CursorShape::kArrow},
      {"IBeamCursor", CursorShape::kIBeam},
      {"crosshairCursor", CursorShape::kCrosshair},
      {"resizeLeftRightCursor", CursorShape::kResizeLeftRight},
      {"resizeUpDownCursor", CursorShape::kResizeUpDown},
      {"dragCopyCursor", CursorShape::kDragCopy},
      {"dragLinkCursor", CursorShape::kDragLink},
  };
  for (const Named& named : kNamed) {
    if (named.name == name) return named.shape;
  }
  return std::nullopt;
}

}  // namespace platform
