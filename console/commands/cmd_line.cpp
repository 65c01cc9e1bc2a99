/*
 * Parses one typed line with a single token of lookahead and turns it into calls on the channel
 * list. NextToken leaves its result in m_token, with m_number or m_word beside it, and Execute and
 * ReadLevel decide from that. Execute gathers the channel items into m_region, makes it the
 * selection, and then applies the level, if there is one, to what is selected.
 */
#include "console/commands/cmd_line.h"

#include <algorithm>

namespace {

constexpr uint32_t kCommandNumberCap = 1000000000;  // digits past this change nothing (saturated)
constexpr uint32_t kFull = 255;

bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }
bool IsLetter(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsLineEnd(char c) noexcept { return c == '\r' || c == '\n'; }

bool IsFullWord(std::string_view word) noexcept {
  // The empty test is needed because all_of accepts an empty range.
  if (word.empty() || word.size() > 2) return false;
  return std::all_of(word.begin(), word.end(), [](char c) { return c == 'f' || c == 'F'; });
}

}  // namespace

CCslCmdLine::CCslCmdLine(CCslCmdTarget& list, bool percent, bool select_only)
    : m_list(list), m_percent(percent), m_select_only(select_only) {}

void CCslCmdLine::NextToken() {
  for (;;) {
    if (m_cursor >= m_text.size() || IsLineEnd(m_text[m_cursor])) {
      m_token = kEnd;
      return;
    }
    const char c = m_text[m_cursor];
    if (IsDigit(c)) {
      m_number = 0;
      while (m_cursor < m_text.size() && IsDigit(m_text[m_cursor])) {
        m_number = std::min(m_number * 10 + static_cast<uint32_t>(m_text[m_cursor] - '0'), kCommandNumberCap);
        ++m_cursor;
      }
      m_token = kNumber;
      return;
    }
    if (IsLetter(c)) {
      const size_t start = m_cursor;
      while (m_cursor < m_text.size() && IsLetter(m_text[m_cursor])) ++m_cursor;
      m_word = m_text.substr(start, m_cursor - start);
      m_token = kWord;
      return;
    }
    ++m_cursor;
    if (c == '*' || c == '+' || c == '-' || c == '/') {
      m_token = static_cast<uint32_t>(c);
      return;
    }
    // Blanks and any other character are skipped.
  }
}

void CCslCmdLine::AddChannels(uint32_t first, uint32_t last) {
  if (first > last) std::swap(first, last);
  // Only channels the list has: nothing outside 1..count is selected.
  first = std::max(first, 1u);
  last = std::min(last, m_list.ChannelCount());
  CLRegion channels;
  if (first <= last) {
    // Columns are half open: "5-8" becomes columns 4 to 8.
    channels = CLRegion::Create(
        {static_cast<int32_t>(first) - 1, 0, static_cast<int32_t>(last), 1});
  }
  // The first item replaces the saved selection even when clipping leaves it empty, so a line with
  // just channel 0 selects nothing.
  if (!m_region_started) {
    m_region = channels;
    m_region_started = true;
  } else if (!channels.IsNull()) {
    m_region.Union(channels);
  }
}

bool CCslCmdLine::ReadLevel(uint8_t& level) {
  uint32_t value = 0;
  if (m_token == '*') {
    value = kFull;
  } else if (m_token == kWord && IsFullWord(m_word)) {
    value = kFull;
  } else if (m_token == kNumber) {
    value = m_number;
    // The factor is 2.55 in 16.16 fixed point and 32768 rounds: 50 gives 128 and 100 gives 255.
    // The product needs 64 bits for large numbers.
    if (m_percent) value = static_cast<uint32_t>((uint64_t{value} * 167117 + 32768) >> 16);
  } else {
    return false;
  }
  level = static_cast<uint8_t>(std::min(value, kFull));
  return true;
}

void CCslCmdLine::Execute(std::string_view line) {
  m_text = line;
  m_cursor = 0;
  m_region_started = false;
  // Starting from the current selection lets a line such as "/50" act on the channels already
  // selected.
  m_region = m_list.SaveSelectionByChannel();
  NextToken();
  while (m_token == kNumber) {
    const uint32_t first = m_number;
    uint32_t last = first;
    NextToken();
    if (m_token == '-') {
      NextToken();
      // A "-" with no number after it leaves a single channel, so "5-/20" sets channel 5 to 20.
      if (m_token == kNumber) {
        last = m_number;
        NextToken();
      }
    }
    AddChannels(first, last);
  }
  m_list.RestoreSelectionByChannel(m_region);

  if (m_select_only || m_token != '/') return;
  NextToken();
  m_mode = kSet;
  if (m_token == '+' || m_token == '-') {
    m_mode = m_token == '+' ? kAdd : kSubtract;
    NextToken();
  }
  uint8_t level = 0;
  // Without a readable level the levels stay as they are, but the new selection remains.
  if (!ReadLevel(level)) return;
  m_list.ModifySelected(0, level, m_mode, m_percent);
}
