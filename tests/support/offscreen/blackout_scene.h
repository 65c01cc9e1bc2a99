// quorvane-shot's Blackout scene: a Blackout window holding a pattern (a
// ramp over the first 128 channels, then a sawtooth), the watchdog on with
// F5 as its key, blacked out by its button so that it shows the warning
// colour; grabbed as a PNG.
// Main thread, inside a QApplication.
#pragma once

#include <QImage>
#include <memory>
#include <string_view>

#include "foundation/res/res_chain.h"
#include "levels/blackout/blackout_win.h"
#include "tests/support/manual_host.h"
#include "tests/support/offscreen/window_grab.h"

namespace blackout_scene {

inline bool IsScene(std::string_view scene) { return scene == "blackout"; }

// Answers the program's exit status.
inline int Grab(const char* out) {
  AddAppResourceSources(DefaultResChain());
  engine_test::ManualHost host;
  auto driver = std::make_unique<CBkoDriver>(nullptr, &host);
  auto window = std::make_unique<CBlackoutWin>(nullptr, nullptr, &host, driver.get(), nullptr);
  window->TcLostBox().SetChecked(true);
  LMessage(LStdCheck_Change, &window->TcLostBox(), window.get()).Send();
  window->SetHotKey(5);
  window->SetOutputMode(1);
  CDmxFrame pattern;
  pattern.SetLength(CDmxFrame::kMaxLength);
  for (uint32_t slot = 1; slot <= CDmxFrame::kMaxSlots; ++slot) {
    pattern[slot] = static_cast<uint8_t>(slot <= 128 ? slot * 2 - 1 : (slot * 8) % 256);
  }
  window->SetPattern(pattern);
  window->RunEvent(CBlackoutWin::kEventButton);
  const QImage picture = window_grab::Grab(*window);
  window.reset();  // before its driver
  return window_grab::Save(picture, out);
}

}  // namespace blackout_scene
