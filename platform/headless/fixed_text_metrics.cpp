#include "platform/headless/fixed_text_metrics.h"

#include <algorithm>
#include <vector>

namespace platform {
namespace headless {

namespace {

constexpr double kDefaultPoints = 13.0;
constexpr double kSmallPoints = 11.0;

// Code points, counted by their lead bytes.
int64_t CharCount(std::string_view text) {
  int64_t count = 0;
  for (const char byte : text) {
    if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++count;
  }
  return count;
}

// The lines of a text: LF, CR and CR LF each end one.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\n' && text[at] != '\r') continue;
    lines.push_back(text.substr(start, at - start));
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
    start = at + 1;
  }
  lines.push_back(text.substr(start));
  return lines;
}

int32_t ToPixels(int64_t value) {
  return static_cast<int32_t>(std::min<int64_t>(value, 0x7FFFFFFF));
}

// Lines one paragraph takes when wrapped at `columns` characters: breaks at
// spaces, and inside a word only when the word alone is too long.
int64_t WrappedLines(std::string_view paragraph, int64_t columns) {
  int64_t lines = 1;
  int64_t used = 0;  // characters on the current line
  size_t start = 0;
  while (start <= paragraph.size()) {
    size_t end = paragraph.find(' ', start);
    if (end == std::string_view::npos) end = paragraph.size();
    const int64_t word = CharCount(paragraph.substr(start, end - start));
    if (used > 0 && used + 1 + word > columns) {
      ++lines;
      used = 0;
    }
    if (used == 0) {
      if (word > columns) {
        lines += (word - 1) / columns;
        used = word - (word - 1) / columns * columns;
      } else {
        used = word;
      }
    } else {
      used += 1 + word;
    }
    start = end + 1;
  }
  return lines;
}

}  // namespace

FontMetrics FixedTextMetrics::Metrics(const FontSpec& font) const {
  FontMetrics metrics;
  metrics.line_height = kLineHeight;
  metrics.ascent = kAscent;
  metrics.line_bottom = kLineHeight;
  double points = font.size != 0                    ? static_cast<double>(font.size)
                  : font.preferred_size > 0             ? font.preferred_size
                  : font.kind == FontKind::kSmallSystem ? kSmallPoints
                                                        : kDefaultPoints;
  if (font.relative_size >= 0) points = points * font.relative_size / 100.0;
  metrics.point_size = points;
  metrics.family = font.family.empty() ? "Fixed" : font.family;
  return metrics;
}

TextSize FixedTextMetrics::Measure(const FontSpec& /*font*/, std::string_view text) const {
  const std::vector<std::string_view> lines = Lines(text);
  int64_t widest = 0;
  for (const std::string_view line : lines) widest = std::max(widest, CharCount(line));
  return {ToPixels(widest * kCharWidth), ToPixels(static_cast<int64_t>(lines.size()) * kLineHeight)};
}

int32_t FixedTextMetrics::HeightForWidth(const FontSpec& /*font*/, std::string_view text,
                                         int32_t width) const {
  if (text.empty()) return 0;
  const int64_t columns = std::max<int64_t>(1, width / kCharWidth);
  int64_t lines = 0;
  for (const std::string_view paragraph : Lines(text)) lines += WrappedLines(paragraph, columns);
  return ToPixels(lines * kLineHeight);
}

FixedTextMetrics& HeadlessTextMetrics() {
  static FixedTextMetrics metrics;
  return metrics;
}

}  // namespace headless

TextMetrics& SystemTextMetrics() { return headless::HeadlessTextMetrics(); }

}  // namespace platform
