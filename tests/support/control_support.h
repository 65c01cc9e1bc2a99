// Native control test helpers: a dialog stand-in that records the messages
// of its controls and may veto their clicks, a frame for the controls that
// is shown and active, and the headless record behind a control.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/runtime/message.h"
#include "platform/headless/native_control_headless.h"
#include "ui/controls/std_ctl.h"
#include "ui/frames/frame.h"

namespace control_support {

inline platform::headless::HeadlessNativeControl& Headless(const LStdCtl& control) {
  return static_cast<platform::headless::HeadlessNativeControl&>(*control.Native());
}

// Records every message that reaches it; consumes "LStdCtl_Selected" while
// vetoing and sends everything else back towards its origin, as the top of
// a handler chain does.
class Dialog final : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    seen.emplace_back(in.Id());
    if (veto && in.Is(LStdCtl_Selected)) return LMessage::Empty();
    return LHandler::Handle(in);
  }

  // The messages seen since the last call.
  std::vector<std::string> Take() { return std::exchange(seen, {}); }

  bool veto = false;
  std::vector<std::string> seen;
};

// A frame of the dialog, shown and active, with no window.
class ControlFrame {
 public:
  ControlFrame() : frame(&dialog, nullptr) {
    frame.ChangeState(LPaneState::kShown);
    frame.ChangeState(LPaneState::kActivate);
    frame.SetFrame({0, 0, 400, 300});
  }

  Dialog dialog;
  LFrame frame;
};

}  // namespace control_support
