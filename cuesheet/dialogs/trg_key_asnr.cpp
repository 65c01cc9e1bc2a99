/*
 * Translates between a trigger key text and a pop-up with one input beside it. m_kind is the state
 * both directions share: SetKeyText and a pop-up choice set it, ShowInputs shows or hides the
 * three inputs by it, and KeyText reads the input it names. The digit, function and DMX kinds use
 * the same number field, so its range is set again whenever one of them is shown. A press of the
 * button is sent on to the parent, which fetches the text itself.
 */
#include "cuesheet/dialogs/trg_key_asnr.h"

#include <cmath>

#include "foundation/res/res_chain.h"
#include "ui/panes/pane_switch.h"

namespace {

constexpr uint32_t kAssignTitle = 1;
constexpr uint32_t kFirstKindTitle = 2;

constexpr bool IsAsciiLetter(uint8_t byte) noexcept { return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z'); }
constexpr char UpperLetter(char c) noexcept { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The number field's range for the kinds that use it.
struct SNumberRange {
  int32_t min;
  int32_t max;
};

// The default serves the digit keys; callers ask for a range only when the kind uses the number
// field.
constexpr SNumberRange NumberRange(LTriggerKind kind) noexcept {
  switch (kind) {
    case LTriggerKind::kFunction: return {1, 16};
    case LTriggerKind::kNumbered: return {1, 512};
    default: return {0, 9};
  }
}

constexpr bool UsesNumber(LTriggerKind kind) noexcept {
  return kind == LTriggerKind::kNumber || kind == LTriggerKind::kFunction || kind == LTriggerKind::kNumbered;
}

}  // namespace

// ---- CKeyLetterEdit ----------------------------------------------------------

bool CKeyLetterEdit::IsCharAllowed(uint8_t byte) { return IsAsciiLetter(byte); }

// Reduces what is typed or pasted to its last letter, so "a7b" goes in as "B"; text without a
// letter is refused whole. m_typed remembers the letter because Changed sees just the resulting
// text.
bool CKeyLetterEdit::FilterInsertion(std::string& text) {
  char last = 0;
  for (const char c : text) {
    if (IsAsciiLetter(static_cast<uint8_t>(c))) last = UpperLetter(c);
  }
  if (last == 0) return false;
  text.assign(1, last);
  m_typed = last;
  return true;
}

void CKeyLetterEdit::Changed() {
  const std::string text = GetText();
  // The field holds at most the one letter typed last.
  if (text.size() > 1) {
    // With two letters in the field the text does not tell which is new: A typed before B gives
    // "AB", and so does B typed after A. m_typed decides; the last character serves when no
    // insertion was noted.
    const char keep = m_typed != 0 ? m_typed : UpperLetter(text.back());
    m_typed = 0;
    SetText(std::string(1, keep));
  } else if (text.size() == 1 && text[0] != UpperLetter(text[0])) {
    SetText(std::string(1, UpperLetter(text[0])));
  }
  m_typed = 0;
  CAsciiEditText::Changed();
}

// ---- CTrgKeyAsnr -------------------------------------------------------------

CTrgKeyAsnr::CTrgKeyAsnr(LPane* parent)
    : LFrame(parent, parent),
      m_assign(this),
      m_kinds(this),
      m_number(this, this, 0, 0),
      m_letter(this, this),
      m_note(this, this) {
  m_texts.Open(LResKey(kTrgKeyAsnrName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kTrgKeyAsnrName), nullptr, kResTypeLayout);
  m_assign.SetTitle(m_texts.GetString(kAssignTitle).View());
  for (uint32_t i = 0; i < kKindCount; ++i) m_kinds.AddItem(m_texts.GetString(kFirstKindTitle + i).View());
  m_kinds.Select(0);
  // Runs before the layout is installed, so ShowInputs skips its own Relayout and the one below
  // places the panes.
  ShowInputs();
  SetLayout(m_layout, LLayoutMode::kPasses);
  Relayout();
}

CTrgKeyAsnr::~CTrgKeyAsnr() = default;

void CTrgKeyAsnr::SetKeyText(std::string_view text) {
  const LTriggerKey key = ParseTriggerKeyText(text);
  if (text.empty()) {
    // The kind stays; only the inputs are shown again.
  } else if (key.kind != LTriggerKind::kNone) {
    m_kind = key.kind;
    switch (key.kind) {
      case LTriggerKind::kNumber:
      case LTriggerKind::kFunction:
      case LTriggerKind::kNumbered:
        // The range goes in before the value, or channel 300 would meet the 0 to 9 left by a digit
        // key.
        m_number.SetRange(static_cast<float>(NumberRange(key.kind).min), static_cast<float>(NumberRange(key.kind).max), 1);
        m_number.SetValue(static_cast<float>(key.value));
        break;
      case LTriggerKind::kLetter:
        m_letter.SetText(std::string(1, static_cast<char>(key.value)));
        break;
      case LTriggerKind::kNote:
        m_note.SetValue(static_cast<float>(key.value));
        break;
      default:
        break;
    }
  } else if (text.size() > 1) {
    // Not a key text the helpers know: the note field reads what it can.
    m_kind = LTriggerKind::kNote;
    m_note.SetText(text);
  }
  m_kinds.Select(static_cast<int32_t>(m_kind));
  ShowInputs();
}

LStr CTrgKeyAsnr::KeyText() {
  LTriggerKey key{m_kind, 0};
  switch (m_kind) {
    case LTriggerKind::kNumber:
    case LTriggerKind::kFunction:
    case LTriggerKind::kNumbered:
      key.value = static_cast<int32_t>(std::lround(m_number.Clamp(m_number.GetValue())));
      break;
    case LTriggerKind::kLetter: {
      const std::string letter = m_letter.GetText();
      // An empty field gives an empty text, not a letter key without a letter.
      if (letter.empty()) return {};
      key.value = UpperLetter(letter.back());
      break;
    }
    case LTriggerKind::kNote:
      key.value = static_cast<int32_t>(std::lround(m_note.GetValue()));
      break;
    default:
      break;
  }
  return TriggerKeyText(key);
}

void CTrgKeyAsnr::ChooseKind(LTriggerKind kind) {
  // A negative selection becomes a large number in this cast and is refused too.
  if (static_cast<uint32_t>(kind) >= kKindCount) return;
  m_kind = kind;
  m_kinds.Select(static_cast<int32_t>(kind));
  ShowInputs();
}

void CTrgKeyAsnr::ShowInputs() {
  if (UsesNumber(m_kind)) {
    const SNumberRange range = NumberRange(m_kind);
    // Read before the range changes and set again afterwards: going from channel 300 to a digit
    // key shows 9.
    const float shown = m_number.GetValue();
    m_number.SetRange(static_cast<float>(range.min), static_cast<float>(range.max), 1);
    m_number.SetValue(shown);
  }
  ShowPane(m_number, UsesNumber(m_kind));
  ShowPane(m_letter, m_kind == LTriggerKind::kLetter);
  ShowPane(m_note, m_kind == LTriggerKind::kNote);
  if (HasLayout()) Relayout();
}

LMessage CTrgKeyAsnr::Handle(const LMessage& in) {
  if (in.Is(LPopupList_Changed) && in.Origin() == &m_kinds) {
    ChooseKind(static_cast<LTriggerKind>(m_kinds.GetSelection()));
    return LMessage::Empty();
  }
  if (in.Is(LStdCtl_Selected) && in.Origin() == &m_assign) {
    LMessage(CTrgKeyAsnr_Assign, this, Parent()).Send();
    return LMessage::Empty();
  }
  return LFrame::Handle(in);
}
