// test-labels: tsan
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "foundation/threads/async.h"
#include "levels/attenuator/att_curves.h"
#include "tests/support/manual_host.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace att_curves_tsan_test {

// The worker applies the curves to frames under the work lock while the
// main thread edits points, curves and assignments. Every frame must come
// out through the table of the points as they are at that moment: a table
// built before an edit and still taken afterwards would show a stale level.
TEST(AttCurvesStress, FramesAlwaysFollowTheCurrentPoints) {
  engine_test::ManualHost host;
  CAttCurveSet set(nullptr, &host);
  set.InsertCurve(nullptr, 0, std::make_unique<CAttCurve>());
  for (uint32_t channel = 0; channel < kAttChannels; ++channel) set.SetChannelCurve(nullptr, channel, 1);

  std::atomic<bool> stop{false};
  std::atomic<uint32_t> frames{0};
  std::atomic<uint32_t> stale{0};
  std::thread worker([&] {
    std::vector<uint8_t> frame(kAttChannels + 1);
    while (!stop.load()) {
      LHostLock lock(host);
      for (uint32_t slot = 1; slot < frame.size(); ++slot) frame[slot] = static_cast<uint8_t>(slot);
      set.ApplyCurves(frame);
      CAttCurve* curve = set.GetCurve(0);
      if (!curve) continue;
      std::array<uint8_t, 256> expected{};
      CAttCurve::FillTable(curve->Points(), expected);
      for (uint32_t slot = 1; slot < frame.size(); ++slot) {
        if (set.ChannelCurve(slot - 1) == 1 && frame[slot] != expected[slot & 0xFF]) stale.fetch_add(1);
      }
      frames.fetch_add(1);
    }
  });

  for (uint32_t round = 0; round < 2000 || frames.load() < 200; ++round) {
    CAttCurve& curve = *set.GetCurve(0);
    const float x = static_cast<float>(round % 97) / 97.0f;
    const uint32_t index = curve.AddPoint({x, 1.0f - x});
    curve.MovePoint(index, {x + 0.3f, x});
    if (curve.GetCount() > 6) curve.DeletePoint(1);
    if (round % 50 == 0) {
      CAttCurve flat;
      flat.AddPoint({0.5f, 0.5f});
      set.SetCurvePoints(nullptr, 0, flat);
      set.InsertCurve(nullptr, 0, std::make_unique<CAttCurve>());
      set.RemoveCurve(nullptr, 0);
    }
    if (round > 100000) break;
  }
  stop.store(true);
  worker.join();
  EXPECT_GT(frames.load(), 0u);
  EXPECT_EQ(stale.load(), 0u);
}

}  // namespace att_curves_tsan_test
