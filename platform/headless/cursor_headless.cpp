// Headless cursor: no pointer to shape; what was set is only remembered.
#include <algorithm>

#include "platform/input/cursor.h"

namespace platform {
namespace {

CursorShape g_shape = CursorShape::kArrow;
const CursorImage* g_image = nullptr;

class HeadlessCursorImage final : public CursorImage {
 public:
  explicit HeadlessCursorImage(Point hot_spot) : m_hot_spot(hot_spot) {}
  ~HeadlessCursorImage() override {
    if (g_image == this) g_image = nullptr;
  }
  Point HotSpot() const override { return m_hot_spot; }

 private:
  Point m_hot_spot;
};

}  // namespace

void SetCursorShape(CursorShape shape) {
  g_shape = shape;
  g_image = nullptr;
}

CursorShape CurrentCursorShape() { return g_shape; }

std::unique_ptr<CursorImage> MakeCursorImage(const DecodedImage& image, Point hot_spot) {
  if (image.width <= 0 || image.height <= 0) return nullptr;
  return std::make_unique<HeadlessCursorImage>(
      Point{std::clamp(hot_spot.x, 0, image.width - 1), std::clamp(hot_spot.y, 0, image.height - 1)});
}

void SetCursorImage(const CursorImage& image) { g_image = &image; }

const CursorImage* CurrentCursorImage() { return g_image; }

}  // namespace platform
