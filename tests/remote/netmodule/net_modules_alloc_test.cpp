// The Art-Net and sACN windows pass a steady show to their drivers without
// touching the heap: 8 windows of each protocol receive their universe from
// two senders every 23 ms (merged, one of them LTP through the merge map)
// and 8 more send the frames that reach them, for 400 turns, on a fake hub
// that hands out prepared datagrams. This program replaces the global
// operator new to count allocations.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "remote/artnet/artnet_win.h"
#include "remote/netmodule/merge_win.h"
#include "remote/sacn/sacn_win.h"
#include "tests/support/alloc_counting.h"
#include "tests/support/layout_support.h"
#include "tests/support/net_module_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace net_modules_alloc_test {

namespace {

constexpr uint32_t kWindows = 8;
constexpr int kTurns = 400;

struct Module {
  std::unique_ptr<CNetDriver> driver;
  std::unique_ptr<engine_test::Source> source;
  std::unique_ptr<engine_test::CountingSink> sink;
  std::unique_ptr<CNetBaseWin> window;
};

class NetModulesAlloc : public window_support::WindowTest {
 protected:
  void SetUp() override { layout_support::UseAppResources(); }
  void TearDown() override {
    modules.clear();
    rig.reset();
    window_support::WindowTest::TearDown();
  }
  template <class Window, class... Extra>
  Module& Add(uint32_t universe, uint32_t mode, Extra... extra) {
    Module& module = modules.emplace_back();
    module.driver = std::make_unique<CNetDriver>(nullptr, &rig->host);
    module.source = std::make_unique<engine_test::Source>();
    module.sink = std::make_unique<engine_test::CountingSink>();
    EXPECT_TRUE(module.source->Port()->Connect(module.driver->GetInPort()));
    EXPECT_TRUE(module.driver->GetOutPort()->Connect(&module.sink->port));
    auto window = std::make_unique<Window>(&rig->owner, nullptr, &rig->host, module.driver.get(), rig->Links(), extra...);
    window->SetUniverse(universe);
    const uint8_t mask[] = {0x0F};
    LRecRef(window->MergeMap().Root()).SetArrayUndo(nullptr, kMergeMapBytes, mask, 1);
    net_module_test::Choose(*window, window->OutputPopup(), mode == CNetBaseWin::kModeReceive ? 1 : 0);
    net_module_test::Choose(*window, window->ModePopup(), static_cast<int32_t>(mode));
    module.window = std::move(window);
    return module;
  }

  std::unique_ptr<net_module_test::Rig> rig = std::make_unique<net_module_test::Rig>();
  std::vector<Module> modules;
};

TEST_F(NetModulesAlloc, ASteadyShowAllocatesNothingPerFrame) {
  modules.reserve(4 * kWindows);
  for (uint32_t i = 0; i < kWindows; ++i) {
    Add<CArtNetWin>(i, CNetBaseWin::kModeReceive);
    Add<CSacnWin>(100 + i, CNetBaseWin::kModeReceive, uint16_t{5568});
    Add<CArtNetWin>(200 + i, CNetBaseWin::kModeSend);
    Add<CSacnWin>(300 + i, CNetBaseWin::kModeSend, uint16_t{5568});
  }
  // Two senders per received universe, their levels changing every turn.
  std::vector<net_dmx_test::FakeTransport::Datagram> datagrams;
  std::array<uint8_t, 512> levels{};
  for (int variant = 0; variant < 2; ++variant) {
    for (uint32_t i = 0; i < kWindows; ++i) {
      levels[0] = static_cast<uint8_t>(variant + 1);
      for (uint32_t universe : {i, 100 + i}) {
        datagrams.emplace_back(0x02000002, net_dmx_test::FakePacket(universe, levels));
        datagrams.emplace_back(0x02000003, net_dmx_test::FakePacket(universe, levels));
      }
    }
  }
  const size_t half = datagrams.size() / 2;
  uint64_t sent_before = 0;
  const auto turn = [&](int round) {
    rig->hub.Fake()->Replay(std::span(datagrams).subspan(round % 2 == 0 ? 0 : half, half));
    CNetDmxMerge::OnTransport(&rig->hub, 0);
    levels[1] = static_cast<uint8_t>(round);
    for (Module& module : modules) {
      if (module.window->GetMode() != CNetBaseWin::kModeSend) continue;
      LHostLock lock(rig->host);
      module.source->Send(std::span<const uint8_t>(levels.data(), 24));
    }
    rig->host.Advance(23);
  };
  for (int round = 0; round < 40; ++round) turn(round);  // warm: every slot and queue made

  uint64_t frames_before = 0;
  for (Module& module : modules) frames_before += module.sink->frames;
  sent_before = rig->hub.Fake()->sent_count;
  g_allocations = 0;
  g_counting = true;
  for (int round = 40; round < 40 + kTurns; ++round) turn(round);
  g_counting = false;
  EXPECT_EQ(g_allocations.load(), 0u);
  uint64_t frames = 0;
  for (Module& module : modules) frames += module.sink->frames;
  EXPECT_GT(frames - frames_before, uint64_t{4 * kWindows} * kTurns / 4);  // the frames did flow
  EXPECT_GT(rig->hub.Fake()->sent_count - sent_before, uint64_t{2 * kWindows} * kTurns / 2);
}

}  // namespace

}  // namespace net_modules_alloc_test
