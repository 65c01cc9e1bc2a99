#include "engine/timecode/ltc_decoder.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

constexpr uint32_t kSyncWord = 0xBFFC;     // 0011 1111 1111 1101 as received into bit 15
constexpr uint32_t kWeakEnvelope = 2048;   // at or below: no usable signal
constexpr uint32_t kFrameBits = 64;        // data bits after the sync word
constexpr uint32_t kSettleTransitions = 32;  // fast averaging after Reset: about a sync word's worth
constexpr uint8_t kDropFrameFlag = 0x04;   // bit 10: byte 1, bit 2
constexpr uint32_t kWordBits = 80;         // a whole frame: data bits and sync word
// A confirming frame ends one frame length after the held one, within this
// part of it (5 bits): a block of audio played twice or lost shifts it by far
// more, the wow of a tape by far less.
constexpr uint32_t kStepTolerance = 16;
// Samples in the longest period an audio stack delivers at once (ALSA and
// PipeWire use 256 to 8192): a period played again holds less than this of
// frames in a row.
constexpr uint32_t kLongestPeriod = 8192;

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
  Resettle();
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
  m_top_frame = 0;
  m_frame_samples = 0;
  m_sample_clock = 0;
  m_last = {};
  m_have_last = false;
  m_breaks = 0;
  m_rate_breaks = 0;
  m_held = false;
  m_reported = {};
  m_have_reported = false;
  m_back_run = false;
  m_back_since = 0;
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

void CLtcDecoder::Resettle() noexcept {
  m_settling = kSettleTransitions;
  // From below: the intervals' average is never longer than a cell, and
  // where the cells are being read right three quarters of it stays below
  // them too, so they go on being read through the settling.
  m_cell_avg = m_avg;
  m_unsynced = 0;
}

bool CLtcDecoder::PutSample(int32_t sample) noexcept {
  ++m_sample_clock;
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
  // Every cell starts with a transition, so none for three average intervals
  // (one and a half cells or more) means the code stopped: a drop-out
  // whose fade, or a DC offset, keeps the envelope up. Its length must not
  // reach the average, which would then take the next frames' cells for
  // half cells; the decoder waits for a sync word again.
  // While the average settles it cannot tell how long is too long; the
  // longest cell LTC can have at the sample rate, when known, does.
  const bool stopped = m_settling == 0 ? m_interval > 3 * (m_avg / 128)
                                       : m_longest_cell != 0 && m_interval > m_longest_cell;
  if (stopped) {
    m_bit_counter = -1;
    m_cell = 0;
    m_interval = 0;
    m_bit_value = 0;
    // The average itself may be what stops the cells: a crackle's crossings
    // come every sample or two and drag it down to them, and from then on
    // every real interval is too long to reach it. It settles afresh on the
    // transitions that come next, as after Reset.
    Resettle();
    return false;
  }
  if (m_bit_counter >= 0) ++m_frame_samples;
  const int32_t threshold = static_cast<int32_t>(m_envelope / 1024);
  if ((y ^ m_polarity) >= -threshold) return false;
  m_polarity = ~m_polarity;
  // A fresh average settles on the stream within a few bits (1/8 steps on
  // the same x128 scale), so the first sync word is not missed; then 1/128.
  const bool settling = m_settling != 0;
  if (settling) {
    --m_settling;
    m_avg = m_avg - m_avg / 8 + m_interval * 16;
    // No interval is longer than a cell: a longer one lifts the cells'
    // average an eighth of the way to it. Settling from below on a stream
    // with more ones than zeros, it would otherwise stay at the intervals'
    // average and take every half cell for a cell.
    if (m_interval * 128 > m_cell_avg) m_cell_avg += (m_interval * 128 - m_cell_avg) / 8;
  } else {
    m_avg = m_avg - m_avg / 128 + m_interval;
  }
  m_cell += m_interval;
  m_interval = 0;
  // A half cell ends before the average interval, which lies between a half
  // cell and a whole one by the share of ones. In a run of zeros it nears
  // the cell itself, which at a low sample rate (3.3 samples a cell at 8 kHz
  // and 30 fps) often lasts a sample less: a half cell also ends before
  // three quarters of the cells' own average length.
  if (m_cell * 128 < m_avg && m_cell * 128 * 4 < m_cell_avg * 3) {
    m_bit_value ^= 0x8000;
    return false;
  }
  m_cell_avg = settling ? m_cell_avg - m_cell_avg / 8 + m_cell * 16 : m_cell_avg - m_cell_avg / 128 + m_cell;
  m_shift = (m_shift >> 1) | m_bit_value;
  m_cell = 0;
  m_bit_value = 0;
  if (m_bit_counter < 0) {
    if (m_shift == kSyncWord) {
      m_bit_counter = 0;
      m_frame_samples = 0;
      m_unsynced = 0;
    } else if (++m_unsynced > 2 * kWordBits) {
      // Two frames' worth of cells and no sync word: the cells' average
      // may have settled on pairs of cells (two cells in a row taken for
      // one lift it further). It settles again from nothing.
      Resettle();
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

bool CLtcDecoder::ParityValid(std::span<const uint8_t, 8> data) noexcept {
  int ones = 0;
  for (uint8_t byte : data) ones += std::popcount(byte);
  return ones % 2 == 1;
}

void CLtcDecoder::UpdateRate(uint32_t seconds, uint32_t frames, bool drop_frame, bool flag_steady,
                             uint32_t frame_samples, uint32_t previous_samples) noexcept {
  if (flag_steady) {
    if (drop_frame) {
      m_stream_rate = 29;
      return;
    }
    if (m_stream_rate == 29) m_stream_rate = 30;  // the flag went away
  } else if (m_stream_rate == 29) {
    return;  // a flag gone from one frame only
  }
  // The rate the frame's length gives at the sample rate, when both are known.
  m_top_frame = std::max(m_top_frame, frames);
  uint32_t length_rate = 0;
  uint32_t nearest_rate = 0;
  if (m_sample_rate != 0 && frame_samples != 0) {
    // 64 of a frame's 80 bits lie between the sync word and the frame's end.
    const uint64_t centi_fps = uint64_t{m_sample_rate} * 400 / (uint64_t{frame_samples} * 5);
    // Within about 2 % of a rate (23.976 and 29.97 included); between them a
    // stretched frame (a few samples played twice) tells nothing.
    if (centi_fps >= 2340 && centi_fps <= 2440) length_rate = 24;
    if (centi_fps >= 2460 && centi_fps <= 2550) length_rate = 25;
    if (centi_fps >= 2930 && centi_fps <= 3060) length_rate = 30;
    // Code played off speed (24 fps 1.1 times as fast, 25 fps 0.9 times)
    // lies between them: the rate whose frame is nearest in length, when the
    // frame before it was as long (a block played twice stretches one frame
    // only), and none that a frame number seen rules out.
    const uint32_t other = previous_samples > frame_samples ? previous_samples - frame_samples
                                                            : frame_samples - previous_samples;
    if (length_rate == 0 && previous_samples != 0 && other <= frame_samples / 64 + 2) {
      uint64_t nearest_off = UINT64_MAX;
      for (const uint32_t rate : {24u, 25u, 30u}) {
        if (rate <= m_top_frame) continue;
        // |frame length - sample rate / rate| on a scale of 1 / 600 of a rate.
        const uint64_t length = uint64_t{frame_samples} * 5 * rate;
        const uint64_t nominal = uint64_t{m_sample_rate} * 4;
        const uint64_t off = (length > nominal ? length - nominal : nominal - length) * (600 / rate);
        if (off < nearest_off) {
          nearest_off = off;
          nearest_rate = rate;
        }
      }
    }
  }
  // A second counts only when the next one follows it from its frame 0, so a
  // cut in the tape does not pass for a short second; nor does one whose
  // last frame was cut out cleanly, when the frames' length says otherwise.
  if (static_cast<int32_t>(seconds) != m_second_seen) {
    if (m_second_seen >= 0 && frames == 0 && seconds == (static_cast<uint32_t>(m_second_seen) + 1) % 60) {
      const uint32_t rate = RateFromHighestFrame(m_max_frame);
      if (rate != 0 && (length_rate == 0 || length_rate == rate)) {
        m_stream_rate = rate;
        m_second_rate = true;
      }
    }
    m_second_seen = static_cast<int32_t>(seconds);
    m_max_frame = frames;
  } else {
    m_max_frame = std::max(m_max_frame, frames);
  }
  if (!m_second_rate && length_rate != 0) m_stream_rate = length_rate;
  if (!m_second_rate && nearest_rate != 0) m_stream_rate = nearest_rate;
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

bool CLtcDecoder::SameTime(const Digits& a, const Digits& b) noexcept {
  return a.hours == b.hours && a.minutes == b.minutes && a.seconds == b.seconds && a.frames == b.frames;
}

bool CLtcDecoder::Earlier(const Digits& a, const Digits& b) noexcept {
  // Frames counted on one scale (every rate numbers them below 30); a time
  // more than half a day behind lies ahead, across midnight.
  const auto count = [](const Digits& d) { return ((d.hours * 60 + d.minutes) * 60 + d.seconds) * 30 + d.frames; };
  constexpr uint32_t kHalfDay = 12 * 60 * 60 * 30;
  const uint32_t now = count(a);
  const uint32_t last = count(b);
  return now < last && last - now <= kHalfDay;
}

bool CLtcDecoder::FollowsInTime(const Digits& before, const Digits& next) noexcept {
  if (next.breaks != before.breaks || next.samples == 0) return false;
  // `samples` spans the 64 data bits after the sync word.
  const uint32_t length = next.samples * kWordBits / kFrameBits;
  const uint32_t elapsed = next.end_sample - before.end_sample;
  const uint32_t off = elapsed > length ? elapsed - length : length - elapsed;
  return off <= length / kStepTolerance;
}

CTimeValue CLtcDecoder::Report(const Digits& digits, bool follows, bool flag_steady) noexcept {
  if (!follows || digits.breaks != m_rate_breaks) {
    // Frames or samples were lost since the second began: it must not pass
    // for a short one.
    m_rate_breaks = digits.breaks;
    m_second_seen = -1;
    m_max_frame = 0;
  }
  UpdateRate(digits.seconds, digits.frames, digits.drop_frame, flag_steady, digits.samples, digits.previous_samples);
  CTimeValue time;
  time.Init(m_stream_rate);
  time.Set(digits.hours, digits.minutes, digits.seconds, digits.frames);
  return time;
}

uint32_t CLtcDecoder::TakeFrames(std::span<CTimeValue, 2> times) noexcept {
  if (!DigitsValid(m_data) || !ParityValid(m_data)) return 0;
  Digits digits;
  digits.frames = (m_data[0] & 15u) + 10u * (m_data[1] & 3u);
  digits.seconds = (m_data[2] & 15u) + 10u * (m_data[3] & 7u);
  digits.minutes = (m_data[4] & 15u) + 10u * (m_data[5] & 7u);
  digits.hours = (m_data[6] & 15u) + 10u * (m_data[7] & 3u);
  digits.drop_frame = (m_data[1] & kDropFrameFlag) != 0;
  digits.samples = m_frame_samples;
  digits.breaks = m_breaks;
  digits.end_sample = m_sample_clock;
  // A held frame is confirmed only by the frame after it in time as well;
  // a frame lost between two (its bits garbled) ends a second for the rate.
  const bool in_time = m_have_last && FollowsInTime(m_last, digits);
  // The same time again counts only one frame length later (a generator
  // holding still), never when a replayed block brings it back.
  const bool again = m_have_last && SameTime(m_last, digits);
  const bool follows = m_have_last && Follows(m_last, digits) && ((!m_held && !again) || in_time);
  const Digits before = m_last;
  const bool confirms_held = m_held;
  m_last = digits;
  m_have_last = true;
  if (!follows) {
    // A start, a jump, or bits from both sides of a splice: wait for the next.
    m_held = true;
    m_back_run = false;
    return 0;
  }
  // Frames before the time reported last: a source sent back, or a period
  // of audio played again. A replayed period holds whole frames in a row, so
  // they confirm each other; only a run longer than any period is the
  // source's own. Until then each frame must follow in time.
  if (m_have_reported && (Earlier(digits, m_reported) || (confirms_held && Earlier(before, m_reported)))) {
    if (!m_back_run) {
      m_back_run = true;
      m_back_since = confirms_held ? before.end_sample : digits.end_sample;
    }
    if (digits.end_sample - m_back_since < kLongestPeriod) {
      m_held = true;
      return 0;
    }
    m_held = false;
    m_back_run = false;
    digits.samples = 0;  // the run's spacing was checked, not this frame's length
    times[0] = Report(digits, false, false);
    m_reported = digits;
    return 1;
  }
  m_back_run = false;
  m_held = false;
  uint32_t count = 0;
  // A frame's length counts for the rate only where the spacing to the frame
  // before bears it out (a replayed block inside it would stretch it); the
  // confirming frame's spacing bears out the held one's.
  const bool flag_steady = in_time && before.drop_frame == digits.drop_frame;
  // Off speed, the lengths of two frames in a row give the rate.
  if (in_time) digits.previous_samples = before.samples;
  if (confirms_held) {
    Digits held = before;
    held.samples = digits.samples;
    held.previous_samples = digits.previous_samples;
    times[count++] = Report(held, false, flag_steady);  // it did not follow the frame before it
  }
  if (!in_time) digits.samples = 0;
  times[count++] = Report(digits, in_time, flag_steady);
  m_reported = digits;
  m_have_reported = true;
  return count;
}

int CLtcDecoder::LevelDb() const noexcept {
  if (m_envelope == 0) return kSilenceDb;  // log10(0) would be -infinity
  const double db = 20.0 * std::log10(static_cast<double>(m_envelope) / 2097152.0);
  return db <= kSilenceDb ? kSilenceDb : static_cast<int>(db);
}
