// Fonts, text measures and text layout for the Qt backend.
// A font key (platform/text/text_metrics.h) becomes a QFont:
// - system and user fonts: the application font (QGuiApplication::font());
// - small system font: the application font's family at 11/13 of its size,
//   the usual ratio of a desktop's small and regular control text;
// - user fixed-pitch font: the desktop's fixed font (QFontDatabase);
// - a named family, or the user's preferred family for the kind, when
//   QFontDatabase has it; a named family it lacks gives the user font;
// - size: the key's size, else the preferred size, else the font's own; times
//   the relative size; then bold and italic (Qt slants a face that has no
//   italic).
// Made fonts are cached by key until the fonts change: FontsChanged, or
// QEvent::ApplicationFontChange reaching the application, which also moves
// FontGeneration on.
// Layout: lines break at LF, CR and CR LF; every line is the same whole
// number of pixels high (the font's line spacing, rounded up), its baseline
// the font's ascent (rounded up) below its top; wrapping breaks at word
// boundaries, and inside a word only when the word alone is too wide.
// Main thread only, with the QGuiApplication made first.
#pragma once

#include <QFont>
#include <QString>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/text/text_metrics.h"

class QPainter;

namespace platform::qt {

class QtTextMetrics final : public TextMetrics {
 public:
  QtTextMetrics();
  ~QtTextMetrics() override;

  FontMetrics Metrics(const FontSpec& font) const override;
  TextSize Measure(const FontSpec& font, std::string_view text) const override;
  int32_t HeightForWidth(const FontSpec& font, std::string_view text, int32_t width) const override;
  void FontsChanged() override;
  uint32_t FontGeneration() const override { return m_generation; }

  // The QFont made from a key (cached).
  QFont FontFor(const FontSpec& font) const;
  // Lays the run out as its mode says and paints it with `painter`, whose
  // clip and transform are in force.
  void Draw(QPainter& painter, const TextRun& run, const QColor& color) const;

 private:
  class FontChangeFilter;
  struct Made {
    FontSpec desc;
    QFont font;
    FontMetrics metrics;
  };

  const Made& Make(const FontSpec& font) const;

  mutable std::vector<Made> m_made;
  uint32_t m_generation = 0;
  std::unique_ptr<FontChangeFilter> m_filter;
};

// The instance SystemTextMetrics() answers with in Qt builds.
QtTextMetrics& QtSystemTextMetrics();

}  // namespace platform::qt
