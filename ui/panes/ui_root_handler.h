// The application's root handler as the user interface needs it: the
// runtime's root handler (quit, activation, deferred panes) plus the pane
// requests that reach the top of a handler chain:
// - "LPane_ReqFocus" arrives from a window's frame (each frame on the way up
//   made the asking child its focused child and sent the request on as its
//   own): the frame gets the focus state, which runs down the focus chain;
// - "LPane_ReqCapture": the asking pane holds the mouse capture of the main
//   loop from now on (a previous holder is told "LMouse_Release");
// - "LHandler_Destructing" of the capture holder ends the capture without a
//   release message, since the holder is being destroyed;
// - a "LKeyboard_Down" nobody took is looked up as a menu's key equivalent
//   (backspace and delete as "LStdCmd_Delete"; ui/menus/menu_bar.h);
// - the ready pass of the menus enables "LStdCmd_Quit", and choosing it
//   asks the main loop to quit.
// The application object derives from it.
// Main thread only.
#pragma once

#include "foundation/runtime/root_handler.h"

class CUIRootHandler : public CAppRootHandler {
 public:
  CUIRootHandler() noexcept = default;

  LMessage Handle(const LMessage& in) override;
};
