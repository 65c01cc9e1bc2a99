// The application-wide mouse state: the one object every "LMouse_" message
// comes from. It holds the pane that has the mouse capture, the last mouse
// event (global point, modifier flags, and the platform's event itself, kept
// until the next one), the times and positions of the last two clicks, the
// deltas of the last coalesced wheel event, and the reply flag that tells the
// platform bridge whether any pane took the event it turned into a message.
// The double-click test: a click is a double click for a caller when the
// caller's remembered click stamp is the stamp the state last handed out and
// the click came less than the double-click interval after the one before;
// either way the caller's stamp becomes the current click's time. A caller
// that did not see the first click therefore never sees a double click.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/runtime/message.h"
#include "foundation/runtime/ticks.h"
#include "platform/input/native_event.h"

// Sent by the mouse state to the pane under the mouse, or to the one holding
// the capture; the receiver reads point and modifiers from the state.
QV_EVENT(LMouse_Click);
QV_EVENT(LMouse_Move);
QV_EVENT(LMouse_Release);
// Window mouse events that a window's frame turns into pane messages, with
// the mouse state as origin and the pane under the mouse as receiver (clicks
// go the same way).
QV_EVENT(LMouse_Bkgnd);    // a click in a window that was not in front
QV_EVENT(LMouse_Wheel);
QV_EVENT(LMouse_Context);  // a context (secondary) click
QV_EVENT(LMouse_Cursor);   // the mouse moved over the pane
QV_EVENT(LMouse_Leave);    // the mouse left the pane

// Modifier bits of the mouse and key states' flags. Ctrl stands for Command,
// Alt for Option, Meta/Super for Control.
constexpr uint32_t kModifierShift = 1u << 17;
constexpr uint32_t kModifierControl = 1u << 18;
constexpr uint32_t kModifierOption = 1u << 19;
constexpr uint32_t kModifierCommand = 1u << 20;

// A point in global (screen) coordinates, in pixels.
struct LMousePoint {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const LMousePoint&, const LMousePoint&) = default;
};

class LMouseState : public LHandler {
 public:
  static constexpr uint32_t kDefaultDoubleClickMs = 500;

  // The first one made is the process-wide instance.
  LMouseState() noexcept;
  // Releases the kept platform event.
  ~LMouseState() override;

  static LMouseState* Instance() noexcept;

  // A message of the mouse state that comes back to it unconsumed clears the
  // reply flag (no pane took the event), then takes the default course.
  LMessage Handle(const LMessage& in) override;

  // A mouse event from the platform: the reply flag is set, the event kept
  // (the one before released), point and flags recorded.
  void Update(std::unique_ptr<platform::NativeEvent> event, LMousePoint where, uint32_t flags);
  // A press of the left button: the last click becomes the previous one and
  // this one the last. A platform event number seen already is ignored (the
  // same press reported twice is one click).
  void RecordClick(uint64_t event_number, LTicks when, LMousePoint where);
  // A coalesced wheel event, stored before "LWindow_Wheel" goes out.
  void SetEvent(LMousePoint where, int32_t delta_x, int32_t delta_y, uint32_t flags);
  // The pointer's position alone (polled, no pointer event).
  void SetLocation(LMousePoint where) noexcept { m_location = where; }
  // Modifier changes alone (no pointer event).
  void SetFlags(uint32_t flags) noexcept { m_flags = flags; }

  // See the header comment. `stamp` is the caller's remembered click stamp.
  bool IsDoubleClick(LTicks& stamp);
  // The platform's interval, kept current by the backend.
  void SetDoubleClickInterval(uint32_t ms) noexcept { m_double_click_ms = ms; }
  uint32_t DoubleClickInterval() const noexcept { return m_double_click_ms; }

  void SetCapture(LHandler* pane) noexcept { m_capture = pane; }
  LHandler* Capture() const noexcept { return m_capture; }

  bool Reply() const noexcept { return m_reply; }
  void SetReply(bool reply) noexcept { m_reply = reply; }

  LMousePoint Location() const noexcept { return m_location; }
  uint32_t Flags() const noexcept { return m_flags; }
  const platform::NativeEvent* Event() const noexcept { return m_event.get(); }
  LTicks LastClickTime() const noexcept { return m_last_click; }
  LTicks PreviousClickTime() const noexcept { return m_previous_click; }
  LMousePoint LastClickPosition() const noexcept { return m_last_click_at; }
  LMousePoint PreviousClickPosition() const noexcept { return m_previous_click_at; }
  int32_t WheelDeltaX() const noexcept { return m_wheel_dx; }
  int32_t WheelDeltaY() const noexcept { return m_wheel_dy; }
  // The wheel delta of one axis in steps of `divisor` pixels (below 2: one),
  // with the remainder of the last call added first and the new remainder
  // kept; clamped to -limit .. limit when `limit` is at least 1. 0 while the
  // delta is 0.
  int32_t WheelStepX(int32_t limit, int32_t divisor) noexcept;
  int32_t WheelStepY(int32_t limit, int32_t divisor) noexcept;

 private:
  LHandler* m_capture = nullptr;
  std::unique_ptr<platform::NativeEvent> m_event;
  LMousePoint m_location;
  uint32_t m_flags = 0;
  LTicks m_last_click;
  LTicks m_previous_click;
  LTicks m_stamp;  // the click stamp last handed to a caller
  bool m_stamp_handed = false;  // until then no caller's stamp matches
  LMousePoint m_last_click_at;
  LMousePoint m_previous_click_at;
  uint64_t m_last_click_event = 0;
  uint32_t m_clicks = 0;  // counted up to 2: a double click needs a click before
  uint32_t m_double_click_ms = kDefaultDoubleClickMs;
  int32_t m_wheel_dx = 0;
  int32_t m_wheel_dy = 0;
  int32_t m_wheel_rest_x = 0;
  int32_t m_wheel_rest_y = 0;
  bool m_reply = false;
};
