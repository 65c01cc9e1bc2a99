// One envelope step of a track: the control's level, reached after a delay
// and a fade, both in tenths of a second (0..9999). The level is 0..255 for
// a one-channel control and 0..65535 for a wider one (coarse byte high).
// The player reads the fields on the engine's worker while the main thread
// sets them one at a time, so each is an atomic with relaxed order; a copy
// takes the three values as they are.
#pragma once

#include <atomic>
#include <cstdint>

// The step's values, the 6-byte block undo saves and restores.
struct CEqStepValue {
  uint16_t level = 0;
  uint16_t delay = 0;  // tenths of a second
  uint16_t fade = 0;   // tenths of a second
  bool operator==(const CEqStepValue&) const = default;
};

class CEqStep {
 public:
  static constexpr uint16_t kMaxTenths = 9999;

  CEqStep() = default;
  explicit CEqStep(const CEqStepValue& value) { SetValue(value); }
  CEqStep(const CEqStep& other) { SetValue(other.Value()); }
  CEqStep& operator=(const CEqStep& other) {
    SetValue(other.Value());
    return *this;
  }

  uint16_t Level() const noexcept { return m_level.load(std::memory_order_relaxed); }
  uint16_t Delay() const noexcept { return m_delay.load(std::memory_order_relaxed); }
  uint16_t Fade() const noexcept { return m_fade.load(std::memory_order_relaxed); }
  void SetLevel(uint16_t level) noexcept { m_level.store(level, std::memory_order_relaxed); }
  void SetDelay(uint16_t tenths) noexcept { m_delay.store(tenths, std::memory_order_relaxed); }
  void SetFade(uint16_t tenths) noexcept { m_fade.store(tenths, std::memory_order_relaxed); }

  CEqStepValue Value() const noexcept { return {Level(), Delay(), Fade()}; }
  void SetValue(const CEqStepValue& value) noexcept {
    SetLevel(value.level);
    SetDelay(value.delay);
    SetFade(value.fade);
  }

  // Seconds as tenths: rounded half away from zero, kept within 0..9999.
  static uint16_t TenthsFromSeconds(double seconds) noexcept;

 private:
  std::atomic<uint16_t> m_level{0};
  std::atomic<uint16_t> m_delay{0};
  std::atomic<uint16_t> m_fade{0};
};
