// quorvane-shot's Chaser scene: a Chaser window with three chases (relative
// rate, so each row shows its own rate), the second selected and running on
// an injected clock, so its steps show and the current one carries the
// green mark; grabbed as a PNG.
// Main thread, inside a QApplication.
#pragma once

#include <QImage>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "foundation/res/res_chain.h"
#include "foundation/threads/async.h"
#include "sequencing/chaser_win/chaser_win.h"
#include "tests/support/manual_host.h"
#include "tests/support/offscreen/window_grab.h"

namespace chaser_scene {

inline bool IsScene(std::string_view scene) { return scene == "chaser"; }

// Answers the program's exit status.
inline int Grab(const char* out) {
  AddAppResourceSources(DefaultResChain());
  engine_test::ManualHost host;
  auto driver = std::make_unique<CChsDriver>(nullptr, &host);
  auto window = std::make_unique<CChaserWin>(nullptr, nullptr, &host, driver.get());
  CChaseSet& set = window->Chases();
  struct Chase {
    const char* name;
    float rate;
    uint32_t fade;
    uint32_t order;
    uint32_t steps;
  };
  const Chase kChases[] = {{"Sweep", 2.0f, 50, CChase::kForward, 4},
                           {"Strobe", 8.0f, 0, CChase::kBounce, 6},
                           {"Colours", 0.5f, 100, CChase::kRandom, 3}};
  for (const Chase& c : kChases) {
    const auto index = static_cast<uint32_t>(set.InsertChase(set.Count(), std::make_unique<CChase>()));
    set.SetName(index, c.name);
    set.SetRate(index, c.rate);
    set.SetFade(index, c.fade);
    set.SetOrder(index, c.order);
    for (uint32_t step = 0; step < c.steps; ++step) {
      CDmxFrame frame;
      frame.SetLength(CDmxFrame::kMaxLength);
      frame[step + 1] = 255;
      set.InsertStep(index, step, frame);
    }
  }
  window->SetFixedRateMode(false);
  window->RunOp("Strobe");
  // 0.3 s at 8 steps per second: two steps on, the third is current.
  for (int turn = 0; turn < 13; ++turn) {
    host.Advance(23);
    CDmxFrame frame;
    frame.SetLength(1);
    LHostLock lock(host);
    window->MakeFrame(frame);
  }
  window->StepList().SetCurrentStep(window->Sequencer().CurrentStep(1));
  const QImage picture = window_grab::Grab(*window);
  window.reset();  // before its driver
  return window_grab::Save(picture, out);
}

}  // namespace chaser_scene
