#include "platform/qt/srgb.h"

#include <algorithm>

namespace platform::qt {

const QColorSpace& SRGBColorSpace() {
  static const QColorSpace srgb(QColorSpace::SRgb);
  return srgb;
}

std::array<float, 4> ColorFromQColor(const QColor& color) {
  const QColor rgb = color.toRgb();
  return {rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

QColor ColorToQColor(const std::array<float, 4>& rgba) {
  const auto unit = [](float value) { return value > 0.0f ? std::min(value, 1.0f) : 0.0f; };  // NaN gives 0
  return QColor::fromRgbF(unit(rgba[0]), unit(rgba[1]), unit(rgba[2]), unit(rgba[3]));
}

}  // namespace platform::qt
