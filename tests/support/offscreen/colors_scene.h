// quorvane-shot's Colors scene: a Colors window holding five named,
// coloured frames spread evenly, the third selected and sent on channel 7.
// The worker is a manual host.
// Main thread, inside a QApplication.
#pragma once

#include <QImage>
#include <memory>
#include <string_view>
#include <vector>

#include "foundation/res/res_chain.h"
#include "foundation/res/res_folder.h"
#include "levels/colors/colors_win.h"
#include "tests/support/manual_host.h"
#include "tests/support/offscreen/window_grab.h"

namespace colors_scene {

inline bool IsScene(std::string_view scene) { return scene == "colors"; }

// Answers the program's exit status.
inline int Grab(const char* out) {
  AddAppResourceSources(DefaultResChain());
  engine_test::ManualHost host;
  CCslDriver driver(nullptr, &host);
  auto window = std::make_unique<CColorsWin>(nullptr, nullptr, &driver);
  const std::vector<SColorFrame> frames = {
      {"Open", 0, {0xff, 0xff, 0xff}},   {"Red", 0, {0xe0, 0x10, 0x0a}},   {"Amber", 0, {0xff, 0xa0, 0x00}},
      {"Green", 0, {0x00, 0xc0, 0x30}}, {"Deep Blue", 0, {0x00, 0x20, 0xc0}},
  };
  window->Frames().SetFrames(nullptr, frames);
  window->Frames().Spread(nullptr);
  window->ChannelField().SetValue(7);
  window->List().SelectRow(2);
  window->ComputeOutput();
  const QImage picture = window_grab::Grab(*window);
  const int status = window_grab::SaveLaidOut(picture, *window, out);
  window.reset();  // before its driver
  return status;
}

}  // namespace colors_scene
