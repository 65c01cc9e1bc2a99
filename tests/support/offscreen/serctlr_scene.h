// quorvane-shot's serial controller scene "serctlr": the window with three
// scenes on the OSC output (no sender, so nothing leaves), the second one
// running (its green bar), on an injected clock; selected so that its
// controls are active, and grabbed as a PNG.
// Main thread, inside a QApplication.
#pragma once

#include <cstdio>
#include <memory>
#include <string_view>

#include "foundation/res/res_chain.h"
#include "foundation/res/res_folder.h"
#include "remote/serctlr/ser_ctlr_win.h"
#include "tests/support/manual_host.h"
#include "tests/support/offscreen/window_grab.h"

namespace serctlr_scene {

inline bool IsScene(std::string_view scene) { return scene == "serctlr"; }

// Answers the program's exit status.
inline int Grab(const char* out) {
  AddAppResourceSources(DefaultResChain());
  engine_test::ManualHost host;
  auto window = std::make_unique<CSerCtlrWin>(nullptr, nullptr, &host, nullptr);
  CSerScnDoc& doc = window->Doc();
  const struct {
    const char* name;
    const char* command;
    float hold;
    bool link;
  } kScenes[] = {
      {"Projector on", "PWR ON\nINPUT HDMI1", 0.5f, true},
      {"House lights", "/light/house,f,0.2\n/light/stage,f,1", 1.5f, false},
      {"Matrix 2 > 4", "\\x02OUT4 IN2\\x03", 0.0f, false},
  };
  for (const auto& scene : kScenes) {
    CSerScene made;
    made.name = LStr(scene.name);
    made.command = LStr(scene.command);
    made.hold = scene.hold;
    made.link = scene.link;
    doc.SetScene(static_cast<uint32_t>(doc.InsertNew(doc.Count())), made);
  }
  doc.SetPort("OSC");
  window->Engine().Enqueue(1);
  const QImage picture = window_grab::Grab(*window);
  window.reset();
  return window_grab::Save(picture, out);
}

}  // namespace serctlr_scene
