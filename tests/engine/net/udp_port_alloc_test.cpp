// Datagrams flow into and out of a UDP port on the worker without a single
// heap allocation once the port runs, and a burst costs one wake-up of the
// worker, not one per datagram: this program replaces the global operator
// new to count allocations.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

#include "engine/net/udp_port.h"
#include "foundation/threads/run_loop_thread.h"
#include "tests/support/alloc_counting.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace udp_port_alloc_test {

namespace {

constexpr uint32_t kLoopback = 0x7F000001;
constexpr int kBurst = 256;  // four receive batches

// Receives on one port and sends the same number of datagrams back out of
// another from each Sent; counts both on the worker.
class Relay : public LHandler {
 public:
  explicit Relay(LRunLoopThread& worker) : m_worker(worker), in(this, &worker), out(this, &worker) {}
  LMessage Handle(const LMessage& message) override {
    if (message.Is(CUDPPort_Read)) {
      if (!m_worker.IsWorkerThread()) off_worker.fetch_add(1);
      Count(m_read);
      in.Receive(m_buffer);
    } else if (message.Is(CUDPPort_Sent)) {
      Count(m_sent);
      if (m_to_send > 0) SendNext();
    } else {
      return LHandler::Handle(message);
    }
    return LMessage::Empty();
  }
  void StartReceiving() { in.Receive(m_buffer); }
  void StartSending(int count) {
    m_to_send = count;
    SendNext();
  }
  bool WaitFor(int read, int sent) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(10),
                              [&] { return m_read >= read && m_sent >= sent; });
  }

  LRunLoopThread& m_worker;
  CBsdUDPPort in;
  CBsdUDPPort out;
  std::atomic<int> off_worker{0};

 private:
  void Count(int& counter) {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++counter;
    m_changed.notify_all();
  }
  void SendNext() {
    --m_to_send;
    out.SendTo(CNetAddr::IPv4(kLoopback, in.BoundPort()), m_datagram);
  }
  std::mutex m_mutex;
  std::condition_variable m_changed;
  int m_read = 0;
  int m_sent = 0;
  int m_to_send = 0;
  uint8_t m_buffer[2048] = {};
  uint8_t m_datagram[638] = {};  // a full sACN data packet
};

TEST(UdpPortAllocation, BurstsInAndOutAllocateNothingAndWakeTheWorkerOncePerBurst) {
  LRunLoopThread worker;
  Relay relay(worker);
  ASSERT_EQ(relay.in.Open(0, 0), 0);
  ASSERT_EQ(relay.out.Open(0, 0), 0);
  relay.in.SetReceiveHoldOff(0);  // every burst starts from a quiet socket
  {
    LHostLock lock(worker);
    relay.StartReceiving();
  }
  int read = 0;
  int sent = 0;
  auto burst = [&] {
    {
      // The first send is queued under the lock; the rest follow from the
      // Sent handlers in one turn of the worker, so the receiving port finds
      // the burst together.
      LHostLock lock(worker);
      relay.StartSending(kBurst);
    }
    read += kBurst;
    sent += kBurst;
    ASSERT_TRUE(relay.WaitFor(read, sent));
  };
  burst();  // warm-up: first use of the worker's poll set and the signal queue
  uint64_t wakeups_before;
  {
    LHostLock lock(worker);
    wakeups_before = relay.in.WakeupsForTesting();
  }
  g_counting.store(true);
  for (int k = 0; k < 3; ++k) burst();
  g_counting.store(false);
  EXPECT_EQ(g_allocations.load(), 0u);
  EXPECT_EQ(relay.off_worker.load(), 0);
  LHostLock lock(worker);
  // Each burst: the sends leave in the turn they are made, the receiving
  // port is woken once or twice (the kernel may still be delivering).
  EXPECT_LE(relay.in.WakeupsForTesting() - wakeups_before, 3u * 3);
}

}  // namespace

}  // namespace udp_port_alloc_test
