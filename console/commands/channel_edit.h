// The channel edit command's modes over the selected channels of a fader
// group (CSLEDITDLG): 0 set every level to a value; 1 copy the levels to the
// channels from a target on (the first selected channel goes to the target,
// the others keep their distance from it; targets past the last channel
// are dropped; the sources keep their levels); 2 rotate: each channel takes
// the level of the next selected one, the last the first's; 3 rotate the
// other way. Channels are 0-based and taken in channel order.
// Any thread (plain values).
#pragma once

#include <cstdint>
#include <span>

enum class ChannelEdit : uint32_t { kSet = 0, kCopy = 1, kRotate = 2, kRotateBack = 3 };

// Edits `levels` (a group's levels, channel n at index n) in place.
void EditChannelLevels(std::span<uint8_t> levels, std::span<const uint32_t> selected, ChannelEdit mode,
                       uint8_t value, uint32_t target);
