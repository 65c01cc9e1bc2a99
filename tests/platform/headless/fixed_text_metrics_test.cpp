// The headless text metrics: 7 pixels a character, 14 a line, baseline 11,
// line breaks of every kind, and wrapping.
#include "platform/headless/fixed_text_metrics.h"

#include <gtest/gtest.h>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace fixed_text_metrics_test {

namespace {

using platform::FontKind;
using platform::FontSpec;
using platform::TextSize;

TEST(FixedTextMetrics, MeasuresCharactersAndLines) {
  const platform::TextMetrics& metrics = platform::SystemTextMetrics();
  const FontSpec font;
  struct Case {
    const char* text;
    TextSize size;
  };
  const Case cases[] = {
      {"", {0, 14}},                 // an empty text is one line
      {"OK", {14, 14}},
      {"a\r\nb\rc", {7, 42}},        // CR LF, CR: three lines
      {"ab\n\ncde", {21, 42}},       // an empty line counts
      {"\xC3\xA9t\xC3\xA9", {21, 14}},  // characters, not bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(metrics.Measure(font, c.text), c.size);
  }
  const platform::FontMetrics line = metrics.Metrics(font);
  EXPECT_EQ(line.line_height, 14);
  EXPECT_EQ(line.ascent, 11);
}

TEST(FixedTextMetrics, WrapsAtSpacesAndSplitsOnlyLongWords) {
  const platform::TextMetrics& metrics = platform::SystemTextMetrics();
  const FontSpec font;
  struct Case {
    const char* text;
    int32_t width;
    int32_t height;
  };
  const Case cases[] = {
      {"", 100, 0},
      {"aaa bbb ccc", 49, 28},   // "aaa bbb" fills 7 columns exactly
      {"aaa bbb ccc", 48, 42},
      {"abcdefghij", 35, 28},    // a word longer than the line is split
      {"abcdefghijk", 35, 42},
      {"ab\ncd", 700, 28},       // line breaks stay
      {"abc", 0, 42},            // no room: one character a line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(metrics.HeightForWidth(font, c.text, c.width), c.height);
  }
}

TEST(FixedTextMetrics, ReportsTheSizeTheKeyAsksFor) {
  const platform::TextMetrics& metrics = platform::SystemTextMetrics();
  FontSpec small;
  small.kind = FontKind::kSmallSystem;
  EXPECT_DOUBLE_EQ(metrics.Metrics(small).point_size, 11.0);
  small.relative_size = 150;
  EXPECT_DOUBLE_EQ(metrics.Metrics(small).point_size, 16.5);
  FontSpec named;
  named.kind = FontKind::kNamed;
  named.size = 20;
  named.family = "Serif";
  EXPECT_DOUBLE_EQ(metrics.Metrics(named).point_size, 20.0);
  EXPECT_EQ(metrics.Metrics(named).family, "Serif");
}

}  // namespace

}  // namespace fixed_text_metrics_test
