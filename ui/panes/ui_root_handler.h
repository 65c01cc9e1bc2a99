// The application's root handler as the user interface needs it: the
// runtime's root handler (quit, activation, deferred panes) plus the pane
// requests that reach the top of a handler chain:
// - "LPane_ReqFocus" arrives from a window's frame (each frame on the way up
//   made the asking child its focused child and sent the request on as its
//   own): the frame gets the focus state, which runs down the focus chain;
// - "LPane_ReqCapture": the asking pane holds the mouse capture of the main
//   loop from now on (a previous holder is told "LMouse_Release");
// - "LHandler_Destructing" of the capture holder ends the capture without a
//   release message, since the holder is being destroyed.
// The application object derives from it.
// Main thread only.
#pragma once

#include "foundation/runtime/root_handler.h"

class CUIRootHandler : public CAppRootHandler {
 public:
  CUIRootHandler() noexcept = default;

  LMessage Handle(const LMessage& in) override;
};
