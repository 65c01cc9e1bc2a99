#include "engine/usb/dmx_usb_io.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/log.h"
#include "tests/support/manual_host.h"
#include "tests/support/module_support.h"
#include "tests/support/usb_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace dmx_usb_io_test {

namespace {

using platform::UsbTransferStatus;
using platform::UsbTransferType;
using usb_test::FakeUsbBus;
using usb_test::kInEndpoint;
using usb_test::kInterfacePath;
using usb_test::kOutEndpoint;
using usb_test::Packet;
using usb_test::Ramp;

// Records what the holder tells its parent.
struct Parent : LHandler {
  LMessage Handle(const LMessage& in) override {
    if (in.Is(CDmxIoH_Close)) {
      ++closes;
      return LMessage::Empty();
    }
    return LHandler::Handle(in);
  }
  int closes = 0;
};

// A frame that counts its completions.
struct Frame : CDmxFrame {
  Frame() { Init(this, [](void* context, CDmxFrame&) { ++static_cast<Frame*>(context)->completions; }); }
  void Fill(const std::vector<uint8_t>& bytes) {
    SetLength(static_cast<uint32_t>(bytes.size()));
    for (size_t i = 0; i < bytes.size(); ++i) (*this)[static_cast<uint32_t>(i)] = bytes[i];
  }
  std::vector<uint8_t> Bytes() const { return {Data().begin(), Data().begin() + Length()}; }
  int completions = 0;
};

// A timing request that records how it finished.
struct Timing : CDmxTimingReq {
  Timing() {
    context = this;
    done = [](void* self, CDmxTimingReq&, uint32_t result) { static_cast<Timing*>(self)->statuses.push_back(result); };
  }
  std::vector<uint32_t> statuses;
};

class DmxUsbIo : public ::testing::Test {
 protected:
  ~DmxUsbIo() override { holder.Close(); }

  // The worker's turn: completions are drained.
  void Worker() { host.Advance(1); }
  // The main thread: events noted, due timers fired.
  void MainThread() {
    host.DeliverEvents();
    module_test::RunDueTimers();
  }
  void CompleteOldest(uint8_t endpoint, UsbTransferStatus status, const std::vector<uint8_t>& bytes = {}) {
    platform::UsbTransfer* const transfer = fake.bus.Oldest(endpoint);
    ASSERT_NE(transfer, nullptr);
    fake.bus.Complete(transfer, status, bytes);
  }
  // Completes the control request on the wire and lets its result reach the
  // main thread.
  void AnswerControl(UsbTransferStatus status, const std::vector<uint8_t>& reply = {}) {
    CompleteOldest(0, status, reply);
    Worker();
    MainThread();
  }
  std::vector<std::vector<uint8_t>> SentOn(uint8_t endpoint) {
    std::vector<std::vector<uint8_t>> sent;
    for (FakeUsbBus::Sent& transfer : fake.bus.TakeSent()) {
      if (transfer.endpoint == endpoint) sent.push_back(std::move(transfer.bytes));
    }
    return sent;
  }
  size_t PendingOn(uint8_t endpoint) {
    size_t count = 0;
    for (const platform::UsbTransfer* transfer : fake.bus.Pending()) count += transfer->endpoint == endpoint;
    return count;
  }

  usb_test::FakeUsb fake;
  engine_test::ManualHost host;
  Parent parent;
  CDmxIoH holder{&parent, &host};
};

TEST_F(DmxUsbIo, EachFrameLeavesAsOneTransferOneWriteAtATime) {
  ASSERT_EQ(holder.Open(kInterfacePath), 0);
  EXPECT_EQ(holder.ReleaseNumber(), 0x0104u);
  Frame full;
  full.Fill(Ramp(513));
  Frame tiny;
  tiny.Fill({0x00});
  holder.PutOutput(full);
  holder.PutOutput(tiny);
  EXPECT_EQ(full.completions, 1);  // copied: the sender may reuse it
  EXPECT_EQ(tiny.completions, 0);  // waits for the write in flight
  const std::vector<std::vector<uint8_t>> first = SentOn(kOutEndpoint);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0], usb_test::GoldenRamp513());
  EXPECT_EQ(PendingOn(kOutEndpoint), 1u);

  CompleteOldest(kOutEndpoint, UsbTransferStatus::kCompleted);
  Worker();
  EXPECT_EQ(tiny.completions, 1);
  EXPECT_EQ(SentOn(kOutEndpoint), (std::vector<std::vector<uint8_t>>{{0x00, 0x01, 0x00}}));

  // A frame withdrawn while waiting is not written.
  CompleteOldest(kOutEndpoint, UsbTransferStatus::kCompleted);
  Worker();
  holder.PutOutput(full);
  holder.PutOutput(tiny);
  holder.CancelOutput(tiny);
  CompleteOldest(kOutEndpoint, UsbTransferStatus::kCompleted);
  Worker();
  EXPECT_EQ(SentOn(kOutEndpoint).size(), 1u);
  EXPECT_EQ(PendingOn(kOutEndpoint), 0u);
}

TEST_F(DmxUsbIo, InputFramesReachLentFramesAndListeners) {
  std::vector<std::pair<uint8_t, uint32_t>> heard;
  ASSERT_TRUE(holder.AddListener(&heard, [](void* context, uint8_t start_code, uint32_t slots) {
    static_cast<std::vector<std::pair<uint8_t, uint32_t>>*>(context)->emplace_back(start_code, slots);
  }));
  Frame lent;
  holder.LendInputFrame(lent);  // waits in the holder until a device opens
  ASSERT_EQ(holder.Open(kInterfacePath), 0);
  EXPECT_EQ(PendingOn(kInEndpoint), 4u);  // four reads stay queued

  CompleteOldest(kInEndpoint, UsbTransferStatus::kCompleted, Packet({0x00, 10, 20, 0x00}, {0, 3}));
  Worker();
  EXPECT_EQ(lent.completions, 1);
  EXPECT_EQ(lent.Bytes(), (std::vector<uint8_t>{0x00, 10, 20}));
  EXPECT_EQ(heard, (std::vector<std::pair<uint8_t, uint32_t>>{{0x00, 2}}));
  EXPECT_EQ(PendingOn(kInEndpoint), 4u);  // the read was issued again

  // With no frame lent, complete frames wait; the newest are kept.
  CompleteOldest(kInEndpoint, UsbTransferStatus::kCompleted, Packet({1, 0x00, 2, 0x00, 3, 0x00}, {1, 3, 5}));
  Worker();
  holder.LendInputFrame(lent);
  EXPECT_EQ(lent.Bytes(), (std::vector<uint8_t>{0x00, 3}));
  holder.LendInputFrame(lent);
  EXPECT_EQ(lent.completions, 2);
  EXPECT_EQ(heard.size(), 2u);
  holder.TakeBackInputFrame(lent);
}

TEST_F(DmxUsbIo, ReadsAreHandledInTheOrderTheyStarted) {
  Frame lent;
  ASSERT_EQ(holder.Open(kInterfacePath), 0);
  holder.LendInputFrame(lent);
  const std::vector<platform::UsbTransfer*> reads = fake.bus.Pending();
  ASSERT_EQ(reads.size(), 4u);
  // The second read finishes first: its packet waits for the first's.
  fake.bus.Complete(reads[1], UsbTransferStatus::kCompleted, Packet({7, 8}, {}));
  Worker();
  EXPECT_EQ(PendingOn(kInEndpoint), 3u);
  fake.bus.Complete(reads[0], UsbTransferStatus::kCompleted, Packet({0x00, 5, 6}));
  Worker();
  fake.bus.Complete(reads[2], UsbTransferStatus::kCompleted, Packet({0x00}));
  Worker();
  EXPECT_EQ(lent.Bytes(), (std::vector<uint8_t>{0x00, 5, 6, 7, 8}));
  EXPECT_EQ(PendingOn(kInEndpoint), 4u);
  holder.TakeBackInputFrame(lent);
}

TEST_F(DmxUsbIo, AFailedTransferClosesTheHolderOnce) {
  ASSERT_EQ(holder.Open(kInterfacePath), 0);
  Frame frame;
  holder.PutOutput(frame);
  CompleteOldest(kInEndpoint, UsbTransferStatus::kFailed);
  CompleteOldest(kInEndpoint, UsbTransferStatus::kFailed);
  CompleteOldest(kOutEndpoint, UsbTransferStatus::kFailed);
  Worker();
  EXPECT_EQ(PendingOn(kInEndpoint), 2u);  // no new reads after a failure
  holder.PutOutput(frame);
  EXPECT_EQ(frame.completions, 2);  // completed at once, not queued
  EXPECT_EQ(parent.closes, 0);
  MainThread();
  EXPECT_EQ(parent.closes, 1);
  holder.Close();
  EXPECT_TRUE(fake.bus.Pending().empty());
  EXPECT_EQ(fake.bus.OpenHandles(), 0u);
  MainThread();
  EXPECT_EQ(parent.closes, 1);
}

TEST_F(DmxUsbIo, TimingTravelsAsVendorRequestsOneAtATime) {
  ASSERT_EQ(holder.Open(kInterfacePath), 0);
  Timing query;
  Timing set;
  set.timing = {0x1b0, 0x10c, 0x102};
  holder.QueryTiming(query);
  holder.Configure(set);  // waits: one request on the wire
  EXPECT_EQ(SentOn(0), (std::vector<std::vector<uint8_t>>{{0xc2, 0x00, 0x00, 0x00, 0x01, 0x00, 0x06, 0x00}}));
  AnswerControl(UsbTransferStatus::kCompleted, {0xb0, 0x01, 0x0c, 0x00, 0x34, 0x12});
  EXPECT_EQ(query.statuses, std::vector<uint32_t>{CDmxTimingReq::kDone});
  EXPECT_EQ(query.timing, (CDmxTiming{0x1b0, 0x0c, 0x1234}));
  // Only the low byte of each value is sent.
  EXPECT_EQ(SentOn(0), (std::vector<std::vector<uint8_t>>{
                           {0x42, 0x03, 0x00, 0x00, 0x02, 0x00, 0x04, 0x00, 0xb0, 0x0c, 0x02, 0x00}}));
  AnswerControl(UsbTransferStatus::kStalled);
  EXPECT_EQ(set.statuses, std::vector<uint32_t>{CDmxTimingReq::kRefused});

  // Sets go before queries; a failure gives 1; a short reply holds no timing.
  Timing blocker;
  Timing later_query;
  Timing later_set;
  holder.Configure(blocker);
  holder.QueryTiming(later_query);
  holder.Configure(later_set);
  AnswerControl(UsbTransferStatus::kFailed);
  EXPECT_EQ(blocker.statuses, std::vector<uint32_t>{CDmxTimingReq::kFailed});
  ASSERT_EQ(fake.bus.TakeSent().size(), 2u);  // the blocker, then the later set
  EXPECT_EQ(fake.bus.Oldest(0)->buffer[0], 0x42);
  AnswerControl(UsbTransferStatus::kCompleted);
  EXPECT_EQ(fake.bus.Oldest(0)->buffer[0], 0xc2);
  AnswerControl(UsbTransferStatus::kCompleted, {1, 0, 2});
  EXPECT_EQ(later_set.statuses, std::vector<uint32_t>{CDmxTimingReq::kDone});
  EXPECT_EQ(later_query.statuses, std::vector<uint32_t>{CDmxTimingReq::kFailed});

  // A cancelled request never calls back, on the wire or queued.
  Timing on_wire;
  Timing queued;
  holder.Configure(on_wire);
  holder.QueryTiming(queued);
  holder.CancelConfigure(on_wire);
  holder.CancelQuery(queued);
  AnswerControl(UsbTransferStatus::kCompleted);
  EXPECT_TRUE(on_wire.statuses.empty());
  EXPECT_TRUE(queued.statuses.empty());
  EXPECT_EQ(fake.bus.Oldest(0), nullptr);

  // Closing fails what is left.
  Timing left;
  Timing waiting;
  holder.Configure(left);
  holder.QueryTiming(waiting);
  holder.Close();
  EXPECT_EQ(left.statuses, std::vector<uint32_t>{CDmxTimingReq::kFailed});
  EXPECT_EQ(waiting.statuses, std::vector<uint32_t>{CDmxTimingReq::kFailed});
}

TEST_F(DmxUsbIo, OpenResults) {
  std::vector<std::string> log;
  SetLogSinkForTesting([&](std::string_view line) { log.emplace_back(line); });
  struct Case {
    const char* name;
    platform::UsbOpenResult device_answer;
    int device_result;  // CUsbDevice::Open
    int holder_result;  // CDmxIoH::Open
  };
  const Case cases[] = {
      {"open", platform::UsbOpenResult::kOpen, 0, 0},
      {"busy", platform::UsbOpenResult::kBusy, 3, 2},
      {"denied", platform::UsbOpenResult::kDenied, 1, 1},
      {"failed", platform::UsbOpenResult::kFailed, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeUsbBus::Device device = FakeUsbBus::DmxDevice("2-3", kUsbDmxVendorId, 0x0005, "CD34");
    device.open_result = c.device_answer;
    fake.bus.Plug(device);
    CUsbDevice usb(nullptr, &host);
    EXPECT_EQ(usb.Open("2-3:1.0"), c.device_result);
    usb.Close();
    CDmxIoH other(&parent, &host);
    EXPECT_EQ(other.Open("2-3"), c.holder_result);
    fake.bus.Unplug("2-3");
  }
  // One line per refused open, naming the device and the udev rule.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[0].find("2-3:1.0"), std::string::npos);
  EXPECT_NE(log[0].find("60-quorvane.rules"), std::string::npos);
  SetLogSinkForTesting({});

  CUsbDevice usb(nullptr, &host);
  EXPECT_EQ(usb.Open("9-9"), 2);
  EXPECT_EQ(usb.Open("1-1:1.7"), 2);
  EXPECT_EQ(holder.Open("9-9"), 1);

  // No usable pipe pair: 1, and the device is closed again.
  FakeUsbBus::Device output_only = FakeUsbBus::DmxDevice("3-1", kUsbDmxVendorId, 0x0006, "EF56");
  output_only.endpoints[0] = {{0x02, UsbTransferType::kBulk}, {0x83, UsbTransferType::kIsochronous}};
  fake.bus.Plug(output_only);
  EXPECT_EQ(holder.Open("3-1:1.0"), 1);
  EXPECT_EQ(fake.bus.OpenHandles(), 0u);

  // An open holder answers 0 and keeps its device.
  ASSERT_EQ(holder.Open(kInterfacePath), 0);
  EXPECT_EQ(holder.Open("3-1:1.0"), 0);
  EXPECT_EQ(fake.bus.OpenHandles(), 1u);
}

TEST_F(DmxUsbIo, ARefusedTransferFailsInItsTurn) {
  ASSERT_EQ(holder.Open(kInterfacePath), 0);
  fake.bus.RefuseNextSubmit();
  Frame frame;
  holder.PutOutput(frame);
  EXPECT_TRUE(SentOn(kOutEndpoint).empty());
  Worker();
  MainThread();
  EXPECT_EQ(parent.closes, 1);
}

}  // namespace

}  // namespace dmx_usb_io_test
