/*
 * Keeps one mix level between two frames and moves it by the ticks that pass between calls. Start
 * sets the direction and the time left, Apply uses that time up and writes the blend, and
 * SetFadeTime can shift the time left in between. RecApplyEditLevel stands apart and uses none of
 * this state.
 */
#include "sequencing/recorder/rec_fade.h"

#include <algorithm>
#include <cmath>

#include "engine/dmx/dmx_frame.h"

namespace {

// Levels are frames with the null start code, or frames with no slots.
bool IsLevels(const CDmxFrame& frame) noexcept { return frame.StartCode() == 0 || frame.Length() <= 1; }

}  // namespace

void CRecFade::SetFadeTime(float seconds) noexcept {
  uint32_t ms = 0;
  if (!std::isnan(seconds) && seconds > 0.0f) {
    // The cap is applied before the cast, as converting a double beyond the integer's range is
    // undefined.
    ms = static_cast<uint32_t>(std::min<double>(std::trunc(static_cast<double>(seconds) * 1000.0), kMaxFadeMs));
  }
  if (m_remaining_ms > 0) {
    // With 1500 of 2000 ms left, a new time of 3000 leaves 2500; a new time of 400 gives -100,
    // held at 0, and the next Apply jumps to the end.
    const int64_t remaining = int64_t{m_remaining_ms} + int64_t{ms} - int64_t{m_fade_ms};
    m_remaining_ms = static_cast<uint32_t>(std::max<int64_t>(remaining, 0));
  }
  m_fade_ms = ms;
}

void CRecFade::Start(bool towards_playback, uint32_t now) noexcept {
  m_towards_playback = towards_playback;
  // The level is left as it is, so a fade reversed halfway starts from the mix reached.
  m_remaining_ms = m_fade_ms;
  m_last_tick = now;
}

void CRecFade::Apply(CDmxFrame& frame, const CDmxFrame& input, const CDmxFrame& playback, uint32_t now) noexcept {
  if (!IsLevels(frame)) return;
  // Ticks wrap: compared by signed difference; a clock that steps back counts as no time.
  const int32_t step = static_cast<int32_t>(now - m_last_tick);
  const uint32_t elapsed = step > 0 ? static_cast<uint32_t>(step) : 0u;
  m_last_tick = now;
  const float target = m_towards_playback ? 1.0f : 0.0f;
  if (m_level != target) {
    // Also catches a remaining time of 0, which would divide by zero below.
    if (m_remaining_ms <= elapsed) {
      m_level = target;
      m_remaining_ms = 0;
    } else {
      // From 0 to 1 over 1000 ms in steps of 250: 250/1000 of 1 gives 0.25, then 250/750 of the
      // 0.75 left gives 0.5.
      const float share = static_cast<float>(elapsed) / static_cast<float>(m_remaining_ms);
      m_level += (target - m_level) * share;
      m_remaining_ms -= elapsed;
    }
  }
  if (m_level <= 0.0f) {
    frame.Assign(input);
  } else if (m_level >= 1.0f) {
    frame.Assign(playback);
  } else {
    const uint32_t length = std::max(input.Length(), playback.Length());
    frame.SetLength(length);
    frame.SetStartCode(0);
    for (uint32_t slot = 1; slot < length; ++slot) {
      const double mixed = playback.LevelAt(slot) * static_cast<double>(m_level) +
                           input.LevelAt(slot) * (1.0 - static_cast<double>(m_level));
      frame[slot] = static_cast<uint8_t>(std::min(std::lround(mixed), 255L));
    }
  }
}

void RecApplyEditLevel(CDmxFrame& frame, bool fine, uint32_t channel, uint16_t value) noexcept {
  if (channel == 0 || channel > CDmxFrame::kMaxSlots) return;
  if (fine) {
    // Bytes past 512 are skipped: a fine edit of the last channel stops there.
    frame.SetValue(channel, 2, 1, value);
  } else {
    frame.SetValue(channel, 1, 1, value & 0xFFu);
  }
}
