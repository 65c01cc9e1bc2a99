#include "engine/timecode/audio_tc_sync_src.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/log.h"
#include "foundation/text/text_stream.h"
#include "platform/headless/audio_in_fake.h"
#include "tests/support/ltc_signal.h"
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
      std::array<uint8_t, 8> data = {static_cast<uint8_t>(f % 10), static_cast<uint8_t>(f / 10),
                                     static_cast<uint8_t>(s % 10), static_cast<uint8_t>(s / 10), 0, 0, 1, 0};
      int ones = 0;
      for (uint8_t byte : data) ones += std::popcount(byte);
      if (ones % 2 == 0) data[3] ^= 0x08;  // phase correction bit 27: an odd count of ones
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
      options.stepped = true;  // the worker takes each block before the next comes
      auto made = std::make_unique<platform::headless::FakeAudioInput>(format, Bytes(Ltc(25, 2), c.bits, c.channels),
                                                                       options);
      fake = made.get();
      return made;
    });
    Heard heard;
    source.AddListener(&heard, &Heard::Callback);
    ASSERT_TRUE(source.Open({"USB Audio", "Line"}));
    EXPECT_EQ(fake->Choice().source, "Line");
    // The worker turns after each block the fake pushes.
    while (fake->Step()) host.Advance(1);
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
  std::vector<std::string> logged;
  SetLogSinkForTesting([&](std::string_view line) { logged.emplace_back(line); });
  engine_test::ManualHost host;
  CAudioTcSyncSrc none(&host, {});
  EXPECT_FALSE(none.Open({}));
  EXPECT_FALSE(none.IsOpen());
  EXPECT_EQ(none.LevelDb(), CLtcDecoder::kSilenceDb);
  platform::headless::FakeAudioInput::Options refusing;
  refusing.open_answer = EIO;
  CAudioTcSyncSrc refused(&host, [&] {
    return std::make_unique<platform::headless::FakeAudioInput>(platform::AudioFormat{}, std::vector<uint8_t>{}, refusing);
  });
  EXPECT_FALSE(refused.Open({"gone", ""}));
  EXPECT_FALSE(refused.IsOpen());
  SetLogSinkForTesting({});
  // The device's reason in words (in the user's language), never a bare
  // error number.
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[1], "audio timecode: cannot open the audio input \"gone\": " + std::generic_category().message(EIO));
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


// An audio input the test drives by hand: blocks and overruns reach the
// source when the test says, on the test's thread.
class HandAudioInput final : public platform::AudioInput {
 public:
  explicit HandAudioInput(platform::AudioFormat format) : m_format(format) {}
  int Open(const platform::AudioInputChoice&, platform::AudioFormat& format) override {
    format = m_format;
    m_running = true;
    return 0;
  }
  bool IsRunning() const override { return m_running; }
  void Stop() override { m_running = false; }
  void Close() override { m_running = false; }
  void SetCallback(DataCallback callback) override { m_callback = std::move(callback); }
  void SetGapCallback(GapCallback callback) override { m_gap = std::move(callback); }
  void SetVolume(uint32_t percent) override { volume = percent; }
  uint32_t GetVolume() override { return volume; }
  std::vector<platform::AudioInputDevice> CaptureDevices() override { return {}; }
  void SetMonitor(bool) override {}

  void Push(std::span<const uint8_t> block) { m_callback(block); }
  void Overrun() { m_gap(); }
  uint32_t volume = 100;

 private:
  platform::AudioFormat m_format;
  bool m_running = false;
  DataCallback m_callback;
  GapCallback m_gap;
};

TEST(AudioTcSyncSrc, LostAudioNeverYieldsATimeThatWasNotWritten) {
  // The worker falls behind (the ring fills and drops frames), or the device
  // overruns and says so; either way every time heard was written, and the
  // times go on once the audio does.
  struct Case {
    uint32_t bits;
    uint32_t channels;
    uint32_t block_frames;
    uint32_t drain_every;    // blocks pushed between worker runs
    uint32_t overrun_every;  // blocks between overruns (0: none)
    uint32_t overrun_frames;
  };
  const Case kCases[] = {
      {24, 2, 512, 13, 0, 0},   {24, 2, 333, 17, 0, 0},     {16, 1, 333, 40, 0, 0},
      {16, 1, 480, 1, 7, 700},  {24, 2, 256, 1, 5, 2000},   {16, 1, 100, 1, 3, 19},
  };
  engine_test::LtcSignal signal(25, 24);
  signal.Put(0, 1, 20, 0, 25 * 8);
  const std::set<std::string> written(signal.Times().begin(), signal.Times().end());
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits x" << c.channels << ", " << c.block_frames
                                    << " frames a block, drained every " << c.drain_every << ", overrun every "
                                    << c.overrun_every);
    const std::vector<uint8_t> bytes = signal.Bytes(c.bits, c.channels);
    const size_t frame_bytes = c.bits / 8 * c.channels;
    const size_t block = c.block_frames * frame_bytes;
    engine_test::ManualHost host;
    HandAudioInput* input = nullptr;
    CAudioTcSyncSrc source(&host, [&] {
      auto made = std::make_unique<HandAudioInput>(
          platform::AudioFormat{48000, static_cast<uint8_t>(c.channels), static_cast<uint8_t>(c.bits), true, false});
      input = made.get();
      return made;
    });
    Heard heard;
    source.AddListener(&heard, &Heard::Callback);
    ASSERT_TRUE(source.Open({}));
    // The last second goes through whole: the decoder must have found the
    // stream again.
    const size_t whole_from = bytes.size() - 48000 * frame_bytes;
    uint32_t blocks = 0;
    for (size_t at = 0; at < bytes.size(); at += block) {
      ++blocks;
      if (at < whole_from && c.overrun_every != 0 && blocks % c.overrun_every == 0) {
        at += c.overrun_frames * frame_bytes;  // lost in the device
        input->Overrun();
        if (at >= bytes.size()) break;
      }
      input->Push(std::span<const uint8_t>(bytes).subspan(at, std::min(block, bytes.size() - at)));
      if (at >= whole_from || blocks % c.drain_every == 0) host.Advance(1);
    }
    host.Advance(1);
    ASSERT_FALSE(heard.times.empty());
    for (const std::string& time : heard.times) ASSERT_TRUE(written.count(time)) << time;
    EXPECT_TRUE(std::is_sorted(heard.times.begin(), heard.times.end()));
    EXPECT_EQ(heard.times.back(), signal.Times().back());
  }
}

TEST(AudioTcSyncSrc, GainAboveTheDevicesFullRangeActsInSoftware) {
  // A signal just too weak to decode (its envelope stays at the floor)
  // decodes at +3 dB: the device is at full range, the rest is applied to
  // the samples.
  struct Case {
    int db;
    bool before_open;
    bool decodes;
  };
  engine_test::LtcSignal signal(25, 24, 31);
  signal.Put(2, 0, 0, 0, 25);
  const std::vector<uint8_t> bytes = signal.Bytes();
  for (const Case c : {Case{0, false, false}, Case{3, false, true}, Case{3, true, true}}) {
    SCOPED_TRACE(testing::Message() << c.db << " dB, set before opening " << c.before_open);
    engine_test::ManualHost host;
    HandAudioInput* input = nullptr;
    CAudioTcSyncSrc source(&host, [&] {
      auto made = std::make_unique<HandAudioInput>(platform::AudioFormat{48000});
      input = made.get();
      return made;
    });
    Heard heard;
    source.AddListener(&heard, &Heard::Callback);
    if (c.before_open) source.SetGainDb(c.db);
    ASSERT_TRUE(source.Open({}));
    if (!c.before_open) source.SetGainDb(c.db);
    for (size_t at = 0; at < bytes.size(); at += 1024) {
      input->Push(std::span<const uint8_t>(bytes).subspan(at, std::min<size_t>(1024, bytes.size() - at)));
      host.Advance(1);
    }
    EXPECT_EQ(input->volume, 100u);
    EXPECT_EQ(!heard.times.empty(), c.decodes);
    if (c.decodes) {
      EXPECT_EQ(heard.times.back(), signal.Times().back());
    }
  }
}

}  // namespace

}  // namespace audio_tc_sync_src_test
