#include "foundation/runtime/mouse_state.h"

#include <algorithm>
#include <utility>

namespace {

LMouseState* g_mouse_state = nullptr;

int32_t WheelStep(int32_t delta, int32_t& rest, int32_t limit, int32_t divisor) {
  if (delta == 0) return 0;
  const int64_t total = int64_t{delta} + rest;
  const int64_t step_size = divisor < 2 ? 1 : divisor;
  int64_t steps = total / step_size;
  rest = static_cast<int32_t>(total % step_size);
  if (limit >= 1) steps = std::clamp<int64_t>(steps, -limit, limit);
  return static_cast<int32_t>(steps);
}

}  // namespace

LMouseState::LMouseState() noexcept : LHandler(nullptr) {
  if (!g_mouse_state) g_mouse_state = this;
}

LMouseState::~LMouseState() {
  m_event.reset();
  if (g_mouse_state == this) g_mouse_state = nullptr;
}

LMouseState* LMouseState::Instance() noexcept { return g_mouse_state; }

LMessage LMouseState::Handle(const LMessage& in) {
  if (in.Origin() == this) m_reply = false;
  return LHandler::Handle(in);
}

void LMouseState::Update(std::unique_ptr<platform::NativeEvent> event, LMousePoint where,
                         uint32_t flags) {
  m_reply = true;
  m_event = std::move(event);
  m_location = where;
  m_flags = flags;
}

void LMouseState::RecordClick(uint64_t event_number, LTicks when, LMousePoint where) {
  if (m_clicks > 0 && event_number == m_last_click_event) return;
  m_last_click_event = event_number;
  m_previous_click = m_last_click;
  m_last_click = when;
  m_previous_click_at = m_last_click_at;
  m_last_click_at = where;
  if (m_clicks < 2) ++m_clicks;
}

void LMouseState::SetEvent(LMousePoint where, int32_t delta_x, int32_t delta_y, uint32_t flags) {
  m_location = where;
  m_wheel_dx = delta_x;
  m_wheel_dy = delta_y;
  m_flags = flags;
}

bool LMouseState::IsDoubleClick(LTicks& stamp) {
  const int32_t gap = m_last_click - m_previous_click;
  const bool is_double = m_clicks >= 2 && m_stamp_handed && stamp == m_stamp && gap >= 0 &&
                         static_cast<uint32_t>(gap) < m_double_click_ms;
  m_stamp = m_last_click;
  m_stamp_handed = true;
  stamp = m_last_click;
  return is_double;
}

int32_t LMouseState::WheelStepX(int32_t limit, int32_t divisor) noexcept {
  return WheelStep(m_wheel_dx, m_wheel_rest_x, limit, divisor);
}

int32_t LMouseState::WheelStepY(int32_t limit, int32_t divisor) noexcept {
  return WheelStep(m_wheel_dy, m_wheel_rest_y, limit, divisor);
}
