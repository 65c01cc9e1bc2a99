// Run bytes: the compact form of a set of DMX channels that selection sets
// store in their records, chunks, files and drags.
// Channels are 0-based indices 0..511; in memory a set is a CLRegion whose
// x is the channel index and whose y runs from 0 to 1. The bytes are read
// from channel 0 upwards: a byte with bit 7 set adds the next (b & 0x7F) + 1
// channels, a byte with bit 7 clear skips the next b + 1. A run longer than
// 128 channels takes several bytes; a trailing gap is never written, so the
// empty set is no bytes at all.
// Decoding clips to channels 0..511 and stops at the first byte that would
// start past channel 511, so bytes from a file or another process can never
// name a channel outside the frame nor make decoding slow.
// Any thread.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ui/geometry/region.h"

inline constexpr int32_t kSelChannelCount = 512;  // channels of one DMX universe
inline constexpr uint32_t kSelMaxChannel = 511;    // the last channel index a set may hold

// The region of channel `first` up to (not including) `end`.
CLRegion SelChannelRange(int32_t first, int32_t end);
// Whether channel `channel` lies in the set.
bool SelHasChannel(const CLRegion& channels, int32_t channel);
// The channel indices of the set in ascending order (only 0..511).
std::vector<int32_t> SelChannelList(const CLRegion& channels);

// The run bytes of the region's channels from max(left, 0) on.
std::vector<uint8_t> EncodeSelRunBytes(const CLRegion& channels);
// The channels the bytes add, clipped to 0..511.
CLRegion DecodeSelRunBytes(std::span<const uint8_t> bytes);
