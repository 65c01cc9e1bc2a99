// The one mouse gesture every small control here follows: a click presses
// the control and asks for the mouse capture; moves keep the pressed look
// only while the pointer is inside the frame; the release ends the press and
// counts as a choice only when it is inside.
// Only messages whose origin is the application's mouse state count; the
// pointer is read from that state and compared with the pane's frame in the
// coordinates the pane draws in.
// Main thread only.
#pragma once

#include "foundation/runtime/message.h"
#include "ui/panes/pane.h"

enum class LPressStep { kNone, kClick, kMove, kRelease };

struct LPressEvent {
  LPressStep step = LPressStep::kNone;
  bool inside = false;  // the pointer lies inside the pane's frame
};

// What a message means for the gesture of `pane`: kNone for anything that is
// not a click, move or release of the mouse state.
LPressEvent ReadPressGesture(const LMessage& in, LPane& pane);

// The tracking half of the gesture, shared by the controls: whether a press
// is under way and whether it shows pressed.
class LPressTracker {
 public:
  // Advances the gesture by one event; answers the pressed look the control
  // must show afterwards. A release answers false and ends tracking; a move
  // without a click before it changes nothing.
  bool Step(const LPressEvent& event) noexcept;
  bool IsTracking() const noexcept { return m_tracking; }
  bool IsPressed() const noexcept { return m_pressed; }

 private:
  bool m_tracking = false;
  bool m_pressed = false;
};
