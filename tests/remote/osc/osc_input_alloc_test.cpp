// The OSC receive path allocates nothing per message once warmed up: reading
// a datagram, compiling its address and handing it to a listener that turns
// it into levels (channels, ranges, wildcards and whole-frame blobs).
#include "tests/support/alloc_counting.h"

#include <gtest/gtest.h>

#include <vector>

#include "remote/osc/osc_input.h"
#include "tests/support/manual_host.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace osc_input_alloc_test {

namespace {

std::vector<uint8_t> Message(std::string_view address, std::vector<COscArg> args) {
  std::vector<uint8_t> out;
  ComposeOscMessage(address, args, out);
  return out;
}

TEST(OscInputAllocations, SteadyMessagesAllocateNothing) {
  engine_test::ManualHost host;
  COscInHub hub(&host);
  COscReceiver receiver(nullptr, &host, &hub);
  SOscDmxFrames frames;
  auto listen = [](void* context, COscPattern& pattern, const COscArgList& args) {
    OscToDmx(*static_cast<SOscDmxFrames*>(context), pattern, args, "/dmx");
  };
  hub.AddListener(&frames, listen);
  std::vector<uint8_t> frame(513, 9);
  frame[0] = 0;
  const std::vector<std::vector<uint8_t>> datagrams = {
      Message("/dmx/12", {COscArg::Float(0.5f)}),
      Message("/dmx/[1-3]", {COscArg::Int(10)}),
      Message("/dmx/*", {COscArg::Int(255)}),
      Message("/dmx/{7,8}", {COscArg::Int(1)}),
      Message("/a/much/longer/address/than/sso", {COscArg::Text("Intro")}),
      Message("/dmx", {COscArg::Blob(frame)}),
  };
  LHostLock lock(host);
  for (const auto& datagram : datagrams) receiver.ReadPacket(datagram);  // warm up
  g_allocations = 0;
  g_counting = true;
  for (int round = 0; round < 50; ++round) {
    for (const auto& datagram : datagrams) receiver.ReadPacket(datagram);
  }
  g_counting = false;
  EXPECT_EQ(g_allocations.load(), 0u);
  EXPECT_EQ(frames[0].bytes[12], 9);  // the blob came last
  hub.RemoveListener(&frames, listen);
}

}  // namespace

}  // namespace osc_input_alloc_test
