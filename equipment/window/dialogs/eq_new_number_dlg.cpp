/*
 * Asks for a count in a modal dialog and hands it back as an optional. The constructor fills the
 * panes from resources and sets the range before the starting value; RunEqNewNumberDialog then
 * runs the dialog and reads the count while the dialog still exists.
 */
#include "equipment/window/dialogs/eq_new_number_dlg.h"

#include <algorithm>
#include <cmath>

#include "foundation/res/res_chain.h"

CEqNewNumberDlg::CEqNewNumberDlg(LHandler* owner, LPane* parent)
    : LModalDialog(owner, parent, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(LDialog::kStandardStyle))),
      m_ok(this),
      m_cancel(this),
      m_label(this, this),
      m_count(this, this, 0, 0) {
  m_texts.Open(LResKey(kEqNewNumberDlgName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kEqNewNumberDlgName), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(0).View());
  m_ok.SetTitle(m_texts.GetString(kOkTitleIndex).View());
  m_cancel.SetTitle(m_texts.GetString(kCancelTitleIndex).View());
  m_label.SetText(m_texts.GetString(3).View());
  m_count.SetRange(static_cast<float>(kMinCount), static_cast<float>(kMaxCount), 1);
  m_count.SetValue(static_cast<float>(kMinCount));
  SetDefaultButton(&m_ok);
  SetCancelButton(&m_cancel);
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
}

CEqNewNumberDlg::~CEqNewNumberDlg() = default;

uint32_t CEqNewNumberDlg::Count() {
  // Truncated, not rounded: 2.9 instruments are 2.
  const float value = m_count.Clamp(m_count.GetValue());
  // The floor at 0 comes before the cast, because converting a negative float to an unsigned type
  // is undefined. The final clamp works on the whole number: 0.5 would truncate to 0 and come back
  // as 1.
  const auto count = static_cast<uint32_t>(std::trunc(std::max(value, 0.0f)));
  return std::clamp(count, kMinCount, kMaxCount);
}

std::optional<uint32_t> RunEqNewNumberDialog(LHandler* owner, LPane* parent) {
  CEqNewNumberDlg dialog(owner, parent);
  if (dialog.DoModal() != LModalDialog::kResultDefault) return std::nullopt;
  return dialog.Count();
}
