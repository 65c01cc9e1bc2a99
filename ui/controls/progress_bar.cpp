#include "ui/controls/progress_bar.h"

LProgressBar::LProgressBar(LPane* parent, const CNativeCtlSpec& desc)
    : LStdCtl(parent, desc, KindSpec(platform::ControlKind::kProgressBar)) {
  if (Native()) Native()->SetRange(0, m_maximum);
}

void LProgressBar::SetMaximum(int32_t maximum) {
  if (maximum == m_maximum) return;
  m_maximum = maximum;
  // A range with nothing in it is the platform's indeterminate bar.
  if (Native()) Native()->SetRange(0, maximum < 1 ? 0 : maximum);
}

void LProgressBar::SetValue(int32_t value) {
  if (Native()) Native()->SetValue(value);
}

int32_t LProgressBar::PrefWidth(int32_t hint) { return hint == -1 ? 0 : 58; }

int32_t LProgressBar::PrefHeight(int32_t hint) {
  if (hint == -1) return 0;
  const int32_t height = NativeSize().height;
  return height > 0 ? height : 14;
}
