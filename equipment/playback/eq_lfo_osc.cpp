#include "equipment/playback/eq_lfo_osc.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
// The longest delay or transition taken, in seconds: far beyond any editor
// field, and short enough that the takeover times stay comparable by signed
// difference.
constexpr double kMaxSeconds = 1.0e6;

double Wrapped(double phase) noexcept {
  if (phase >= 0.0 && phase < kTwoPi) return phase;
  double wrapped = std::fmod(phase, kTwoPi);
  if (wrapped < 0.0) wrapped += kTwoPi;
  // fmod of a value just below a whole turn may round up to 2π.
  return wrapped < kTwoPi ? wrapped : 0.0;
}

float Finite(float value) noexcept { return std::isfinite(value) ? value : 0.0f; }

float OmegaFromHertz(float hertz) noexcept {
  return static_cast<float>(Finite(hertz) * kTwoPi / 1000.0);
}
float DepthFromPercent(float percent) noexcept {
  return std::clamp(Finite(percent), 0.0f, 100.0f) / 100.0f;
}
float SymmetryFromPercent(float percent) noexcept {
  return static_cast<float>(std::clamp(Finite(percent), 0.0f, 100.0f) * kTwoPi / 100.0);
}
double PhaseFromDegrees(double degrees) noexcept {
  return std::isfinite(degrees) ? Wrapped(degrees * kPi / 180.0) : 0.0;
}
uint32_t MsFromSeconds(float seconds) noexcept {
  const double clamped = std::clamp(static_cast<double>(Finite(seconds)), 0.0, kMaxSeconds);
  return static_cast<uint32_t>(clamped * 1000.0);
}

bool Before(uint32_t now, uint32_t time) noexcept { return static_cast<int32_t>(now - time) < 0; }

// The phase warped so that the first half-wave ends at `symmetry`.
double Warped(double phase, double symmetry) noexcept {
  if (phase < symmetry) return phase * kPi / symmetry;
  const double rest = kTwoPi - symmetry;
  return rest > 0.0 ? (phase - symmetry) * kPi / rest + kPi : kPi;
}

double Wave(uint16_t form, double x) noexcept {
  switch (form) {
    case 0:
      return std::sin(x);
    case 1:
      return x < kPi ? (x - kPi / 2.0) * 2.0 / kPi : (1.5 * kPi - x) * 2.0 / kPi;
    case 2:
      return x < kPi ? 1.0 : -1.0;
    default:
      return 0.0;
  }
}

}  // namespace

void CEqLfoOsc::Start(const CEqLfoValue& record, uint32_t now) noexcept {
  Tick(now);  // the current wave up to now, before the targets change
  m_target_omega = OmegaFromHertz(record.frequency);
  m_target_depth = DepthFromPercent(record.depth);
  m_target_symmetry = SymmetryFromPercent(record.symmetry);
  m_target_phase = PhaseFromDegrees(record.phase);
  m_target_form = record.form;
  m_begin = now + MsFromSeconds(record.delay);
  m_end = m_begin + MsFromSeconds(record.transition);
  if (!(m_depth > 0.0f) && !(m_target_depth > 0.0f)) {
    // Silent before and after: nothing to glide, the new values hold at once.
    TakeOverTarget();
    m_weight = 1.0f;
    m_running = m_waiting = m_blending = false;
    return;
  }
  m_weight = 1.0f - m_weight;
  m_running = true;
  m_waiting = true;
}

uint32_t CEqLfoOsc::Tick(uint32_t now) noexcept {
  const uint32_t previous = m_last;
  const int32_t elapsed = static_cast<int32_t>(now - previous);
  const uint32_t dt = elapsed > 0 ? static_cast<uint32_t>(elapsed) : 0u;
  m_last = now;
  if (!m_running) return dt;
  if (m_waiting) {
    if (Before(now, m_begin)) {
      m_phase = Wrapped(m_phase + static_cast<double>(dt) * m_omega);
      return dt;
    }
    m_waiting = false;
    m_blending = true;
  }
  if (!m_blending) {
    m_phase = Wrapped(m_phase + static_cast<double>(dt) * m_omega);
    return dt;
  }
  if (Before(now, m_end)) {
    // R: what is left of the transition, seen from the previous tick.
    const double left = std::max(1.0, static_cast<double>(static_cast<int32_t>(m_end - previous)));
    const double share = static_cast<double>(dt) / left;
    m_symmetry += static_cast<float>((m_target_symmetry - m_symmetry) * share);
    m_weight += static_cast<float>((1.0 - m_weight) * share);
    // Bend the frequency ramp so that the phase reaches the target phase at
    // the end, to the nearest whole turn.
    const double reached = m_phase + left * (static_cast<double>(m_omega) + m_target_omega) / 2.0;
    double off = Wrapped(reached - m_target_phase);
    if (off >= kPi) off -= kTwoPi;
    const double advance = reached - off - m_phase;
    const double end_omega = 2.0 * advance / left - m_omega;
    const float old_omega = m_omega;
    m_omega = static_cast<float>(m_omega + (end_omega - m_omega) * share);
    m_depth = static_cast<float>(m_depth + (m_target_depth - m_depth) * share);
    // Kept within one turn: the wave reads the phase as 0..2π.
    m_phase = Wrapped(m_phase + (static_cast<double>(old_omega) + m_omega) / 2.0 * dt);
    return dt;
  }
  TakeOverTarget();
  m_weight = 1.0f;
  if (m_depth > 0.0f && m_omega != 0.0f) {
    m_blending = false;
    m_phase = Wrapped(m_phase + static_cast<double>(static_cast<int32_t>(now - m_end)) * m_omega);
  }
  return dt;
}

int32_t CEqLfoOsc::Value() const noexcept {
  if (!(m_depth > 0.0f)) return 0;
  const double x = Warped(m_phase, m_symmetry);
  double wave = Wave(m_form, x);
  if (m_blending) wave = (1.0 - m_weight) * wave + m_weight * Wave(m_target_form, x);
  const double offset = static_cast<double>(m_depth) * (wave * kFullScale);
  if (!std::isfinite(offset)) return 0;
  return static_cast<int32_t>(std::clamp(offset, -2.0 * kFullScale, 2.0 * kFullScale));
}

void CEqLfoOsc::SetFrequency(float hertz) noexcept {
  m_omega = m_target_omega = OmegaFromHertz(hertz);
  StopUnlessMoving();
}

void CEqLfoOsc::SetDepth(float percent) noexcept {
  m_depth = m_target_depth = DepthFromPercent(percent);
  StopUnlessMoving();
}

void CEqLfoOsc::SetSymmetry(float percent) noexcept {
  m_symmetry = m_target_symmetry = SymmetryFromPercent(percent);
}

void CEqLfoOsc::SetForm(uint16_t form) noexcept { m_form = m_target_form = form; }

void CEqLfoOsc::SetPhase(float degrees) noexcept {
  m_phase = m_target_phase = PhaseFromDegrees(degrees);
}

int32_t CEqLfoOsc::PhaseDegrees() const noexcept {
  return static_cast<int32_t>(m_phase * 360.0 / kTwoPi);
}

void CEqLfoOsc::StopUnlessMoving() noexcept {
  if (m_omega == 0.0f && !(m_depth > 0.0f)) {
    m_running = false;
    m_blending = false;
  } else {
    m_running = true;
  }
}

void CEqLfoOsc::TakeOverTarget() noexcept {
  m_omega = m_target_omega;
  m_depth = m_target_depth;
  m_symmetry = m_target_symmetry;
  m_phase = m_target_phase;
  m_form = m_target_form;
}
