// test-labels: interop
// An Equipment module in the application on the wire, in real time: the
// chain Equipment -> Art-Net output sends on lan0 (inside a private network
// namespace of the test's own) while tshark captures. The sample moving
// head's dimmer has one step in a scene: delay 1 s, fade 2 s, to 200. Once
// the scene is chosen, the dimmer's slot in the captured ArtDmx packets
// stays at 0 for the first second, rises without falling between 1 s and
// 3 s and holds 200 after; tshark finds no malformed packet. The times are
// the capture's own against the wall clock when the scene was chosen, with
// a few hundred milliseconds of margin (a loaded machine is late).
#include "app/application.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/modules/module_kinds.h"
#include "equipment/module_registry.h"
#include "equipment/window/equipment_win.h"
#include "foundation/prefs/app_settings.h"
#include "levels/module_registry.h"
#include "remote/artnet/artnet_win.h"
#include "remote/module_registry.h"
#include "tests/support/offscreen/app_in_process.h"
#include "tests/support/wire_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace application_equipment_artnet_offscreen_test {

namespace {

namespace fs = std::filesystem;

constexpr char kSample[] = "sample-moving-head.qvdef";
constexpr int kDimmerSlot = 6;
constexpr uint16_t kTarget = 200;

// One ArtDmx packet of a classic pcap capture: when it was captured
// (seconds since the epoch) and the level of the dimmer's slot.
struct Sample {
  double time = 0;
  int level = 0;
};

uint32_t Read32(const uint8_t* p, bool little) {
  return little ? p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24
                : static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// The ArtDmx packets to UDP port 6454 in the capture, read from the packet
// layout: "Art-Net\0", OpDmx 0x5000 little-endian, version, sequence,
// physical, port-address, length big-endian, then slot n at offset 17 + n.
// Packets too short for the dimmer's slot count as malformed.
std::vector<Sample> ArtDmxSamples(const fs::path& path, size_t& malformed) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<Sample> samples;
  if (data.size() < 24) return samples;
  const uint32_t magic = Read32(data.data(), true);
  const bool little = magic == 0xA1B2C3D4u || magic == 0xA1B23C4Du;
  const bool nanos = magic == 0xA1B23C4Du || magic == 0x4D3CB2A1u;
  const uint32_t link = Read32(data.data() + 20, little);
  for (size_t offset = 24; offset + 16 <= data.size();) {
    const uint8_t* header = data.data() + offset;
    const double time = Read32(header, little) + Read32(header + 4, little) / (nanos ? 1e9 : 1e6);
    const uint32_t length = Read32(header + 8, little);
    offset += 16;
    if (offset + length > data.size()) break;
    const uint8_t* frame = data.data() + offset;
    size_t size = length;
    offset += length;
    size_t skip = link == 1 ? 14 : link == 113 ? 16 : 0;  // Ethernet, Linux cooked capture
    if (size < skip + 20) continue;
    frame += skip;
    size -= skip;
    if (frame[0] >> 4 != 4 || frame[9] != 17) continue;  // IPv4, UDP
    const size_t ip_header = static_cast<size_t>(frame[0] & 15) * 4;
    if (size < ip_header + 8 || (frame[ip_header + 2] << 8 | frame[ip_header + 3]) != 6454) continue;
    const uint8_t* art = frame + ip_header + 8;
    const size_t art_size = size - ip_header - 8;
    if (art_size < 18 || std::memcmp(art, "Art-Net\0", 8) != 0 || (art[8] | art[9] << 8) != 0x5000) continue;
    const size_t slot_count = static_cast<size_t>(art[16] << 8 | art[17]);
    if (art_size < 18 + slot_count || slot_count < kDimmerSlot) {
      ++malformed;
      continue;
    }
    samples.push_back({time, art[17 + kDimmerSlot]});
  }
  return samples;
}

class ApplicationEquipmentWire : public app_test::InProcessApp {
 protected:
  void SetUp() override {
    UseFreshHome("quorvane-app-equipment-wire-");
    app_test::RegisterForApp({RegisterEquipmentModules, RegisterLevelsModules, RegisterRemoteModules});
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

TEST_F(ApplicationEquipmentWire, ASceneWithDelayAndFadeHoldsThenRisesThenHoldsOnTheWire) {
  if (!wire_test::Have("tshark")) GTEST_SKIP() << "tshark is not installed";
  if (!AloneInNamespace()) return;
  CApplication& application = StartApp();
  application.Settings().SetString(kNetIfNameSetting, "lan0");
  ASSERT_TRUE(application.AddModuleFromMenu(kModuleKindEquipment, kSample));
  ASSERT_TRUE(application.AddModuleFromMenu(CArtNetWin::kKind, {}));
  auto* window = FindWindow<CEquipmentWin>(application);
  auto* artnet = FindWindow<CArtNetWin>(application);
  ASSERT_NE(window, nullptr);
  ASSERT_NE(artnet, nullptr);
  artnet->ModePopup().Select(CNetBaseWin::kModeSend);
  LMessage(LPopupList_Changed, &artnet->ModePopup(), artnet).Send();

  const int32_t dimmer = window->InstrumentList().EntryOfControl(
      static_cast<size_t>(window->Profile().FindControl("Dimmer")));
  ASSERT_GE(dimmer, 0);
  CEqScnSet& set = window->Scenes();
  ASSERT_EQ(set.InsertScene(nullptr, 0, set.NewScene()), 0);
  set.SetSceneName(nullptr, 0, "Rise");
  // The dimmer is an 8-bit control: its levels run from 0 to 255.
  ASSERT_TRUE(set.SetStep(nullptr, 0, 0, static_cast<size_t>(dimmer), 0, {kTarget, 10, 20}));
  window->SetSceneMode(true);

  const fs::path capture_file = m_home / "equipment.pcap";
  wire_test::Capture capture("lan0", "-F pcap -f 'udp port 6454' -w '" + capture_file.string() + "'");
  ASSERT_TRUE(capture.Started()) << capture.Text();
  Pump(500);
  const double chosen =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  window->RunOp("Rise");
  Pump(4000);
  ASSERT_TRUE(capture.Stop()) << capture.Text();

  size_t malformed = 0;
  const std::vector<Sample> samples = ArtDmxSamples(capture_file, malformed);
  EXPECT_EQ(malformed, 0u);
  // The output sends a packet when a level changes: nothing is sent while
  // the scene waits out its delay, so the first packet that differs from
  // the levels before comes at 1 s. The fade is judged from that packet on:
  // a loaded machine may start the scene a little late, which moves the
  // whole scene, not its shape; a delay that doubles would still show.
  constexpr double kMargin = 0.3;
  constexpr double kLateStart = 1.0;
  ASSERT_FALSE(samples.empty());
  double first_change = -1, first_target = -1;
  size_t rising = 0;
  for (size_t k = 0; k < samples.size(); ++k) {
    const double at = samples[k].time - chosen;
    const int level = samples[k].level;
    if (level != 0 && first_change < 0) first_change = at;
    if (level == kTarget && first_target < 0) first_target = at;
    if (k > 0) {
      EXPECT_GE(level, samples[k - 1].level) << "rising, at " << at << " s";
    }
    if (level > 0 && level < kTarget) ++rising;
  }
  int halfway = -1;
  for (const Sample& sample : samples) {
    if (halfway < 0 && sample.time - chosen >= first_change + 1.0) halfway = sample.level;
  }
  EXPECT_GT(first_change, 1.0 - kMargin) << "the level holds through the delay";
  EXPECT_LT(first_change, 1.0 + kLateStart);
  EXPECT_NEAR(first_target - first_change, 2.0, kMargin) << "the fade takes its two seconds";
  EXPECT_EQ(samples.back().level, kTarget);
  EXPECT_NEAR(halfway, kTarget / 2, 20) << "halfway through the fade";
  // About 43 turns a second: a two-second fade sends dozens of steps.
  EXPECT_GE(rising, 30u);

  EXPECT_EQ(wire_test::Capture::Malformed(capture_file), "");
}

}  // namespace

}  // namespace application_equipment_artnet_offscreen_test
