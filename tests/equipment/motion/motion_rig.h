// A scene set of four 16-bit pan and tilt instruments with one scene, the
// effect runner playing it on a manual host, and an undo buffer: the stage
// the motion editors' tests drive.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/dmx/dmx_frame.h"
#include "equipment/model/eq_scn_set.h"
#include "equipment/playback/eq_fx_runner.h"
#include "foundation/runtime/main_loop.h"
#include "platform/headless/headless_loop.h"
#include "tests/support/manual_host.h"
#include "tests/support/rec_support.h"

namespace motion_rig {

inline constexpr size_t kPan = 0;   // channels 1-2
inline constexpr size_t kTilt = 1;  // channels 3-4

// Four instruments of a 16-bit pan and tilt fixture, one scene, the runner
// playing it.
class Rig {
 public:
  Rig() {
    for (const uint16_t base : {1, 5, 9, 13}) set.AddInstrument(nullptr, -1, base);
    set.InsertScene(nullptr, 0, set.NewScene());
    frame.SetLength(CDmxFrame::kMaxLength);
    runner.SetLfoEnabled(true);
    runner.StartScene(0);
  }
  void Record(size_t unit, size_t control, CEqLfoValue value) { set.SetLfo(nullptr, 0, unit, control, value); }
  CEqLfoValue Stored(size_t unit, size_t control) { return set.GetLfo(0, unit, control)->Value(); }
  std::vector<uint16_t> StoredPhases(size_t control) {
    std::vector<uint16_t> phases;
    for (size_t u = 0; u < set.InstrumentCount(); ++u) phases.push_back(Stored(u, control).phase);
    return phases;
  }
  std::vector<int32_t> LivePhases(size_t control) const {
    std::vector<int32_t> phases;
    for (size_t u = 0; u < set.InstrumentCount(); ++u) phases.push_back(runner.OscPhase(u, control));
    return phases;
  }
  // One oscillator turn `ms` after the last.
  void Turn(uint32_t ms) {
    host.Stall(ms);
    LHostLock lock(host);
    runner.ApplyLfo(frame);
  }

  LHandler root;
  platform::headless::HeadlessLoop events;
  CMainLoopBase main_loop{&root, events};
  engine_test::ManualHost host;
  CEqScnSet set{host, CEqCtlChannelMap{{1, 2, 1}, {3, 2, 1}}};
  CEqFxRunner runner{nullptr, host, set};
  CDmxFrame frame;
  rec_test::UndoHost undo;
};

}  // namespace motion_rig
