// The headless text metrics: every font measures alike, so layouts come out
// the same on every machine. A character (a code point) is 7 pixels wide, a
// line 14 pixels high with its baseline 11 pixels below its top; the key
// changes only the point size reported (13 points, 11 for the small system
// font, unless the key gives a size or a preferred size; times the relative
// size) and the family
// (the key's family, else "Fixed").
// Main thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/text/text_metrics.h"

namespace platform::headless {

class FixedTextMetrics final : public TextMetrics {
 public:
  static constexpr int32_t kCharWidth = 7;
  static constexpr int32_t kLineHeight = 14;
  static constexpr int32_t kAscent = 11;

  FontMetrics Metrics(const FontSpec& font) const override;
  TextSize Measure(const FontSpec& font, std::string_view text) const override;
  int32_t HeightForWidth(const FontSpec& font, std::string_view text, int32_t width) const override;
  void FontsChanged() override { ++m_font_changes; }
  uint32_t FontGeneration() const override { return m_font_changes; }

  // How often FontsChanged was called.
  uint32_t FontChanges() const noexcept { return m_font_changes; }

 private:
  uint32_t m_font_changes = 0;
};

// The instance SystemTextMetrics() answers with in headless builds.
FixedTextMetrics& HeadlessTextMetrics();

}  // namespace platform::headless
