// A flow ending in a USB interface runs 1,000 turns, receiving and writing
// frames, without a single heap allocation once it runs:
// this program replaces the global operator new to count them.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/modules/module_mgr.h"
#include "engine/usb/dmx_usb_io.h"
#include "tests/support/manual_host.h"
#include "tests/support/module_support.h"
#include "tests/support/usb_support.h"
#include "tests/support/alloc_counting.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace dmx_usb_io_alloc_test {

namespace {

using platform::UsbTransferStatus;

TEST(UsbAllocations, NonePerFrameInSteadyState) {
  ASSERT_EQ(CountedProbeAllocations(), 1u) << "the counter sees what it should";
  usb_test::FakeUsb fake;
  fake.bus.SetRecording(false);
  fake.bus.SetAutoCompleteOut(true);
  engine_test::ManualHost host;
  CModuleMgr manager(nullptr, &host);
  ASSERT_TRUE(manager.AddInterface(0));
  module_test::RunDueTimers();
  ASSERT_TRUE(manager.Flow(0).holder1.IsOpen());
  const std::vector<uint8_t> packet = usb_test::Packet({0x00, 1, 2, 3, 0x00}, {0, 4});
  const size_t submitted_before = fake.bus.Submitted();
  auto turn = [&] {
    fake.bus.Complete(fake.bus.Oldest(usb_test::kInEndpoint), UsbTransferStatus::kCompleted, packet);
    host.Advance(1);
  };
  for (int i = 0; i < 20; ++i) turn();  // warm up
  g_counting = true;
  for (int i = 0; i < 1000; ++i) turn();
  g_counting = false;
  EXPECT_EQ(g_allocations.load(), 0u);
  // Each turn a read came back and was issued again; the pump's one frame
  // goes round (interface, chain, interface) every second turn.
  EXPECT_GE(fake.bus.Submitted() - submitted_before, 1500u);
  manager.RemoveAllFlows();
  host.DeliverEvents();
  module_test::RunDueTimers();
}

}  // namespace

}  // namespace dmx_usb_io_alloc_test
