#include "foundation/runtime/mouse_state.h"

#include <utility>

namespace {

LMouseState* g_mouse_state = nullptr;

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
