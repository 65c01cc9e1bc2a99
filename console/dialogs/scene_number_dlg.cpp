/*
 * Asks for a scene number and turns it into a position in the scene set. RunSceneNumberDialog
 * prefills the field, runs the dialog until it gets a usable number or a cancel, then searches the
 * scenes and reports a miss in a message box. UpdateGo ties the Go button to the field's content
 * and is called after both typed and programmatic changes.
 */
#include "console/dialogs/scene_number_dlg.h"

#include "console/scenes/scene_set.h"
#include "foundation/res/res_chain.h"
#include "ui/dialogs/message_dialog.h"

namespace {


// True when the text has a character other than space, tab, return or newline; empty text gives
// false.
bool HasWord(std::string_view text) { return text.find_first_not_of(" \t\r\n") != std::string_view::npos; }

}  // namespace

CSceneNumberDlg::CSceneNumberDlg(LHandler* owner, LPane* parent)
    : LModalDialog(owner, parent, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(LDialog::kStandardStyle))),
      m_ok(this),
      m_cancel(this),
      m_label(this, this),
      m_number(this, this, LNumEdit::kDecimals, 0) {
  m_texts.Open(LResKey(kSceneNumberDlgName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kSceneNumberDlgName), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(0).View());
  m_ok.SetTitle(m_texts.GetString(1).View());
  m_cancel.SetTitle(m_texts.GetString(2).View());
  m_label.SetText(m_texts.GetString(3).View());
  SetDefaultButton(&m_ok);
  SetCancelButton(&m_cancel);
  UpdateGo();
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
}

CSceneNumberDlg::~CSceneNumberDlg() = default;

// Updates Go itself, so a prefilled number enables the button without waiting for a change message
// from the field.
void CSceneNumberDlg::SetNumber(std::string_view text) {
  m_number.SetText(text);
  UpdateGo();
}

void CSceneNumberDlg::UpdateGo() {
  m_ok.ChangeState(HasWord(m_number.GetText()) ? LPaneState::kEnable : LPaneState::kDisable);
}

LMessage CSceneNumberDlg::Handle(const LMessage& in) {
  if (in.Is(LEditText_Change) && in.Origin() == &m_number) {
    UpdateGo();
    return LMessage::Empty();
  }
  return LModalDialog::Handle(in);
}

int32_t RunSceneNumberDialog(LHandler* owner, LPane* parent, const CSceneSet& scenes, LStr& number) {
  CSceneNumberDlg dialog(owner, parent);
  dialog.SetNumber(number.View());
  std::string entered;
  // The same dialog object is run again if a blank number gets through, so the search below never
  // receives blank text.
  for (;;) {
    if (dialog.DoModal() != LModalDialog::kResultDefault) return -1;
    entered = dialog.Number();
    if (HasWord(entered)) break;  // Go stays off for a blank number
  }
  // Stored before the search, so the caller keeps the entered text even when no scene has that
  // number. Cancel returns earlier and leaves `number` as it was.
  number = LStr(entered);
  const int32_t found = scenes.FindByNumber(entered);
  if (found >= 0) return found;
  LStrListResRef console_texts;
  console_texts.Open(LResKey(kConsoleStringsName), nullptr, kResTypeStrings);
  CSimpleMessageDialog box(owner, parent, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(LDialog::kStandardStyle)));
  box.Run(console_texts.GetString(kNoSceneNumberText).View(), 0, false);
  // The same result as Cancel, so the caller has nothing to select in either case.
  return -1;
}
