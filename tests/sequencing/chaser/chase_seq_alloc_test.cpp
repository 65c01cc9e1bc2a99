// Making frames allocates nothing once the chases run: this program replaces
// the global operator new to count allocations.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "engine/dmx/dmx_frame.h"
#include "sequencing/chaser/chase_seq.h"
#include "sequencing/chaser/chase_set.h"
#include "tests/support/alloc_counting.h"
#include "tests/support/manual_host.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace chase_seq_alloc_test {

namespace {

using engine_test::ManualHost;

TEST(ChaseSeqAllocations, NonePerFrameWithManyChasesRunning) {
  ASSERT_EQ(CountedProbeAllocations(), 1u) << "the counter sees what it should";
  ManualHost host;
  CChaseSet set(&host);
  for (uint32_t c = 0; c < 32; ++c) {
    set.InsertChase(c, std::make_unique<CChase>());
    set.SetRate(c, 1.0f + static_cast<float>(c));
    set.SetFade(c, 50);
    set.SetOrder(c, c % 4);
    for (uint32_t s = 0; s < 4; ++s) {
      CDmxFrame step;
      step.SetLength(CDmxFrame::kMaxLength);
      for (uint32_t slot = 1; slot <= 512; ++slot) step[slot] = static_cast<uint8_t>(slot * (s + 1) + c);
      set.InsertStep(c, s, step);
    }
  }
  CPlomChaseSeq seq(nullptr, &host, set, 7u);
  CDmxFrame frame;
  frame.SetLength(CDmxFrame::kMaxLength);
  for (uint32_t slot = 1; slot <= 512; ++slot) frame[slot] = 200;

  const int32_t modes[] = {CPlomChaseSeq::kChaseMix, 3};
  for (const int32_t mode : modes) {
    seq.SelectChase(mode, 0);
    host.Stall(23);
    {
      LHostLock lock(host);
      seq.Generate(frame, true);  // warms the watchdog's place in the timer queue
    }
    g_counting = true;
    for (int turn = 0; turn < 500; ++turn) {
      host.Stall(23);
      LHostLock lock(host);
      seq.Generate(frame, true);
    }
    g_counting = false;
    EXPECT_EQ(g_allocations.exchange(0), 0u) << "mode " << mode;
  }
}

}  // namespace

}  // namespace chase_seq_alloc_test
