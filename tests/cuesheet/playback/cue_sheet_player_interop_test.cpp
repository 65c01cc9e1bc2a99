// test-labels: interop
// The cue sheet player's OSC over 127.0.0.1: the second cue reaches a plain
// socket at the default port 51000 as "/scene ,i 1"; a fired cue shows in
// oscdump as "/scene i <index>" (at the configured port and address); tshark
// decodes it without a malformed packet; oscsend's scene selections fire
// cues by index, number or decomposed name.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "cuesheet/playback/cue_sheet_player.h"
#include "foundation/threads/run_loop_thread.h"
#include "remote/osc/osc_input.h"
#include "remote/osc/osc_sender.h"
#include "tests/support/child_support.h"
#include "tests/support/module_support.h"
#include "tests/support/osc_support.h"
#include "tests/support/socket_support.h"
#include "tests/support/wire_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace cue_sheet_player_interop_test {

namespace {

using child_test::Child;
using osc_test::FreePort;

int Shell(const std::string& command) { return std::system(command.c_str()); }

struct Rig {
  Rig() {
    EXPECT_EQ(sender.Open(), 0);
    player.SetOscSender(&sender);
    for (const char* name : {"Intro", "Caf\xC3\xA9", "Outro"}) {
      list.cues.push_back({0, std::to_string(list.cues.size() + 1) + ".5", name, {}, {}});
    }
  }
  // Fires `cue` until `dump` prints a line (oscdump may still be binding).
  std::string FireUntilHeard(Child& dump, size_t cue) {
    std::string line;
    for (int attempt = 0; attempt < 20 && line.empty(); ++attempt) {
      player.FireCue(cue);
      line = dump.Line(std::chrono::milliseconds(500));
    }
    return line;
  }

  LRunLoopThread worker;
  COSCSender_UDP sender{nullptr, &worker};
  CCueVectorList list;
  CCueSheetPlayer player{nullptr, &worker, nullptr, &list, nullptr};
};

TEST(CuePlayerToSocket, TheSecondCueReachesTheDefaultPortAsItsIndex) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(SCuePlaySettings::kDefaultOscPort);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  Rig rig;
  rig.player.Settings().send = true;
  rig.player.FireCue(1);
  pollfd ready{fd, POLLIN, 0};
  ASSERT_EQ(poll(&ready, 1, 5000), 1);
  std::vector<uint8_t> datagram(64);
  const ssize_t length = recv(fd, datagram.data(), datagram.size(), 0);
  close(fd);
  ASSERT_GT(length, 0);
  datagram.resize(static_cast<size_t>(length));
  EXPECT_EQ(datagram, (std::vector<uint8_t>{'/', 's', 'c', 'e', 'n', 'e', 0, 0, ',', 'i', 0, 0, 0, 0, 0, 1}));
}

TEST(CuePlayerToLiblo, OscdumpShowsTheFiredCueAtTheConfiguredPortAndAddress) {
  Rig rig;
  const uint16_t port = FreePort();
  rig.player.Settings().send = true;
  rig.player.Settings().osc_port = port;
  Child dump("exec stdbuf -oL oscdump -L " + std::to_string(port));
  std::string line = rig.FireUntilHeard(dump, 1);
  EXPECT_NE(line.find("/scene i 1"), std::string::npos) << line;
  rig.player.Settings().osc_address = "/show/cue";
  rig.player.FireCue(2);
  line = dump.Line();
  EXPECT_NE(line.find("/show/cue i 2"), std::string::npos) << line;
  rig.player.Settings().send = false;
  rig.player.FireCue(0);
  EXPECT_EQ(dump.Line(std::chrono::milliseconds(500)), "");
}

TEST(CuePlayerToTshark, TheSceneMessageDecodesWithoutAMalformedPacket) {
  if (!wire_test::Have("tshark")) GTEST_SKIP() << "tshark is not installed";
  Rig rig;
  const uint16_t port = FreePort();
  rig.player.Settings().send = true;
  rig.player.Settings().osc_port = port;
  wire_test::Capture capture("lo", "-l --enable-heuristic osc_udp -O osc -f 'udp port " + std::to_string(port) + "'");
  ASSERT_TRUE(capture.Started()) << capture.Text();
  for (size_t cue = 0; cue < 3; ++cue) rig.player.FireCue(cue);
  // The capture ends once tshark has decoded the third message.
  EXPECT_TRUE(capture.ReadTo("Frame 3:")) << capture.Text();
  ASSERT_TRUE(capture.Stop()) << capture.Text();
  const std::string& all = capture.Text();
  EXPECT_EQ(all.find("Malformed"), std::string::npos) << all;
  EXPECT_NE(all.find("/scene"), std::string::npos) << all;
  EXPECT_NE(all.find("3 packets captured"), std::string::npos) << all;
}

TEST(CuePlayerFromLiblo, OscsendSelectsCuesByIndexNumberOrName) {
  Rig rig;
  COscInHub hub(&rig.worker);
  COscReceiver receiver(nullptr, &rig.worker, &hub);
  const uint16_t port = FreePort();
  ASSERT_EQ(receiver.Open(port), 0);
  rig.player.ListenToOsc(&hub);
  rig.list.numbers_in_use = true;
  auto select = [&](const std::string& arguments, int32_t expected) {
    rig.player.SetSelectedCue(-1);
    EXPECT_EQ(Shell("oscsend 127.0.0.1 " + std::to_string(port) + " /scene " + arguments), 0);
    // A selection that fires nothing is given a moment to prove it.
    testutil::WaitUntil(
        [&] {
          rig.worker.DeliverOnMainThread();
          module_test::RunDueTimers();
          return expected >= 0 && rig.player.SelectedCue() == expected;
        },
        std::chrono::milliseconds(expected < 0 ? 300 : 5000));
    EXPECT_EQ(rig.player.SelectedCue(), expected) << arguments;
  };
  select("i 2", -1);  // receiving is off: consumed without effect
  rig.player.Settings().osc_receive = true;
  select("i 2", 2);
  select("i 3", -1);  // past the list
  select("s 2.5", 1);
  select("s Intro", 0);
  select("s Cafe\xCC\x81", 1);
  select("s Nobody", -1);
  rig.player.ListenToOsc(nullptr);
  receiver.Close();
}

}  // namespace

}  // namespace cue_sheet_player_interop_test
