#include "engine/timecode/ltc_decoder.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kSyncWord = 0xBFFC;     // 0011 1111 1111 1101 as received into bit 15
constexpr uint32_t kWeakEnvelope = 2048;   // at or below: no usable signal
constexpr uint32_t kFrameBits = 64;        // data bits after the sync word
constexpr uint32_t kSettleTransitions = 32;  // fast averaging after Reset: about a sync word's worth
constexpr uint8_t kDropFrameFlag = 0x04;   // bit 10: byte 1, bit 2

// The rate a second's highest frame number shows; 0 when it shows none.
uint32_t RateFromHighestFrame(uint32_t highest) noexcept {
  switch (highest) {
    case 23: return 24;
    case 24: return 25;
    case 29: return 30;
    default: return 0;
  }
}

}  // namespace

void CLtcDecoder::Reset() noexcept {
  m_bit_value = 0;
  m_shift = 0;
  m_polarity = 0;
  m_avg = 0;
  m_settling = kSettleTransitions;
  m_cell = 0;
  m_interval = 0;
  m_envelope = 0;
  m_bit_counter = -1;
  m_dc_sum = 0;
  m_data = {};
  m_stream_rate = 30;
  m_second_seen = -1;
  m_max_frame = 0;
  m_second_rate = false;
  m_frame_samples = 0;
  m_last = {};
  m_have_last = false;
  m_breaks = 0;
  m_rate_breaks = 0;
  m_held = false;
}

void CLtcDecoder::Break() noexcept {
  ++m_breaks;
  m_bit_counter = -1;
  m_shift = 0;
  m_cell = 0;
  m_interval = 0;
  m_bit_value = 0;
  m_frame_samples = 0;
}

bool CLtcDecoder::PutSample(int32_t sample) noexcept {
  const int32_t x = std::clamp<int32_t>(sample, -32768, 32767);
  const int32_t dc = m_dc_sum / 16384;
  const int32_t y = x - dc;
  m_dc_sum += y;
  m_envelope = m_envelope - m_envelope / 64 + static_cast<uint32_t>(y < 0 ? -y : y);
  if (m_envelope <= kWeakEnvelope) {
    m_bit_counter = -1;
    m_cell = 0;
    m_interval = 0;
    m_bit_value = 0;
    return false;
  }
  ++m_interval;
  if (m_bit_counter >= 0) ++m_frame_samples;
  const int32_t threshold = static_cast<int32_t>(m_envelope / 1024);
  if ((y ^ m_polarity) >= -threshold) return false;
  m_polarity = ~m_polarity;
  // A fresh average settles on the stream within a few bits (1/8 steps on
  // the same x128 scale), so the first sync word is not missed; then 1/128.
  if (m_settling != 0) {
    --m_settling;
    m_avg = m_avg - m_avg / 8 + m_interval * 16;
  } else {
    m_avg = m_avg - m_avg / 128 + m_interval;
  }
  m_cell += m_interval;
  m_interval = 0;
  if (m_cell < m_avg / 128) {
    m_bit_value ^= 0x8000;
    return false;
  }
  m_shift = (m_shift >> 1) | m_bit_value;
  m_cell = 0;
  m_bit_value = 0;
  if (m_bit_counter < 0) {
    if (m_shift == kSyncWord) {
      m_bit_counter = 0;
      m_frame_samples = 0;
    }
    return false;
  }
  ++m_bit_counter;
  if (m_bit_counter % 8 == 0) m_data[static_cast<size_t>(m_bit_counter / 8 - 1)] = static_cast<uint8_t>((m_shift >> 8) & 0xFF);
  if (m_bit_counter < static_cast<int32_t>(kFrameBits)) return false;
  m_bit_counter = -1;
  return true;
}

bool CLtcDecoder::DigitsValid(std::span<const uint8_t, 8> data) noexcept {
  for (size_t units : {0u, 2u, 4u, 6u}) {
    if ((data[units] & 15) > 9) return false;
  }
  if ((data[1] & 3) == 3) return false;
  if ((data[3] & 7) > 5 || (data[5] & 7) > 5) return false;
  if ((data[7] & 3) == 3) return false;
  return (data[6] & 15) + 10 * (data[7] & 3) < 24;
}

void CLtcDecoder::UpdateRate(uint32_t seconds, uint32_t frames, bool drop_frame, uint32_t frame_samples) noexcept {
  if (drop_frame) {
    m_stream_rate = 29;
    return;
  }
  if (m_stream_rate == 29) m_stream_rate = 30;  // the flag went away
  // A second counts only when the next one follows it from its frame 0, so a
  // cut in the tape does not pass for a short second.
  if (static_cast<int32_t>(seconds) != m_second_seen) {
    if (m_second_seen >= 0 && frames == 0 && seconds == (static_cast<uint32_t>(m_second_seen) + 1) % 60) {
      if (const uint32_t rate = RateFromHighestFrame(m_max_frame)) {
        m_stream_rate = rate;
        m_second_rate = true;
      }
    }
    m_second_seen = static_cast<int32_t>(seconds);
    m_max_frame = frames;
  } else {
    m_max_frame = std::max(m_max_frame, frames);
  }
  if (!m_second_rate && m_sample_rate != 0 && frame_samples != 0) {
    // 64 of a frame's 80 bits lie between the sync word and the frame's end.
    const uint64_t centi_fps = uint64_t{m_sample_rate} * 400 / (uint64_t{frame_samples} * 5);
    if (centi_fps >= 2000 && centi_fps <= 3500) m_stream_rate = centi_fps < 2450 ? 24 : centi_fps < 2750 ? 25 : 30;
  }
  // A frame number the rate cannot hold raises it.
  if (frames >= m_stream_rate) m_stream_rate = frames >= 25 ? 30 : 25;
}

bool CLtcDecoder::Follows(const Digits& before, const Digits& next) noexcept {
  // The same frame again (a generator holding still) or the next one.
  if (next.hours == before.hours && next.minutes == before.minutes && next.seconds == before.seconds)
    return next.frames == before.frames || next.frames == before.frames + 1;
  uint32_t seconds = before.seconds + 1;
  uint32_t minutes = before.minutes;
  uint32_t hours = before.hours;
  if (seconds == 60) {
    seconds = 0;
    if (++minutes == 60) {
      minutes = 0;
      if (++hours == 24) hours = 0;
    }
  }
  if (next.hours != hours || next.minutes != minutes || next.seconds != seconds) return false;
  // Drop-frame counting skips frames 0 and 1 at each minute but every tenth.
  const uint32_t first = next.drop_frame && seconds == 0 && minutes % 10 != 0 ? 2 : 0;
  // A second ends at frame 23 (24 fps) or later.
  return next.frames == first && before.frames >= 23;
}

CTimeValue CLtcDecoder::Report(const Digits& digits, bool follows) noexcept {
  if (!follows || digits.breaks != m_rate_breaks) {
    // Frames or samples were lost since the second began: it must not pass
    // for a short one.
    m_rate_breaks = digits.breaks;
    m_second_seen = -1;
    m_max_frame = 0;
  }
  UpdateRate(digits.seconds, digits.frames, digits.drop_frame, digits.samples);
  CTimeValue time;
  time.Init(m_stream_rate);
  time.Set(digits.hours, digits.minutes, digits.seconds, digits.frames);
  return time;
}

uint32_t CLtcDecoder::TakeFrames(std::span<CTimeValue, 2> times) noexcept {
  if (!DigitsValid(m_data)) return 0;
  Digits digits;
  digits.frames = (m_data[0] & 15u) + 10u * (m_data[1] & 3u);
  digits.seconds = (m_data[2] & 15u) + 10u * (m_data[3] & 7u);
  digits.minutes = (m_data[4] & 15u) + 10u * (m_data[5] & 7u);
  digits.hours = (m_data[6] & 15u) + 10u * (m_data[7] & 3u);
  digits.drop_frame = (m_data[1] & kDropFrameFlag) != 0;
  digits.samples = m_frame_samples;
  digits.breaks = m_breaks;
  const bool follows = m_have_last && Follows(m_last, digits);
  const Digits before = m_last;
  const bool confirms_held = m_held;
  m_last = digits;
  m_have_last = true;
  if (!follows) {
    // A start, a jump, or bits from both sides of a splice: wait for the next.
    m_held = true;
    return 0;
  }
  m_held = false;
  uint32_t count = 0;
  if (confirms_held) times[count++] = Report(before, false);  // it did not follow the frame before it
  times[count++] = Report(digits, true);
  return count;
}

int CLtcDecoder::LevelDb() const noexcept {
  if (m_envelope == 0) return kSilenceDb;  // log10(0) would be -infinity
  const double db = 20.0 * std::log10(static_cast<double>(m_envelope) / 2097152.0);
  return db <= kSilenceDb ? kSilenceDb : static_cast<int>(db);
}
