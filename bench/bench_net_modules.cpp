// What the Art-Net and sACN module windows add on the DMX path: 64 Art-Net
// and 64 sACN windows receive their universe from two senders at 44 frames
// a second each (one 23 ms turn: a datagram per sender and universe, merged
// by the hub, taken by the window, handed to its driver and on to the end of
// its chain), on the headless backend, a manual clock and fake hubs that
// hand out prepared datagrams. Reported as the worker's CPU per turn, and
// as a ratio to the hubs' receive pass alone (the same datagrams, the same
// bound universes, clients without windows) measured in the same run
// (goal: within 1.5x).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/ratio.h"
#include "engine/drivers/net_driver.h"
#include "engine/net/net_rcv_mode.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/res/res_chain.h"
#include "foundation/res/res_folder.h"
#include "remote/artnet/artnet_win.h"
#include "remote/netmodule/merge_win.h"
#include "remote/sacn/sacn_packet.h"
#include "remote/sacn/sacn_win.h"
#include "tests/support/engine_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/net_dmx_fake.h"

namespace {

constexpr uint32_t kWindowsEach = 64;
constexpr uint32_t kTurnMs = 23;  // 44 frames a second
constexpr uint32_t kSenders = 2;

struct Module {
  std::unique_ptr<CNetDriver> driver;
  std::unique_ptr<engine_test::CountingSink> sink;
  std::unique_ptr<CNetBaseWin> window;
};

class Show {
 public:
  explicit Show(bool with_windows) : artnet_hub(&host), sacn_hub(&host, 1000, 2500) {
    artnet_hub.SetTransport(CNetDmxMerge::Mode::kProtocol);
    sacn_hub.SetTransport(CNetDmxMerge::Mode::kProtocol);
    host.Advance(1);
    std::array<uint8_t, 512> levels{};
    for (uint32_t i = 0; i < kWindowsEach; ++i) {
      for (uint32_t sender = 0; sender < kSenders; ++sender) {
        levels.fill(static_cast<uint8_t>(40 + sender));
        artnet_datagrams.emplace_back(0x02000002 + sender, net_dmx_test::FakePacket(i, levels));
        sacn_datagrams.emplace_back(0x02000002 + sender, net_dmx_test::FakePacket(1 + i, levels));
      }
      if (with_windows) {
        Add(std::make_unique<CArtNetWin>(nullptr, nullptr, &host, NewDriver(), Links(artnet_hub, artnet_rcv)), i);
        Add(std::make_unique<CSacnWin>(nullptr, nullptr, &host, NewDriver(), Links(sacn_hub, sacn_rcv), kSacnUdpPort),
            1 + i);
      } else {
        artnet_hub.BindClient(artnet_hub.AddClient(nullptr, nullptr), i);
        sacn_hub.BindClient(sacn_hub.AddClient(nullptr, nullptr), 1 + i);
      }
    }
  }
  ~Show() { modules.clear(); }

  void Turn() {
    ++turn;
    for (auto* datagrams : {&artnet_datagrams, &sacn_datagrams}) {
      for (auto& [source, packet] : *datagrams) packet[6 + turn % 512] ^= 0x5A;  // a change every turn
    }
    artnet_hub.Fake()->Replay(artnet_datagrams);
    sacn_hub.Fake()->Replay(sacn_datagrams);
    CNetDmxMerge::OnTransport(&artnet_hub, 0);
    CNetDmxMerge::OnTransport(&sacn_hub, 0);
    host.Advance(kTurnMs);
  }
  uint64_t Frames() const {
    uint64_t frames = 0;
    for (const Module& module : modules) frames += module.sink->frames;
    return frames;
  }

 private:
  CNetDriver* NewDriver() {
    Module& module = modules.emplace_back();
    module.driver = std::make_unique<CNetDriver>(nullptr, &host);
    module.sink = std::make_unique<engine_test::CountingSink>();
    module.driver->GetOutPort()->Connect(&module.sink->port);
    return module.driver.get();
  }
  SNetWinLinks Links(CNetDmxMerge& hub, CNetRcvMode& rcv_mode) {
    SNetWinLinks links;
    links.hub = &hub;
    links.rcv_mode = &rcv_mode;
    return links;
  }
  void Add(std::unique_ptr<CNetBaseWin> window, uint32_t universe) {
    window->SetUniverse(universe);
    window->OutputPopup().Select(1);
    LMessage(LPopupList_Changed, &window->OutputPopup(), window.get()).Send();
    window->ModePopup().Select(CNetBaseWin::kModeReceive);
    LMessage(LPopupList_Changed, &window->ModePopup(), window.get()).Send();
    modules.back().window = std::move(window);
  }

 public:
  engine_test::ManualHost host;
  net_dmx_test::FakeHub artnet_hub;
  net_dmx_test::FakeHub sacn_hub;
  CNetRcvMode artnet_rcv{&artnet_hub};
  CNetRcvMode sacn_rcv{&sacn_hub};
  std::vector<net_dmx_test::FakeTransport::Datagram> artnet_datagrams;
  std::vector<net_dmx_test::FakeTransport::Datagram> sacn_datagrams;
  std::vector<Module> modules;
  uint32_t turn = 0;
};

void BM_WindowsReceiving(benchmark::State& state) {
  Show show(true);
  for (int warm = 0; warm < 20; ++warm) show.Turn();
  const uint64_t before = show.Frames();
  for (auto _ : state) show.Turn();
  state.counters["frames/turn"] =
      static_cast<double>(show.Frames() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WindowsReceiving)->Unit(benchmark::kMicrosecond);

void BM_HubReceivePassAlone(benchmark::State& state) {
  Show show(false);
  for (int warm = 0; warm < 20; ++warm) show.Turn();
  for (auto _ : state) show.Turn();
}
BENCHMARK(BM_HubReceivePassAlone)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  AddAppResourceSources(DefaultResChain());
  RegisterSettingsSchemas();
  RegisterNetModuleSchemas();
  return bench::RunWithRatios(
      argc, argv,
      {{"BM_WindowsReceiving", "BM_HubReceivePassAlone", "128 windows receiving / the hubs' receive pass alone"}},
      true);
}
