// quorvane-shot's HTTP scenes: "http", the HTTP module's window as module 1
// with its server listening on a free port (its driver on an injected
// clock), and "httpserver", the server dialog showing port 51005 and a
// password; grabbed as a PNG.
// Main thread, inside a QApplication.
#pragma once

#include <QImage>
#include <memory>
#include <string_view>

#include "foundation/prefs/app_settings.h"
#include "foundation/records/param_list.h"
#include "foundation/res/res_chain.h"
#include "foundation/res/res_folder.h"
#include "remote/http/http_server_dlg.h"
#include "remote/http/http_win.h"
#include "tests/support/manual_host.h"
#include "tests/support/offscreen/window_grab.h"

namespace http_scene {

inline bool IsScene(std::string_view scene) { return scene == "http" || scene == "httpserver"; }

// Answers the program's exit status.
inline int Grab(std::string_view scene, const char* out) {
  AddAppResourceSources(DefaultResChain());
  CAppSettings settings;
  LParamList::SetInt(settings.Root()->GetNested(kSetHttp), nullptr, "port", 0);
  engine_test::ManualHost host;
  CNetDriver driver(nullptr, &host);
  std::unique_ptr<LFrame> window;
  if (scene == "http") {
    auto http = std::make_unique<CHttpWin>(nullptr, nullptr, &host, &driver);
    http->SetModuleName("HTTP #1", "HTTP", "HTTP", 0);
    http->SetKindNumber(1);
    window = std::move(http);
  } else {
    auto dialog = std::make_unique<CHttpServerDlg>(nullptr, nullptr);
    dialog->SetPort(51005);
    dialog->SetPassword("secret");
    window = std::move(dialog);
  }
  const QImage picture = window_grab::Grab(*window);
  window.reset();  // before its driver
  return window_grab::Save(picture, out);
}

}  // namespace http_scene
