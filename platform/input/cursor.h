// The pointer's shape over the program's windows. The framework sets it on
// every "LMouse_Cursor" round (the pane under the pointer decides), so a
// shape stays until the next one is set: a standard shape, or a cursor made
// from a picture with its hot spot (clamped into the picture). The Qt backend
// gives the shape to each framework window's widget (native controls inside
// keep their own); the headless backend makes a cursor of any picture and
// only remembers what was set, for tests.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/drawing/geometry.h"
#include "platform/drawing/pixel_surface.h"

namespace platform {

enum class CursorShape : uint8_t {
  kArrow,
  kIBeam,
  kCrosshair,
  kResizeLeftRight,
  kResizeUpDown,
  kDragCopy,
  kDragLink,
};

// The standard shape a cursor name stands for when no picture of that name
// exists ("arrowCursor", "IBeamCursor", "crosshairCursor",
// "resizeLeftRightCursor", "resizeUpDownCursor", "dragCopyCursor",
// "dragLinkCursor"); none for any other name.
std::optional<CursorShape> NamedCursorShape(std::string_view name) noexcept;

// A cursor made from a picture.
class CursorImage {
 public:
  CursorImage() = default;
  virtual ~CursorImage() = default;
  CursorImage(const CursorImage&) = delete;
  CursorImage& operator=(const CursorImage&) = delete;

  // Where the pointer's point lies in the picture.
  virtual Point HotSpot() const = 0;
};

// A cursor of `image` with its point at `hot_spot`, clamped into the
// picture; null for an empty picture (defined by the platform backend).
std::unique_ptr<CursorImage> MakeCursorImage(const DecodedImage& image, Point hot_spot);
// Shows `image` over the program's windows until another cursor is set.
void SetCursorImage(const CursorImage& image);
// The picture cursor set last, null after a standard shape was set.
const CursorImage* CurrentCursorImage();

// Sets the shape of the pointer over the program's windows (defined by the
// platform backend linked in).
void SetCursorShape(CursorShape shape);
// The standard shape set last (kArrow before any).
CursorShape CurrentCursorShape();

// The standard cursor of a code: 3 crosshair, 2 I-beam, anything else the
// arrow.
constexpr CursorShape StdCursorShape(int code) noexcept {
  return code == 3 ? CursorShape::kCrosshair : code == 2 ? CursorShape::kIBeam : CursorShape::kArrow;
}
inline void SetStdCursor(int code) { SetCursorShape(StdCursorShape(code)); }

}  // namespace platform
