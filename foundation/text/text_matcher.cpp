/*
 * A failure table lets the matcher fall back inside the pattern on a mismatch instead of rereading
 * the text. The case-blind search filters and upper-cases pattern and text alike, then feeds the
 * remaining bytes to that matcher.
 */
#include "foundation/text/text_matcher.h"

#include <limits>

#include "foundation/text/text_read.h"
#include "foundation/text/text_stream.h"

LKmpMatcher::LKmpMatcher(std::string_view pattern) { SetPattern(pattern); }

void LKmpMatcher::SetPattern(std::string_view pattern) {
  m_state = 0;
  if (pattern.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max()) ||
      !m_failure.Resize(static_cast<uint32_t>(pattern.size() + 1), false)) {
    // Pattern and table shrink together; Feed returns on a complete empty pattern before it
    // touches the table.
    m_pattern = LStr();  // no room for the table: an empty pattern
    m_failure.Resize(1, false);
    if (m_failure.Data()) m_failure.Data()[0] = -1;
    return;
  }
  m_pattern = LStr(pattern);
  int32_t* failure = m_failure.Data();
  const char* bytes = m_pattern.CStr();
  const auto length = static_cast<int32_t>(pattern.size());
  failure[0] = -1;
  int32_t k = -1;
  for (int32_t i = 0; i < length; ++i) {
    while (k >= 0 && bytes[k] != bytes[i]) k = failure[k];
    ++k;
    // Entry i + 1 is the length of the longest proper prefix that also ends the first i + 1 bytes:
    // "aab" gives -1, 0, 1, 0.
    failure[i + 1] = k;
  }
}

bool LKmpMatcher::Feed(uint8_t byte) noexcept {
  const auto length = static_cast<int32_t>(m_pattern.Length());
  if (m_state == length) return true;
  const char* bytes = m_pattern.CStr();
  const int32_t* failure = m_failure.Data();
  const char c = static_cast<char>(byte);
  int32_t state = m_state;
  while (state >= 0 && bytes[state] != c) state = failure[state];
  // A state of -1 means that no prefix fits, so the next byte starts again at 0.
  m_state = state + 1;
  return m_state == length;
}

void CTextMatcher::SetPattern(std::string_view text) {
  LInlineTextStream pattern;
  for (const char c : text) {
    if (static_cast<uint8_t>(c) >= 33) pattern.AppendChar(AsciiUpper(c));
  }
  m_matcher.SetPattern(pattern.View());
}

bool CTextMatcher::Matches(std::string_view text) {
  m_matcher.Reset();
  if (m_matcher.IsComplete()) return true;
  for (const char c : text) {
    if (static_cast<uint8_t>(c) < 33) continue;
    if (m_matcher.Feed(static_cast<uint8_t>(AsciiUpper(c)))) return true;
  }
  return false;
}
