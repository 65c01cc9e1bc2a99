// MIDI timecode runs for a minute of quarter frames, each through the
// source's path (event, decoder, pending time, signal) and the worker's
// notification, without a single heap allocation once it runs: this program
// replaces the global operator new to count them.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/timecode/mtc_sync_src.h"
#include "tests/support/manual_host.h"
#include "tests/support/alloc_counting.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace mtc_sync_src_alloc_test {

namespace {

// The quarter frame `index` (counted from 00:00:00:00 at 30 frames a second).
uint8_t QuarterFrame(uint32_t index) {
  const uint32_t piece = index % 8;
  const uint32_t frame = index / 8 * 2;
  const uint32_t f = frame % 30;
  const uint32_t s = frame / 30 % 60;
  const uint32_t m = frame / 1800 % 60;
  const uint32_t nibbles[8] = {f & 15, f >> 4, s & 15, s >> 4, m & 15, m >> 4, 0, 3 << 1};
  return static_cast<uint8_t>(piece << 4 | nibbles[piece]);
}

void Count(void* context, CSyncSource*) { ++*static_cast<uint32_t*>(context); }

TEST(MtcSyncSrcAllocations, NonePerQuarterFrame) {
  ASSERT_EQ(CountedProbeAllocations(), 1u) << "the counter sees what it should";
  engine_test::ManualHost host;
  CMtcSyncSrc source(&host);
  uint32_t heard = 0;
  source.AddListener(&heard, Count);
  uint32_t index = 0;
  auto quarter_frame = [&] {
    MidiInEvent event;
    event.status = 0xF1;
    event.data1 = QuarterFrame(index++);
    source.PutEvent(event);
    if (index % 2 == 0) host.Advance(1);
  };
  for (int i = 0; i < 64; ++i) quarter_frame();  // warm up
  const uint32_t heard_before = heard;
  g_counting = true;
  for (int i = 0; i < 60 * 120; ++i) quarter_frame();
  g_counting = false;
  EXPECT_EQ(g_allocations.load(), 0u);
  EXPECT_EQ(heard - heard_before, 60u * 120 / 8) << "every sequence was heard";
  source.RemoveListener(&heard, Count);
}

}  // namespace

}  // namespace mtc_sync_src_alloc_test
