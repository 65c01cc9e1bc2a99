#include "ui/controls/std_button.h"

#include <algorithm>

LStdButton::LStdButton(LPane* parent, const CNativeCtlSpec& desc)
    : LStdCtl(parent, desc, KindSpec(platform::ControlKind::kPushButton)) {}

void LStdButton::SetDefault(bool on) {
  m_default = on;
  if (Native()) Native()->SetDefault(on);
}

int32_t LStdButton::PrefWidth(int32_t hint) {
  switch (hint) {
    case -13: return TextWidth("x");
    case -11: return 8;
    case 0: return std::max(NativeSize().width, kMinWidth);
    default: return NativeSize().width;
  }
}

int32_t LStdButton::PrefHeight(int32_t hint) {
  switch (hint) {
    case -12: return BaselineFor(Saturate32(Frame().Height()));
    case -10: return BaselineFor(NativeSize().height);
    default: return NativeSize().height;
  }
}
