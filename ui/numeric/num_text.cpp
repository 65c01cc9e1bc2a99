#include "ui/numeric/num_text.h"

#include <algorithm>
#include <cmath>

LNumText FormatNumValue(double value, uint32_t precision) {
  const int decimals = static_cast<int>(std::min<uint32_t>(precision, LNumText::kMaxDecimals));
  return FormatFixed(value, decimals);
}

float ParseNumValue(std::string_view text) {
  const LNumScan<double> scan = ScanDouble(text);
  return scan.length == 0 ? 0.0f : static_cast<float>(scan.value);
}

bool IsNumChar(char c, bool decimals) noexcept {
  return (c >= '0' && c <= '9') || c == '-' || (decimals && c == '.');
}

void TakeCommaAsPoint(std::string& text, bool decimals) noexcept {
  if (decimals) std::replace(text.begin(), text.end(), ',', '.');
}

std::string_view CutToNumber(std::string_view text, bool decimals) noexcept {
  bool point_seen = false;
  size_t kept = 0;
  for (; kept < text.size(); ++kept) {
    const char c = text[kept];
    if (c >= '0' && c <= '9') continue;
    if (c == '-' && kept == 0) continue;
    if (c == '.' && decimals && !point_seen) {
      point_seen = true;
      continue;
    }
    break;
  }
  return text.substr(0, kept);
}

double WheelUnitAt(std::string_view text, uint32_t precision, int64_t offset_x, int32_t text_width) {
  const int64_t length = static_cast<int64_t>(text.size());
  if (length == 0 || text_width <= 0) return 0.0;
  // Offsets beyond any screen are cut first so the product cannot overflow.
  offset_x = std::clamp<int64_t>(offset_x, -(int64_t{1} << 31), int64_t{1} << 31);
  int64_t index = offset_x * length / text_width;
  const int64_t first = text.front() == '-' ? 1 : 0;
  index = std::clamp(index, std::min(first, length - 1), length - 1);
  int64_t k = length - 1 - index;
  const int64_t p = precision;
  if (p != 0) k = k - p - (k > p ? 1 : 0);
  return std::pow(10.0, static_cast<double>(k));
}

uint32_t EditWidthChars(double min, double max, uint32_t precision) {
  uint32_t count = min < 0 ? 1 : 0;
  precision = std::min<uint32_t>(precision, LNumText::kMaxDecimals);
  count += precision != 0 ? precision + 2 : 1;
  double magnitude = std::max(std::fabs(min), std::fabs(max));
  if (std::isfinite(magnitude)) {
    while (magnitude >= 10.0) {
      magnitude /= 10.0;
      ++count;
    }
  }
  return std::max<uint32_t>(count, 3);
}
