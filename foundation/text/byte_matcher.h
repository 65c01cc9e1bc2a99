// Matches several byte patterns at once against a stream fed one byte at a
// time (the XML reader recognises its fixed byte sequences with it).
// All patterns advance together from a common position; each keeps how far it
// has matched. When no pattern takes the next byte, the longest pattern that
// had matched completely wins (the first in table order among equals). The
// byte that broke a match is not consumed: the caller decides what to do
// with it.
// Not thread-safe: one matcher per reader.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "foundation/containers/fixed_buf.h"

class LByteMatcher {
 public:
  // Answers of Feed besides a pattern index.
  static constexpr uint32_t kIdle = 0xFFFFFFFF;      // no pattern under way
  static constexpr uint32_t kPartial = 0xFFFFFFFE;   // a match is under way: feed more
  static constexpr uint32_t kBrokeOff = 0xFFFFFFFD;  // a match broke off, no pattern complete
  static constexpr uint32_t kComplete = 0xFFFFFFFC;  // a pattern matched completely

  struct Match {
    uint32_t index;   // the pattern matched last
    uint32_t length;  // how many of its bytes matched
  };

  // The matcher refers to `patterns` (and their bytes) for its whole life.
  explicit LByteMatcher(std::span<const std::string_view> patterns) noexcept;

  // kIdle, kPartial, kComplete, kBrokeOff, or the index of a pattern that had
  // matched completely before a longer one broke off.
  uint32_t Feed(uint8_t byte) noexcept;
  Match GetMatch() const noexcept;

 private:
  std::span<const std::string_view> m_patterns;
  LFixedBuf<uint32_t> m_progress;  // matched bytes per pattern
  uint32_t m_position = 0;         // bytes matched by the patterns still under way
  uint32_t m_last = 0;             // the pattern matched last
};
