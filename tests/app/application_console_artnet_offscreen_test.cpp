// test-labels: slow;interop
// A Console in the application on the wire, in real time: the chain Test ->
// Console -> Art-Net output sends on lan0 (inside the private network
// namespace) while tshark captures; go starts a one-second fade of channel 1
// from 0 to 255. Slot 1 of the captured ArtDmx packets rises step by step to
// 255 and never falls, and tshark finds no malformed packet. The fade is
// timed by the worker's real clock: the count of packets on the way is only
// bounded loosely (these machines lose the CPU for tens of milliseconds).
#include "app/application.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "console/module_registry.h"
#include "console/window/console_win.h"
#include "engine/modules/module_mgr.h"
#include "foundation/prefs/app_settings.h"
#include "levels/module_registry.h"
#include "levels/test/test_win.h"
#include "remote/artnet/artnet_win.h"
#include "remote/module_registry.h"
#include "tests/support/file_support.h"
#include "tests/support/offscreen/qt_loop_turns.h"
#include "tests/support/wire_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace application_console_artnet_offscreen_test {

namespace {

namespace fs = std::filesystem;

int Shell(const std::string& command) { return std::system(command.c_str()); }

// Level 1 of each captured ArtDmx packet, in capture order.
std::vector<int> SlotOneLevels(const fs::path& text) {
  std::vector<int> levels;
  std::ifstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::string hex;
    for (char c : line) {
      if (std::isxdigit(static_cast<unsigned char>(c))) hex += c;
      if (hex.size() == 2) break;
    }
    if (hex.size() == 2) levels.push_back(std::stoi(hex, nullptr, 16));
  }
  return levels;
}

class ApplicationConsoleWire : public app_test::QtAppFixture {
 protected:
  void SetUp() override {
    UseFreshHome("quorvane-app-console-wire-");
    app_test::RegisterForApp({RegisterConsoleModules, RegisterLevelsModules, RegisterRemoteModules});
  }
  void TearDown() override {
    AppFixture::TearDown();
    CArtNetWin::AnyPort() = false;
  }

  // The main thread's share for `ms` of real time.
  static void Pump(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      QApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

};

TEST_F(ApplicationConsoleWire, AGoFadeRisesMonotonicallyOnTheWire) {
  if (!wire_test::Have("tshark")) GTEST_SKIP() << "tshark is not installed";
  CApplication& application = StartApp();
  application.Settings().SetString(kNetIfNameSetting, "lan0");
  for (uint32_t kind : {CTestWin::kKind, CConsoleWin::kKind, CArtNetWin::kKind}) {
    ASSERT_TRUE(application.AddModuleFromMenu(kind, {})) << kind;
  }
  CConsoleWin* console = FindWindow<CConsoleWin>(application);
  CArtNetWin* artnet = FindWindow<CArtNetWin>(application);
  ASSERT_NE(console, nullptr);
  ASSERT_NE(artnet, nullptr);
  artnet->ModePopup().Select(CNetBaseWin::kModeSend);
  LMessage(LPopupList_Changed, &artnet->ModePopup(), artnet).Send();
  console->SetFadeTimes({0.0f, 1.0f, 0.0f, 1.0f, 0.0f});
  console->State().SetGroupLevel(nullptr, 1, 0, 255);

  const fs::path capture_file = m_home / "console.pcapng";
  wire_test::Capture capture("lan0", "-f 'udp port 6454' -w '" + capture_file.string() + "'");
  ASSERT_TRUE(capture.Started()) << capture.Text();
  Pump(300);
  console->Go();
  Pump(1800);
  ASSERT_TRUE(capture.Stop()) << capture.Text();

  const fs::path levels_file = m_home / "levels.txt";
  // tshark 4.0 hands the levels of an ArtDmx packet to its DMX channel
  // dissector: the bytes are its data filter field.
  ASSERT_EQ(Shell("tshark -r '" + capture_file.string() + "' -Y artnet.output -T fields -e dmx_chan.data_filter > '" +
                  levels_file.string() + "' 2>/dev/null"),
            0);
  const std::vector<int> levels = SlotOneLevels(levels_file);
  ASSERT_FALSE(levels.empty());
  EXPECT_EQ(levels.back(), 255);
  size_t rising = 0;
  for (size_t k = 1; k < levels.size(); ++k) {
    EXPECT_GE(levels[k], levels[k - 1]) << "packet " << k;
    if (levels[k] > 0 && levels[k] < 255) ++rising;
  }
  // About 43 turns a second: a one-second fade sends dozens of steps.
  EXPECT_GE(rising, 10u);
  EXPECT_LE(rising, 60u);

  EXPECT_EQ(wire_test::Capture::Malformed(capture_file), "");
}

}  // namespace

}  // namespace application_console_artnet_offscreen_test
