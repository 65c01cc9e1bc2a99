// The sACN port sends a steady show without touching the heap: 16 universes
// whose levels change every turn of 25 ms, for 400 turns, each packet built
// from the template and queued on the real socket. This program replaces the
// global operator new to count allocations.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cstdint>
#include <vector>

#include "remote/sacn/sacn_port.h"
#include "tests/remote/net_port_support.h"
#include "tests/support/alloc_counting.h"
#include "tests/support/manual_host.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace sacn_port_alloc_test {

namespace {

constexpr uint32_t kUniverses = 16;
constexpr int kTurns = 400;

TEST(SacnPortAlloc, SteadySendingAllocatesNothingPerPacket) {
  engine_test::ManualHost host;
  remote_test::PlainUdp node;
  CSacnPort port(nullptr, &host, remote_test::FreeUdpPort());
  port.SetTransport(CNetDmxMerge::Mode::kProtocol);
  ASSERT_EQ(port.GetTransportState(), CNetDmxMerge::TransportState::kReady);
  const CNetAddr destination = CNetAddr::IPv4(INADDR_LOOPBACK, node.Port());
  std::vector<CNetDmxClient*> clients;
  for (uint32_t universe = 1; universe <= kUniverses; ++universe) {
    clients.push_back(port.AddClient(nullptr, nullptr));
    port.BindClient(clients.back(), universe);
  }
  std::array<uint8_t, 512> levels{};
  uint64_t received = 0;
  const auto turn = [&](int round) {
    levels[static_cast<size_t>(round) % levels.size()] = static_cast<uint8_t>(round);
    for (CNetDmxClient* client : clients) port.SetClientData(client, destination, levels);
    host.Advance(25);
    uint8_t datagram[2048];
    ssize_t got;
    while ((got = recv(node.Fd(), datagram, sizeof datagram, MSG_DONTWAIT)) > 0) {
      received += static_cast<size_t>(got) == kE131MaxDatagramBytes;
    }
  };
  for (int round = 0; round < 20; ++round) turn(round);  // warm: every slot and queue made

  received = 0;
  g_allocations = 0;
  g_counting = true;
  for (int round = 20; round < 20 + kTurns; ++round) turn(round);
  g_counting = false;
  EXPECT_EQ(g_allocations.load(), 0u);
  EXPECT_GT(received, uint64_t{kUniverses} * kTurns / 2);  // the packets did leave
  for (CNetDmxClient* client : clients) port.RemoveClient(client);
}

}  // namespace

}  // namespace sacn_port_alloc_test
