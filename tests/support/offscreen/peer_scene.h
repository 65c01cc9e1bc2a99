// quorvane-shot's peer network and RDM scenes: "peernet", a Network module
// window connected to a second one over the loopback (two peers on an
// injected clock, real sockets on free ports), and "rdmview", the RDM view
// capturing a GET DEVICE_INFO, its response with a wrong checksum, a run of
// DMX frames and an unknown start code; each grabbed as a PNG.
// Main thread, inside a QApplication.
#pragma once

#include <QImage>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/drivers/pass_drivers.h"
#include "foundation/res/res_chain.h"
#include "foundation/res/res_folder.h"
#include "remote/peernet/peer_net_win.h"
#include "remote/rdm/rdm_view_win.h"
#include "tests/remote/peernet/peer_net_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/offscreen/window_grab.h"

namespace peer_scene {

inline bool IsScene(std::string_view scene) { return scene == "peernet" || scene == "rdmview"; }

inline int GrabPeerNet(const char* out) {
  engine_test::ManualHost host;
  peer_test::FakeNet net(host);
  CNetDriver driver_a(nullptr, &host), driver_b(nullptr, &host);
  auto make = [&](uint32_t address, CNetDriver& driver) {
    auto port = std::make_unique<peer_test::NetPort>(&net, address);
    net.Attach(port.get());
    auto peer = std::make_unique<CPlomNetPeer>(nullptr, &host, std::move(port));
    return std::make_unique<CPeerNetWin>(nullptr, nullptr, &host, &driver, std::move(peer));
  };
  auto a = make(peer_test::kAddrA, driver_a);
  auto b = make(peer_test::kAddrB, driver_b);
  a->ConnectTo({51200, "10.0.0.2", ""});
  peer_test::Run(host, net, 300);
  const QImage picture = window_grab::Grab(*a);
  a.reset();
  b.reset();
  peer_test::Run(host, net, 300);
  return window_grab::Save(picture, out);
}

inline int GrabRdmView(const char* out) {
  engine_test::ManualHost host;
  CMonDriver driver(nullptr, &host);
  CDmxOutPort source;
  CDmxFrame frame;
  frame.Init(nullptr, [](void*, CDmxFrame&) {});
  source.Connect(driver.GetInPort());
  auto window = std::make_unique<CRdmViewWin>(nullptr, nullptr, &host, &driver);
  window->CaptureBox().SetChecked(true);
  LMessage(LStdCheck_Change, &window->CaptureBox(), window.get()).Send();
  const std::vector<uint8_t> get = {0x01, 0x18, 0x4A, 0x50, 0x00, 0x00, 0x12, 0xAB, 0x7A, 0x70, 0x00, 0x00, 0x00,
                                    0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x20, 0x00, 0x60, 0x00, 0x03, 0xA9};
  const std::vector<uint8_t> response = {0x01, 0x2B, 0x7A, 0x70, 0x00, 0x00, 0x00, 0x01, 0x4A, 0x50, 0x00,
                                         0x00, 0x12, 0xAB, 0x01, 0x00, 0x00, 0x00, 0x00, 0x21, 0x00, 0x60,
                                         0x13, 0x01, 0x00, 0x00, 0x01, 0x12, 0x34, 0x01, 0x00, 0x00, 0x00,
                                         0x00, 0x01, 0x01, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x04, 0x1D};
  auto send = [&](const std::vector<uint8_t>& levels, uint8_t start_code) {
    {
      LHostLock lock(host);
      frame.SetLength(static_cast<uint32_t>(levels.size()) + 1);
      frame.SetStartCode(start_code);
      for (size_t i = 0; i < levels.size(); ++i) frame[static_cast<uint32_t>(i + 1)] = levels[i];
      source.Send(frame);
    }
    host.Advance(40);
  };
  send(get, 0xCC);
  send(response, 0xCC);
  for (int i = 0; i < 25; ++i) send({0, 255, 16}, 0x00);
  send({1, 2, 3, 4}, 0x17);
  host.DeliverEvents();
  window->List().Refresh();
  const QImage picture = window_grab::Grab(*window);
  window.reset();
  return window_grab::Save(picture, out);
}

// Answers the program's exit status.
inline int Grab(std::string_view scene, const char* out) {
  AddAppResourceSources(DefaultResChain());
  return scene == "peernet" ? GrabPeerNet(out) : GrabRdmView(out);
}

}  // namespace peer_scene
