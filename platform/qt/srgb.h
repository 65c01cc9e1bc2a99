// The sRGB colour space that pictures and drawings are tagged with, made
// once and shared.
// Main thread only (QColorSpace copies are cheap and shared).
#pragma once

#include <QColorSpace>

namespace platform::qt {

const QColorSpace& SRGBColorSpace();

}  // namespace platform::qt
