#include "levels/attenuator/curve_csv.h"

#include <algorithm>
#include <optional>

#include "foundation/text/char_src.h"
#include "foundation/text/numbers.h"
#include "foundation/text/quoted_fields.h"
#include "foundation/text/text_stream.h"
#include "levels/attenuator/att_curves.h"

namespace {

constexpr int64_t kCsvMaxLevel = 255;

// A level field: blanks, an optional sign, digits, blanks; nothing else (a
// field such as "1.5" is no level). Clamped to 0..255.
std::optional<int64_t> CsvLevelOf(std::string_view field) {
  const std::string text(field);
  const char* cursor = text.c_str();
  int64_t value = 0;
  if (!ParseLong(cursor, value)) return std::nullopt;
  while (*cursor == ' ' || *cursor == '\t') ++cursor;
  if (*cursor != '\0') return std::nullopt;
  return std::clamp<int64_t>(value, 0, kCsvMaxLevel);
}

// Consumes one line end (CR, LF, CR LF or LF CR); false when none is next.
bool CsvSkipLineEnd(LCharSrc& src) {
  char c = 0;
  if (!src.GetChar(c)) return false;
  if (c != '\r' && c != '\n') {
    src.UngetChar();
    return false;
  }
  char next = 0;
  if (src.GetChar(next) && !((c == '\r' && next == '\n') || (c == '\n' && next == '\r'))) src.UngetChar();
  return true;
}

}  // namespace

SCurveImport ImportCurveCsv(std::string_view text, CAttCurve& curve) {
  SCurveImport result;
  LCharSrc src(text);
  while (src.Remaining() > 0) {
    LInlineTextStream input;
    LInlineTextStream output;
    const bool first = ReadCSVField(src, input);
    const bool second = first && ReadCSVField(src, output);
    if (second) {
      const std::optional<int64_t> x = CsvLevelOf(input.View());
      const std::optional<int64_t> y = CsvLevelOf(output.View());
      if (x && y) {
        curve.AddPoint({static_cast<float>(static_cast<double>(*x) / 255.0),
                        static_cast<float>(static_cast<double>(*y) / 255.0)});
        ++result.points;
      }
    }
    if (!CsvSkipLineEnd(src)) {
      result.stopped_early = src.Remaining() > 0;
      break;
    }
  }
  return result;
}
