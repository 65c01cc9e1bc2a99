// Command-line argument helpers shared by quorvane-tool's commands.
#pragma once

#include <string_view>

#include "foundation/text/numbers.h"

namespace tool_args {

// A whole decimal number in [low, high].
inline bool Number(std::string_view text, long low, long high, long* out) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
  const LNumScan<long> scan = ScanLong(text);
  if (scan.length != text.size() || scan.out_of_range || scan.value < low || scan.value > high) return false;
  *out = scan.value;
  return true;
}

}  // namespace tool_args
