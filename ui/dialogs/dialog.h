// Dialogs: a frame, usually in a window of kind 3, with a default button
// (pressed by Return and Enter) and a cancel button (pressed by Escape), and
// the modal dialog, which runs one modal step of the main loop at a time
// until it has a result.
// Keys and the close box become a press of a button: "LStdCtl_Selected" from
// the button to the dialog (a key flashes the button first), which turns a press of its default button into
// "LDialog_Default" and of its cancel button into "LDialog_Escape". Return on
// a default button that is not active (visible, enabled, shown, active) does
// nothing, and so does Escape without a cancel button; the close box presses
// the cancel button, else the default button, when it is visible and
// enabled, and otherwise does nothing.
// A modal dialog's result is 0 while it runs; "LDialog_Default" sets 1,
// "LDialog_Escape" 2, and a subclass may set others. RunOnce shows the
// window, sends "LHandler_Mode" to the owner (the application root runs one
// modal step of the main loop for the dialog; when nobody does, the dialog
// asks the main loop itself), waiting at most the given time-out, and
// answers the result. While a modal dialog runs, only Help is served: the
// ready pass enables Help and goes back to the bar, a chosen Help goes on to
// the owner and any other chosen item goes back to the item.
// The first time a modal dialog shows, it is centred across the window it
// came from (its parent window, else the key window, else the front window),
// a third of the way down, and kept on the screens.
// Main thread only.
#pragma once

#include <cstdint>

#include "foundation/runtime/message.h"
#include "foundation/runtime/timer.h"
#include "ui/frames/frame.h"

namespace platform {
class NativeWindow;
}

QV_EVENT(LDialog_Default);
QV_EVENT(LDialog_Escape);

class LDialog : public LFrame {
 public:
  // The window style a dialog opens with, and the places of its OK and
  // Cancel button titles in its text list.
  static constexpr int32_t kStandardStyle = 0;
  static constexpr uint32_t kOkTitleIndex = 1;
  static constexpr uint32_t kCancelTitleIndex = 2;

  // A dialog with a window takes the standard background 2 in a dialog
  // window (kind 3) and 1 in any other window.
  LDialog(LHandler* owner, LPane* parent, const LWindowSpec& desc);

  // The button pressed by Return and Enter (null for none); not owned. A
  // push button takes the default look, which the previous one loses.
  void SetDefaultButton(LPane* button);
  // The button pressed by Escape (null for none); not owned.
  void SetCancelButton(LPane* button) noexcept { m_cancel = button; }
  LPane* DefaultButton() const noexcept { return m_default; }
  LPane* CancelButton() const noexcept { return m_cancel; }

  // Shows a control pressed for a moment, drawn at once: the press a key
  // made.
  void FlashButton(LPane* button);

  LMessage Handle(const LMessage& in) override;

 private:
  LPane* m_default = nullptr;
  LPane* m_cancel = nullptr;
};

class LModalDialog : public LDialog {
 public:
  static constexpr uint32_t kResultRunning = 0;
  static constexpr uint32_t kResultDefault = 1;
  static constexpr uint32_t kResultEscape = 2;
  static constexpr uint32_t kNoTimeout = 2147483647;  // ms: a wait that only an event ends

  LModalDialog(LHandler* owner, LPane* parent, const LWindowSpec& desc);

  // Any result but 0 ends the modal run.
  void SetResult(uint32_t result) noexcept { m_result = result; }
  uint32_t Result() const noexcept { return m_result; }

  // One modal step (see the header comment): shows the window when it is
  // not on screen, clears the result, waits at most `timeout_ms` for one
  // event and answers the result that step set (0 for none).
  uint32_t RunOnce(uint32_t timeout_ms);
  // RunOnce without time-out until there is a result; answers it.
  uint32_t DoModal();

  LMessage Handle(const LMessage& in) override;

 private:
  // The window the dialog goes over: see the header comment; null for none.
  platform::NativeWindow* Opener() const;
  void PlaceOverOpener();

  uint32_t m_result = kResultRunning;
  bool m_shown_once = false;
  LTimer m_timer;  // bounds the wait of one modal step
};
