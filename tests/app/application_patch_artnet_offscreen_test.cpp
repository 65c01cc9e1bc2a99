// test-labels: interop
// A Patch bay in the application on the wire: the chain Console -> Patch bay
// -> Art-Net output sends on lan0 (inside the private network namespace)
// while tshark captures. The Console goes to channel 3 at 200; after "1-4 / 11"
// in the Patch bay's command line the captured ArtDmx packets carry 200 on
// channel 13 and nothing on channel 3, and tshark finds no malformed packet.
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

#include "engine/modules/module_mgr.h"
#include "foundation/prefs/app_settings.h"
#include "console/module_registry.h"
#include "console/window/console_win.h"
#include "levels/module_registry.h"
#include "remote/artnet/artnet_win.h"
#include "remote/module_registry.h"
#include "sequencing/module_registry.h"
#include "sequencing/patchbay/patch_bay_win.h"
#include "tests/support/file_support.h"
#include "tests/support/offscreen/qt_loop_turns.h"
#include "tests/support/wire_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace application_patch_artnet_offscreen_test {

namespace {

namespace fs = std::filesystem;

int Shell(const std::string& command) { return std::system(command.c_str()); }

class ApplicationPatchWire : public app_test::QtAppFixture {
 protected:
  void SetUp() override {
    UseFreshHome("quorvane-app-patch-wire-");
    app_test::RegisterForApp(
        {RegisterConsoleModules, RegisterLevelsModules, RegisterRemoteModules, RegisterSequencingModules});
  }
  void TearDown() override {
    AppFixture::TearDown();
    CArtNetWin::AnyPort() = false;
  }
  static void Pump(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      QApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
};

TEST_F(ApplicationPatchWire, TheCommandLineMovesInputsOntoTheirOutputsOnTheWire) {
  if (!wire_test::Have("tshark")) GTEST_SKIP() << "tshark is not installed";
  CApplication& application = StartApp();
  application.Settings().SetString(kNetIfNameSetting, "lan0");
  for (uint32_t kind : {CConsoleWin::kKind, CPatchBayWin::kKind, CArtNetWin::kKind}) {
    ASSERT_TRUE(application.AddModuleFromMenu(kind, {})) << kind;
  }
  auto* console = FindWindow<CConsoleWin>(application);
  auto* bay = FindWindow<CPatchBayWin>(application);
  auto* artnet = FindWindow<CArtNetWin>(application);
  ASSERT_TRUE(console && bay && artnet);
  artnet->ModePopup().Select(CNetBaseWin::kModeSend);
  LMessage(LPopupList_Changed, &artnet->ModePopup(), artnet).Send();
  console->SetFadeTimes({0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
  console->State().SetGroupLevel(nullptr, 1, 2, 200);
  ASSERT_TRUE(bay->RunCommandLine("1-4 / 11"));

  const fs::path capture_file = m_home / "patch.pcapng";
  wire_test::Capture capture("lan0", "-f 'udp port 6454' -w '" + capture_file.string() + "'");
  ASSERT_TRUE(capture.Started()) << capture.Text();
  Pump(300);
  console->Go();
  Pump(1500);
  ASSERT_TRUE(capture.Stop()) << capture.Text();

  const fs::path levels_file = m_home / "levels.txt";
  ASSERT_EQ(Shell("tshark -r '" + capture_file.string() + "' -Y artnet.output -T fields -e dmx_chan.data_filter > '" +
                  levels_file.string() + "' 2>/dev/null"),
            0);
  std::ifstream levels_text(levels_file);
  const std::vector<std::vector<int>> packets = wire_test::PacketLevels(levels_text);
  ASSERT_FALSE(packets.empty());
  // Once the go has landed: channel 3 only on channel 13.
  const std::vector<int>& last = packets.back();
  ASSERT_GE(last.size(), 14u);
  EXPECT_EQ(last[2], 0) << "channel 3 feeds only channel 13";
  EXPECT_EQ(last[12], 200);
  for (const std::vector<int>& levels : packets) {
    ASSERT_GE(levels.size(), 14u);
    EXPECT_EQ(levels[2], 0);
  }

  EXPECT_EQ(wire_test::Capture::Malformed(capture_file), "");
}

}  // namespace

}  // namespace application_patch_artnet_offscreen_test
