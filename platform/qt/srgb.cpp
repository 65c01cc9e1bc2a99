#include "platform/qt/srgb.h"

namespace platform::qt {

const QColorSpace& SRGBColorSpace() {
  static const QColorSpace srgb(QColorSpace::SRgb);
  return srgb;
}

}  // namespace platform::qt
