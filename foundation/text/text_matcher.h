// Substring search fed a byte at a time, and the case-blind search of names
// built on it (typing "front   wash" finds "Front Wash").
// Knuth-Morris-Pratt: the pattern's failure table is built once, so every
// byte fed costs amortised constant time and no byte is read twice.
// A matcher is used by one thread at a time.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/containers/grow_buffer.h"
#include "foundation/text/lstr.h"

// Knuth-Morris-Pratt matching of one pattern, fed a byte at a time.
class LKmpMatcher {
 public:
  explicit LKmpMatcher(std::string_view pattern = {});

  void SetPattern(std::string_view pattern);
  // True once the pattern has been completed; it then stays complete (every
  // further Feed answers true) until Reset. An empty pattern is complete at
  // once.
  bool Feed(uint8_t byte) noexcept;
  void Reset() noexcept { m_state = 0; }
  bool IsComplete() const noexcept { return m_state == static_cast<int32_t>(m_pattern.Length()); }
  const LStr& Pattern() const noexcept { return m_pattern; }

 private:
  LStr m_pattern;
  int32_t m_state = 0;  // pattern bytes matched
  LGrowBuffer<int32_t> m_failure;  // pattern length + 1 entries, entry 0 is -1
};

// Case-blind search that ignores white space and control characters: both
// the pattern and the searched text lose their bytes below 33, and ASCII
// letters compare upper-cased, so "front   wash" finds "Front Wash".
class CTextMatcher {
 public:
  void SetPattern(std::string_view text);
  // True when the pattern occurs; an empty pattern matches every text.
  bool Matches(std::string_view text);

 private:
  LKmpMatcher m_matcher;
};
