#include "ui/controls/std_radio.h"

LStdRadio::LStdRadio(LPane* parent, const CNativeCtlSpec& desc)
    : LStdCheck(parent, desc, platform::ControlKind::kRadioButton) {}

LStdRadio::~LStdRadio() {
  if (!m_next) return;
  // The button that links to this one links past it.
  for (LStdRadio* button = m_next; button && button != this; button = button->m_next) {
    if (button->m_next == this) {
      button->m_next = m_next != button ? m_next : nullptr;
      break;
    }
  }
}

void LStdRadio::SelectIndex(uint32_t index) {
  uint32_t place = 0;
  LStdRadio* button = this;
  do {
    button->SetChecked(place == index);
    ++place;
    button = button->m_next;
  } while (button && button != this);
}

uint32_t LStdRadio::SelectedIndex() const {
  uint32_t place = 0;
  const LStdRadio* button = this;
  do {
    if (button->IsChecked()) return place;
    ++place;
    button = button->m_next;
  } while (button && button != this);
  return kNone;
}

LMessage LStdRadio::SelectedUnvetoed() {
  if (IsChecked()) return LMessage::Empty();
  SelectIndex(0);
  return LMessage(LStdCheck_Change, this, Parent());
}
