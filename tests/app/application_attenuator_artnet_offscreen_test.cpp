// test-labels: interop
// An Attenuator in the application on the wire: the chain Test module ->
// Attenuator -> Art-Net output sends on lan0 (inside the private network
// namespace) while tshark captures. With a curve through (0.5, 1.0) on
// channels 1-20, the Test module's level 64 goes out as 128 on each of
// channels 1-20 in turn (the Test module sets one channel at a time), as 64
// on channel 25, and tshark finds no malformed packet.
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
#include "levels/attenuator/attenuator_win.h"
#include "levels/module_registry.h"
#include "levels/test/test_win.h"
#include "remote/artnet/artnet_win.h"
#include "remote/module_registry.h"
#include "tests/support/file_support.h"
#include "tests/support/offscreen/qt_loop_turns.h"
#include "tests/support/wire_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace application_attenuator_artnet_offscreen_test {

namespace {

namespace fs = std::filesystem;

int Shell(const std::string& command) { return std::system(command.c_str()); }

class ApplicationAttenuatorWire : public app_test::QtAppFixture {
 protected:
  void SetUp() override {
    UseFreshHome("quorvane-app-attenuator-wire-");
    app_test::RegisterForApp({RegisterLevelsModules, RegisterRemoteModules});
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
  // The Test module's pattern: `channel` at `level`, 40 frames a second.
  static void Pattern(CTestWin& test, int channel, int level) {
    test.FieldAt(CTestWin::kSlots).SetValue(512);
    test.FieldAt(CTestWin::kChannel).SetValue(static_cast<float>(channel));
    test.FieldAt(CTestWin::kLevel).SetValue(static_cast<float>(level));
    test.FieldAt(CTestWin::kRate).SetValue(40);
    test.Apply();
  }
};

TEST_F(ApplicationAttenuatorWire, ACurveOnChannelsOneToTwentyDoublesLevelSixtyFourOnTheWire) {
  if (!wire_test::Have("tshark")) GTEST_SKIP() << "tshark is not installed";
  CApplication& application = StartApp();
  application.Settings().SetString(kNetIfNameSetting, "lan0");
  for (uint32_t kind : {CTestWin::kKind, CAttenuatorWin::kKind, CArtNetWin::kKind}) {
    ASSERT_TRUE(application.AddModuleFromMenu(kind, {})) << kind;
  }
  auto* test = FindWindow<CTestWin>(application);
  auto* attenuator = FindWindow<CAttenuatorWin>(application);
  auto* artnet = FindWindow<CArtNetWin>(application);
  ASSERT_TRUE(test && attenuator && artnet);
  artnet->ModePopup().Select(CNetBaseWin::kModeSend);
  LMessage(LPopupList_Changed, &artnet->ModePopup(), artnet).Send();
  ASSERT_EQ(attenuator->NewCurve(), 0);
  attenuator->Curves().GetCurve(0)->AddPoint({0.5f, 1.0f});
  for (uint32_t channel = 0; channel < 20; ++channel) attenuator->Curves().SetChannelCurve(attenuator, channel, 1);

  const fs::path capture_file = m_home / "attenuator.pcapng";
  wire_test::Capture capture("lan0", "-f 'udp port 6454' -w '" + capture_file.string() + "'");
  ASSERT_TRUE(capture.Started()) << capture.Text();
  Pump(300);
  for (int channel = 1; channel <= 20; ++channel) {
    Pattern(*test, channel, 64);
    Pump(200);
  }
  Pattern(*test, 25, 64);
  Pump(1000);
  ASSERT_TRUE(capture.Stop()) << capture.Text();

  const fs::path levels_file = m_home / "levels.txt";
  ASSERT_EQ(Shell("tshark -r '" + capture_file.string() + "' -Y artnet.output -T fields -e dmx_chan.data_filter > '" +
                  levels_file.string() + "' 2>/dev/null"),
            0);
  std::ifstream levels_text(levels_file);
  const std::vector<std::vector<int>> packets = wire_test::PacketLevels(levels_text);
  ASSERT_FALSE(packets.empty());
  std::vector<bool> doubled(20, false);
  for (const std::vector<int>& levels : packets) {
    ASSERT_GE(levels.size(), 25u);
    for (size_t slot = 0; slot < 20; ++slot) {
      EXPECT_NE(levels[slot], 64) << "channel " << slot + 1 << " never goes out unshaped";
      doubled[slot] = doubled[slot] || levels[slot] == 128;
    }
  }
  for (size_t slot = 0; slot < 20; ++slot) EXPECT_TRUE(doubled[slot]) << "channel " << slot + 1 << " went out at 128";
  EXPECT_EQ(packets.back()[24], 64) << "channel 25 has no curve";

  EXPECT_EQ(wire_test::Capture::Malformed(capture_file), "");
}

}  // namespace

}  // namespace application_attenuator_artnet_offscreen_test
