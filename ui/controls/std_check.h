// The native check box: on or off, with a title.
// A click: the platform box toggles itself; the check box puts it back to
// the stored state and offers the click to its parent as
// "LStdCtl_Selected". Only when that message comes back unconsumed does the
// box toggle, and the message becomes "LStdCheck_Change" (origin the box,
// receiver its parent): a parent that consumes "LStdCtl_Selected" vetoes
// the change, and the box keeps its state.
// Preferred sizes: width the platform's; height hint -12 the text baseline
// at the current height, -10 at the preferred height, -1 a text line + 2,
// any other the platform's height (16 when it gives none).
// Main thread only.
#pragma once

#include <cstdint>

#include "ui/controls/std_ctl.h"

QV_EVENT(LStdCheck_Change);

class LStdCheck : public LStdCtl {
 public:
  explicit LStdCheck(LPane* parent, const CNativeCtlSpec& desc = {});

  void SetChecked(bool on);
  // False without a platform control.
  bool IsChecked() const noexcept { return Native() && m_checked; }

  LMessage Handle(const LMessage& in) override;
  int32_t PrefWidth(int32_t hint) override;
  int32_t PrefHeight(int32_t hint) override;

 protected:
  // For radio buttons, which are check boxes of another kind.
  LStdCheck(LPane* parent, const CNativeCtlSpec& desc, platform::ControlKind kind);

  void Action() override;
  // The veto protocol's end: its own "LStdCtl_Selected" came back
  // unconsumed. Toggles and answers "LStdCheck_Change".
  virtual LMessage SelectedUnvetoed();

 private:
  bool m_checked = false;
};
