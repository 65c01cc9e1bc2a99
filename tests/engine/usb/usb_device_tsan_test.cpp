// test-labels: tsan
// A holder opens and closes its USB interface on the main thread while the
// bus completes transfers on its own thread and the worker drains them:
// close cancels and waits without the work lock, so ThreadSanitizer must
// find no race, nothing may hang and no transfer may be left behind. Real
// time, but nothing here asserts on it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/usb/dmx_usb_io.h"
#include "foundation/threads/run_loop_thread.h"
#include "tests/support/usb_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace usb_device_tsan_test {

namespace {

using platform::UsbTransferStatus;

struct Counted : CDmxFrame {
  Counted() {
    Init(this, [](void* context, CDmxFrame&) { static_cast<Counted*>(context)->completions.fetch_add(1); });
  }
  std::atomic<int> completions{0};
};

TEST(UsbDeviceThreads, CloseWhileCompletionsArriveOnTheBusThread) {
  usb_test::FakeUsb fake;
  LRunLoopThread worker;
  ASSERT_TRUE(worker.IsRunning());
  LHandler parent;
  CDmxIoH holder(&parent, &worker);

  std::atomic<bool> stop{false};
  std::atomic<uint64_t> completed{0};
  std::thread bus_thread([&] {
    const std::vector<uint8_t> packet = usb_test::Packet({0x00, 1, 2, 3, 0x00}, {0, 4});
    while (!stop.load()) {
      for (platform::UsbTransfer* transfer : fake.bus.Pending()) {
        fake.bus.Complete(transfer, UsbTransferStatus::kCompleted, packet);
        completed.fetch_add(1);
      }
      std::this_thread::yield();
    }
  });

  Counted output;
  Counted input;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
  int rounds = 0;
  int puts = 0;
  for (; std::chrono::steady_clock::now() < end; ++rounds) {
    ASSERT_EQ(holder.Open(usb_test::kInterfacePath), 0);
    {
      LHostLock lock(worker);
      holder.LendInputFrame(input);
    }
    for (int frame = 0; frame < 5; ++frame) {
      {
        LHostLock lock(worker);
        // Put again only once the last put came back (a frame is in one
        // queue at a time).
        if (output.completions.load() == puts) {
          ++puts;
          holder.PutOutput(output);
        }
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    {
      LHostLock lock(worker);
      holder.TakeBackInputFrame(input);
    }
    holder.Close();
    EXPECT_TRUE(fake.bus.Pending().empty());
  }
  stop.store(true);
  bus_thread.join();
  EXPECT_GT(rounds, 1);
  EXPECT_GT(completed.load(), 0u);
  EXPECT_EQ(fake.bus.OpenHandles(), 0u);
}

}  // namespace

}  // namespace usb_device_tsan_test
