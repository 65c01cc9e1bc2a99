/*
 * Turns keys, clicks, drags, wheel ticks and controller steps into changes of a number that exists
 * only as text. The stepping paths share one pattern: read the number with GetValue, work out the
 * new one in double, clamp it, write it back, then read it again to learn whether it moved.
 * BeginGesture has to run before StepInDirection and Drag, because it sets the direction and
 * reference point that both depend on.
 */
#include "ui/numeric/num_vol_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ui/numeric/num_text.h"

namespace {

// Larger step counts than this gain nothing (the value is clamped to the
// range anyway) and would lose the integer conversion.
constexpr double kMaxSteps = 1e15;

// std::clamp hands a NaN back unchanged and converting that to an integer is undefined, so NaN
// becomes 0 steps first.
int64_t SaturatedSteps(double steps) noexcept {
  if (std::isnan(steps)) return 0;
  return static_cast<int64_t>(std::clamp(steps, -kMaxSteps, kMaxSteps));
}

}  // namespace

float CNumVolModel::GetValue() { return ParseNumValue(NumText().View()); }

void CNumVolModel::SetValueRaw(float value) { SetNumText(FormatNumValue(value, m_precision).View()); }

int32_t CNumVolModel::KeyStep() {
  const LKeyState* keys = LKeyState::Instance();
  if (!keys) return kKeyNotHandled;
  return KeyStepFor(keys->Navigation(), keys->IsControlDown(), keys->IsShiftDown());
}

int32_t CNumVolModel::ClickDirection(CLPoint point) {
  const CLRect frame = NumFrame();
  // Summed in 64 bits so that large coordinates cannot overflow. A frame from 10 to 21 has its
  // centre at (31 + 1) / 2 = 16: x = 15 answers -1 and x = 16 answers +1.
  const int64_t centre = (int64_t{frame.left} + frame.right + 1) / 2;
  m_direction = point.x < centre ? -1 : 1;
  return m_direction;
}

double CNumVolModel::WheelUnit(CLPoint point) {
  const LStr text = NumText();
  const int64_t offset = int64_t{point.x} - NumFrame().left - TextLeftMargin();
  return WheelUnitAt(text.View(), m_precision, offset, TextWidth());
}

void CNumVolModel::SetRange(float min, float max, float step) noexcept {
  m_min = min;
  m_max = max;
  m_step = step;
}

float CNumVolModel::Clamp(double value) const noexcept {
  if (std::isnan(value)) return m_min;
  // Two plain comparisons, because std::clamp is undefined when max lies below min. A NaN would
  // fail both and slip through, hence the check before them.
  double clamped = value > m_max ? m_max : value;
  clamped = clamped < m_min ? m_min : clamped;
  return static_cast<float>(clamped);
}

void CNumVolModel::SetValue(float value) {
  SetValueRaw(Clamp(value));
  Refresh();
}

void CNumVolModel::SetStyle(uint32_t precision) {
  if (precision == m_precision) return;
  // Read while the text still has the old precision. Decimals dropped by a lower precision are
  // gone for good, since the text is the only store.
  const float value = GetValue();
  m_precision = precision;
  PrecisionChanged();
  SetValue(value);
}

bool CNumVolModel::StepBy(int64_t steps) {
  const float before = GetValue();
  double delta = steps == 0 ? 0.0 : static_cast<double>(steps) * StepSize();
  if (std::isnan(delta)) delta = 0.0;  // a step that is not a number moves nowhere
  const float after = Clamp(double{before} + delta);
  SetValueRaw(after);
  Refresh();
  // Compares what the text now says, not the computed number: at precision 0, 5 plus a step of 0.1
  // still shows 5 and counts as unchanged.
  const bool changed = GetValue() != before;
  if (changed) ClearPending();
  return changed;
}

void CNumVolModel::BeginGesture(CLPoint point) {
  m_moved = false;
  m_last_point = point;
  // Stored again here because an override of ClickDirection may only return its answer.
  m_direction = ClickDirection(point);
}

bool CNumVolModel::StepInDirection() {
  if (m_direction == 0 || !StepBy(m_direction)) return false;
  m_moved = true;
  return true;
}

CNumVolModel::DragOutcome CNumVolModel::Drag(CLPoint point) {
  const int64_t horizontal = int64_t{point.x} - m_last_point.x;
  const int64_t vertical = int64_t{m_last_point.y} - point.y;  // upward is positive
  const int64_t distance = std::llabs(horizontal) > std::llabs(vertical) ? horizontal : vertical;
  const int64_t magnitude = std::llabs(distance);
  // The reference point stays put inside the dead zone, so slow moves add up from the press. Once
  // the direction is 0 the zone no longer applies and a move of 1 pixel steps by 1; a move of 8
  // steps by 8 x 2 = 16.
  if (m_direction != 0 && magnitude < kDragDeadZone) return DragOutcome::kInDeadZone;
  m_direction = 0;
  m_last_point = point;
  if (!StepBy(distance * ((magnitude + 3) / 4))) return DragOutcome::kUnchanged;
  m_moved = true;
  return DragOutcome::kChanged;
}

bool CNumVolModel::WheelBy(int32_t ticks, CLPoint point) {
  if (ticks == 0) return false;
  const float before = GetValue();
  SetValue(static_cast<float>(ticks * WheelUnit(point) + before));
  return GetValue() != before;
}

int64_t CNumVolModel::ScaledControllerSteps(int32_t steps) const noexcept {
  if (std::abs(int64_t{steps}) < 10) return steps;
  double factor = 1.0;
  if (m_step > 0) {
    // For 0 to 1000 with step 1 the quotient is 10, so 20 steps stay 20; for 0 to 100 it is 1, so
    // 20 become 2.
    const double quotient = std::round((double{m_max} - m_min) / (double{m_step} * 100.0));
    if (std::isfinite(quotient) && quotient >= 2) factor = quotient;
  }
  return SaturatedSteps(std::trunc(factor * steps / 10.0));
}

bool CNumVolModel::ControllerStep(int32_t steps) { return StepBy(ScaledControllerSteps(steps)); }

int32_t CNumVolModel::KeyStepFor(LKeyNavigation navigation, bool control, bool shift) {
  if (!control) return kKeyNotHandled;
  double direction = 0;
  if (navigation == LKeyNavigation::kUp) direction = 1;
  if (navigation == LKeyNavigation::kDown) direction = -1;
  if (direction == 0) return kKeyNotHandled;
  double increment = m_step;
  if (!shift) {
    increment = std::max(double{m_step}, (double{m_max} - m_min) / 10.0);
    // Written as a negation so that a NaN increment also ends here, as does a zero or negative
    // one.
    if (!(increment > 0)) return kKeyConsumed;
  }
  const float before = GetValue();
  SetValueRaw(Clamp(before + direction * increment));
  Refresh();
  if (GetValue() == before) return kKeyConsumed;
  ClearPending();
  return kKeyChanged;
}

void CNumVolModel::CommitEntry() { SetValue(GetValue()); }
