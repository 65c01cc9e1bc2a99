// Decodes linear timecode (SMPTE LTC: 80-bit frames in biphase-mark code)
// from audio samples on a 16-bit signed scale, one sample at a time.
// Per sample: the DC estimate (sum / 16384) is removed; an envelope (decaying
// by 1/64 per sample) tracks the magnitude, and at 2048 or less the signal is
// lost and the decoder waits for a sync word again; so it does when no
// transition came for three average intervals (the code stopped, though a
// fade or a DC offset holds the envelope up), and that wait never enters
// the average; the average then settles afresh (noise drags it down to the
// noise's own crossings, after which no real interval would reach it), with
// the longest cell LTC can have at the sample rate as its limit meanwhile. A crossing to the other side by more than envelope / 1024 is
// a transition; one closer to the cell's start than the running average
// interval and than three quarters of the running average cell length is a
// mid-cell one (a "1" bit), otherwise the cell ends and its bit enters a
// 16-bit shift register. The cells' average settles afresh with the
// intervals' (from the intervals' average, lifted by intervals longer than
// it), and when two frames' worth of cells bring no sync word. The sync word
// 0011 1111 1111 1101 starts a frame; the next 64 bits are its data bytes.
// Played backwards the sync word arrives reversed and never starts a frame.
// Frames are checked digit by digit (units at most 9, tens in range, hours
// below 24) and by the phase correction bit, which gives every 80-bit word an
// even count of zeros (the 64 data bits an odd count of ones); a frame that
// fails is dropped. A frame is reported only when it follows the one reported
// before it (the same or the next frame number, or frame 0 of the next
// second; drop-frame minutes start at 2): the first frame after a start, a
// jump or lost samples is held until the next one confirms it, and both are
// reported then. A confirming frame must follow the held one in time too: it
// ends one frame length (measured on its own bits) after it, give or take a
// sixteenth, with no Break between. Bits assembled across a splice in the
// audio (lost samples, or a block the audio stack played twice) thus never
// pass for a time. A frame before the one reported last (a stale period of
// audio played again holds whole frames that confirm each other) is reported
// only once its run has gone on in time for longer than any audio period
// (8192 samples); the same time again only one frame length later. Break() tells the decoder that samples were lost: the bits
// before and after cannot form one frame. The stream's rate is taken from
// the highest frame number seen within the last second of frames and the
// drop-frame flag: 24, 25, 29 (29.97 drop-frame) or 30. The flag changes the
// rate only when two frames in a row, in time, agree on it: two bits garbled
// together can pass the correction bit, but not twice alike.
// Until a whole second has been seen, the length of the frame in samples
// and the sample rate (when given) tell 24, 25 and 30 apart; off speed, the
// one whose frame is nearest in length to two frames in a row alike, above
// the highest frame number seen.
// Integer arithmetic only, no allocation. One thread at a time.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "engine/timecode/sample_conv.h"
#include "engine/timecode/time_value.h"

class CLtcDecoder {
 public:
  static constexpr int kSilenceDb = -96;  // level of an envelope too small for a logarithm
  // Bits a second below which no LTC runs: 24 fps (1920) played a fifth slow.
  static constexpr uint32_t kSlowestBitRate = 1536;
  static constexpr uint32_t kMaxInputGain = 1000;  // percent: +20 dB; a 16-bit sample times it fits in 32 bits

  CLtcDecoder() noexcept { Reset(); }

  // Waits for a sync word with every sum and average cleared; the stream's
  // rate and the last frame are forgotten (30 until frames say otherwise).
  void Reset() noexcept;
  // Samples were lost before the next one: the bits collected so far are
  // dropped and the decoder waits for a sync word; level and averages go on.
  void Break() noexcept;
  // The sample rate of the stream (0: unknown), for the first second's rate.
  void SetSampleRate(uint32_t sample_rate) noexcept {
    m_sample_rate = sample_rate;
    m_longest_cell = sample_rate / kSlowestBitRate;
  }
  // Gain in percent applied to the samples PutBlock reads (100: none), for
  // the part of the input gain the device cannot give.
  void SetInputGain(uint32_t percent) noexcept { m_input_gain = std::min<uint32_t>(percent, kMaxInputGain); }
  // Feeds every whole audio frame of `bytes` through `conv`; calls
  // `on_frame(const CTimeValue&)` for each frame reported (see TakeFrames),
  // oldest first. Returns the count of frames reported.
  template <class OnFrame>
  uint32_t PutBlock(std::span<const uint8_t> bytes, const CSampleConv& conv, OnFrame&& on_frame) {
    const size_t stride = conv.Stride();
    uint32_t taken = 0;
    std::array<CTimeValue, 2> times;
    for (size_t pos = 0; stride != 0 && bytes.size() - pos >= stride; pos += stride) {
      int32_t sample = conv.Read(bytes.data() + pos);
      if (m_input_gain != 100) sample = sample * static_cast<int32_t>(m_input_gain) / 100;
      if (!PutSample(sample)) continue;
      const uint32_t count = TakeFrames(times);
      for (uint32_t i = 0; i < count; ++i) on_frame(static_cast<const CTimeValue&>(times[i]));
      taken += count;
    }
    return taken;
  }
  // Feeds one sample (clamped to the 16-bit range); true when it completed a frame of 64 data bits (its
  // digits not yet checked).
  bool PutSample(int32_t sample) noexcept;
  // The 64 data bits of the last frame, least significant bit first.
  std::span<const uint8_t, 8> Data() const noexcept { return m_data; }
  // Whether the last frame's digits form a time (units at most 9, tens in
  // range, hours below 24).
  static bool DigitsValid(std::span<const uint8_t, 8> data) noexcept;
  // Whether the phase correction bit is right: the 64 data bits hold an odd
  // count of ones (with the sync word's 13, an even count in the word).
  static bool ParityValid(std::span<const uint8_t, 8> data) noexcept;
  // Takes a completed frame and answers how many times it reports, oldest
  // first in `times`, each labelled with the stream's rate: none for invalid
  // digits or a frame held until the next confirms it; one for a frame that
  // follows the last; two when it confirms a held frame.
  uint32_t TakeFrames(std::span<CTimeValue, 2> times) noexcept;
  // The stream's rate code as the frames show it: 24, 25, 29 or 30.
  uint32_t StreamRate() const noexcept { return m_stream_rate; }
  // trunc(20 log10(envelope / 2^21)), a full-scale square being about 0 dB;
  // never below kSilenceDb (digital silence has an envelope of 0).
  int LevelDb() const noexcept;
  // Whether a sync word was seen and the data bits are being collected.
  bool InFrame() const noexcept { return m_bit_counter >= 0; }

 private:
  uint32_t m_bit_value = 0;   // 0 or 0x8000: a mid-cell transition was seen
  uint32_t m_shift = 0;       // the last 16 bits, the newest in bit 15
  int32_t m_polarity = 0;     // 0 or all ones: the side last crossed to
  uint32_t m_avg = 0;         // running average transition interval x 128
  uint32_t m_cell_avg = 0;    // running average bit cell length x 128
  uint32_t m_unsynced = 0;    // cells since the last sync word, while waiting for one
  uint32_t m_settling = 0;    // transitions left that average with 1/8 steps
  uint32_t m_cell = 0;        // samples since the start of the bit cell
  uint32_t m_interval = 0;    // samples since the last transition
  uint32_t m_envelope = 0;    // running magnitude sum, decays by 1/64
  int32_t m_bit_counter = -1;  // -1 waiting for a sync word, else bits received
  int32_t m_dc_sum = 0;       // running sum for the DC estimate
  std::array<uint8_t, 8> m_data{};
  // Rate detection: the highest frame number in the current second and the
  // one before, and the seconds field that opened the current second.
  uint32_t m_stream_rate = 30;
  int32_t m_second_seen = -1;
  uint32_t m_max_frame = 0;
  bool m_second_rate = false;   // a whole second has given the rate
  uint32_t m_top_frame = 0;     // the highest frame number reported since Reset
  uint32_t m_sample_rate = 0;
  uint32_t m_longest_cell = 0;   // samples; 0 while the sample rate is unknown
  uint32_t m_input_gain = 100;
  uint32_t m_frame_samples = 0;  // samples since the sync word
  uint32_t m_sample_clock = 0;   // samples fed since Reset (wraps; compared by difference)

  // A frame's digits, and its length in samples for the rate.
  struct Digits {
    uint32_t hours = 0;
    uint32_t minutes = 0;
    uint32_t seconds = 0;
    uint32_t frames = 0;
    bool drop_frame = false;
    uint32_t samples = 0;
    uint32_t previous_samples = 0;  // the frame before's `samples`, when it ended one frame length before
    uint32_t breaks = 0;  // Break calls before it was decoded
    uint32_t end_sample = 0;  // the sample clock when its last bit ended
  };
  // The frame decoded last (valid digits); `m_held`: not yet reported,
  // waiting for the next one to confirm it.
  Digits m_last;
  bool m_have_last = false;
  bool m_held = false;
  // The frame reported last, and a run of frames before it (not yet
  // reported) with the sample clock at the end of its first frame.
  Digits m_reported;
  bool m_have_reported = false;
  bool m_back_run = false;
  uint32_t m_back_since = 0;
  uint32_t m_breaks = 0;       // Break calls since Reset
  uint32_t m_rate_breaks = 0;  // the count when the rate's current second began

  // Settles the averages afresh on the transitions that come next.
  void Resettle() noexcept;
  static bool Follows(const Digits& before, const Digits& next) noexcept;
  static bool SameTime(const Digits& a, const Digits& b) noexcept;
  // Whether `a` lies before `b` (by at most half a day).
  static bool Earlier(const Digits& a, const Digits& b) noexcept;
  // Whether `next` ended one frame length after `before`, no samples lost.
  static bool FollowsInTime(const Digits& before, const Digits& next) noexcept;
  // Updates the rate with a reported frame (`follows`: it followed the frame
  // decoded before it, one frame length later; `flag_steady`: its neighbour
  // in time carries the same drop-frame flag) and answers its time.
  CTimeValue Report(const Digits& digits, bool follows, bool flag_steady) noexcept;
  void UpdateRate(uint32_t seconds, uint32_t frames, bool drop_frame, bool flag_steady,
                  uint32_t frame_samples, uint32_t previous_samples) noexcept;
};
