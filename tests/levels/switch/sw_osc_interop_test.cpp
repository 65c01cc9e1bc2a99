// test-labels: interop
// A Switch source on OSC against liblo over 127.0.0.1: oscsend's messages at
// the source's address (a channel with a float level, a wildcard range with
// an integer) drive the source and the driver's output and keep the source
// alive for about a second; messages to other addresses do nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/threads/run_loop_thread.h"
#include "levels/switch/sw_sources.h"
#include "tests/support/osc_support.h"
#include "tests/support/socket_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace sw_osc_interop_test {

namespace {

class SwitchOsc : public ::testing::Test {
 protected:
  SwitchOsc() {
    EXPECT_EQ(receiver.Open(port), 0);
    core.ApplySource(1, {static_cast<uint8_t>(SwSourceType::kOsc), "", 0, "/desk"});
    core.SetHandChoice(1);
  }
  ~SwitchOsc() override { receiver.Close(); }

  void Send(const std::string& arguments) {
    const std::string command = "oscsend 127.0.0.1 " + std::to_string(port) + " " + arguments;
    ASSERT_EQ(std::system(command.c_str()), 0) << arguments;
  }
  uint8_t Level(uint32_t slot) {
    LHostLock lock(worker);
    const auto data = core.Source(1).Data();
    return slot < data.size() ? data[slot] : 0;
  }

  LRunLoopThread worker;
  COscInHub hub{&worker};
  COscReceiver receiver{nullptr, &worker, &hub};
  uint16_t port = osc_test::FreePort();
  CNetDriver driver{nullptr, &worker};
  CSwCore core{nullptr, &worker, &driver, nullptr, &hub, nullptr};
};

TEST_F(SwitchOsc, OscsendAtTheSourcesAddressDrivesItAndOtherAddressesDoNot) {
  if (std::system("command -v oscsend >/dev/null") != 0) GTEST_SKIP() << "oscsend is not installed";
  Send("/desk/12 f 0.5");
  ASSERT_TRUE(testutil::WaitUntil([&] { return Level(12) == 127; }));
  EXPECT_TRUE(core.SourceAlive(1));
  Send("'/desk/[1-3]' i 10");
  ASSERT_TRUE(testutil::WaitUntil([&] { return Level(3) == 10; }));
  EXPECT_EQ(Level(1), 10);
  EXPECT_EQ(Level(12), 127);
  // Another address, then a marker at ours: the first changed nothing.
  Send("/dmx/5 i 99");
  Send("/desk/4 i 7");
  ASSERT_TRUE(testutil::WaitUntil([&] { return Level(4) == 7; }));
  EXPECT_EQ(Level(5), 0);
  // Silence: the source goes quiet after its second.
  ASSERT_TRUE(testutil::WaitUntil([&] { return !core.SourceAlive(1); }));
}

}  // namespace

}  // namespace sw_osc_interop_test
