// The oscillator behind a track's LFO: a signed offset, at most ±16384 at
// full depth, that the effect runner adds to the control's envelope level.
// The phase (radians, kept in 0..2π) advances with the millisecond clock;
// the symmetry point warps it so the first half-wave takes its share of the
// period; the wave is a sine, a triangle from -1 to 1 or a square.
// Starting a new record glides from the current settings to the new ones:
// after the record's delay, over its transition time the symmetry, depth and
// frequency move linearly while the frequency ramp is bent so the phase
// lands on the new phase exactly when the transition ends; meanwhile the
// wave cross-fades from the old form to the new one.
// Owned by one effect-runner entry; used on one thread at a time (the worker,
// or the main thread under the work lock). Nothing allocates.
#pragma once

#include <cstdint>
#include <numbers>

#include "equipment/model/eq_lfo.h"

class CEqLfoOsc {
 public:
  static constexpr int32_t kFullScale = 16384;  // the offset at full depth and wave 1

  // Stopped, every value 0, the symmetry point at π (a plain wave).
  CEqLfoOsc() noexcept = default;
  void Reset() noexcept { *this = CEqLfoOsc(); }

  // Takes `record` as the new target: the takeover begins `delay` seconds
  // after `now` and lasts `transition` seconds (each truncated to whole ms).
  // When neither the current nor the new depth is above 0 nothing is heard
  // either way: the new values take over at once and the oscillator stops.
  void Start(const CEqLfoValue& record, uint32_t now) noexcept;
  void Start(const CEqLfo& record, uint32_t now) noexcept { Start(record.Value(), now); }

  // Moves the oscillator to `now` (ticks compare by signed difference).
  // Answers the milliseconds since the last call.
  uint32_t Tick(uint32_t now) noexcept;

  // The current offset: depth × wave × 16384, truncated toward zero; 0 when
  // the depth is not above 0 or the form is not 0..2.
  int32_t Value() const noexcept;

  // Setters that change the current value and its target alike, heard at
  // once without a transition. After the frequency and the depth setters the
  // oscillator runs when either is non-zero and stops otherwise.
  void SetFrequency(float hertz) noexcept;
  void SetDepth(float percent) noexcept;
  void SetSymmetry(float percent) noexcept;
  void SetForm(uint16_t form) noexcept;
  // Both the running phase and the target phase become `degrees`.
  void SetPhase(float degrees) noexcept;

  // The running phase in radians (0..2π) and in whole degrees, truncated.
  double Phase() const noexcept { return m_phase; }
  int32_t PhaseDegrees() const noexcept;

  bool Running() const noexcept { return m_running; }
  bool Waiting() const noexcept { return m_waiting; }
  bool Blending() const noexcept { return m_blending; }

 private:
  void StopUnlessMoving() noexcept;
  void TakeOverTarget() noexcept;

  // Current settings.
  float m_omega = 0.0f;  // radians per millisecond
  float m_depth = 0.0f;  // 0..1
  float m_symmetry = std::numbers::pi_v<float>;  // radians: where the first half-wave ends
  double m_phase = 0.0;     // radians, 0..2π
  uint16_t m_form = 0;
  // Target settings.
  float m_target_omega = 0.0f;
  float m_target_depth = 0.0f;
  float m_target_symmetry = std::numbers::pi_v<float>;
  double m_target_phase = 0.0;
  uint16_t m_target_form = 0;

  uint32_t m_last = 0;   // the last tick
  uint32_t m_begin = 0;  // takeover start
  uint32_t m_end = 0;    // takeover end
  float m_weight = 0.0f;  // share of the target form in the wave while blending
  bool m_running = false;
  bool m_waiting = false;
  bool m_blending = false;
};
