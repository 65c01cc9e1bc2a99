#include "engine/timecode/ltc_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/support/ltc_signal.h"

namespace {

constexpr int kCellSamples = 24;  // 48 kHz at 25 fps: 1920 samples a frame, 80 bits
constexpr int32_t kAmplitude = 20000;

using FrameBytes = std::array<uint8_t, 8>;

// The data bytes of a frame: BCD digits in the low bits of each byte pair,
// the drop-frame flag in byte 1 bit 2.
FrameBytes Frame(uint32_t hours, uint32_t minutes, uint32_t seconds, uint32_t frames, bool drop = false) {
  return {static_cast<uint8_t>(frames % 10), static_cast<uint8_t>(frames / 10 | (drop ? 0x04 : 0)),
          static_cast<uint8_t>(seconds % 10), static_cast<uint8_t>(seconds / 10),
          static_cast<uint8_t>(minutes % 10), static_cast<uint8_t>(minutes / 10),
          static_cast<uint8_t>(hours % 10), static_cast<uint8_t>(hours / 10)};
}

// The frame with its phase correction bit (bit 59, as at 25 fps) set so that
// the 64 data bits hold an odd count of ones.
FrameBytes WithParity(FrameBytes data) {
  int ones = 0;
  for (uint8_t byte : data) ones += std::popcount(byte);
  if (ones % 2 == 0) data[7] ^= 0x08;
  return data;
}

// Biphase-mark code of whole frames (64 data bits, then the sync word), least
// significant bit first: the level flips at every cell start, and in the
// middle of a cell for a 1. Put sets the phase correction bit; PutAsIs keeps
// the bits given.
class LtcWriter {
 public:
  void Put(const FrameBytes& data) { PutAsIs(WithParity(data)); }
  void PutAsIs(const FrameBytes& data) {
    for (uint8_t byte : data) PutByte(byte);
    PutByte(0xFC);  // sync word 0011 1111 1111 1101, as sent
    PutByte(0xBF);
  }
  std::vector<int32_t>& Samples() { return m_samples; }

 private:
  void PutByte(uint8_t byte) {
    for (int bit = 0; bit < 8; ++bit) {
      m_level = -m_level;
      const bool one = (byte >> bit) & 1;
      for (int s = 0; s < kCellSamples; ++s) {
        if (one && s == kCellSamples / 2) m_level = -m_level;
        m_samples.push_back(m_level);
      }
    }
  }
  std::vector<int32_t> m_samples;
  int32_t m_level = kAmplitude;
};

std::vector<CTimeValue> Decode(CLtcDecoder& decoder, const std::vector<int32_t>& samples) {
  std::vector<CTimeValue> times;
  std::array<CTimeValue, 2> taken;
  for (int32_t sample : samples) {
    if (!decoder.PutSample(sample)) continue;
    const uint32_t count = decoder.TakeFrames(taken);
    times.insert(times.end(), taken.begin(), taken.begin() + count);
  }
  return times;
}

TEST(LtcDecoder, FramesAfterTheFirstSyncWordDecodeOnlyWithValidDigits) {
  struct Case {
    const char* what;
    FrameBytes data;
    bool valid;
  };
  const Case kCases[] = {
      {"highest time", Frame(23, 59, 59, 29), true},
      {"zero time", Frame(0, 0, 0, 0), true},
      {"frame units 10", {10, 0, 0, 0, 0, 0, 0, 0}, false},
      {"seconds units 10", {0, 0, 10, 0, 0, 0, 0, 0}, false},
      {"minutes units 15", {0, 0, 0, 0, 15, 0, 0, 0}, false},
      {"hours units 10", {0, 0, 0, 0, 0, 0, 10, 0}, false},
      {"frame tens 3", {0, 3, 0, 0, 0, 0, 0, 0}, false},
      {"seconds tens 6", {0, 0, 0, 6, 0, 0, 0, 0}, false},
      {"minutes tens 6", {0, 0, 0, 0, 0, 6, 0, 0}, false},
      {"hours tens 3", {0, 0, 0, 0, 0, 0, 0, 3}, false},
      {"hours 24", Frame(24, 0, 0, 0), false},
      {"user bits and flags ignored", {0xF5, 0xF9, 0xF9, 0xF5, 0xF9, 0xF5, 0xF3, 0xF2}, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    LtcWriter writer;
    for (int i = 0; i < 3; ++i) writer.Put(c.data);
    CLtcDecoder decoder;
    const std::vector<CTimeValue> times = Decode(decoder, writer.Samples());
    if (!c.valid) {
      EXPECT_TRUE(times.empty());
      continue;
    }
    ASSERT_EQ(times.size(), 2u);  // every frame after the first sync word
    CTimeValue expected;
    expected.Set((c.data[6] & 15) + 10 * (c.data[7] & 3), (c.data[4] & 15) + 10 * (c.data[5] & 7),
                 (c.data[2] & 15) + 10 * (c.data[3] & 7), (c.data[0] & 15) + 10 * (c.data[1] & 3));
    for (const CTimeValue& time : times) EXPECT_EQ(time, expected);
  }
}

// Frames from hh:mm:58:00 through two whole seconds at `fps`.
std::vector<int32_t> Seconds(uint32_t fps, bool drop) {
  LtcWriter writer;
  for (uint32_t s = 58; s < 61; ++s)
    for (uint32_t f = 0; f < fps; ++f) writer.Put(Frame(1, s / 60, s % 60, f, drop));
  return writer.Samples();
}

TEST(LtcDecoder, RateComesFromTheFrameNumbersAndTheDropFrameFlag) {
  struct Case {
    uint32_t fps;
    bool drop;
    uint32_t rate;
  };
  for (const Case& c : {Case{24, false, 24}, Case{25, false, 25}, Case{30, true, 29}, Case{30, false, 30}}) {
    SCOPED_TRACE(c.fps);
    CLtcDecoder decoder;  // no sample rate: only the frames tell
    const std::vector<CTimeValue> times = Decode(decoder, Seconds(c.fps, c.drop));
    ASSERT_FALSE(times.empty());
    EXPECT_EQ(times.back().Rate(), c.rate);
    EXPECT_EQ(decoder.StreamRate(), c.rate);
  }
}

TEST(LtcDecoder, SampleRateGivesTheRateFromTheFirstFrame) {
  // A frame is 1920 samples: 24, 25 or 30 fps at these sample rates.
  struct Case {
    uint32_t sample_rate;
    uint32_t rate;
  };
  for (const Case& c : {Case{46080, 24}, Case{48000, 25}, Case{57600, 30}}) {
    SCOPED_TRACE(c.sample_rate);
    LtcWriter writer;
    for (uint32_t f = 0; f < 3; ++f) writer.Put(Frame(2, 0, 0, f));
    CLtcDecoder decoder;
    decoder.SetSampleRate(c.sample_rate);
    const std::vector<CTimeValue> times = Decode(decoder, writer.Samples());
    ASSERT_EQ(times.size(), 2u);
    EXPECT_EQ(times.front().Rate(), c.rate);
  }
}

TEST(LtcDecoder, AFrameNumberBeyondTheRateRaisesIt) {
  // 1920 samples a frame at 46.08 kHz look like 24 fps; frame 24 says 25.
  LtcWriter writer;
  for (uint32_t f = 21; f < 25; ++f) writer.Put(Frame(2, 0, 0, f));
  CLtcDecoder decoder;
  decoder.SetSampleRate(46080);
  const std::vector<CTimeValue> times = Decode(decoder, writer.Samples());
  ASSERT_EQ(times.size(), 3u);
  EXPECT_EQ(times[1].Rate(), 24u);
  EXPECT_EQ(times[2].Rate(), 25u);
}

TEST(LtcDecoder, ACutInTheTapeDoesNotPassForAShortSecond) {
  LtcWriter writer;
  for (uint32_t f = 0; f < 25; ++f) writer.Put(Frame(1, 0, 0, f));
  for (uint32_t f = 0; f < 25; ++f) writer.Put(Frame(1, 0, 1, f));
  // Cut from 00:00:02:23 to 00:00:03:05: the short second ends at frame 23,
  // as a 24 fps second would, but the next one does not start at frame 0.
  for (uint32_t f = 0; f <= 23; ++f) writer.Put(Frame(1, 0, 2, f));
  for (uint32_t f = 5; f < 10; ++f) writer.Put(Frame(1, 0, 3, f));
  CLtcDecoder decoder;
  const std::vector<CTimeValue> times = Decode(decoder, writer.Samples());
  ASSERT_FALSE(times.empty());
  EXPECT_EQ(times.back().Rate(), 25u);
}

std::string LtcText(const CTimeValue& time) {
  return std::to_string(time.Rate()) + " " + std::to_string(time.Hours()) + ":" + std::to_string(time.Minutes()) +
         ":" + std::to_string(time.Seconds()) + ":" + std::to_string(time.Frames());
}

TEST(LtcDecoder, OffSpeedTheFirstSecondShowsTheRateNearestTheFrameLength) {
  // Code played off speed from 01:00:00:00. Until a whole second has given
  // the rate, each frame shows the rate whose frame is nearest in length,
  // above every frame number seen: 24 fps 1.1 times as fast (26.4 frames a
  // second) shows 25; 25 fps at 0.9 (22.5) shows 24 until frame 24 rules it
  // out; 30 fps at 0.9 (27) shows 25 until frame 25. Then the rate written.
  // With 01:00:01:00 lost (the second after it does not count as a whole
  // one) the frame numbers of the first second still rule out rates.
  struct Case {
    uint32_t fps;
    uint32_t tenths;  // speed
    uint32_t guess;
    uint32_t after_cut;
  };
  for (const Case c : {Case{24, 11, 25, 25}, Case{25, 9, 24, 25}, Case{30, 9, 25, 30}, Case{25, 10, 25, 25}}) {
    for (const uint32_t sample_rate : {8000u, 48000u}) {
      for (const bool cut : {false, true}) {
        SCOPED_TRACE(testing::Message() << c.fps << " fps at " << c.tenths << " tenths of its speed, " << sample_rate
                                        << " Hz, cut " << cut);
        engine_test::LtcSignal signal =
            engine_test::LtcSignal::WithCell(c.fps, sample_rate * 10, c.fps * 80 * c.tenths);
        signal.Put(1, 0, 0, 0, 3 * c.fps);
        std::vector<int32_t> samples(signal.Samples().begin(), signal.Samples().end());
        const size_t frames = signal.Times().size();
        if (cut)
          std::fill(samples.begin() + static_cast<long>(samples.size() * c.fps / frames),
                    samples.begin() + static_cast<long>(samples.size() * (c.fps + 1) / frames), 0);
        CLtcDecoder decoder;
        decoder.SetSampleRate(sample_rate);
        const std::vector<CTimeValue> times = Decode(decoder, samples);
        ASSERT_GE(times.size(), cut ? 2 * c.fps : 3 * c.fps - 1);
        for (const CTimeValue& time : times) {
          const uint32_t first = time.Frames() < c.guess ? c.guess : time.Frames() < 25 ? 25 : 30;
          const uint32_t shown = time.Seconds() == 0 ? first : time.Seconds() == 1 && cut ? c.after_cut : c.fps;
          EXPECT_EQ(time.Rate(), shown) << LtcText(time);
        }
      }
    }
  }
}

TEST(LtcDecoder, AudioWithSamplesMissingNeverYieldsATimeThatWasNotWritten) {
  // Four seconds at 25 fps from 01:00:00:00; 1920 samples a frame. Cuts every
  // 240 samples over the last frame of the second second and two frames of
  // the third (at frame boundaries and inside them), each losing a run of
  // samples: part of a cell, a few cells, a frame (the whole last frame of a
  // second: not a 24 fps second) and more, a ring full of 16-bit samples.
  // The decoder either knows of the loss (Break) or does not.
  LtcWriter writer;
  std::set<std::string> written;
  for (uint32_t s = 0; s < 4; ++s)
    for (uint32_t f = 0; f < 25; ++f) {
      writer.Put(Frame(1, 0, s, f));
      written.insert("25 1:0:" + std::to_string(s) + ":" + std::to_string(f));
    }
  const std::vector<int32_t>& all = writer.Samples();
  constexpr size_t kFrameSamples = 80 * kCellSamples;
  for (const size_t lost : {size_t{1}, size_t{7}, size_t{100}, size_t{1000}, kFrameSamples, 5 * kFrameSamples + 333,
                            size_t{16384}}) {
    for (size_t cut = 49 * kFrameSamples; cut < 52 * kFrameSamples; cut += 240) {
      for (const bool told : {false, true}) {
        SCOPED_TRACE(testing::Message() << "cut at " << cut << ", " << lost << " lost, told " << told);
        CLtcDecoder decoder;
        decoder.SetSampleRate(48000);
        std::vector<CTimeValue> times = Decode(decoder, std::vector<int32_t>(all.begin(), all.begin() + cut));
        const size_t before = times.size();
        if (told) decoder.Break();
        const std::vector<CTimeValue> after =
            Decode(decoder, std::vector<int32_t>(all.begin() + static_cast<long>(cut + lost), all.end()));
        times.insert(times.end(), after.begin(), after.end());
        for (const CTimeValue& time : times) ASSERT_TRUE(written.count(LtcText(time))) << LtcText(time);
        // Decoding goes on after the cut, up to the last frame written.
        ASSERT_GT(times.size(), before);
        EXPECT_EQ(LtcText(times.back()), "25 1:0:3:24");
      }
    }
  }
}

TEST(LtcDecoder, AFrameWhosePhaseCorrectionBitIsWrongIsDropped) {
  // 29.97 drop-frame from 00:01:01:02; noise flips the drop-frame flag of
  // frame 10, which keeps its digits valid and would read as a 30 fps time.
  LtcWriter writer;
  for (uint32_t f = 2; f < 20; ++f) {
    FrameBytes data = WithParity(Frame(0, 1, 1, f, true));
    if (f == 10) data[1] ^= 0x04;
    writer.PutAsIs(data);
  }
  // A generator that never sets the bit gives no time at all.
  LtcWriter without;
  for (uint32_t f = 0; f < 20; ++f) {
    FrameBytes data = Frame(0, 0, 1, f);
    if (CLtcDecoder::ParityValid(data)) data[7] ^= 0x08;
    without.PutAsIs(data);
  }
  CLtcDecoder decoder;
  decoder.SetSampleRate(48000);
  const std::vector<CTimeValue> times = Decode(decoder, writer.Samples());
  ASSERT_FALSE(times.empty());
  for (const CTimeValue& time : times) {
    EXPECT_EQ(time.Rate(), 29u) << LtcText(time);
    EXPECT_NE(time.Frames(), 10u) << LtcText(time);
  }
  EXPECT_EQ(LtcText(times.back()), "29 0:1:1:19");
  CLtcDecoder other;
  EXPECT_TRUE(Decode(other, without.Samples()).empty());
}

// Fifteen seconds at 25 fps from 00:00:00:00, and the texts of its times.
struct Stream {
  std::vector<int32_t> samples;
  std::set<std::string> written;
};
Stream FifteenSeconds() {
  LtcWriter writer;
  Stream stream;
  for (uint32_t s = 0; s < 15; ++s)
    for (uint32_t f = 0; f < 25; ++f) {
      writer.Put(Frame(0, 0, s, f));
      stream.written.insert("25 0:0:" + std::to_string(s) + ":" + std::to_string(f));
    }
  stream.samples = writer.Samples();
  return stream;
}

TEST(LtcDecoder, BlocksPlayedAgainNeverYieldATimeThatWasNotSent) {
  // An audio stack that replays its ring on an underrun: before each block,
  // by chance 1 in 10, a stale copy of one of the blocks before it (the last
  // one, or any of the last eight) arrives first, and nobody says so.
  const Stream stream = FifteenSeconds();
  struct Case {
    size_t block;
    size_t depth;
  };
  // Periods of 2048 and 4096 samples (ordinary for ALSA and PipeWire) hold
  // two whole frames in a row, which confirm each other: they must not step
  // the time back either.
  for (const Case c : {Case{512, 1}, Case{512, 8}, Case{256, 8}, Case{1024, 4}, Case{2048, 8}, Case{4096, 8}}) {
    for (uint32_t seed = 1; seed <= 4; ++seed) {
      SCOPED_TRACE(testing::Message() << c.block << "-sample blocks, " << c.depth << " deep, seed " << seed);
      std::mt19937 chance(seed);
      std::vector<int32_t> played;
      for (size_t at = 0; at < stream.samples.size(); at += c.block) {
        if (at >= c.block && chance() % 10 == 0) {
          const size_t stale = at - c.block * (1 + chance() % std::min(c.depth, at / c.block));
          played.insert(played.end(), stream.samples.begin() + static_cast<long>(stale),
                        stream.samples.begin() + static_cast<long>(stale + c.block));
        }
        played.insert(played.end(), stream.samples.begin() + static_cast<long>(at),
                      stream.samples.begin() + static_cast<long>(std::min(at + c.block, stream.samples.size())));
      }
      CLtcDecoder decoder;
      decoder.SetSampleRate(48000);
      const std::vector<CTimeValue> times = Decode(decoder, played);
      for (const CTimeValue& time : times) ASSERT_TRUE(stream.written.count(LtcText(time))) << LtcText(time);
      // A period played again gives no new time: the time read last may come
      // once more, never twice more and never an earlier one.
      for (size_t i = 1; i < times.size(); ++i) {
        ASSERT_GE(times[i].ToUnits(1000), times[i - 1].ToUnits(1000)) << LtcText(times[i - 1]) << " then "
                                                                       << LtcText(times[i]);
        if (i >= 2 && times[i] == times[i - 1]) {
          ASSERT_NE(times[i - 1], times[i - 2]) << LtcText(times[i]) << " three times";
        }
      }
      // Frames between the splices still come through (with 256-sample
      // blocks a splice falls in most frames).
      EXPECT_GT(times.size(), stream.written.size() / 4);
    }
  }
}

TEST(LtcDecoder, AHeldFrameIsConfirmedOnlyByTheFrameOneFrameLengthAfterIt) {
  // Two frames whose digits follow each other amid the stream (as bits
  // garbled alike by a splice could) but with a replayed block between
  // them: neither is a time. Without the block they are a jump, confirmed.
  constexpr size_t kFrame = 80 * kCellSamples;
  for (const bool replayed : {true, false}) {
    SCOPED_TRACE(replayed);
    LtcWriter writer;
    for (uint32_t f = 0; f < 10; ++f) writer.Put(Frame(1, 0, 0, f));
    writer.Put(Frame(5, 5, 5, 5));
    writer.Put(Frame(5, 5, 5, 6));
    for (uint32_t f = 12; f < 20; ++f) writer.Put(Frame(1, 0, 0, f));
    std::vector<int32_t> samples = writer.Samples();
    if (replayed) {
      // 512 samples of the first one's data again, before its sync word.
      const auto first = samples.begin() + 10 * kFrame;
      const std::vector<int32_t> stale(first, first + 512);
      samples.insert(first + 64 * kCellSamples, stale.begin(), stale.end());
    }
    CLtcDecoder decoder;
    decoder.SetSampleRate(48000);
    std::set<std::string> read;
    for (const CTimeValue& time : Decode(decoder, samples)) read.insert(LtcText(time));
    EXPECT_EQ(read.count("25 5:5:5:5"), replayed ? 0u : 1u);
    EXPECT_EQ(read.count("25 5:5:5:6"), replayed ? 0u : 1u);
    EXPECT_EQ(read.count("25 1:0:0:19"), 1u);
  }
}

TEST(LtcDecoder, TheFirstTimeAfterADropOutIsAtMostOneFrameLate) {
  // 25 fps at 48 kHz: frames 0 to 49, a drop-out, frames 50 on. Frame 50's
  // sync word went before the drop-out, so 51 is the first that can be read;
  // it is held until 52 confirms it. The code is symmetric, or off centre
  // by half a step of libltc's 8-bit encoder, so that the decoder's DC
  // estimate keeps the envelope up through the first part of the silence.
  constexpr size_t kFrame = 80 * kCellSamples;
  for (const int32_t offset : {0, -128}) {
    for (const uint32_t silence_ms : {20u, 100u, 500u, 2000u}) {
      SCOPED_TRACE(testing::Message() << silence_ms << " ms, offset " << offset);
      LtcWriter before, after;
      for (uint32_t f = 0; f < 50; ++f) before.Put(Frame(2, 0, f / 25, f % 25));
      for (uint32_t f = 50; f < 60; ++f) after.Put(Frame(2, 0, f / 25, f % 25));
      for (int32_t& sample : before.Samples()) sample += offset;
      for (int32_t& sample : after.Samples()) sample += offset;
      std::vector<int32_t> samples = before.Samples();
      samples.insert(samples.end(), size_t{48} * silence_ms, 0);
      const size_t resumed = samples.size();
      samples.insert(samples.end(), after.Samples().begin(), after.Samples().end());
      CLtcDecoder decoder;
      decoder.SetSampleRate(48000);
      std::array<CTimeValue, 2> taken;
      std::string first;
      size_t reported_at = 0;
      for (size_t i = 0; i < samples.size() && first.empty(); ++i) {
        if (!decoder.PutSample(samples[i])) continue;
        const uint32_t count = decoder.TakeFrames(taken);
        if (count != 0 && i >= resumed) {
          first = LtcText(taken[0]);
          reported_at = i;
        }
      }
      EXPECT_EQ(first, "25 2:0:2:1");  // frame 51
      EXPECT_LE(reported_at, resumed + 3 * kFrame);  // when 52 ends
    }
  }
}

// Decodes 16-bit samples; answers each time reported as its index among
// the frames written (-1 for one never written).
std::vector<int> ReadIndices(CLtcDecoder& decoder, const std::vector<int16_t>& samples,
                             const std::vector<std::string>& written) {
  std::vector<int> read;
  std::array<CTimeValue, 2> taken;
  char text[32];
  for (int16_t sample : samples) {
    if (!decoder.PutSample(sample)) continue;
    const uint32_t count = decoder.TakeFrames(taken);
    for (uint32_t i = 0; i < count; ++i) {
      const CTimeValue& time = taken[i];
      std::snprintf(text, sizeof text, "%u %02u:%02u:%02u:%02u", time.Rate(), time.Hours(), time.Minutes(),
                    time.Seconds(), time.Frames());
      const auto at = std::find(written.begin(), written.end(), text);
      read.push_back(at == written.end() ? -1 : static_cast<int>(at - written.begin()));
    }
  }
  return read;
}

TEST(LtcDecoder, ACrackleOrAToneCostsAtMostTheFrameItCutAndOneMore) {
  // Four seconds at 48 kHz; part of it replaced by white noise or a 1 kHz
  // tone, from barely above the signal floor to full scale, 2 to 100 ms
  // long, starting at a frame's start or inside one. The noise's crossings
  // come every sample or two, the tone's every 24 samples (longer than a
  // 30 fps cell); what the decoder learns from them must not outlast them.
  struct Rate {
    uint32_t fps;
    uint32_t cell;
  };
  for (const Rate rate : {Rate{24, 25}, Rate{25, 24}, Rate{30, 20}}) {
    engine_test::LtcSignal signal(rate.fps, rate.cell);
    signal.Put(0, 0, 0, 0, 4 * rate.fps);
    const size_t frame = 80 * size_t{rate.cell};
    const size_t starts[] = {40 * frame, 40 * frame + 287, 52 * frame + 777};
    for (const bool tone : {false, true}) {
      for (const uint32_t ms : {2u, 10u, 20u, 50u, 100u}) {
        for (const int level : {300, 1600, 32767}) {
          for (const size_t start : starts) {
            SCOPED_TRACE(testing::Message() << rate.fps << " fps, " << ms << " ms of " << (tone ? "tone" : "noise")
                                            << " at +-" << level << " from " << start);
            std::vector<int16_t> samples = signal.Samples();
            std::mt19937 chance(ms * 7 + static_cast<uint32_t>(level));
            const size_t end = start + 48 * size_t{ms};
            for (size_t i = start; i < end; ++i)
              samples[i] = static_cast<int16_t>(
                  tone ? level * std::sin(2 * std::numbers::pi * static_cast<double>(i - start) / 48)
                       : static_cast<int>(chance() % (2 * static_cast<uint32_t>(level) + 1)) - level);
            CLtcDecoder decoder;
            decoder.SetSampleRate(48000);
            const std::vector<int> read = ReadIndices(decoder, samples, signal.Times());
            ASSERT_FALSE(read.empty());
            for (size_t i = 0; i < read.size(); ++i) {
              ASSERT_GE(read[i], 0) << "a time never written";
              if (i > 0) {
                ASSERT_GE(read[i], read[i - 1]) << "the time stepped back";
              }
            }
            // The first frame read after the noise or tone began is at most two
            // after the one in which it ends; reading goes on to the last frame.
            const auto after = std::upper_bound(read.begin(), read.end(), static_cast<int>(start / frame) - 1);
            ASSERT_NE(after, read.end());
            EXPECT_LE(*after, static_cast<int>(end / frame) + 2);
            EXPECT_EQ(read.back(), static_cast<int>(signal.Times().size()) - 1);
          }
        }
      }
    }
  }
}

TEST(LtcDecoder, EveryRateIsReadAtEverySampleRateFromEightKilohertz) {
  // Five seconds from 01:00:00:00; every frame after the first sync word is
  // read, labelled with its rate. At 8 kHz and 30 fps a cell is 3.3 samples
  // (3 or 4), a half cell 1 or 2: a run of zeros brings the average
  // interval close to 4, where a cell of 3 would pass for half a cell.
  for (const uint32_t fps : {24u, 25u, 30u}) {
    for (const uint32_t sample_rate : {8000u, 11025u, 12000u, 16000u, 44100u, 48000u}) {
      SCOPED_TRACE(testing::Message() << fps << " fps at " << sample_rate << " Hz");
      engine_test::LtcSignal signal = engine_test::LtcSignal::WithCell(fps, sample_rate, fps * 80);
      signal.Put(1, 0, 0, 0, 5 * fps);
      CLtcDecoder decoder;
      decoder.SetSampleRate(sample_rate);
      const std::vector<int> read = ReadIndices(decoder, signal.Samples(), signal.Times());
      std::vector<int> expected(signal.Times().size() - 1);
      std::iota(expected.begin(), expected.end(), 1);
      EXPECT_EQ(read, expected);
    }
  }
}

TEST(LtcDecoder, ASourceSentBackIsFollowedOnceItRunsLongerThanAnAudioPeriod) {
  // 25 fps at 48 kHz: 60 frames from 01:00:10:00, then the generator is
  // sent back to 01:00:00:00 and runs on. The earlier frames are taken once
  // they have run in time for longer than a period of audio can hold (8192
  // samples).
  engine_test::LtcSignal signal(25, 24);
  signal.Put(1, 0, 10, 0, 60);
  signal.Put(1, 0, 0, 0, 30);
  CLtcDecoder decoder;
  decoder.SetSampleRate(48000);
  const std::vector<int> read = ReadIndices(decoder, signal.Samples(), signal.Times());
  const auto last_of_first = std::find(read.begin(), read.end(), 59);
  ASSERT_NE(last_of_first, read.end());
  ASSERT_NE(last_of_first + 1, read.end());
  // 8192 samples are 4.3 frames: the sixth frame of the second run at the latest.
  EXPECT_GE(last_of_first[1], 60);
  EXPECT_LE(last_of_first[1], 65);
  EXPECT_TRUE(std::is_sorted(last_of_first + 1, read.end()));
  EXPECT_EQ(read.back(), 89);
}

TEST(LtcDecoder, ReversedTapeSilenceAndAWeakSignalYieldNothing) {
  LtcWriter writer;
  for (uint32_t f = 0; f < 10; ++f) writer.Put(Frame(3, 4, 5, f));
  std::vector<int32_t> reversed = writer.Samples();
  std::reverse(reversed.begin(), reversed.end());
  std::vector<int32_t> weak = writer.Samples();
  for (int32_t& sample : weak) sample /= 700;  // envelope below the floor
  std::vector<int32_t> silence(48000, 0);
  for (const auto* samples : {&reversed, &weak, &silence}) {
    CLtcDecoder decoder;
    EXPECT_TRUE(Decode(decoder, *samples).empty());
    EXPECT_FALSE(decoder.InFrame());
  }
}

TEST(LtcDecoder, LevelIsAboutZeroDbAtFullScaleAndFloorsAtSilence) {
  CLtcDecoder decoder;
  EXPECT_EQ(decoder.LevelDb(), CLtcDecoder::kSilenceDb);  // envelope 0 after Reset
  for (int i = 0; i < 4800; ++i) decoder.PutSample((i / 10) % 2 ? 32767 : -32768);
  EXPECT_GE(decoder.LevelDb(), -1);
  EXPECT_LE(decoder.LevelDb(), 0);
  // The envelope's 1/64 decay stops at 63: silence after a signal reads
  // about -90 dB.
  for (int i = 0; i < 48000; ++i) decoder.PutSample(0);
  EXPECT_LE(decoder.LevelDb(), -90);
  decoder.Reset();
  decoder.PutSample(1);  // a tiny envelope: the logarithm is below the floor
  EXPECT_EQ(decoder.LevelDb(), CLtcDecoder::kSilenceDb);
}

TEST(LtcDecoder, BlocksOfAnyFormatFeedWholeFramesOnly) {
  LtcWriter writer;
  for (uint32_t f = 0; f < 4; ++f) writer.Put(Frame(5, 6, 7, f));
  // Stereo 24-bit little-endian, the two channels alike; a trailing partial
  // frame is left out.
  std::vector<uint8_t> bytes;
  for (int32_t sample : writer.Samples())
    for (int channel = 0; channel < 2; ++channel) {
      bytes.push_back(0);
      bytes.push_back(static_cast<uint8_t>(sample & 0xFF));
      bytes.push_back(static_cast<uint8_t>((sample >> 8) & 0xFF));
    }
  bytes.push_back(0x7F);
  CSampleConv conv;
  ASSERT_TRUE(conv.Select(CSampleConv::kLittleEndian, true, 24, 2, CSampleConv::kAllChannels));
  CLtcDecoder decoder;
  std::vector<CTimeValue> times;
  const uint32_t taken = decoder.PutBlock(bytes, conv, [&](const CTimeValue& time) { times.push_back(time); });
  EXPECT_EQ(taken, 3u);
  ASSERT_EQ(times.size(), 3u);
  EXPECT_EQ(times.back().Frames(), 3u);
}

}  // namespace
