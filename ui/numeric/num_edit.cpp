#include "ui/numeric/num_edit.h"

#include <string>

#include "platform/system/beep.h"
#include "ui/numeric/num_text.h"
#include "ui/panes/key_state.h"

LNumEdit::LNumEdit(LHandler* owner, LPane* parent, uint32_t kind, uint32_t options)
    : CAsciiEditText(owner, parent, 0, options), m_kind(kind) {
  SetTextStyle(LFont(platform::FontKind::kUserFixedPitch));
}

int32_t LNumEdit::PrefWidth(int32_t hint) {
  const int32_t natural = CAsciiEditText::PrefWidth(hint);
  if (hint < 0 || m_width_sample.empty()) return natural;
  LTextStyle sample;
  sample.SetFont(TextFont());
  sample.SetText(m_width_sample);
  return natural - MeasureText().x + sample.GetWidth();
}

float LNumEdit::GetValue() { return ParseNumValue(GetText()); }

void LNumEdit::SetValue(uint32_t precision, double value) {
  SetText(FormatNumValue(value, precision).View());
}

LMessage LNumEdit::Handle(const LMessage& in) {
  LKeyState* keys = LKeyState::Instance();
  if (keys && in.Origin() == keys && in.Is(LKeyboard_Down)) {
    const LKeyNavigation navigation = keys->Navigation();
    if (navigation == LKeyNavigation::kUp || navigation == LKeyNavigation::kDown) {
      return LMessage::Retarget(in, Parent());
    }
    const uint8_t character = keys->Character();
    if ((character == LKeyState::kTab || character == LKeyState::kBackTab) && m_pending) {
      // Reported here, and the Tab then moves the focus as it would have.
      m_pending = false;
      m_tab_entry = true;
      LMessage(LNumEdit_Enter, this, Parent()).Send();
      m_tab_entry = false;
    }
    if (character == 13 || character == 3) {
      SelectAll();
      if (m_pending) {
        m_pending = false;
        return LMessage(LNumEdit_Enter, this, Parent());
      }
    }
  }
  if (in.Origin() == this && in.Is(LEditText_Change)) {
    const std::string text = GetText();
    const std::string_view kept = CutToNumber(text, m_kind == kDecimals);
    if (kept.size() != text.size()) SetText(kept);
    return LMessage::Empty();
  }
  if (in.Origin() == this && in.Is(LNumEdit_Enter)) {
    if (m_tab_entry || !HasFlags(kFocused) || !keys) return LMessage::Empty();
    return LMessage(LKeyboard_Down, keys, this);
  }
  return CAsciiEditText::Handle(in);
}

bool LNumEdit::IsCharAllowed(uint8_t byte) { return IsNumChar(static_cast<char>(byte), m_kind == kDecimals); }

bool LNumEdit::FilterInsertion(std::string& text) {
  if (m_kind != kDecimals && text.find_first_of(".,") != std::string::npos) {
    // Dropping the mark alone would keep "1,5" as 15: the whole insertion is
    // refused, audibly.
    platform::Beep();
    return false;
  }
  TakeCommaAsPoint(text, m_kind == kDecimals);
  return CAsciiEditText::FilterInsertion(text);
}

void LNumEdit::Changed() {
  m_pending = true;
  CAsciiEditText::Changed();
}

void LNumEdit::Unfocused() {
  if (m_pending) {
    m_pending = false;
    LMessage(LNumEdit_Enter, this, Parent()).Send();
  }
  CAsciiEditText::Unfocused();
}
