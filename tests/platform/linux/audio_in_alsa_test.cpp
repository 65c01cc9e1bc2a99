// test-labels: interop
// ALSA capture without a sound card: a private configuration in the test's
// HOME defines a capture PCM of type "file" whose samples come from a file
// the test wrote (its slave, "null", gives the timing), and the real backend
// opens it as the device.
#include "platform/linux/audio_in_alsa.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/private_alsa.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace audio_in_alsa_test {

namespace {

using Bytes = std::vector<uint8_t>;

using engine_test::PrivateAlsa;

std::string FilePcm(const std::string& name, const std::filesystem::path& infile) {
  return PrivateAlsa::FilePcm(name, infile);
}

// Gathers the callback's bytes until it has `want` of them.
struct Collector {
  std::mutex mutex;
  std::condition_variable arrived;
  Bytes bytes;
  int part_frames = 0;
  void Put(std::span<const uint8_t> block, size_t frame_size) {
    std::lock_guard lock(mutex);
    if (block.size() % frame_size != 0) ++part_frames;
    bytes.insert(bytes.end(), block.begin(), block.end());
    arrived.notify_all();
  }
  bool WaitFor(size_t want) {
    std::unique_lock lock(mutex);
    return arrived.wait_for(lock, std::chrono::seconds(20), [&] { return bytes.size() >= want; });
  }
};

TEST(AudioInAlsaTest, TheFilePcmDeliversTheFilesSamplesInWholeFrames) {
  // Half a second of 16-bit samples that never repeat within it.
  Bytes samples;
  for (uint32_t i = 0; i < 24000; ++i) {
    const uint16_t value = static_cast<uint16_t>(i * 40503u);
    samples.push_back(static_cast<uint8_t>(value));
    samples.push_back(static_cast<uint8_t>(value >> 8));
  }
  PrivateAlsa alsa(FilePcm("ltcfile", ::testing::TempDir() + "/alsa_samples.raw"));
  std::ofstream(::testing::TempDir() + "/alsa_samples.raw", std::ios::binary)
      .write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size()));

  std::unique_ptr<platform::AudioInput> input = platform::alsa::MakeAlsaAudioInput();
  Collector collector;
  platform::AudioFormat format;  // 16-bit signed little-endian mono at the device's own rate
  ASSERT_EQ(input->Open({"ltcfile", ""}, format), 0);
  EXPECT_EQ(format.rate, 48000u);
  EXPECT_EQ(format.channels, 1);
  EXPECT_EQ(format.bits, 16);
  EXPECT_TRUE(format.is_signed);
  EXPECT_FALSE(format.big_endian);
  input->SetCallback([&](std::span<const uint8_t> block) { collector.Put(block, 2); });
  EXPECT_TRUE(input->IsRunning());
  ASSERT_TRUE(collector.WaitFor(samples.size() / 2));  // the callback was set after the start
  input->Stop();
  input->Close();
  EXPECT_FALSE(input->IsRunning());

  EXPECT_EQ(collector.part_frames, 0);
  // What arrived is a run of the file's samples, in order.
  const Bytes& got = collector.bytes;
  ASSERT_GE(got.size(), 4u);
  const auto at = std::search(samples.begin(), samples.end(), got.begin(), got.begin() + 4);
  ASSERT_NE(at, samples.end());
  const size_t length = std::min<size_t>(got.size(), samples.end() - at);
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + length, at));
}

TEST(AudioInAlsaTest, SoftwareGainActsWhereTheDeviceHasNoCaptureVolume) {
  Bytes samples;
  for (int i = 0; i < 48000; ++i) {
    const int16_t value = (i / 20) % 2 ? 20000 : -20000;
    samples.push_back(static_cast<uint8_t>(value));
    samples.push_back(static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8));
  }
  const std::string raw = ::testing::TempDir() + "/alsa_square.raw";
  std::ofstream(raw, std::ios::binary)
      .write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size()));
  PrivateAlsa alsa(FilePcm("ltcfile", raw));
  std::unique_ptr<platform::AudioInput> input = platform::alsa::MakeAlsaAudioInput();
  input->SetVolume(10);  // about -20 dB
  EXPECT_EQ(input->GetVolume(), 10u);
  Collector collector;
  // The callback is set before the start: the file PCM gives silence once
  // its file is read, which a test thread held up for a second on a loaded
  // machine would otherwise see alone.
  input->SetCallback([&](std::span<const uint8_t> block) { collector.Put(block, 2); });
  platform::AudioFormat format;
  ASSERT_EQ(input->Open({"ltcfile", ""}, format), 0);
  ASSERT_TRUE(collector.WaitFor(2000));
  input->Close();
  int peak = 0;
  for (size_t i = 0; i + 1 < collector.bytes.size(); i += 2)
    peak = std::max(peak, std::abs(static_cast<int16_t>(collector.bytes[i] | collector.bytes[i + 1] << 8)));
  EXPECT_EQ(peak, 2000);
}

TEST(AudioInAlsaTest, DevicesListedAreThoseThatCapture) {
  // A configured PCM states its direction inside its hint's description.
  PrivateAlsa alsa(FilePcm("ltcfile", "/dev/null") +
                   "pcm.speakers {\n type null\n hint { show on description \"Speakers|IOIDOutput\" }\n}\n"
                   "pcm.recorder {\n type null\n hint { show on description \"Recorder|IOIDInput\" }\n}\n");
  const std::vector<platform::AudioInputDevice> devices = platform::alsa::MakeAlsaAudioInput()->CaptureDevices();
  std::vector<std::string> names;
  for (const platform::AudioInputDevice& device : devices) names.push_back(device.name);
  EXPECT_NE(std::find(names.begin(), names.end(), "ltcfile"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "recorder"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "speakers"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "null"), names.end());
}

TEST(AudioInAlsaTest, ADeviceThatCannotOpenAnswersAnErrorInWords) {
  PrivateAlsa alsa("");
  std::unique_ptr<platform::AudioInput> input = platform::alsa::MakeAlsaAudioInput();
  platform::AudioFormat format;
  const int error = input->Open({"no_such_device", ""}, format);
  EXPECT_NE(error, 0);
  EXPECT_FALSE(input->IsRunning());
  EXPECT_EQ(input->ErrorText(error), "no capture device of that name in the ALSA configuration");
  EXPECT_EQ(input->ErrorText(EBUSY), std::generic_category().message(EBUSY));  // in the user's language
}

TEST(AudioInAlsaTest, ADeviceDefinedWhileRunningIsListedAndOpens) {
  // The configuration is read (devices listed, one opened) before the user
  // adds a device to ~/.asoundrc; the chooser then lists it and it opens.
  PrivateAlsa alsa(FilePcm("ltcfile", "/dev/null"));
  std::unique_ptr<platform::AudioInput> input = platform::alsa::MakeAlsaAudioInput();
  platform::AudioFormat format;
  ASSERT_EQ(input->Open({"ltcfile", ""}, format), 0);
  input->Close();
  std::ofstream(alsa.Path(".asoundrc"), std::ios::app) << FilePcm("added", "/dev/null");
  std::vector<std::string> names;
  for (const platform::AudioInputDevice& device : input->CaptureDevices()) names.push_back(device.name);
  EXPECT_NE(std::find(names.begin(), names.end(), "added"), names.end());
  EXPECT_EQ(input->Open({"added", ""}, format), 0);
  input->Close();
}

}  // namespace

}  // namespace audio_in_alsa_test
