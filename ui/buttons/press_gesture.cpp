#include "ui/buttons/press_gesture.h"

#include "foundation/runtime/mouse_state.h"

LPressEvent ReadPressGesture(const LMessage& in, LPane& pane) {
  LMouseState* mouse = LMouseState::Instance();
  if (!mouse || in.Origin() != mouse) return {};
  LPressStep step = LPressStep::kNone;
  if (in.Is(LMouse_Click)) {
    step = LPressStep::kClick;
  } else if (in.Is(LMouse_Move)) {
    step = LPressStep::kMove;
  } else if (in.Is(LMouse_Release)) {
    step = LPressStep::kRelease;
  } else {
    return {};
  }
  const LMousePoint where = mouse->Location();
  return {step, pane.Frame().Contains(pane.GlobalToLocal({where.x, where.y}))};
}

bool LPressTracker::Step(const LPressEvent& event) noexcept {
  switch (event.step) {
    case LPressStep::kClick:
      m_tracking = true;
      m_pressed = true;
      break;
    case LPressStep::kMove:
      if (m_tracking) m_pressed = event.inside;
      break;
    case LPressStep::kRelease:
      m_tracking = false;
      m_pressed = false;
      break;
    case LPressStep::kNone:
      break;
  }
  return m_pressed;
}
