/*
 * Builds the export options dialog and carries values between an SAsciiSettings and the controls.
 * Load fills the controls, Run shows them, and Settings reads them back with the numbers held to
 * range; the level form travels separately, in through Load and out through Percent. Which USITT
 * controls are enabled is worked out from the USITT radio alone, at the end of the constructor,
 * after Load and when Handle sees a dialect radio change.
 */
#include "console/dialogs/jascii_opt_dlg.h"

#include <algorithm>
#include <cmath>

#include "ui/panes/pane_switch.h"
#include "foundation/res/res_chain.h"

namespace {

// Must match the run of separator texts in the string list: style 0 is string 16 and style 3 is
// string 19, just before the OK text at 20.
constexpr uint32_t kSeparatorStyles = 4;

// Negative values are raised to 0 before the cast, since a negative number would wrap to a huge
// unsigned one. Rounding is to the nearest whole number: 2.6 gives 3 and -4 gives 0.
uint32_t FieldValue(CNumVol& field) { return static_cast<uint32_t>(std::lround(std::max(field.GetValue(), 0.0f))); }

}  // namespace

CJAsciiOptDlg::CJAsciiOptDlg(LHandler* owner, LPane* parent)
    : LModalDialog(owner, parent, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(LDialog::kStandardStyle))),
      m_ok(this),
      m_cancel(this),
      m_note(this, this),
      m_note2(this, this),
      m_dialect_group(this, this),
      m_jascii(this),
      m_usitt(this),
      m_level_group(this, this),
      m_hex(this),
      m_percent(this),
      m_manual(this),
      m_parts_group(this, this),
      m_parts(this, this, 0, 0),
      m_usitt_group(this, this),
      m_separator(this),
      m_cue(this),
      m_group(this),
      m_sub(this),
      m_page_group(this, this),
      m_page(this, this, 0, 0) {
  m_texts.Open(LResKey(kJAsciiOptDlgName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kJAsciiOptDlgName), nullptr, kResTypeLayout);
  // Returns the string by value, so a view of it is good only until the end of the statement that
  // asks for it.
  const auto text = [this](uint32_t n) { return m_texts.GetString(n); };
  SetTitle(text(kTitle).View());
  m_ok.SetTitle(text(kOkText).View());
  m_cancel.SetTitle(text(kCancelText).View());
  m_note.SetText(text(kNote).View());
  m_note2.SetText(text(kNote2).View());
  m_dialect_group.SetText(text(kDialectGroup).View());
  m_jascii.SetTitle(text(kJAsciiText).View());
  m_usitt.SetTitle(text(kUsittText).View());
  m_level_group.SetText(text(kLevelGroup).View());
  m_hex.SetTitle(text(kHexText).View());
  m_percent.SetTitle(text(kPercentText).View());
  m_manual.SetTitle(text(kManualText).View());
  m_parts_group.SetText(text(kPartsGroup).View());
  m_usitt_group.SetText(text(kUsittGroup).View());
  m_cue.SetTitle(text(kCueText).View());
  m_group.SetTitle(text(kGroupText).View());
  m_sub.SetTitle(text(kSubText).View());
  m_page_group.SetText(text(kPageGroup).View());
  // Items are added in style order, so the menu's selection index is itself the separator value
  // that Load and Settings exchange.
  for (uint32_t style = 0; style < kSeparatorStyles; ++style) m_separator.AddItem(text(kFirstSeparatorText + style).View());
  // Each set of radios is linked into a closed ring. SelectIndex and SelectedIndex count from the
  // radio they are called on, so m_cue, m_group and m_sub are 0, 1 and 2, the values of cue_kind.
  m_jascii.LinkNext(&m_usitt);
  m_usitt.LinkNext(&m_jascii);
  m_hex.LinkNext(&m_percent);
  m_percent.LinkNext(&m_hex);
  m_cue.LinkNext(&m_group);
  m_group.LinkNext(&m_sub);
  m_sub.LinkNext(&m_cue);
  m_jascii.SelectIndex(0);
  m_hex.SelectIndex(0);
  m_cue.SelectIndex(0);
  m_separator.Select(0);
  m_parts.SetRange(0, static_cast<float>(kMaxAsciiParts), 1);
  m_parts.SetValue(0);
  m_page.SetRange(1, static_cast<float>(kMaxAsciiPage), 1);
  m_page.SetValue(1);
  SetDefaultButton(&m_ok);
  SetCancelButton(&m_cancel);
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
  // JASCII was chosen above, so the USITT controls start disabled.
  UpdateUsittControls();
}

CJAsciiOptDlg::~CJAsciiOptDlg() = default;

void CJAsciiOptDlg::Load(const SAsciiSettings& settings, bool percent, bool separate_fade) {
  m_jascii.SelectIndex(settings.usitt ? 1 : 0);
  m_hex.SelectIndex(percent ? 1 : 0);
  m_manual.SetChecked(settings.manual_fade);
  m_parts.SetValue(static_cast<float>(settings.parts));
  m_separator.Select(static_cast<int32_t>(settings.separator));
  m_cue.SelectIndex(settings.cue_kind);
  // Page 0 stands for no page in the settings, but the field starts at 1, so 0 is shown as 1.
  m_page.SetValue(static_cast<float>(std::max<uint32_t>(settings.page, 1)));
  EnablePane(m_parts_group, separate_fade);
  EnablePane(m_parts, separate_fade);
  // Called directly, so the enabling is right whether or not selecting a radio from code sends a
  // change message.
  UpdateUsittControls();
}

SAsciiSettings CJAsciiOptDlg::Settings() {
  SAsciiSettings out;
  out.usitt = m_usitt.IsChecked();
  out.manual_fade = m_manual.IsChecked();
  // Limited again here rather than relying on the field's own range: 120 would give 99.
  out.parts = std::min(FieldValue(m_parts), kMaxAsciiParts);
  // A negative selection, meaning no item is chosen, becomes style 0.
  out.separator = static_cast<uint32_t>(std::max(m_separator.GetSelection(), 0));
  const uint32_t kind = m_cue.SelectedIndex();
  // With no radio of the ring chosen, the kind falls back to 0, CUE.
  out.cue_kind = kind == LStdRadio::kNone ? 0 : kind;
  out.page = std::clamp<uint32_t>(FieldValue(m_page), 1, kMaxAsciiPage);
  return out;
}

bool CJAsciiOptDlg::Run() { return DoModal() == kResultDefault; }

LMessage CJAsciiOptDlg::Handle(const LMessage& in) {
  // Either dialect radio may report the change, so both are accepted. The message ends here;
  // others go to the base dialog.
  if (in.Is(LStdCheck_Change) && (in.Origin() == &m_jascii || in.Origin() == &m_usitt)) {
    UpdateUsittControls();
    return LMessage::Empty();
  }
  return LModalDialog::Handle(in);
}

void CJAsciiOptDlg::UpdateUsittControls() {
  const bool usitt = m_usitt.IsChecked();
  // The casts give the list a single element type, which a braced list of different pane classes
  // could not deduce.
  for (LPane* pane : {static_cast<LPane*>(&m_usitt_group), static_cast<LPane*>(&m_separator),
                      static_cast<LPane*>(&m_cue), static_cast<LPane*>(&m_group), static_cast<LPane*>(&m_sub),
                      static_cast<LPane*>(&m_page_group), static_cast<LPane*>(&m_page)}) {
    EnablePane(*pane, usitt);
  }
}
