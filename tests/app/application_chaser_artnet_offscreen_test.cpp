// test-labels: interop
// A Chaser in the application on the wire, in real time: the chain Chaser ->
// Art-Net output (universe 1) sends on lan0 inside a private network
// namespace of the test's own while tshark captures. The chase has three
// steps (slot 1 at 60, 120, 240; slot 2 the complement), rate 2.0, fade 50.
// tshark decodes every captured packet without a malformed flag;
// the captured levels walk the steps in order, arrive at a step about twice
// a second, and cross-fade on the way (levels between two steps). Then olad,
// in a namespace of its own with an Art-Net input on universe 1, shows the
// levels of the step the chase is held on.
// Real time with wide margins: the rate is judged over the whole capture,
// not step by step (a loaded machine sends late, never at a wrong pace).
#include "app/application.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/prefs/app_settings.h"
#include "levels/module_registry.h"
#include "remote/artnet/artnet_win.h"
#include "remote/module_registry.h"
#include "sequencing/chaser_win/chaser_win.h"
#include "sequencing/module_registry.h"
#include "tests/support/offscreen/app_in_process.h"
#include "tests/support/wire_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace application_chaser_artnet_offscreen_test {

namespace {

namespace fs = std::filesystem;

constexpr uint8_t kStepLevels[] = {60, 120, 240};
constexpr uint32_t kUniverse = 1;  // olad's Art-Net input port 1 feeds its universe 1

// One captured ArtDmx packet: its time (seconds into the capture) and the
// levels of slots 1 and 2.
struct Sample {
  double time = 0;
  int slot1 = -1;
  int slot2 = -1;
};

// tshark's fields "time;data" per packet, data as hex pairs.
std::vector<Sample> Samples(const std::string& text) {
  std::vector<Sample> samples;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const size_t split = line.find(';');
    if (split == std::string::npos) continue;
    Sample sample;
    // tshark writes a decimal point whatever the locale; the application
    // runs under the user's (a decimal comma under de_DE), so strtod would
    // stop at the point and leave whole seconds.
    std::from_chars(line.data(), line.data() + split, sample.time);
    std::vector<int> levels;
    std::string hex;
    for (size_t k = split + 1; k < line.size() && levels.size() < 2; ++k) {
      if (!std::isxdigit(static_cast<unsigned char>(line[k]))) continue;
      hex += line[k];
      if (hex.size() == 2) {
        levels.push_back(std::stoi(hex, nullptr, 16));
        hex.clear();
      }
    }
    if (levels.size() < 2) continue;
    sample.slot1 = levels[0];
    sample.slot2 = levels[1];
    samples.push_back(sample);
  }
  return samples;
}

int StepOf(int level) {
  for (int k = 0; k < 3; ++k) {
    if (level == kStepLevels[k]) return k;
  }
  return -1;
}

class ApplicationChaserWire : public app_test::InProcessApp {
 protected:
  void SetUp() override {
    UseFreshHome("quorvane-app-chaser-wire-");
    app_test::RegisterForApp({RegisterLevelsModules, RegisterRemoteModules, RegisterSequencingModules});
  }
  void TearDown() override {
    AppFixture::TearDown();
    CArtNetWin::AnyPort() = false;
    m_olad.Stop();
  }
  // The main thread's share for `ms` of real time.
  static void Pump(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      QApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  wire_test::Olad m_olad;
};

TEST_F(ApplicationChaserWire, AChaseStepsAndCrossFadesAtTsharkAndOlad) {
  if (!wire_test::Have("tshark")) GTEST_SKIP() << "tshark is not installed";
  if (!wire_test::Have("olad")) GTEST_SKIP() << "olad is not installed";
  if (!AloneInNamespace()) return;
  CApplication& application = StartApp();
  application.Settings().SetString(kNetIfNameSetting, "lan0");
  ASSERT_TRUE(application.AddModuleFromMenu(CChaserWin::kKind, {}));
  ASSERT_TRUE(application.AddModuleFromMenu(CArtNetWin::kKind, {}));
  auto* chaser = FindWindow<CChaserWin>(application);
  auto* artnet = FindWindow<CArtNetWin>(application);
  ASSERT_NE(chaser, nullptr);
  ASSERT_NE(artnet, nullptr);
  artnet->SetUniverse(kUniverse);
  artnet->ModePopup().Select(CNetBaseWin::kModeSend);
  LMessage(LPopupList_Changed, &artnet->ModePopup(), artnet).Send();

  CChaseSet& set = chaser->Chases();
  ASSERT_EQ(set.InsertChase(0, std::make_unique<CChase>()), 0);
  set.SetName(0, "Wire");
  set.SetRate(0, 2.0f);
  set.SetFade(0, 50);
  for (const uint8_t level : kStepLevels) {
    CDmxFrame step;
    step.SetLength(CDmxFrame::kMaxLength);
    step[1] = level;
    step[2] = static_cast<uint8_t>(255 - level);
    set.InsertStep(0, set.Chase(0)->StepCount(), step);
  }
  // Each chase at its own rate: 100 % of 2.0 steps a second.
  chaser->SetFixedRateMode(false);
  chaser->RelativeRateField().SetValue(CChaserWin::kDefaultRelativeRate);
  chaser->ApplyRate(false);

  const fs::path capture_file = m_home / "chaser.pcap";
  wire_test::Capture capture("lan0", "-F pcap -f 'udp port 6454' -w '" + capture_file.string() + "'");
  ASSERT_TRUE(capture.Started()) << capture.Text();
  chaser->RunOp("Wire");
  Pump(4000);
  ASSERT_TRUE(capture.Stop()) << capture.Text();

  // tshark decodes every packet of the capture without a malformed flag.
  EXPECT_EQ(wire_test::Capture::Malformed(capture_file), "");

  bool read = false;
  std::vector<Sample> samples = Samples(wire_test::Capture::Read(
      capture_file, "-Y artnet.output -T fields -E separator=';' -e frame.time_relative -e dmx_chan.data_filter", &read));
  ASSERT_TRUE(read);
  // The output's levels before the chase's first step (all off): a loaded
  // machine may send them after the capture started.
  const auto first_step =
      std::find_if(samples.begin(), samples.end(), [](const Sample& s) { return s.slot1 != 0 || s.slot2 != 0; });
  samples.erase(samples.begin(), first_step);
  ASSERT_GT(samples.size(), 20u);
  // The steps arrived at, in order. A loaded machine may send late enough
  // to miss a step's hold, so an arrival two steps on counts as two steps;
  // the pace is judged by the steps taken over the whole capture (a
  // backward walk would count two steps per arrival and double it).
  // A gap of a whole cycle (three steps, 1.5 s) or more between two arrivals
  // cannot tell one step from four: the machine stalled the sender or the
  // capture, and the pace is judged over the other gaps.
  constexpr double kPaceGapLimit = 1.25;
  std::vector<double> arrivals;
  std::string walk;  // the steps arrived at, for the failure message
  int at_step = -1;
  int steps_taken = 0;
  double paced_time = 0.0;
  size_t between = 0;
  for (size_t k = 0; k < samples.size(); ++k) {
    const Sample& sample = samples[k];
    // Cross-fading both slots alike keeps them complements, give or take
    // the rounding down of each.
    EXPECT_GE(sample.slot1 + sample.slot2, 254) << "slots 1 and 2 at " << sample.time;
    EXPECT_LE(sample.slot1 + sample.slot2, 255) << "slots 1 and 2 at " << sample.time;
    // The fade from the third step down to the first passes the second
    // step's level: a level that changes again within a tenth of a second
    // is on the way, where a step holds for a quarter second.
    size_t next = k + 1;
    while (next < samples.size() && samples[next].slot1 == sample.slot1) ++next;
    const bool passing = next < samples.size() && samples[next].time - sample.time < 0.1;
    const int step = passing ? -1 : StepOf(sample.slot1);
    if (step < 0) {
      if (sample.slot1 > 0) ++between;
      continue;
    }
    if (step == at_step) continue;
    if (at_step >= 0 && sample.time - arrivals.back() < kPaceGapLimit) {
      steps_taken += (step - at_step + 3) % 3;
      paced_time += sample.time - arrivals.back();
    }
    at_step = step;
    arrivals.push_back(sample.time);
    walk += std::to_string(step + 1) + "@" + std::to_string(sample.time).substr(0, 5) + " ";
  }
  ASSERT_GE(arrivals.size(), 5u) << walk;
  EXPECT_LE(steps_taken, static_cast<int>(arrivals.size() - 1) * 5 / 4) << "mostly one step on: " << walk;
  ASSERT_GE(paced_time, 1.5) << "too few arrivals without a stall to judge the pace: " << walk;
  const double rate = steps_taken / paced_time;
  EXPECT_GT(rate, 1.6) << walk;
  EXPECT_LT(rate, 2.4) << walk;
  // A quarter second of cross-fade per step at some 40 frames a second.
  EXPECT_GE(between, arrivals.size() - 1) << "the steps cross-fade";

  // olad's view of the chase held on its second step.
  ASSERT_TRUE(m_olad.Start());
  chaser->Sequencer().SetStep(0, 1);
  std::string levels;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < give_up) {
    Pump(200);
    levels = m_olad.Levels(kUniverse, 2);
    if (levels == "120 135") break;
  }
  EXPECT_EQ(levels, "120 135") << "olad's universe " << kUniverse;
}

}  // namespace

}  // namespace application_chaser_artnet_offscreen_test
