// The Blackout's driver: replaces its input by a blackout result while
// active, and fades between input and result when switched.
// Result per slot, by mode: 1 the held frame; 2 the lower of input and held
// frame; otherwise the input clamped between the floor and ceiling levels.
// A fade weighs result and input by w / 256, w moving with the time passed
// (towards the result when fading in, back to the input when fading out);
// reversing mid-fade continues from where the fade stands.
// Arriving frames with start code 0 are latched and, while active or fading,
// replaced in place; turns come only while active or fading.
// Worker thread; setters take the engine lock.
#pragma once

#include <cstdint>

#include "engine/drivers/mod_driver.h"

class CBkoDriver final : public CPacedDriver {
 public:
  enum class Mode : uint32_t { kClamp = 0, kHeld = 1, kLimit = 2 };

  CBkoDriver(LHandler* parent, LAsyncHost* host) noexcept;
  ~CBkoDriver() override { Shutdown(); }

  // Starts a fade of the fade time (or switches at once with fade time 0).
  void SetActive(bool active);
  // Seconds, truncated to whole milliseconds; a running fade with more time
  // left than the new time is shortened to it.
  void SetFadeTime(float seconds);
  void SetHeldFrame(const CDmxFrame& frame);
  // The latched input becomes the held frame.
  void CaptureInput();
  // A copy of the held frame (513 slots), for the window's picture of it.
  void CopyHeldFrame(CDmxFrame& out) const;
  void SetMode(Mode mode);
  void SetLevels(uint8_t floor, uint8_t ceiling);

  bool IsFading() const noexcept { return m_fade_remaining >= 1; }

 protected:
  void Arrived(CDmxFrame& frame) override;
  bool Turn() override;

 private:
  // Computes the output (513 slots) for `input` into `out`; they differ.
  void Compute(const CDmxFrame& input, CDmxFrame& out);

  CDmxFrame m_held;
  CDmxFrame m_scratch;  // an arriving frame's own levels while it is replaced
  Mode m_mode = Mode::kClamp;
  uint8_t m_floor = 0;
  uint8_t m_ceiling = 255;
  int32_t m_fade_time = 0;  // milliseconds
  uint32_t m_fade_tick = 0;
  // Milliseconds; elapsed plus remaining is the running fade's length.
  int64_t m_fade_elapsed = 0;
  int64_t m_fade_remaining = 0;
  bool m_active = false;
};
