/*
 * Edits a group's levels in place: it reduces the selection to sorted, unique, in-range channels,
 * takes a snapshot of their levels and applies one mode from it.
 */
#include "console/commands/channel_edit.h"

#include <algorithm>
#include <vector>

void EditChannelLevels(std::span<uint8_t> levels, std::span<const uint32_t> selected, ChannelEdit mode,
                       uint8_t value, uint32_t target) {
  std::vector<uint32_t> channels;
  for (const uint32_t c : selected) {
    if (c < levels.size()) channels.push_back(c);
  }
  std::sort(channels.begin(), channels.end());
  channels.erase(std::unique(channels.begin(), channels.end()), channels.end());
  if (channels.empty()) return;
  // Every mode reads the levels as they were before it.
  std::vector<uint8_t> before;
  for (const uint32_t c : channels) before.push_back(levels[c]);
  const size_t n = channels.size();
  switch (mode) {
    case ChannelEdit::kSet:
      for (const uint32_t c : channels) levels[c] = value;
      break;
    case ChannelEdit::kCopy:
      for (size_t i = 0; i < n; ++i) {
        // The 64-bit sum cannot wrap for a large target. Channels 2, 4 and 7 with target 10 go to
        // 10, 12 and 15.
        const uint64_t to = uint64_t{target} + (channels[i] - channels[0]);
        if (to < levels.size()) levels[to] = before[i];
      }
      break;
    case ChannelEdit::kRotate:
      for (size_t i = 0; i < n; ++i) levels[channels[i]] = before[(i + 1) % n];
      break;
    case ChannelEdit::kRotateBack:
      // Adding n first keeps the unsigned index from wrapping at i = 0, which reads the last
      // level.
      for (size_t i = 0; i < n; ++i) levels[channels[i]] = before[(i + n - 1) % n];
      break;
  }
}
