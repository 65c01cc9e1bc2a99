/*
 * Runs a small state machine over the body: Scan looks up each byte's action and next state in a
 * table, then passes the byte on, holds it or hands back what is held. The boundary text is not in
 * the table, so Match compares it and overrides the state the table chose. SetBoundary comes
 * first, as without a boundary nothing is split.
 */
#include "remote/http/multipart_scanner.h"

namespace {

enum class Action : uint8_t { kData, kHold, kSkip, kFlush, kRestart, kMatch, kClosing, kLineEnd };

struct Step {
  Action action;
  uint8_t next;
};

// Columns: any other byte, CR, LF, "-".
// Rows: 0 part data, 1 after CR, 2 line start, 3 after "-", 4 boundary text,
// 5 boundary matched, 6 boundary and "-", 7 rest of the boundary line.
constexpr Step kSteps[8][4] = {
    {{Action::kData, 0}, {Action::kHold, 1}, {Action::kData, 0}, {Action::kData, 0}},
    {{Action::kFlush, 0}, {Action::kRestart, 1}, {Action::kHold, 2}, {Action::kFlush, 0}},
    {{Action::kFlush, 0}, {Action::kRestart, 1}, {Action::kFlush, 0}, {Action::kHold, 3}},
    {{Action::kFlush, 0}, {Action::kRestart, 1}, {Action::kFlush, 0}, {Action::kHold, 4}},
    {{Action::kMatch, 4}, {Action::kRestart, 1}, {Action::kFlush, 0}, {Action::kMatch, 4}},
    {{Action::kSkip, 7}, {Action::kSkip, 7}, {Action::kLineEnd, 2}, {Action::kSkip, 6}},
    {{Action::kSkip, 7}, {Action::kSkip, 7}, {Action::kLineEnd, 2}, {Action::kClosing, 7}},
    {{Action::kSkip, 7}, {Action::kSkip, 7}, {Action::kLineEnd, 2}, {Action::kSkip, 7}},
};

int ByteClass(uint8_t byte) {
  switch (byte) {
    case '\r': return 1;
    case '\n': return 2;
    case '-': return 3;
    default: return 0;
  }
}

}  // namespace

void CMultipartScanner::SetBoundary(std::string_view boundary) {
  m_boundary.assign(boundary);
  m_pending.clear();
  m_start_with_cr = false;
  m_clear_pending = false;
  m_closing = false;
  m_state = 2;
}

int CMultipartScanner::Scan(uint8_t byte) {
  // A boundary has 1 to 70 characters: with none, no line is a boundary.
  if (m_boundary.empty()) return kData;
  // Clearing waits until here because the caller reads the held bytes between two calls. It must
  // come before the CR is stored below, or that CR would be lost.
  if (m_clear_pending) {
    m_clear_pending = false;
    m_pending.clear();
  }
  if (m_start_with_cr) {
    m_start_with_cr = false;
    m_pending.push_back('\r');
  }
  const Step step = kSteps[m_state][ByteClass(byte)];
  m_state = step.next;
  switch (step.action) {
    case Action::kData: return kData;
    case Action::kHold: m_pending.push_back(byte); return kHeld;
    case Action::kSkip: return kHeld;
    case Action::kFlush:
      m_pending.push_back(byte);
      m_clear_pending = true;
      return kFlush;
    // This CR ends the held run but may begin a new one, so it is not in this flush; the next Scan
    // stores it. For CR CR LF, the second CR hands back the first and is then held with the LF.
    case Action::kRestart:
      m_clear_pending = true;
      m_start_with_cr = true;
      return kFlush;
    case Action::kMatch: return Match(byte);
    case Action::kClosing: m_closing = true; return kHeld;
    case Action::kLineEnd: return m_closing ? kBodyEnd : kPartEnd;
  }
  return kHeld;
}

int CMultipartScanner::Match(uint8_t byte) {
  m_pending.push_back(byte);
  // "--" at the start of the body or right after a boundary line; CR LF "--"
  // everywhere else.
  const size_t prefix = m_pending.front() == '-' ? 2 : 4;
  // With boundary "ab" after CR LF, "a" makes 5 held bytes, so matched is 1 and the first
  // character is compared; "b" makes 6 and completes the match.
  const size_t matched = m_pending.size() > prefix ? m_pending.size() - prefix : 0;
  if (matched == 0 || matched > m_boundary.size() || static_cast<uint8_t>(m_boundary[matched - 1]) != byte) {
    m_state = 0;
    m_clear_pending = true;
    return kFlush;
  }
  if (matched < m_boundary.size()) return kHeld;
  m_pending.clear();
  m_state = 5;
  return kHeld;
}
