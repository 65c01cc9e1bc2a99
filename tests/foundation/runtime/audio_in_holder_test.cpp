// The holder of the timecode reader's audio input: keeps a device only when
// it opened, and passes calls to it only while it holds one.
#include "foundation/runtime/audio_in_holder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace audio_in_holder_test {

namespace {

// A device that writes each call into a shared log and opens with the
// answer the test gives it.
class FakeAudioInput : public platform::AudioInput {
 public:
  FakeAudioInput(std::vector<std::string>& log, int open_answer) : m_log(log), m_open_answer(open_answer) {}
  ~FakeAudioInput() override { m_log.push_back("deleted"); }

  int Open(const platform::AudioInputChoice& choice, platform::AudioFormat& format) override {
    m_log.push_back("open " + choice.device + "/" + choice.source);
    if (m_open_answer == 0) {
      format.rate = 48000;  // the device's own rate
      m_running = true;
    }
    return m_open_answer;
  }
  bool IsRunning() const override { return m_running; }
  void Stop() override {
    m_log.push_back("stop");
    m_running = false;
  }
  void Close() override { m_log.push_back("close"); }
  void SetCallback(DataCallback) override { m_log.push_back("callback"); }
  void SetGapCallback(GapCallback) override { m_log.push_back("gap callback"); }
  void SetVolume(uint32_t percent) override { m_log.push_back("volume " + std::to_string(percent)); }
  void SetMonitor(bool monitor) override { m_log.push_back(monitor ? "monitor on" : "monitor off"); }
  uint32_t GetVolume() override { return 63; }  // what the mixer holds
  std::vector<platform::AudioInputDevice> CaptureDevices() override {
    m_log.push_back("list");
    return {{"hw:1", "USB Audio", {"Line", "Mic"}}};
  }

 private:
  std::vector<std::string>& m_log;
  const int m_open_answer;
  bool m_running = false;
};

struct Rig {
  std::vector<std::string> log;
  int open_answer = 0;
  int made = 0;
  LAudioInHolder holder{[this] {
    ++made;
    return std::make_unique<FakeAudioInput>(log, open_answer);
  }};
};

using Log = std::vector<std::string>;

TEST(AudioInHolder, FailedOpenDeletesTheDeviceAndReturnsItsError) {
  Rig rig;
  rig.open_answer = 1;
  platform::AudioFormat format;
  EXPECT_EQ(rig.holder.Open({"USB Audio", "Line"}, format), 1);
  EXPECT_EQ(rig.log, (Log{"open USB Audio/Line", "deleted"}));
  EXPECT_FALSE(rig.holder.IsOpen());
  EXPECT_EQ(format.rate, 0u);
  // Nothing is held, so nothing is passed on.
  rig.holder.SetVolume(50);
  rig.holder.Close();
  EXPECT_EQ(rig.log.size(), 2u);
}

TEST(AudioInHolder, OpenDeviceTakesTheCallsUntilItIsClosed) {
  Rig rig;
  platform::AudioFormat format;
  ASSERT_EQ(rig.holder.Open({}, format), 0);
  EXPECT_EQ(format.rate, 48000u);
  EXPECT_TRUE(rig.holder.IsOpen());
  EXPECT_EQ(rig.holder.Open({"other", ""}, format), 0);  // held already: no second device
  EXPECT_EQ(rig.made, 1);
  rig.holder.SetCallback([](std::span<const uint8_t>) {});
  rig.holder.SetGapCallback([] {});
  rig.holder.SetVolume(80);
  rig.holder.SetMonitor(true);
  rig.holder.Stop();
  EXPECT_FALSE(rig.holder.IsOpen());  // held, but no longer running
  rig.holder.Close();
  EXPECT_EQ(rig.log, (Log{"open /", "callback", "gap callback", "volume 80", "monitor on", "stop", "stop", "close",
                          "deleted"}));
}

TEST(AudioInHolder, NoDeviceFromThePlatformIsAnError) {
  LAudioInHolder holder([] { return std::unique_ptr<platform::AudioInput>(); });
  platform::AudioFormat format;
  EXPECT_EQ(holder.Open({}, format), LAudioInHolder::kNoDevice);
  EXPECT_FALSE(holder.IsOpen());
}

TEST(AudioInHolder, VolumeSetWhileClosedReachesTheNextDeviceAndOpenOneAnswersItsOwn) {
  Rig rig;
  EXPECT_EQ(rig.holder.GetVolume(), 100u);
  rig.holder.SetVolume(250);  // beyond full: full
  EXPECT_EQ(rig.holder.GetVolume(), 100u);
  rig.holder.SetVolume(40);
  platform::AudioFormat format;
  ASSERT_EQ(rig.holder.Open({}, format), 0);
  EXPECT_EQ(rig.log, (Log{"open /", "volume 40"}));
  EXPECT_EQ(rig.holder.GetVolume(), 63u);
  rig.holder.Close();
  EXPECT_EQ(rig.holder.GetVolume(), 63u);  // the last one read
}

TEST(AudioInHolder, CaptureDevicesAreAskedOfTheHeldDeviceOrOfOneMadeForTheQuestion) {
  Rig rig;
  const std::vector<platform::AudioInputDevice> devices = rig.holder.CaptureDevices();
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].sources, (Log{"Line", "Mic"}));
  EXPECT_EQ(rig.log, (Log{"list", "deleted"}));  // not opened, not kept
  EXPECT_FALSE(rig.holder.IsOpen());
  platform::AudioFormat format;
  ASSERT_EQ(rig.holder.Open({}, format), 0);
  EXPECT_EQ(rig.holder.CaptureDevices().size(), 1u);
  EXPECT_EQ(rig.made, 2);
  LAudioInHolder none([] { return std::unique_ptr<platform::AudioInput>(); });
  EXPECT_TRUE(none.CaptureDevices().empty());
}

}  // namespace

}  // namespace audio_in_holder_test
