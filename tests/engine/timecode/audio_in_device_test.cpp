#include "engine/timecode/audio_in_device.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/manual_host.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace audio_in_device_test {

namespace {

using Bytes = std::vector<uint8_t>;

// `count` frames of `size` bytes; every byte of frame n carries n and its
// place, so a split, torn or reordered frame shows.
Bytes Frames(uint32_t first, uint32_t count, uint32_t size) {
  Bytes bytes;
  for (uint32_t n = first; n < first + count; ++n)
    for (uint32_t i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(n * 7 + i * 31));
  return bytes;
}

// Collects what the worker receives and checks each block holds whole
// frames; notes where in the received bytes each loss was heard.
struct Sink {
  explicit Sink(CAudioInDevice& device) {
    device.SetCallback([this, &device](std::span<const uint8_t> frames) {
      if (frames.size() % device.FrameSize() != 0) ++split_blocks;
      received.insert(received.end(), frames.begin(), frames.end());
    });
    device.SetGapCallback([this] { gaps.push_back(received.size()); });
  }
  Bytes received;
  std::vector<size_t> gaps;
  int split_blocks = 0;
};

TEST(AudioInDeviceTest, BurstsAcrossTheRingsEndArriveWholeAndInOrder) {
  // Frame sizes that do not divide the ring leave a gap at its end; bursts
  // larger than the room before the end must wrap, never write past it.
  struct Case {
    uint32_t frame_size;
    uint32_t burst_frames;
  };
  for (const Case c : {Case{2, 1000}, Case{3, 777}, Case{3, 5000}, Case{4, 4095}, Case{6, 2000}, Case{6, 5461}}) {
    SCOPED_TRACE(testing::Message() << "frame " << c.frame_size << " burst " << c.burst_frames);
    CAudioInDevice device(nullptr, nullptr);
    device.SetFrameSize(c.frame_size);
    Sink sink(device);
    Bytes sent;
    uint32_t next = 0;
    for (int burst = 0; burst < 40; ++burst) {
      const Bytes block = Frames(next, c.burst_frames, c.frame_size);
      const uint32_t taken = device.Put(block);
      ASSERT_EQ(taken % c.frame_size, 0u);
      // Without a host each block is drained at once, so every burst that
      // fits the ring is taken whole.
      if (block.size() < CAudioInDevice::kRingSize - c.frame_size) {
        ASSERT_EQ(taken, block.size());
      }
      sent.insert(sent.end(), block.begin(), block.begin() + taken);
      next += c.burst_frames;
    }
    EXPECT_EQ(sink.split_blocks, 0);
    EXPECT_EQ(sink.received, sent);
  }
}

TEST(AudioInDeviceTest, AFullRingDropsWholeFramesUntilTheWorkerCatchesUp) {
  engine_test::ManualHost host;
  for (const uint32_t size : {2u, 3u, 4u, 6u}) {
    SCOPED_TRACE(size);
    CAudioInDevice device(nullptr, &host);
    device.SetFrameSize(size);
    Sink sink(device);
    // Start away from 0 so that the full ring wraps.
    const Bytes start = Frames(0, 5000 / size, size);
    ASSERT_EQ(device.Put(start), start.size());
    host.Advance(1);
    ASSERT_EQ(sink.received, start);
    sink.received.clear();

    // The worker does not run: blocks fill the ring, then are dropped.
    Bytes kept;
    uint32_t next = 5000 / size;
    uint32_t taken_total = 0;
    for (int i = 0; i < 30; ++i) {
      const Bytes block = Frames(next, 1000, size);
      const uint32_t taken = device.Put(block);
      ASSERT_EQ(taken % size, 0u);
      kept.insert(kept.end(), block.begin(), block.begin() + taken);
      taken_total += taken;
      next += 1000;
    }
    EXPECT_LT(taken_total, CAudioInDevice::kRingSize);
    EXPECT_GT(taken_total, CAudioInDevice::kRingSize - 2 * size);
    host.Advance(1);
    EXPECT_EQ(sink.split_blocks, 0);
    EXPECT_EQ(sink.received, kept);

    // Room again once the worker has read.
    const Bytes after = Frames(next, 100, size);
    EXPECT_EQ(device.Put(after), after.size());
  }
}


TEST(AudioInDeviceTest, TheWorkerHearsOfEachLossWhereItHappenedInTheStream) {
  engine_test::ManualHost host;
  for (const uint32_t size : {2u, 3u, 6u}) {
    SCOPED_TRACE(size);
    CAudioInDevice device(nullptr, &host);
    device.SetFrameSize(size);
    Sink sink(device);
    // The device's own overrun between two blocks.
    uint32_t next = 0;
    Bytes kept = Frames(next, 1000, size);
    ASSERT_EQ(device.Put(kept), kept.size());
    next += 1000;
    device.MarkGap();
    const size_t overrun_at = kept.size();
    // Then the worker falls behind: the ring fills and drops frames, block
    // after block, at one place in the stream.
    size_t dropped_at = 0;
    for (int i = 0; i < 40; ++i) {
      const Bytes block = Frames(next, 700, size);
      next += 700;
      const uint32_t taken = device.Put(block);
      if (taken < block.size() && dropped_at == 0) dropped_at = kept.size() + taken;
      kept.insert(kept.end(), block.begin(), block.begin() + taken);
    }
    ASSERT_NE(dropped_at, 0u);
    host.Advance(1);
    // The worker caught up: the next loss is a new one, and twice the same
    // mark is one loss.
    const Bytes after = Frames(next, 100, size);
    ASSERT_EQ(device.Put(after), after.size());
    kept.insert(kept.end(), after.begin(), after.end());
    const size_t marked_at = kept.size();
    device.MarkGap();
    device.MarkGap();
    const Bytes last = Frames(next + 100, 100, size);
    ASSERT_EQ(device.Put(last), last.size());
    kept.insert(kept.end(), last.begin(), last.end());
    host.Advance(1);
    EXPECT_EQ(sink.received, kept);
    EXPECT_EQ(sink.gaps, (std::vector<size_t>{overrun_at, dropped_at, marked_at}));
  }
}

TEST(AudioInDeviceTest, TheMonitorReadsWholeFramesAndHoldsTheWriterOnlyWhileRunning) {
  CAudioInDevice device(nullptr, nullptr);
  device.SetFrameSize(3);
  Sink sink(device);
  Bytes out(3 * 100);
  // Not running: the monitor never fills the ring.
  for (uint32_t i = 0; i < 50; ++i) ASSERT_EQ(device.Put(Frames(i * 1000, 1000, 3)), 3000u);

  device.SetMonitorRunning(true);
  EXPECT_EQ(device.ReadMonitor(out), 0u);  // nothing new yet
  const Bytes first = Frames(0, 150, 3);
  device.Put(first);
  Bytes heard(out.begin(), out.begin() + device.ReadMonitor(out));
  EXPECT_EQ(heard, Bytes(first.begin(), first.begin() + 300));
  // 50 frames left: a request for 100 gets nothing, one for 40 gets 40.
  EXPECT_EQ(device.ReadMonitor(out), 0u);
  Bytes small(3 * 40 + 2);
  EXPECT_EQ(device.ReadMonitor(small), 120u);
  EXPECT_EQ(Bytes(small.begin(), small.begin() + 120), Bytes(first.begin() + 300, first.begin() + 420));

  // Running and not reading: the monitor's side fills and drops frames.
  uint32_t taken = 0;
  for (uint32_t i = 0; i < 20; ++i) taken += device.Put(Frames(i, 1000, 3));
  EXPECT_LT(taken, CAudioInDevice::kRingSize);
}

}  // namespace

}  // namespace audio_in_device_test
