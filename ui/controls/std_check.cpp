#include "ui/controls/std_check.h"

LStdCheck::LStdCheck(LPane* parent, const CNativeCtlSpec& desc)
    : LStdCheck(parent, desc, platform::ControlKind::kCheckBox) {}

LStdCheck::LStdCheck(LPane* parent, const CNativeCtlSpec& desc, platform::ControlKind kind)
    : LStdCtl(parent, desc, KindSpec(kind)) {}

void LStdCheck::SetChecked(bool on) {
  m_checked = on;
  if (Native()) Native()->SetValue(on ? 1 : 0);
}

void LStdCheck::Action() {
  // The platform toggled already: back to the stored state until the parent
  // has let the click through.
  if (Native()) Native()->SetValue(m_checked ? 1 : 0);
  SendSelected();
}

LMessage LStdCheck::SelectedUnvetoed() {
  SetChecked(!m_checked);
  return LMessage(LStdCheck_Change, this, Parent());
}

LMessage LStdCheck::Handle(const LMessage& in) {
  if (in.Is(LStdCtl_Selected) && in.Origin() == this && Native()) return SelectedUnvetoed();
  return LStdCtl::Handle(in);
}

int32_t LStdCheck::PrefWidth(int32_t /*hint*/) { return NativeSize().width; }

int32_t LStdCheck::PrefHeight(int32_t hint) {
  switch (hint) {
    case -12: return BaselineFor(Saturate32(Frame().Height()));
    case -10: return BaselineFor(NativeSize().height);
    case -1: return FontMetrics().line_height + 2;
    default: {
      const int32_t height = NativeSize().height;
      return height > 0 ? height : 16;
    }
  }
}
