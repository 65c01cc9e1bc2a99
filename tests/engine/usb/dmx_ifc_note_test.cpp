#include "engine/usb/dmx_ifc_note.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/modules/module_mgr.h"
#include "foundation/log.h"
#include "tests/support/manual_host.h"
#include "tests/support/module_support.h"
#include "tests/support/usb_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace dmx_ifc_note_test {

namespace {

using platform::UsbTransferStatus;
using usb_test::FakeUsbBus;
using usb_test::kInEndpoint;
using usb_test::kOutEndpoint;
using usb_test::Packet;

class UsbHotplug : public ::testing::Test {
 protected:
  ~UsbHotplug() override { manager.RemoveAllFlows(); }

  // One worker turn, then the main thread notes events and fires due timers
  // (twice: a note may start the interface pass at once).
  void Turn(uint32_t ms = 1) {
    host.Advance(ms);
    for (int round = 0; round < 2; ++round) {
      host.DeliverEvents();
      module_test::RunDueTimers();
    }
  }
  // The control requests sent since the last call (setup and data).
  std::vector<std::vector<uint8_t>> ControlSent() {
    std::vector<std::vector<uint8_t>> sent;
    for (FakeUsbBus::Sent& transfer : fake.bus.TakeSent()) {
      if (transfer.type == platform::UsbTransferType::kControl) sent.push_back(std::move(transfer.bytes));
    }
    return sent;
  }
  // Answers every control request on the wire.
  void AnswerControl() {
    while (platform::UsbTransfer* control = fake.bus.Oldest(0)) {
      fake.bus.Complete(control, UsbTransferStatus::kCompleted);
      Turn();
    }
  }

  usb_test::FakeUsb fake{false};
  engine_test::ManualHost host;
  CModuleMgr manager{nullptr, &host};
};

TEST_F(UsbHotplug, AnInterfaceArrivesLeavesMidTransferAndComesBack) {
  ASSERT_TRUE(manager.AddInterface(0));
  Turn();
  EXPECT_EQ(manager.Flow(0).name.View(), "");
  manager.SetIfcTiming("AB12.0004", CDmxTiming{300, 20, 8});

  // Arrival: the pass binds the flow at once and sends its stored timing.
  fake.bus.Plug(usb_test::TestInterface());
  Turn();
  EXPECT_EQ(manager.Flow(0).name.View(), "AB12.0004");
  ASSERT_TRUE(manager.Flow(0).holder1.IsOpen());
  const std::vector<uint8_t> timing{0x42, 0x03, 0x00, 0x00, 0x02, 0x00, 0x04, 0x00, 0x2c, 20, 8, 0x00};
  EXPECT_EQ(ControlSent(), std::vector<std::vector<uint8_t>>{timing});
  AnswerControl();

  // A received frame passes the empty chain and leaves as one transfer.
  fake.bus.Complete(fake.bus.Oldest(kInEndpoint), UsbTransferStatus::kCompleted, Packet({0x00, 1, 2, 3, 0x00}, {0, 4}));
  Turn(3);
  std::vector<FakeUsbBus::Sent> sent = fake.bus.TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].endpoint, kOutEndpoint);
  EXPECT_EQ(sent[0].bytes, (std::vector<uint8_t>{0x00, 0x01, 0x00, 1, 2, 3}));

  // It leaves with the write still on the wire: the holder closes and no
  // transfer is left behind.
  ASSERT_NE(fake.bus.Oldest(kOutEndpoint), nullptr);
  fake.bus.Unplug(usb_test::kDevicePath);
  Turn();
  EXPECT_FALSE(manager.Flow(0).holder1.IsOpen());
  EXPECT_TRUE(fake.bus.Pending().empty());
  EXPECT_EQ(fake.bus.OpenHandles(), 0u);
  EXPECT_EQ(manager.Flow(0).name.View(), "AB12.0004");  // kept, shown as absent

  // Back again: bound at once, its timing sent again.
  fake.bus.Plug(usb_test::TestInterface());
  Turn();
  EXPECT_TRUE(manager.Flow(0).holder1.IsOpen());
  EXPECT_EQ(ControlSent(), std::vector<std::vector<uint8_t>>{timing});
  AnswerControl();
  manager.RemoveAllFlows();
  EXPECT_TRUE(fake.bus.Pending().empty());
}

TEST_F(UsbHotplug, AFailedInterfaceIsTriedEveryTwoSecondsWhileItIsListed) {
  fake.bus.Plug(usb_test::TestInterface());
  ASSERT_TRUE(manager.AddInterface(0));
  Turn();
  ASSERT_TRUE(manager.Flow(0).holder1.IsOpen());
  AnswerControl();
  // A read fails while another program grabs the device.
  fake.bus.SetOpenResult(usb_test::kDevicePath, platform::UsbOpenResult::kBusy);
  fake.bus.Complete(fake.bus.Oldest(kInEndpoint), UsbTransferStatus::kFailed);
  Turn();
  EXPECT_FALSE(manager.Flow(0).holder1.IsOpen());
  for (int retry = 0; retry < 2; ++retry) {
    Turn(kIfcRetryMs - 1);
    EXPECT_FALSE(manager.Flow(0).holder1.IsOpen());
    Turn(1);  // tried, still busy
    EXPECT_FALSE(manager.Flow(0).holder1.IsOpen());
  }
  fake.bus.SetOpenResult(usb_test::kDevicePath, platform::UsbOpenResult::kOpen);
  Turn(kIfcRetryMs);
  EXPECT_TRUE(manager.Flow(0).holder1.IsOpen());
  AnswerControl();
}

TEST_F(UsbHotplug, OnlyDmxInterfacesCountAndWithoutHotplugOneLineSaysSo) {
  ASSERT_TRUE(manager.AddInterface(0));
  Turn();
  module_test::NoteLog log(manager);
  FakeUsbBus::Device other = FakeUsbBus::DmxDevice("1-3", kUsbDmxVendorId, 0x0007, "ZZ99");
  other.desc.interfaces = {{0, 3, 0, 0}};  // a keyboard of the same maker
  fake.bus.Plug(other);
  Turn();
  EXPECT_FALSE(log.Has(CModuleNote::kIfcListChanged, 0));
  fake.bus.Unplug("1-3");  // gone: judged by its vendor only
  Turn();
  EXPECT_TRUE(log.Has(CModuleNote::kIfcListChanged, 0));

  std::vector<std::string> lines;
  SetLogSinkForTesting([&](std::string_view line) { lines.emplace_back(line); });
  fake.bus.SetHotplugOffered(false);
  {
    CDmxIfcNote note(nullptr, &host);
    EXPECT_FALSE(note.IsWatching());
  }
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("hotplug"), std::string::npos);
  // A bus that could not start: one line, empty lists, no hotplug line.
  lines.clear();
  FakeUsbBus broken;
  broken.SetStartError("LIBUSB_ERROR_OTHER");
  InstallUsbDmx(&broken);
  {
    CDmxIfcNote note(nullptr, &host);
    EXPECT_TRUE(CUsbDevList().IsEmpty());
  }
  InstallUsbDmx(&fake.bus);
  SetLogSinkForTesting({});
  EXPECT_EQ(lines, std::vector<std::string>{"USB DMX interfaces are not available: LIBUSB_ERROR_OTHER"});
}

}  // namespace

}  // namespace dmx_ifc_note_test
