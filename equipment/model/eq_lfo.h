// The LFO of a track: a periodic wave laid over the track's envelope.
// Fields, with the numbers the editor and the undo merge key give them:
//   1 delay (s) before a changed LFO starts to take over, 2 transition (s)
//   from the previous LFO, 4 frequency (Hz), 5 phase (degrees 0..359),
//   3 depth (percent 0..100, 0 = no LFO), 6 symmetry (percent of the period
//   taken by the first half-wave, 0..100), 7 waveform (0 sine, 1 triangle,
//   2 square).
// The stored order (delay, transition, frequency, phase, depth, symmetry,
// form) is the order of the file form. The worker reads the fields while the
// main thread sets them one at a time: each is an atomic with relaxed order.
#pragma once

#include <atomic>
#include <cstdint>

// The LFO's values as one plain record, for files, undo and the clipboard.
struct CEqLfoValue {
  float delay = 0.0f;
  float transition = 1.0f;
  float frequency = 0.0f;
  uint16_t phase = 0;
  uint8_t depth = 0;
  uint8_t symmetry = 50;
  uint16_t form = 0;
  bool operator==(const CEqLfoValue&) const = default;
};

class CEqLfo {
 public:
  static constexpr uint16_t kMaxPhase = 359;
  static constexpr uint8_t kMaxPercent = 100;
  static constexpr uint16_t kMaxForm = 2;

  CEqLfo() = default;
  explicit CEqLfo(const CEqLfoValue& value) { SetValue(value); }
  CEqLfo(const CEqLfo& other) { SetValue(other.Value()); }
  CEqLfo& operator=(const CEqLfo& other) {
    SetValue(other.Value());
    return *this;
  }

  float Delay() const noexcept { return m_delay.load(std::memory_order_relaxed); }
  float Transition() const noexcept { return m_transition.load(std::memory_order_relaxed); }
  float Frequency() const noexcept { return m_frequency.load(std::memory_order_relaxed); }
  uint16_t Phase() const noexcept { return m_phase.load(std::memory_order_relaxed); }
  uint8_t Depth() const noexcept { return m_depth.load(std::memory_order_relaxed); }
  uint8_t Symmetry() const noexcept { return m_symmetry.load(std::memory_order_relaxed); }
  uint16_t Form() const noexcept { return m_form.load(std::memory_order_relaxed); }

  // Stored as given; the clamping setters of the scene set keep the ranges.
  void SetDelay(float seconds) noexcept { m_delay.store(seconds, std::memory_order_relaxed); }
  void SetTransition(float seconds) noexcept { m_transition.store(seconds, std::memory_order_relaxed); }
  void SetFrequency(float hertz) noexcept { m_frequency.store(hertz, std::memory_order_relaxed); }
  void SetPhase(uint16_t degrees) noexcept { m_phase.store(degrees, std::memory_order_relaxed); }
  void SetDepth(uint8_t percent) noexcept { m_depth.store(percent, std::memory_order_relaxed); }
  void SetSymmetry(uint8_t percent) noexcept { m_symmetry.store(percent, std::memory_order_relaxed); }
  void SetForm(uint16_t form) noexcept { m_form.store(form, std::memory_order_relaxed); }

  CEqLfoValue Value() const noexcept {
    return {Delay(), Transition(), Frequency(), Phase(), Depth(), Symmetry(), Form()};
  }
  void SetValue(const CEqLfoValue& value) noexcept {
    SetDelay(value.delay);
    SetTransition(value.transition);
    SetFrequency(value.frequency);
    SetPhase(value.phase);
    SetDepth(value.depth);
    SetSymmetry(value.symmetry);
    SetForm(value.form);
  }

 private:
  std::atomic<float> m_delay{0.0f};
  std::atomic<float> m_transition{1.0f};
  std::atomic<float> m_frequency{0.0f};
  std::atomic<uint16_t> m_phase{0};
  std::atomic<uint8_t> m_depth{0};
  std::atomic<uint8_t> m_symmetry{50};
  std::atomic<uint16_t> m_form{0};
};
