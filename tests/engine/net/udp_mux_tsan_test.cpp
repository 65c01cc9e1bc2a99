// test-labels: tsan
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/udp_mux.h"
#include "foundation/threads/cond_event.h"
#include "foundation/threads/run_loop_thread.h"
#include "tests/support/socket_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace udp_mux_tsan_test {

namespace {

using Family = CUdpRecvSock::Family;
using PortSharing = CUdpRecvSock::PortSharing;
constexpr uint32_t kNoScope = CUdpRecvSock::kNoScope;

constexpr uint32_t kLoopback = 0x7F000001;

// A host whose turns never run: retries stay queued, so only the two threads
// of the test touch the multiplexer.
class IdleHost : public LAsyncHost {
 public:
  void Wake() override {}
  void RequestMainDelivery() override {}
};

std::atomic<int> g_codes{0};
void CountCode(void*, uint32_t) { g_codes.fetch_add(1, std::memory_order_relaxed); }

// The user's thread keeps failing to send (its stream is gone) while the
// watcher's thread keeps reporting the connection up.
TEST(UdpMuxThreads, SendFailureAndConnectionRaceWithoutLosingEither) {
  IdleHost host;
  CUdpMux mux(&host, nullptr, &CountCode, {0, "quorvane-udpmux-tsan-" + std::to_string(getpid())});
  mux.SetConnectedForTesting(false);
  constexpr int kRounds = 20000;
  std::thread watcher([&] {
    for (int i = 0; i < kRounds; ++i) {
      mux.ClientSocketForTesting().SetStateForTesting(CStreamSock::kConnected);
      CUdpMux::OnClientEvent(&mux, i % 3 == 0 ? 0 : 1);
    }
  });
  const uint8_t datagram[] = {1, 2, 3};
  int failures = 0;
  for (int i = 0; i < kRounds; ++i) {
    if (mux.Send(CNetAddr::IPv4(kLoopback, 6454), datagram) < 0) ++failures;
  }
  watcher.join();
  EXPECT_EQ(failures, kRounds);  // never connected for real: every send fails
  // The last word is the watcher's: a report of the connection up connects.
  mux.SetConnectedForTesting(false);
  CUdpMux::OnClientEvent(&mux, 1);
  EXPECT_TRUE(mux.IsConnected());
  EXPECT_EQ(g_codes.load(), kRounds + 1);
}

// Two copies exchange datagrams through a server while the watcher, the
// server thread and both workers run at once.
TEST(UdpMuxThreads, TwoClientsRelayThroughTheServer) {
  const CUdpMuxConfig config{0, "quorvane-udpmux-tsan-relay-" + std::to_string(getpid())};
  struct User {
    LRunLoopThread worker;
    LCondEvent data;
    CUdpMux mux;
    explicit User(const CUdpMuxConfig& config)
        : mux(
              &worker, this, [](void* self, uint32_t) { static_cast<User*>(self)->data.Set(); },
              config) {}
  };
  User server_copy(config);
  {
    LHostLock lock(server_copy.worker);
    server_copy.mux.Start();
  }
  ASSERT_TRUE(server_copy.mux.IsConnected());
  CUdpMuxConfig client_config = config;
  client_config.udp_port = server_copy.mux.Server().BoundPort();
  User client(client_config);
  {
    LHostLock lock(client.worker);
    client.mux.Start();
  }
  ASSERT_TRUE(client.mux.IsConnected());

  CUdpRecvSock probe(nullptr, nullptr);
  ASSERT_EQ(probe.Open(0, Family::kIPv4, kNoScope, PortSharing::kExclusive), 0);
  const CNetAddr to_probe = CNetAddr::IPv4(kLoopback, probe.BoundPort());
  constexpr int kRounds = 300;
  std::atomic<int> received{0};
  std::thread reader([&] {
    uint8_t buffer[64];
    CNetAddr source;
    while (received.load() < 2 * kRounds) {
      if (probe.RecvFrom(&source, buffer) > 0) {
        received++;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  });
  const uint8_t datagram[] = {'d', 'm', 'x'};
  constexpr int kWindow = 16;  // rounds in flight: the probe's buffer must not overflow
  int queued = 0;
  for (int i = 0; i < kRounds; ++i) {
    for (User* user : {&server_copy, &client}) {
      LHostLock lock(user->worker);
      queued += user->mux.Send(to_probe, datagram) == 3;
    }
    if (i % kWindow == kWindow - 1 &&
        !testutil::WaitUntil([&] { return received.load() >= 2 * (i + 1 - kWindow); })) {
      break;
    }
  }
  EXPECT_EQ(queued, 2 * kRounds);
  const bool all = testutil::WaitUntil([&] { return received.load() == 2 * kRounds; });
  if (!all) received = 2 * kRounds;  // lets the reader end
  reader.join();
  EXPECT_TRUE(all);
}

}  // namespace

}  // namespace udp_mux_tsan_test
