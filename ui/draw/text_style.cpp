#include "ui/draw/text_style.h"

#include <algorithm>

namespace {

using platform::Color;
using platform::SystemColor;

constexpr uint32_t kNoFontSize = 12;  // what a missing font measures

platform::FontSpec NoFontSpec() {
  platform::FontSpec desc;
  desc.size = kNoFontSize;
  return desc;
}

}  // namespace

LTextStyle::LTextStyle() : m_font(platform::FontKind::kSystem) {}

void LTextStyle::Invalidate() noexcept { m_measured = false; }

bool LTextStyle::SetText(std::string_view text) {
  if (m_text == text) return false;
  m_text = text;
  Invalidate();
  return true;
}

bool LTextStyle::SetFont(const LFont& font) {
  if (m_font == font) return false;
  m_font = font;
  Invalidate();
  return true;
}

bool LTextStyle::SetColor(const LHandle<LColorSpec>& color) {
  if (LColorSpec::Equals(m_color, color)) return false;
  m_color = color;
  return true;
}

bool LTextStyle::SetAlignment(platform::TextAlign align) {
  if (m_align == align) return false;
  m_align = align;
  return true;
}

bool LTextStyle::SetMode(platform::TextLayoutMode mode) {
  if (m_mode == mode) return false;
  m_mode = mode;
  Invalidate();
  return true;
}

platform::FontMetrics LTextStyle::Metrics() const {
  return m_font.IsNull() ? platform::SystemTextMetrics().Metrics(NoFontSpec()) : m_font.Data()->Metrics();
}

platform::FontSpec LTextStyle::MeasuredFont() const {
  return m_font.IsNull() ? NoFontSpec() : m_font.PlatformFont();
}

void LTextStyle::Measure() {
  platform::TextMetrics& metrics = platform::SystemTextMetrics();
  if (m_measured && m_generation == metrics.FontGeneration()) return;
  m_size = metrics.Measure(MeasuredFont(), m_text);
  m_generation = metrics.FontGeneration();
  m_measured = true;
}

int32_t LTextStyle::GetWidth() {
  Measure();
  return m_size.width;
}

int32_t LTextStyle::GetHeight() {
  Measure();
  return m_size.height;
}

int32_t LTextStyle::HeightForWidth(int32_t width) const {
  if (m_text.empty()) return 0;
  return platform::SystemTextMetrics().HeightForWidth(MeasuredFont(), m_text, width);
}

int32_t LTextStyle::LineHeight() const { return Metrics().line_height; }
int32_t LTextStyle::LineBottom() const { return Metrics().line_bottom; }
int32_t LTextStyle::BaselineOffset() const {
  const platform::FontMetrics metrics = Metrics();
  return metrics.line_bottom - metrics.ascent;
}
int32_t LTextStyle::Ascent() const { return Metrics().ascent; }

int32_t LTextStyle::TextHeight() const {
  const int64_t height = int64_t{LineHeight()} * CountLines(m_text);
  return static_cast<int32_t>(std::min<int64_t>(height, 0x7FFFFFFF));
}

int32_t LTextStyle::CountLines(std::string_view text) noexcept {
  int64_t lines = 1;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\n') {
      ++lines;
    } else if (text[at] == '\r') {
      ++lines;
      if (at + 1 < text.size() && text[at + 1] == '\n') ++at;
    }
  }
  return static_cast<int32_t>(std::min<int64_t>(lines, 0x7FFFFFFF));
}

platform::Color LTextStyle::TextColor(const LHandle<LColorSpec>& color) noexcept {
  if (!color) return Color::System(SystemColor::kText);
  switch (color->Index()) {
    case 1: return Color::System(SystemColor::kSelectedText);
    case 2:
    case 8: return Color::System(SystemColor::kDisabledControlText);
    case 3: return Color::Rgb(255, 255, 255);
    case 4: return Color::Rgb(0, 0, 0);
    case 5: return Color::Rgb(128, 128, 128);
    case 6: return Color::System(SystemColor::kControlText);
    case 7: return Color::System(SystemColor::kSelectedControlText);
    case LColorSpec::kExplicitRGB: return Color::Rgb(color->Rgb().red, color->Rgb().green, color->Rgb().blue);
    default: return Color::System(SystemColor::kText);
  }
}

platform::TextRun LTextStyle::Run() const {
  platform::TextRun run;
  run.text = m_text;
  run.font = m_font.PlatformFont();
  run.color = TextColor(m_color);
  run.align = m_align;
  run.mode = m_mode;
  run.rect = ToPlatform(m_rect);
  return run;
}

void LTextStyle::Draw(LDrawContext& context) const {
  if (m_text.empty() || m_font.IsNull()) return;
  context.DrawText(Run());
}
