// Fonts named by role, their metrics, text measuring, and the text run a
// drawing context paints.
// A font is a small key: a kind (system, user, small system, user
// fixed-pitch, or a family named in the key), a size in points (0: the
// kind's default), a relative size in percent (-1: none), bold and italic.
// The backend makes its own font from the key: a family name given with any
// kind is used when the platform has it, else the kind's font (the user font
// for a named family it lacks); the size is the key's size or the kind's
// default, times the relative size; bold and italic are asked of the font
// and italic is faked by slanting when the family has no italic face.
// Measures are whole pixels, rounded up (line height, width, height).
// Lines break at LF, CR and CR LF; wrapping breaks at spaces, and inside a
// word only when the word alone is wider than the width.
// The Qt backend measures with QFontMetrics and draws with QPainter; the
// headless backend has fixed metrics (headless/fixed_text_metrics.h).
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/drawing/draw_types.h"

namespace platform {

enum class FontKind : int32_t {
  kSystem = 0,
  kUser = 1,
  kSmallSystem = 2,
  kUserFixedPitch = 3,
  kNamed = 255,  // the family name of the key
};

struct FontSpec {
  FontKind kind = FontKind::kSystem;
  uint32_t size = 0;           // points; 0: the kind's default size
  int32_t relative_size = -1;  // percent of the size; -1: none
  bool bold = false;
  bool italic = false;
  std::string family;  // empty: the kind's family
  // The size the user chose for fonts of this kind, in points, replacing the
  // kind's default size (a size in the key still wins); 0: none.
  double preferred_size = 0;
  friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

struct FontMetrics {
  int32_t line_height = 0;  // from one line's top to the next one's
  int32_t ascent = 0;       // from a line's top to its baseline
  int32_t line_bottom = 0;  // from a line's top to the bottom of its glyphs' box
  double point_size = 0;    // the size of the font made from the key
  std::string family;       // the family of the font made from the key
};

struct TextSize {
  int32_t width = 0;   // the widest line
  int32_t height = 0;  // line height times the number of lines
  friend bool operator==(const TextSize&, const TextSize&) = default;
};

enum class TextAlign : uint8_t { kLeft, kCenter, kRight };

enum class TextLayoutMode : uint8_t {
  kHanging = 0,   // one line whose top is the rectangle's top
  kClipped = 1,   // the lines inside the rectangle, cut at its edges
  kWrapped = 2,   // the text wrapped to the rectangle's width, inside it
  kBaseline = 3,  // one line whose baseline is the rectangle's top
};

// One piece of text as a drawing context paints it. The text is UTF-8 and
// must outlive the call.
struct TextRun {
  std::string_view text;
  FontSpec font;
  Color color = Color::System(SystemColor::kText);
  TextAlign align = TextAlign::kLeft;
  TextLayoutMode mode = TextLayoutMode::kHanging;
  Rect rect;  // the lines are aligned between its left and right
};

class TextMetrics {
 public:
  TextMetrics() = default;
  virtual ~TextMetrics() = default;
  TextMetrics(const TextMetrics&) = delete;
  TextMetrics& operator=(const TextMetrics&) = delete;

  virtual FontMetrics Metrics(const FontSpec& font) const = 0;
  // The natural size of the text, each line unwrapped.
  virtual TextSize Measure(const FontSpec& font, std::string_view text) const = 0;
  // The height of the text wrapped to `width`; 0 for an empty text.
  virtual int32_t HeightForWidth(const FontSpec& font, std::string_view text,
                                 int32_t width) const = 0;
  // Forgets every font made so far, so that the next use makes it again
  // (after the user changed the fonts of a kind).
  virtual void FontsChanged() = 0;
  // Counts the times the fonts changed: FontsChanged, and in the Qt backend
  // the desktop's fonts changing too. Whoever keeps measures of a font keeps
  // them while this count stays the same.
  virtual uint32_t FontGeneration() const = 0;
};

// The backend's text metrics (defined by the platform backend linked in).
TextMetrics& SystemTextMetrics();

}  // namespace platform
