// quorvane-shot's Switch scene: a Switch whose source 1 is its own input,
// which has just sent a frame with the switching channel (12) below 128, so
// that it shows alive and active, and whose source 2 takes Art-Net from one
// sender (10.0.0.5, Port-Address 0x123). No Art-Net port runs, so the status
// line warns. The worker is a manual host.
// Main thread, inside a QApplication.
#pragma once

#include <QImage>
#include <memory>
#include <string_view>

#include "engine/dmx/dmx_frame.h"
#include "foundation/res/res_chain.h"
#include "foundation/res/res_folder.h"
#include "levels/switch/sw_win.h"
#include "tests/support/manual_host.h"
#include "tests/support/offscreen/window_grab.h"

namespace switch_scene {

inline bool IsScene(std::string_view scene) { return scene == "switch"; }

// Answers the program's exit status.
inline int Grab(const char* out) {
  AddAppResourceSources(DefaultResChain());
  SwSettingsSchema();
  SwSourceSchema();
  engine_test::ManualHost host;
  CNetDriver driver(nullptr, &host);
  auto window = std::make_unique<CPlomSwWin>(nullptr, nullptr, &host, &driver);
  LRecRef first(window->SourceRecord(1));
  first.SetU8(nullptr, kSwSourceType, 1);
  LRecRef second(window->SourceRecord(2));
  second.SetU8(nullptr, kSwSourceType, 2);
  second.SetString(nullptr, kSwSender, LStr("10.0.0.5"));
  second.SetI32(nullptr, kSwPortAddress, 0x123);
  LRecRef(window->Settings().Root()).SetI32(nullptr, kSwChannel, 12);
  // One input frame of 24 slots at 50.
  CDmxOutPort input;
  CDmxFrame frame;
  frame.Init(nullptr, [](void*, CDmxFrame&) {});
  input.Connect(driver.GetInPort());
  frame.SetLength(25);
  for (uint32_t slot = 1; slot <= 24; ++slot) frame[slot] = 50;
  input.Send(frame);
  window->Refresh();  // what the posted event does on the main loop
  const QImage picture = window_grab::Grab(*window);
  const int status = window_grab::SaveLaidOut(picture, *window, out);
  window.reset();  // before its driver
  return status;
}

}  // namespace switch_scene
