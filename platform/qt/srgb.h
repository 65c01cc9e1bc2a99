// The sRGB colour space that pictures and drawings are tagged with, made
// once and shared, and the conversion of Qt colours to and from four sRGB
// components (red, green, blue, alpha, each 0..1).
// Main thread only (QColorSpace copies are cheap and shared).
#pragma once

#include <QColor>
#include <QColorSpace>

#include <array>

namespace platform::qt {

const QColorSpace& SRGBColorSpace();

// A colour of any Qt colour model as sRGB components, clamped to 0..1.
std::array<float, 4> ColorFromQColor(const QColor& color);
// The sRGB colour of four components; each is clamped to 0..1 (NaN to 0).
QColor ColorToQColor(const std::array<float, 4>& rgba);

}  // namespace platform::qt
