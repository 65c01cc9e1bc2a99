// The pointer's shape over the program's windows. The framework sets it on
// every "LMouse_Cursor" round (the pane under the pointer decides), so a
// shape stays until the next one is set. The Qt backend gives the shape to
// each framework window's widget (native controls inside keep their own);
// the headless backend only remembers the shape, for tests.
// Main thread only.
#pragma once

#include <cstdint>

namespace platform {

enum class CursorShape : uint8_t {
  kArrow,
  kIBeam,
  kCrosshair,
};

// Sets the shape of the pointer over the program's windows (defined by the
// platform backend linked in).
void SetCursorShape(CursorShape shape);
// The shape set last (kArrow before any).
CursorShape CurrentCursorShape();

// The standard cursor of a code: 3 crosshair, 2 I-beam, anything else the
// arrow.
constexpr CursorShape StdCursorShape(int code) noexcept {
  return code == 3 ? CursorShape::kCrosshair : code == 2 ? CursorShape::kIBeam : CursorShape::kArrow;
}
inline void SetStdCursor(int code) { SetCursorShape(StdCursorShape(code)); }

}  // namespace platform
