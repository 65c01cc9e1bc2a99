/*
 * Runs a modal dialog for one time value in seconds. The constructor fills the controls from the
 * resources and sets the field's range; the function at the end passes the start value in, runs
 * the dialog and reads the field back.
 */
#include "console/dialogs/back_time_dlg.h"

#include "foundation/res/res_chain.h"

namespace {

constexpr uint32_t kTenths = 1;  // decimals shown

}  // namespace

CBackTimeDlg::CBackTimeDlg(LHandler* owner, LPane* parent)
    : LModalDialog(owner, parent, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(LDialog::kStandardStyle))),
      m_ok(this),
      m_cancel(this),
      m_label(this, this),
      m_time(this, this, kTenths, 0) {
  m_texts.Open(LResKey(kBackTimeDlgName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kBackTimeDlgName), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(0).View());
  m_ok.SetTitle(m_texts.GetString(1).View());
  m_cancel.SetTitle(m_texts.GetString(2).View());
  m_label.SetText(m_texts.GetString(3).View());
  m_time.SetRange(0, kMaxSeconds, kStepSeconds);
  SetDefaultButton(&m_ok);
  SetCancelButton(&m_cancel);
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
}

CBackTimeDlg::~CBackTimeDlg() = default;

std::optional<float> RunBackTimeDialog(LHandler* owner, LPane* parent, float seconds) {
  CBackTimeDlg dialog(owner, parent);
  dialog.SetSeconds(seconds);
  // Any result but the default button's counts as a cancel, so the caller gets nothing rather than
  // the start value.
  if (dialog.DoModal() != LModalDialog::kResultDefault) return std::nullopt;
  return dialog.Seconds();
}
