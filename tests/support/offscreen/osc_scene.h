// quorvane-shot's OSC scenes: "osc", the OSC module's window receiving on
// its defaults (its driver and the OSC hub on an injected clock, no port
// opened), and "oscinput", the OSC input dialog showing port 9000; each
// selected so that its controls are active, and grabbed as a PNG.
// Main thread, inside a QApplication.
#pragma once

#include <QApplication>
#include <QImage>
#include <QString>
#include <QWidget>
#include <cstdio>
#include <memory>
#include <string_view>

#include "foundation/res/res_chain.h"
#include "foundation/res/res_folder.h"
#include "remote/osc/osc_input.h"
#include "remote/osc/osc_server_dlg.h"
#include "remote/osc/osc_win.h"
#include "tests/support/manual_host.h"
#include "tests/support/offscreen/window_grab.h"

namespace osc_scene {

inline bool IsScene(std::string_view scene) { return scene == "osc" || scene == "oscinput"; }

// Answers the program's exit status.
inline int Grab(std::string_view scene, const char* out) {
  AddAppResourceSources(DefaultResChain());
  engine_test::ManualHost host;
  COscInHub hub(&host);
  CNetDriver driver(nullptr, &host);
  std::unique_ptr<LFrame> window;
  if (scene == "osc") {
    auto osc = std::make_unique<COscWin>(nullptr, nullptr, &host, &driver, &hub, nullptr);
    osc->ModePopup().Select(2);
    LMessage(LPopupList_Changed, &osc->ModePopup(), osc.get()).Send();
    window = std::move(osc);
  } else {
    auto dialog = std::make_unique<COscServerDlg>(nullptr, nullptr);
    dialog->SetPort(9000);
    window = std::move(dialog);
  }
  const QImage picture = window_grab::Grab(*window);
  window.reset();  // before its driver
  return window_grab::Save(picture, out);
}

}  // namespace osc_scene
