#include "foundation/text/byte_matcher.h"

LByteMatcher::LByteMatcher(std::span<const std::string_view> patterns) noexcept
    : m_patterns(patterns), m_progress(static_cast<uint32_t>(patterns.size())) {
  // Without room for the progress counts the matcher behaves as if it had no
  // patterns.
  if (m_progress.Count() != patterns.size()) m_patterns = {};
}

uint32_t LByteMatcher::Feed(uint8_t byte) noexcept {
  const uint32_t position = m_position;
  if (m_patterns.empty()) {
    if (position == 0) return kIdle;
    m_position = 0;
    return kBrokeOff;
  }

  bool advanced = false;
  bool continues = false;
  for (uint32_t i = 0; i < m_patterns.size(); ++i) {
    const std::string_view pattern = m_patterns[i];
    if (position == 0) m_progress[i] = 0;
    // A pattern takes the byte only at a real byte of its own: its end never
    // matches, not even a fed NUL.
    if (m_progress[i] == position && position < pattern.size() &&
        static_cast<uint8_t>(pattern[position]) == byte) {
      m_progress[i] = position + 1;
      m_last = i;
      advanced = true;
      if (position + 1 < pattern.size()) continues = true;
    }
  }

  if (advanced) {
    if (continues) {
      m_position = position + 1;
      return kPartial;
    }
    m_position = 0;
    return kComplete;
  }
  if (position == 0) return kIdle;

  // The longest pattern that ends exactly where it stopped matching.
  uint32_t best = kBrokeOff;
  uint32_t best_length = 0;
  for (uint32_t i = 0; i < m_patterns.size(); ++i) {
    const uint32_t progress = m_progress[i];
    if (progress == m_patterns[i].size() && progress > best_length) {
      best = i;
      best_length = progress;
    }
  }
  m_position = 0;
  if (best != kBrokeOff) m_last = best;
  return best;
}

LByteMatcher::Match LByteMatcher::GetMatch() const noexcept {
  const uint32_t length = m_last < m_progress.Count() ? m_progress[m_last] : 0;
  return {m_last, length};
}
