// The network merge hub runs a steady show without touching the heap: 64
// universes, each with two local clients at different priorities and two
// remote senders, for 1,000 turns of 23 ms. This program replaces the global
// operator new to count allocations.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/net/net_dmx_merge.h"
#include "tests/support/alloc_counting.h"
#include "tests/support/manual_host.h"
#include "tests/support/net_dmx_fake.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace net_dmx_merge_alloc_test {

namespace {

constexpr uint32_t kUniverses = 64;
constexpr int kTurns = 1000;

TEST(NetDmxMergeAlloc, SteadyMergingSendingAndReceivingAllocateNothing) {
  engine_test::ManualHost host;
  net_dmx_test::FakeHub hub(&host, 1000, 2500);
  hub.SetTransport(CNetDmxMerge::Mode::kProtocol);
  host.Advance(1);
  const CNetAddr destination = CNetAddr::IPv4(0x02FFFFFF, 5568);
  std::vector<CNetDmxClient*> clients;
  uint64_t merged_events = 0;
  const auto heard = [](void* context, const CNetDmxEvent& event) {
    if (event.kind == CNetDmxEvent::kMergedData) ++*static_cast<uint64_t*>(context);
  };
  for (uint32_t u = 0; u < kUniverses; ++u) {
    for (int k = 0; k < 2; ++k) {
      CNetDmxClient* client = hub.AddClient(&merged_events, heard);
      hub.BindClient(client, u);
      hub.SetClientPriority(client, static_cast<uint8_t>(100 + 20 * k));
      clients.push_back(client);
    }
  }
  // Two turns of remote data, alternating, so that every turn changes levels.
  std::vector<net_dmx_test::FakeTransport::Datagram> rounds[2];
  for (int r = 0; r < 2; ++r) {
    for (uint32_t u = 0; u < kUniverses; ++u) {
      for (uint32_t sender = 0; sender < 2; ++sender) {
        std::vector<uint8_t> slots(512, static_cast<uint8_t>(r * 50 + sender));
        rounds[r].emplace_back(0x0A000001 + sender, net_dmx_test::FakePacket(u, slots));
      }
    }
  }
  std::vector<uint8_t> levels(512);
  const auto turn = [&](int t) {
    for (size_t c = 0; c < clients.size(); ++c) {
      levels[c % 512] = static_cast<uint8_t>(t);
      hub.SetClientData(clients[c], destination, levels);
    }
    hub.Fake()->Replay(rounds[t % 2]);
    CNetDmxMerge::OnTransport(&hub, 0);
    host.Advance(23);
  };
  for (int t = 0; t < 20; ++t) turn(t);  // every record, buffer and table in place
  const size_t sent_before = hub.Fake()->sent_count;
  const uint64_t merged_before = merged_events;
  g_allocations = 0;
  g_counting = true;
  for (int t = 20; t < 20 + kTurns; ++t) turn(t);
  g_counting = false;
  EXPECT_EQ(g_allocations.load(), 0u);
  // The work was done: every universe sent and merged each turn.
  EXPECT_GE(hub.Fake()->sent_count - sent_before, size_t{kUniverses} * kTurns);
  EXPECT_EQ(merged_events - merged_before, uint64_t{kUniverses} * 2 * 2 * kTurns);
}

TEST(NetDmxMergeAlloc, FloodOfSourceAddressesAllocatesNothing) {
  engine_test::ManualHost host;
  net_dmx_test::FakeHub hub(&host, 1000, 2500);
  hub.SetTransport(CNetDmxMerge::Mode::kProtocol);
  host.Advance(1);
  hub.BindClient(hub.AddClient(nullptr, nullptr), 1);
  std::vector<net_dmx_test::FakeTransport::Datagram> flood;
  for (uint32_t i = 0; i < 1000; ++i)
    flood.emplace_back(0x0A000000 + i, net_dmx_test::FakePacket(1, std::vector<uint8_t>(512, 1)));
  g_allocations = 0;
  g_counting = true;
  for (int round = 0; round < 10; ++round) {
    hub.Fake()->Replay(flood);
    CNetDmxMerge::OnTransport(&hub, 0);
    host.Advance(500);  // some rounds cross the 2.5 s timeout
  }
  g_counting = false;
  EXPECT_EQ(g_allocations.load(), 0u);
  EXPECT_EQ(hub.Universes()[0]->Senders().size(), CNetDmxUniverse::kMaxSenders);
}

}  // namespace

}  // namespace net_dmx_merge_alloc_test
