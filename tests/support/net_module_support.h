// The surroundings of an Art-Net or sACN module window on the fake clock:
// the protocol's hub on a fake transport (tests/support/net_dmx_fake.h) with
// its receive-mode controller, a second hub and controller standing for
// Art-Net's (the sACN window holds it while sending), the settings record,
// and the window's driver between a source and a sink.
// Datagrams reach the hub as from the network: queued on its fake transport,
// then the receive pass runs in the next turn of the manual host.
// The test's thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/drivers/net_driver.h"
#include "engine/net/net_rcv_mode.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/records/chunk_format.h"
#include "remote/netmodule/net_base_win.h"
#include "remote/netmodule/net_repeat.h"
#include "tests/support/chunk_support.h"
#include "tests/support/engine_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/module_support.h"
#include "tests/support/net_dmx_fake.h"
#include "tests/support/pref_support.h"
#include "tests/support/window_support.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

namespace net_module_test {

using Bytes = std::vector<uint8_t>;

struct Rig {
  // Art-Net's timing for the protocol hub unless told otherwise.
  explicit Rig(uint32_t keep_alive_ms = 4000, uint32_t timeout_ms = 10000) : hub(&host, keep_alive_ms, timeout_ms) {
    RegisterSettingsSchemas();
    ResetRepeatIntervalsForTesting();
  }
  ~Rig() { ResetRepeatIntervalsForTesting(); }

  SNetWinLinks Links() {
    SNetWinLinks links;
    links.hub = &hub;
    links.rcv_mode = &rcv_mode;
    links.artnet_rcv_mode = &artnet_rcv_mode;
    links.settings = settings.get();
    return links;
  }

  // A datagram from `source` (host order) into the hub's next receive pass.
  void Arrive(uint32_t source, std::span<const uint8_t> datagram) {
    if (!hub.Fake()) return;
    hub.Fake()->incoming.emplace_back(source, Bytes(datagram.begin(), datagram.end()));
    CNetDmxMerge::OnTransport(&hub, 0);
    host.Advance(1);
  }
  // The fake protocol's packet of a universe (the merged path).
  void ArriveMerged(uint32_t source, uint32_t universe, std::span<const uint8_t> slots) {
    Arrive(source, net_dmx_test::FakePacket(universe, slots));
  }
  // The main thread's share: posted events and due timers.
  void Deliver() {
    host.DeliverEvents();
    module_test::RunDueTimers();
  }
  // A frame of `slots` into the module's input, on the worker.
  void Frame(std::span<const uint8_t> slots) {
    LHostLock lock(host);
    chain.source.Send(slots);
  }

  window_support::WindowOwner owner;
  engine_test::ManualHost host;
  std::unique_ptr<CAppSettings> settings = std::make_unique<CAppSettings>();
  net_dmx_test::FakeHub hub;
  CNetRcvMode rcv_mode{&hub};
  net_dmx_test::FakeHub artnet_hub{&host};
  CNetRcvMode artnet_rcv_mode{&artnet_hub};
  CNetDriver driver{nullptr, &host};
  engine_test::Chain chain{host, driver};
};

// Chunks a window writes, without the parent's header.
template <class Window>
Bytes WrittenChunks(Window& window) {
  Bytes written;
  LVectorStrm out(written);
  {
    LChunkWriter parent(out, FourCC("MDUI"));
    window.WriteChunk(parent);
  }
  return Bytes(written.begin() + 8, written.end());
}

template <class Window>
void ReadChunks(Window& window, const Bytes& inner) {
  Bytes bytes = chunk_test::InParentChunk(inner);
  LVectorStrm stream(bytes, 0);
  LChunkReader parent(stream);
  window.ReadChunk(parent);
}

template <class Window>
void Choose(Window& window, LPopupList& popup, int32_t item) {
  popup.Select(item);
  LMessage(LPopupList_Changed, &popup, &window).Send();
}

// A menu command sent to the window as its menus would (the item's text
// carries addresses and interface names).
template <class Window>
void Command(Window& window, std::string_view command, std::string_view title = "Item") {
  LMenu menu(nullptr, "Net");
  LMenuItem item(&menu, title, command);
  LMessage(LMenuItem_Selected, &item, &window).Send();
}

}  // namespace net_module_test
