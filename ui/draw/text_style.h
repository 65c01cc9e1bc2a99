// One piece of text as a pane shows it: the text with its font, colour
// specification, rectangle, alignment and layout mode; it measures the text
// and draws it into a drawing context.
// Layout modes (platform/text/text_metrics.h): 0 one line whose top is the
// rectangle's top, 1 the lines inside the rectangle cut at its edges, 2 the
// text wrapped to the rectangle's width inside it, 3 one line whose baseline
// is the rectangle's top. Lines break at LF, CR and CR LF.
// Colours: no specification is the text colour; 1 selected text, 2 and 8
// disabled control text, 3 white, 4 black, 5 grey, 6 control text, 7 selected
// control text (the platform's colours of those roles), 255 its own RGB, any
// other index the text colour.
// Measures are whole pixels: width, height and line height rounded up, the
// baseline offset (line bottom minus ascent) rounded down. The natural width
// and height are cached until the text, the font, the mode or the fonts
// change. Each setter answers whether the value changed. Without a font the
// lines measure as a 12-point font's and nothing is drawn.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/containers/handle.h"
#include "platform/text/text_metrics.h"
#include "ui/draw/color_spec.h"
#include "ui/draw/draw_context.h"
#include "ui/draw/font.h"
#include "ui/geometry/rect.h"

class LTextStyle {
 public:
  LTextStyle();

  bool SetText(std::string_view text);
  bool SetFont(const LFont& font);
  bool SetColor(const LHandle<LColorSpec>& color);
  bool SetAlignment(platform::TextAlign align);
  bool SetMode(platform::TextLayoutMode mode);
  void SetRect(const CLRect& rect) noexcept { m_rect = rect; }

  const std::string& Text() const noexcept { return m_text; }
  const LFont& Font() const noexcept { return m_font; }
  const LHandle<LColorSpec>& Color() const noexcept { return m_color; }
  const CLRect& Rect() const noexcept { return m_rect; }
  platform::TextAlign Alignment() const noexcept { return m_align; }
  platform::TextLayoutMode Mode() const noexcept { return m_mode; }

  // The natural size, each line unwrapped.
  int32_t GetWidth();
  int32_t GetHeight();
  // The height of the text wrapped to `width`; 0 without text.
  int32_t HeightForWidth(int32_t width) const;
  int32_t LineHeight() const;
  int32_t LineBottom() const;
  int32_t BaselineOffset() const;
  // The line height times the number of lines (an empty text has one).
  int32_t TextHeight() const;
  int32_t Ascent() const;

  // The run Draw paints (rectangle in local coordinates).
  platform::TextRun Run() const;
  // Nothing without text.
  void Draw(LDrawContext& context) const;

  // The platform colour a colour specification gives text.
  static platform::Color TextColor(const LHandle<LColorSpec>& color) noexcept;
  // LF, CR and CR LF each end a line.
  static int32_t CountLines(std::string_view text) noexcept;

 private:
  void Invalidate() noexcept;
  platform::FontMetrics Metrics() const;
  platform::FontSpec MeasuredFont() const;
  void Measure();

  std::string m_text;
  LHandle<LColorSpec> m_color;
  CLRect m_rect;
  LFont m_font;
  platform::TextAlign m_align = platform::TextAlign::kLeft;
  platform::TextLayoutMode m_mode = platform::TextLayoutMode::kHanging;
  bool m_measured = false;
  uint32_t m_generation = 0;  // the fonts' generation the size was measured in
  platform::TextSize m_size;
};
