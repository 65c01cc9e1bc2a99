// The Recorder's crossfade between the live input and the playback, and the
// level a channel edit forces on the frames it sends.
// The fade level runs from 0 (live input) to 1 (playback): each frame moves
// it towards its end by elapsed / remaining of the way left, so the fade
// ends on time whatever the frame rate, and a change of the fade time while
// a fade runs moves its end by the same difference. A frame in between mixes
// the two frames byte by byte (rounded half away from zero; a byte past a
// frame's length counts as 0). Frames of an alternate start code carrying
// data are not levels and pass untouched.
// Worker thread, under the work lock (the fade time may be set from the main
// thread under it).
#pragma once

#include <cstdint>

class CDmxFrame;

class CRecFade {
 public:
  static constexpr uint32_t kMaxFadeMs = 3'600'000;  // an hour: past any show's need, far from overflow

  // Seconds, truncated to milliseconds and capped at kMaxFadeMs; not a
  // number or below 0 count as 0.
  // A fade that runs keeps the time it has done: its remaining time changes
  // by the difference (not below 0).
  void SetFadeTime(float seconds) noexcept;
  uint32_t FadeTimeMs() const noexcept { return m_fade_ms; }

  // Starts a fade over the whole fade time from `now` (the engine tick).
  void Start(bool towards_playback, uint32_t now) noexcept;

  // Moves the fade on to `now` and makes `frame` the mix of `input` (the
  // last live frame) and `playback` (the recorder's output frame).
  void Apply(CDmxFrame& frame, const CDmxFrame& input, const CDmxFrame& playback, uint32_t now) noexcept;

  float Level() const noexcept { return m_level; }
  uint32_t RemainingMs() const noexcept { return m_remaining_ms; }
  bool TowardsPlayback() const noexcept { return m_towards_playback; }

 private:
  uint32_t m_fade_ms = 0;
  uint32_t m_remaining_ms = 0;
  uint32_t m_last_tick = 0;
  float m_level = 0.0f;
  bool m_towards_playback = false;
};

// Forces an edited channel's level onto `frame`: `channel` (1..512; 0 none)
// takes the low byte of `value`, or with `fine` the high byte, channel + 1
// the low byte. A byte past slot 512 is never written: a fine edit of
// channel 512 sets that channel alone.
void RecApplyEditLevel(CDmxFrame& frame, bool fine, uint32_t channel, uint16_t value) noexcept;
