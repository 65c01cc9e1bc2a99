// quorvane-shot's network module scenes: "artnet", the Art-Net window on
// Net 1, Sub-Net 2, Universe 3, receiving with its universe detection on and
// channels of its merge map marked (so the source button, the check box and
// the "LTP" mark show); "sacn", the sACN window sending universe 2 at
// priority 120; "mergemap", the merge map window of an Art-Net window with
// channels 1, 9 and 512 marked. Each runs on a fake hub and an injected
// clock (no socket is opened), is selected so that its controls are active,
// and is grabbed as a PNG.
// Main thread, inside a QApplication.
#pragma once

#include <QImage>
#include <memory>
#include <string_view>

#include "engine/drivers/net_driver.h"
#include "engine/net/net_rcv_mode.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/res/res_chain.h"
#include "foundation/res/res_folder.h"
#include "remote/artnet/artnet_win.h"
#include "remote/netmodule/merge_win.h"
#include "remote/sacn/sacn_packet.h"
#include "remote/sacn/sacn_win.h"
#include "tests/support/manual_host.h"
#include "tests/support/offscreen/window_grab.h"

namespace net_module_scene {

// A hub whose transport takes every packet and receives nothing.
class SceneHub final : public CNetDmxMerge {
 public:
  explicit SceneHub(LAsyncHost* host) : CNetDmxMerge(nullptr, host) {}
  ~SceneHub() override { Shutdown(); }

 protected:
  class Transport final : public CNetDmxTransport {
   public:
    SendResult Send(const CNetAddr&, std::span<const uint8_t>) override { return SendResult::kSent; }
    int Receive(CNetAddr*, std::span<uint8_t>) override { return 0; }
  };
  uint32_t KeepAliveMs() const override { return 4000; }
  uint32_t SenderTimeoutMs() const override { return 10000; }
  std::unique_ptr<CNetDmxTransport> CreateTransport() override { return std::make_unique<Transport>(); }
  bool SendUniverse(CNetDmxUniverse&) override { return true; }
  void ParseDatagram(uint32_t, std::span<const uint8_t>) override {}
};

inline bool IsScene(std::string_view scene) { return scene == "artnet" || scene == "sacn" || scene == "mergemap"; }

inline void Choose(CNetBaseWin& window, LPopupList& popup, int32_t item) {
  popup.Select(item);
  LMessage(LPopupList_Changed, &popup, &window).Send();
}

// Answers the program's exit status.
inline int Grab(std::string_view scene, const char* out) {
  AddAppResourceSources(DefaultResChain());
  RegisterSettingsSchemas();
  RegisterNetModuleSchemas();
  engine_test::ManualHost host;
  SceneHub hub(&host);
  CNetRcvMode rcv_mode(&hub);
  CNetDriver driver(nullptr, &host);
  SNetWinLinks links;
  links.hub = &hub;
  links.rcv_mode = &rcv_mode;
  std::unique_ptr<CNetBaseWin> window;
  LFrame* grabbed = nullptr;
  if (scene == "sacn") {
    auto sacn = std::make_unique<CSacnWin>(nullptr, nullptr, &host, &driver, links, kSacnUdpPort);
    sacn->SetUniverse(2);
    sacn->SetPriority(120);
    Choose(*sacn, sacn->ModePopup(), CNetBaseWin::kModeSend);
    window = std::move(sacn);
    grabbed = window.get();
  } else {
    auto artnet = std::make_unique<CArtNetWin>(nullptr, nullptr, &host, &driver, links);
    artnet->SetUniverse(0x123);
    artnet->SetDetectsUniverse(true);
    uint8_t mask[64] = {0x01, 0x01};  // channels 1, 9 and 512
    mask[63] = 0x80;
    LRecRef(artnet->MergeMap().Root()).SetArrayUndo(nullptr, kMergeMapBytes, mask, 64);
    Choose(*artnet, artnet->ModePopup(), CNetBaseWin::kModeReceive);
    window = std::move(artnet);
    grabbed = window.get();
    if (scene == "mergemap") {
      window->OpenMergeWindow();
      grabbed = window->MergeWindow();
    }
  }
  const QImage picture = window_grab::Grab(*grabbed);
  window.reset();  // before its driver and hub
  return window_grab::Save(picture, out);
}

}  // namespace net_module_scene
