#include "engine/timecode/audio_tc_sync_src.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "foundation/text/text_stream.h"
#include "platform/headless/audio_in_fake.h"
#include "tests/support/manual_host.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace audio_tc_sync_src_test {

namespace {

std::string Text(const CTimeValue& value) {
  char buffer[32];
  LCharBufSink out(buffer, sizeof buffer);
  value.Format(out);
  return std::to_string(value.Rate()) + " " + std::string(out.View());
}

// Biphase-mark LTC of `seconds` seconds from 01:00:00:00 at `fps`, one level
// per sample at 48 kHz, full scale.
std::vector<int16_t> Ltc(uint32_t fps, uint32_t seconds) {
  const uint32_t cell = 48000 / fps / 80;
  std::vector<int16_t> samples;
  int16_t level = 30000;
  const auto put_byte = [&](uint8_t byte) {
    for (int bit = 0; bit < 8; ++bit) {
      level = static_cast<int16_t>(-level);
      for (uint32_t s = 0; s < cell; ++s) {
        if ((byte >> bit & 1) && s == cell / 2) level = static_cast<int16_t>(-level);
        samples.push_back(level);
      }
    }
  };
  for (uint32_t s = 0; s < seconds; ++s)
    for (uint32_t f = 0; f < fps; ++f) {
      const std::array<uint8_t, 8> data = {static_cast<uint8_t>(f % 10), static_cast<uint8_t>(f / 10),
                                           static_cast<uint8_t>(s % 10), static_cast<uint8_t>(s / 10), 0, 0, 1, 0};
      for (uint8_t byte : data) put_byte(byte);
      put_byte(0xFC);
      put_byte(0xBF);
    }
  return samples;
}

// The samples as `channels` channels of `bits` little-endian signed bits
// (the same value in each channel).
std::vector<uint8_t> Bytes(const std::vector<int16_t>& samples, uint32_t bits, uint32_t channels) {
  std::vector<uint8_t> bytes;
  for (int16_t sample : samples)
    for (uint32_t c = 0; c < channels; ++c) {
      for (uint32_t low = 0; low < bits / 8 - 2; ++low) bytes.push_back(0);
      bytes.push_back(static_cast<uint8_t>(sample));
      bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8));
    }
  return bytes;
}

struct Heard {
  std::vector<std::string> times;
  static void Callback(void* context, CSyncSource* source) {
    static_cast<Heard*>(context)->times.push_back(Text(source->GetTime()));
  }
};

TEST(AudioTcSyncSrc, DeliversTheStreamsTimesAtItsRateFromAnyCaptureFormat) {
  struct Case {
    uint32_t bits;
    uint32_t channels;
    uint32_t block_frames;
  };
  for (const Case c : {Case{16, 1, 512}, Case{24, 2, 333}, Case{32, 1, 4096}, Case{16, 2, 7}}) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.channels << " channels");
    engine_test::ManualHost host;
    platform::AudioFormat format{48000, static_cast<uint8_t>(c.channels), static_cast<uint8_t>(c.bits), true, false};
    platform::headless::FakeAudioInput* fake = nullptr;
    CAudioTcSyncSrc source(&host, [&] {
      platform::headless::FakeAudioInput::Options options;
      options.block_frames = c.block_frames;
      options.speed = 4;  // two seconds in half a second: the worker keeps up
      auto made = std::make_unique<platform::headless::FakeAudioInput>(format, Bytes(Ltc(25, 2), c.bits, c.channels),
                                                                       options);
      fake = made.get();
      return made;
    });
    Heard heard;
    source.AddListener(&heard, &Heard::Callback);
    ASSERT_TRUE(source.Open({"USB Audio", "Line"}));
    EXPECT_EQ(fake->Choice().source, "Line");
    // The worker runs while the fake pushes, then once more for the rest.
    while (!fake->Done()) host.Advance(1);
    host.Advance(1);
    source.Close();
    // Listeners hear once per block handed to the worker, each time the
    // latest frame of it: the times only move forward, and the last one is
    // the stream's last frame.
    ASSERT_FALSE(heard.times.empty());
    EXPECT_TRUE(std::is_sorted(heard.times.begin(), heard.times.end()));
    EXPECT_EQ(std::adjacent_find(heard.times.begin(), heard.times.end()), heard.times.end());
    EXPECT_EQ(heard.times.back(), "25 01:00:01:24");
    EXPECT_FALSE(source.IsOpen());
  }
}

TEST(AudioTcSyncSrc, WithoutADeviceOpenFailsAndTheSourceStaysClosed) {
  engine_test::ManualHost host;
  CAudioTcSyncSrc none(&host, {});
  EXPECT_FALSE(none.Open({}));
  EXPECT_FALSE(none.IsOpen());
  EXPECT_EQ(none.LevelDb(), CLtcDecoder::kSilenceDb);
  platform::headless::FakeAudioInput::Options refusing;
  refusing.open_answer = 5;
  CAudioTcSyncSrc refused(&host, [&] {
    return std::make_unique<platform::headless::FakeAudioInput>(platform::AudioFormat{}, std::vector<uint8_t>{}, refusing);
  });
  EXPECT_FALSE(refused.Open({"gone", ""}));
  EXPECT_FALSE(refused.IsOpen());
}

TEST(AudioTcSyncSrc, GainInDbReachesTheDeviceAsPercent) {
  struct Case {
    int db;
    uint32_t percent;
  };
  engine_test::ManualHost host;
  platform::headless::FakeAudioInput* fake = nullptr;
  CAudioTcSyncSrc source(&host, [&] {
    auto made = std::make_unique<platform::headless::FakeAudioInput>(platform::AudioFormat{48000}, std::vector<uint8_t>{},
                                                                     platform::headless::FakeAudioInput::Options{});
    fake = made.get();
    return made;
  });
  ASSERT_TRUE(source.Open({}));
  for (const Case c : {Case{-20, 10}, Case{-6, 50}, Case{0, 100}, Case{3, 100}}) {
    source.SetGainDb(c.db);
    EXPECT_EQ(fake->GetVolume(), c.percent) << c.db << " dB";
  }
  source.SetMonitor(true);
  EXPECT_TRUE(fake->Monitor());
}

}  // namespace

}  // namespace audio_tc_sync_src_test
