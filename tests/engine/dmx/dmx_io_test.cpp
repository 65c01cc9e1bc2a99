/*
 * Checks how a device holder behaves with no device behind it and with a fake one. The small
 * recorders below are passed as callback contexts or as the parent, so each test can read back
 * what the holder reported. With a device, the test attaches it, opens the holder by its text
 * name, and then acts as the hardware through the I/O object that opening created. Requests go
 * down through the holder; frames, finished requests and close messages come back up.
 */
#include "engine/dmx/dmx_io.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/support/engine_support.h"
#include "tests/support/module_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace dmx_io_test {

namespace {

using engine_test::Home;

struct Finished {
  // A count rather than a flag, so a request that finishes twice is caught as well as one that
  // never finishes.
  int calls = 0;
  uint32_t status = 99;
  static void Done(void* context, CDmxTimingReq&, uint32_t status) {
    auto* finished = static_cast<Finished*>(context);
    ++finished->calls;
    finished->status = status;
  }
};

// Records what reaches the holder's parent.
struct Parent : LHandler {
  LMessage Handle(const LMessage& in) override {
    if (in.Is(CDmxIoH_Close)) ++closes;
    return LMessage::Empty();
  }
  int closes = 0;
};

TEST(DmxIoH, WithoutADeviceOpenFailsAndRequestsFinishAtOnce) {
  engine_test::ManualHost host;
  CDmxIoH holder(nullptr, &host);
  EXPECT_EQ(holder.Open("usb/none"), 1);  // no I/O maker installed
  EXPECT_FALSE(holder.IsOpen());
  Finished finished;
  CDmxTimingReq request;
  request.context = &finished;
  request.done = &Finished::Done;
  holder.Configure(request);
  EXPECT_EQ(finished.calls, 1);
  EXPECT_EQ(finished.status, uint32_t{CDmxTimingReq::kFailed});
  holder.QueryTiming(request);
  EXPECT_EQ(finished.calls, 2);
  EXPECT_EQ(finished.status, uint32_t{CDmxTimingReq::kFailed});
  EXPECT_EQ(holder.ReleaseNumber(), 0u);
}

// Hears frames: (start code, slot count) each.
struct Listener {
  std::vector<std::pair<uint8_t, uint32_t>> frames;
  static void Heard(void* context, uint8_t start_code, uint32_t slot_count) {
    static_cast<Listener*>(context)->frames.emplace_back(start_code, slot_count);
  }
};

TEST(DmxIoH, QueriesReadTheDeviceBackAndListenersHearEachFrameOnce) {
  engine_test::ManualHost host;
  module_test::FakeDevices devices;
  devices.Attach("0004", "AB12", 0);
  devices.wire.device_timing = {100, 20, 9};
  CDmxIoH holder(nullptr, &host);
  Listener listener;
  EXPECT_TRUE(holder.AddListener(&listener, &Listener::Heard));  // before opening: kept
  ASSERT_EQ(holder.Open("usb/AB12.0004/0"), 0);
  EXPECT_TRUE(holder.AddListener(&listener, &Listener::Heard));  // a second time: still heard once
  // Opening made this I/O object, so a frame received on it goes through the holder to the
  // listener. Two frames must give two records; a listener stored twice would give four.
  devices.ios[0]->Receive(0x00, 512);
  devices.ios[0]->Receive(0xCC, 24);
  EXPECT_EQ(listener.frames, (std::vector<std::pair<uint8_t, uint32_t>>{{0x00, 512}, {0xCC, 24}}));

  Finished finished;
  CDmxTimingReq request;
  request.context = &finished;
  request.done = &Finished::Done;
  holder.QueryTiming(request);
  EXPECT_EQ(finished.status, uint32_t{CDmxTimingReq::kDone});
  EXPECT_EQ(request.timing, (CDmxTiming{100, 20, 9}));
  // The device's own status must reach the request unchanged: a refusal is reported as refused,
  // not as a general failure.
  devices.wire.query_status = CDmxTimingReq::kRefused;
  holder.QueryTiming(request);
  EXPECT_EQ(finished.status, uint32_t{CDmxTimingReq::kRefused});

  // Removal takes the same context and function pair as adding. One removal must be enough
  // although the pair was added twice, so the next frame leaves the count at 2.
  holder.RemoveListener(&listener, &Listener::Heard);
  devices.ios[0]->Receive(0x00, 512);
  EXPECT_EQ(listener.frames.size(), 2u);
}

TEST(DmxIoH, InputLentBeforeOpeningMovesToTheDeviceAndFailuresReachTheParent) {
  engine_test::ManualHost host;
  module_test::FakeDevices devices;
  devices.Attach("0004", "AB12", 0);
  // The level the fake device puts in slot 1 of an input frame; finding 7 in frame[1] later proves
  // the device filled it.
  devices.wire.input_slots = {7};
  Parent parent;
  CDmxIoH holder(&parent, &host);
  Home home;
  CDmxFrame frame;
  frame.Init(&home, Home::Complete);
  holder.LendInputFrame(frame);
  EXPECT_EQ(home.completions, 0);  // waits in the holder

  EXPECT_EQ(holder.Open("usb/AB12.0004/0"), 0);
  EXPECT_EQ(home.completions, 1);  // filled by the device
  EXPECT_EQ(frame[1], 7);
  EXPECT_EQ(holder.Open("usb/AB12.0004/0"), 0);  // already open: the same device
  EXPECT_EQ(devices.ios.size(), 1u);

  // A close notice from the device's I/O object is passed on to the parent as the holder's own
  // close message.
  LMessage(CDmxIo_Close, devices.ios[0], &holder).Send();
  EXPECT_EQ(parent.closes, 1);
  // Only its own I/O object speaks for the holder.
  LHandler stranger;
  LMessage(CDmxIo_Close, &stranger, &holder).Send();
  EXPECT_EQ(parent.closes, 1);
  holder.Close();
  EXPECT_FALSE(holder.IsOpen());
}

}  // namespace

}  // namespace dmx_io_test
