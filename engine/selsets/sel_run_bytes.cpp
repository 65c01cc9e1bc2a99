/*
 * Converts a channel set between a region and its run bytes. Encoding walks the region channel by
 * channel, counting the current gap or run and writing it out when the other kind begins; decoding
 * adds the counts up again and joins adjacent adding bytes into one range before it touches the
 * region.
 */
#include "engine/selsets/sel_run_bytes.h"

#include <algorithm>

namespace {

constexpr uint8_t kAddFlag = 0x80;
constexpr uint32_t kMaxRunPerByte = 128;

// n channels of one kind as bytes of at most 128 channels each.
void PutRun(std::vector<uint8_t>& bytes, uint32_t n, uint8_t flag) {
  // Zero writes nothing, which lets the encoder call this on every channel for the counter that is
  // not running. A run of 200 becomes 0xFF (128 channels) and 0xC7 (72).
  while (n > 0) {
    const uint32_t k = std::min(n, kMaxRunPerByte);
    bytes.push_back(static_cast<uint8_t>((k - 1) | flag));
    n -= k;
  }
}

}  // namespace

CLRegion SelChannelRange(int32_t first, int32_t end) { return CLRegion::Create(CLRect{first, 0, end, 1}); }

bool SelHasChannel(const CLRegion& channels, int32_t channel) { return channels.Contains({channel, 0}); }

std::vector<int32_t> SelChannelList(const CLRegion& channels) {
  std::vector<int32_t> list;
  const CLRect bounds = channels.Bounds();
  const int32_t end = std::min(bounds.right, kSelChannelCount);
  for (int32_t c = std::max(bounds.left, 0); c < end; ++c) {
    if (SelHasChannel(channels, c)) list.push_back(c);
  }
  return list;
}

std::vector<uint8_t> EncodeSelRunBytes(const CLRegion& channels) {
  std::vector<uint8_t> bytes;
  if (channels.IsNull()) return bytes;
  const CLRect bounds = channels.Bounds();
  const int32_t left = std::max(bounds.left, 0);
  // Bytes count from channel 0, so the space before the first channel is a gap too: channels 2 to
  // 4 give 0x01, 0x82.
  uint32_t gap = static_cast<uint32_t>(left);
  uint32_t run = 0;
  for (int32_t c = left; c < bounds.right; ++c) {
    if (SelHasChannel(channels, c)) {
      PutRun(bytes, gap, 0);
      gap = 0;
      ++run;
    } else {
      PutRun(bytes, run, kAddFlag);
      run = 0;
      ++gap;
    }
  }
  PutRun(bytes, run, kAddFlag);
  return bytes;
}

CLRegion DecodeSelRunBytes(std::span<const uint8_t> bytes) {
  CLRegion channels;
  int32_t position = 0;
  int32_t run_start = -1;  // the start of the run being gathered, or -1
  for (const uint8_t b : bytes) {
    if (position >= kSelChannelCount) break;
    const int32_t count = (b & 0x7F) + 1;
    if (b & kAddFlag) {
      if (run_start < 0) run_start = position;
    } else if (run_start >= 0) {
      channels.Union(SelChannelRange(run_start, position));
      run_start = -1;
    }
    position += count;
  }
  // The last byte may start inside the range and end past it, so a run still open here is clipped.
  if (run_start >= 0) channels.Union(SelChannelRange(run_start, std::min(position, kSelChannelCount)));
  return channels;
}
