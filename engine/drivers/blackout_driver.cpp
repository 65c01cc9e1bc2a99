/*
 * Computes blackout levels for frames passing through and for frames of its own, and fades between
 * them and the input. Arrived latches the input and rewrites the frame in place; Turn runs the
 * same Compute on the latched input, so output continues when no frames arrive. Both paths advance
 * one set of fade counters by the clock, so a fade's speed does not depend on how many frames are
 * computed. The setters change that state under the engine lock.
 */
#include "engine/drivers/blackout_driver.h"

#include <algorithm>
#include <cmath>
#include <utility>

CBkoDriver::CBkoDriver(LHandler* parent, LAsyncHost* host) noexcept
    : CPacedDriver(parent, host) {
  // Compute indexes the held frame up to slot 512, so it is given full length here and again after
  // each Assign to it.
  m_held.SetLength(CDmxFrame::kMaxLength);
  StartTurns();
}

void CBkoDriver::SetActive(bool active) {
  LHostLock lock(*m_host);
  if (active == m_active) return;
  if (m_fade_remaining > 0) {
    // Reverse the running fade where it stands: the way already gone is
    // what is left of the way back, so the weight does not jump.
    std::swap(m_fade_elapsed, m_fade_remaining);
  } else {
    m_fade_elapsed = 0;
    m_fade_remaining = m_fade_time;
  }
  m_fade_tick = m_host->Now();
  m_active = active;
  m_turn_gen.Kick();
}

void CBkoDriver::SetFadeTime(float seconds) {
  const float ms = seconds * 1000.0f;
  // Negative, NaN and absurd times are bounded rather than converted blindly.
  const int32_t fade_time = !(ms > 0.0f)          ? 0
                            : ms >= 2147483520.0f ? INT32_MAX
                                                  : static_cast<int32_t>(std::trunc(ms));
  LHostLock lock(*m_host);
  m_fade_time = fade_time;
  // Elapsed time shrinks in the same ratio as the time left, which keeps the weight steady: 1000
  // ms gone and 3000 left, cut to 1500 left, gives 500 gone, still a quarter of the way.
  if (m_fade_remaining > 0 && m_fade_remaining > fade_time) {
    m_fade_elapsed = m_fade_elapsed * fade_time / m_fade_remaining;
    m_fade_remaining = fade_time;
  }
}

void CBkoDriver::SetHeldFrame(const CDmxFrame& frame) {
  LHostLock lock(*m_host);
  m_held.Assign(frame);
  m_held.SetLength(CDmxFrame::kMaxLength);
}

void CBkoDriver::CaptureInput() {
  LHostLock lock(*m_host);
  m_held.Assign(m_turn_gen.Input());
  m_held.SetLength(CDmxFrame::kMaxLength);
}

void CBkoDriver::CopyHeldFrame(CDmxFrame& out) const {
  LHostLock lock(*m_host);
  out.Assign(m_held);
}

void CBkoDriver::SetMode(Mode mode) {
  LHostLock lock(*m_host);
  m_mode = mode;
}

void CBkoDriver::SetLevels(uint8_t floor, uint8_t ceiling) {
  LHostLock lock(*m_host);
  m_floor = floor;
  m_ceiling = ceiling;
}

void CBkoDriver::Compute(const CDmxFrame& input, CDmxFrame& out) {
  out.SetLength(CDmxFrame::kMaxLength);
  out.SetStartCode(0);
  for (uint32_t slot = 1; slot <= CDmxFrame::kMaxSlots; ++slot) {
    const uint8_t level = input.LevelAt(slot);
    switch (m_mode) {
      case Mode::kHeld:
        out[slot] = m_held[slot];
        break;
      case Mode::kLimit:
        out[slot] = std::min(level, m_held[slot]);
        break;
      default:
        // The floor is applied last and wins over a lower ceiling: floor 200 with ceiling 100
        // gives 200.
        out[slot] = std::max(std::min(m_ceiling, level), m_floor);
        break;
    }
  }
  if (m_fade_remaining < 1) return;

  const uint32_t now = m_host->Now();
  // The unsigned difference read as signed stays right when the tick counter wraps.
  const int32_t passed = static_cast<int32_t>(now - m_fade_tick);
  if (passed >= m_fade_remaining) {
    m_fade_remaining = 0;
    if (!m_active) out.Assign(input);
    return;
  }
  if (passed < 1) return;
  // Taken before the counters move; their sum stays the same because the time passed goes from one
  // to the other.
  const int64_t total = m_fade_remaining + m_fade_elapsed;
  m_fade_elapsed += passed;
  m_fade_remaining -= passed;
  m_fade_tick = now;
  const auto weight =
      static_cast<uint32_t>((m_active ? m_fade_elapsed : m_fade_remaining) * 256 / total);
  for (uint32_t slot = 1; slot <= CDmxFrame::kMaxSlots; ++slot) {
    // With weight 64, a result of 0 and an input of 255 give 255 x 192 >> 8 = 191.
    out[slot] =
        static_cast<uint8_t>((out[slot] * weight + input.LevelAt(slot) * (256 - weight)) >> 8);
  }
}

void CBkoDriver::Arrived(CDmxFrame& frame) {
  if (frame.StartCode() == 0) {
    m_turn_gen.LatchInput(frame);
    if (m_active || IsFading()) {
      // Compute writes its output before the fade reads the input again, so the arriving levels
      // need a copy of their own.
      m_scratch.Assign(frame);
      Compute(m_scratch, frame);
    }
  }
  PassOn(frame);
}

bool CBkoDriver::Turn() {
  if (!m_active && !IsFading()) return false;
  Compute(m_turn_gen.Input(), m_own);
  SendOwn();
  return true;
}
