#include "ui/dialogs/naming_dialog.h"


CNamingDialog::CNamingDialog(LHandler* owner, LPane* parent)
    : LModalDialog(owner, parent, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(LDialog::kStandardStyle))),
      m_ok(this),
      m_cancel(this),
      m_icon(this, this),
      m_prompt(this, this),
      m_field(this, this) {
  m_texts.Open(LResKey(kNamingDialogName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kNamingDialogName), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(0).View());
  m_ok.SetTitle(m_texts.GetString(1).View());
  m_cancel.SetTitle(m_texts.GetString(2).View());
  m_prompt.SetLineMode(platform::TextLayoutMode::kWrapped);
  m_prompt.SetText(m_texts.GetString(3).View());
  m_icon.SetPicture(AppPicture());
  SetDefaultButton(&m_ok);
  SetCancelButton(&m_cancel);
  UpdateOk();
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
}

CNamingDialog::~CNamingDialog() = default;

void CNamingDialog::SetName(std::string_view name) {
  m_field.SetText(name);
  UpdateOk();
}

void CNamingDialog::UpdateOk() {
  m_ok.ChangeState(m_field.GetText().empty() ? LPaneState::kDisable : LPaneState::kEnable);
}

LMessage CNamingDialog::Handle(const LMessage& in) {
  if (in.Is(LEditText_Change) && in.Origin() == &m_field) {
    UpdateOk();
    return LMessage::Empty();
  }
  return LModalDialog::Handle(in);
}
