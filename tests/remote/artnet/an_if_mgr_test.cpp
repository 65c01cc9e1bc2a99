#include "remote/artnet/an_if_mgr.h"

#include <gtest/gtest.h>
#include <net/if.h>

#include <vector>

#include "engine/net/net_interfaces.h"
#include "foundation/records/param_list.h"
#include "foundation/rec_registry.h"
#include "platform/headless/headless_loop.h"

namespace {

constexpr uint32_t kUp = IFF_UP | IFF_RUNNING | IFF_BROADCAST;

SIfAddr Entry(const char* name, uint32_t index, uint32_t broadcast, uint32_t flags = kUp) {
  SIfAddr entry;
  entry.name = name;
  entry.index = index;
  entry.flags = flags;
  entry.has_ipv4 = true;
  entry.address = (broadcast & 0xFFFFFF00u) | 1;
  entry.has_broadcast = true;
  entry.broadcast = broadcast;
  return entry;
}

// eth0 (index 2) is the default interface; eth1 (3) a second one; eth2 (4)
// is down; wlan0 (5) has only an IPv6 address.
std::vector<SIfAddr> Machine() {
  SIfAddr v6 = Entry("wlan0", 5, 0);
  v6.has_ipv4 = false;
  v6.has_broadcast = false;
  return {Entry("eth0", 2, 0x0200FFFF), Entry("eth1", 3, 0x0A00FFFF),
          Entry("eth2", 4, 0xC0A801FF, IFF_UP | IFF_BROADCAST), v6};
}

TEST(AnIfMgr, BroadcastAddressFollowsTheChosenInterface) {
  struct Case {
    const char* name;
    uint32_t primary;
    uint32_t expected;
  };
  const Case cases[] = {
      {"", 2, 0x0200FFFF},       // no choice: the default interface
      {"eth1", 2, 0x0A00FFFF},   // the chosen one
      {"eth9", 2, 0x0200FFFF},   // absent: the default interface still
      {"eth2", 2, 0x0200FFFF},   // not running
      {"wlan0", 2, 0x0200FFFF},  // no IPv4
      {"eth9", 0, 0xFFFFFFFF},   // no default route either
      {"eth1", 0, 0x0A00FFFF},
  };
  for (const Case& c : cases) {
    LIfAddrs addrs(Machine());
    EXPECT_EQ(ChooseBroadcastAddress(addrs, c.primary, c.name), c.expected) << c.name << " " << c.primary;
  }
}

struct Changes {
  int calls = 0;
  static void Count(void* self, LRecChange& /*change*/) { ++static_cast<Changes*>(self)->calls; }
};

class AnIfMgrParams : public ::testing::Test {
 protected:
  void SetUp() override { RegisterFoundationSchemas(); }
  long Value(std::string_view key) { return LParamList::GetIntOr(params.Root(), key, -1); }

  platform::headless::HeadlessLoop loop;
  CRecNotifier params{LParamList::NewList()};
};

TEST_F(AnIfMgrParams, ANewBroadcastAddressTogglesItsEntryAndTellsTheListeners) {
  CAnIfMgr manager(params, loop);
  Changes changes;
  params.AddListener(&changes, &Changes::Count);
  const long before = LParamList::GetIntOr(params.Root(), CAnIfMgr::kBcAddrKey, 0);

  manager.SetInterfaceName("eth1");
  LIfAddrs machine(Machine());
  manager.Recompute(machine, 2);
  EXPECT_EQ(manager.BroadcastAddress(), 0x0A00FFFFu);
  EXPECT_EQ(Value(CAnIfMgr::kBcAddrKey), 1 - before);
  EXPECT_GT(changes.calls, 0);

  // The same address again changes nothing.
  const int calls = changes.calls;
  manager.Recompute(machine, 2);
  EXPECT_EQ(changes.calls, calls);
  EXPECT_EQ(Value(CAnIfMgr::kBcAddrKey), 1 - before);

  // The interface goes: back to the default interface, toggled back.
  std::vector<SIfAddr> without = Machine();
  without.erase(without.begin() + 1);
  LIfAddrs gone(without);
  manager.Recompute(gone, 2);
  EXPECT_EQ(manager.BroadcastAddress(), 0x0200FFFFu);
  EXPECT_EQ(Value(CAnIfMgr::kBcAddrKey), before);
  params.RemoveListener(&changes, &Changes::Count);
}

TEST_F(AnIfMgrParams, EveryInterfaceChangeTogglesTheNetworkEntry) {
  CAnIfMgr manager(params, loop);
  EXPECT_EQ(Value(CAnIfMgr::kNetCfgKey), -1);
  CAnIfMgr::OnNetworkChange(&manager);
  EXPECT_EQ(Value(CAnIfMgr::kNetCfgKey), 1);
  CAnIfMgr::OnNetworkChange(&manager);
  EXPECT_EQ(Value(CAnIfMgr::kNetCfgKey), 0);
}

TEST(AnMgr, LivesFromTheFirstUserToTheLast) {
  RegisterFoundationSchemas();
  platform::headless::HeadlessLoop loop;
  EXPECT_EQ(CAnMgr::Current(), nullptr);
  auto first = CAnMgr::Obtain(loop);
  auto second = CAnMgr::Obtain(loop);
  EXPECT_EQ(first, second);
  EXPECT_EQ(CAnMgr::Current(), first);
  first.reset();
  EXPECT_NE(CAnMgr::Current(), nullptr);
  second.reset();
  EXPECT_EQ(CAnMgr::Current(), nullptr);
  auto again = CAnMgr::Obtain(loop);
  EXPECT_NE(again, nullptr);
}

}  // namespace
