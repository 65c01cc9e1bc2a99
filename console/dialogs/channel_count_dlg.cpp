/*
 * Asks for a whole number of channels through a field that works in floats. The constructor sets
 * up texts, range and layout, and the function at the end seeds the field, runs the dialog and
 * converts the answer back to an integer.
 */
#include "console/dialogs/channel_count_dlg.h"

#include <cmath>

#include "foundation/res/res_chain.h"


CChannelCountDlg::CChannelCountDlg(LHandler* owner, LPane* parent)
    : LModalDialog(owner, parent, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(LDialog::kStandardStyle))),
      m_ok(this),
      m_cancel(this),
      m_label(this, this),
      m_count(this, this, 0, 0) {
  m_texts.Open(LResKey(kChannelCountDlgName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kChannelCountDlgName), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(0).View());
  m_ok.SetTitle(m_texts.GetString(1).View());
  m_cancel.SetTitle(m_texts.GetString(2).View());
  m_label.SetText(m_texts.GetString(3).View());
  m_count.SetRange(1, static_cast<float>(kMaxChannels), 1);
  SetDefaultButton(&m_ok);
  SetCancelButton(&m_cancel);
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
}

CChannelCountDlg::~CChannelCountDlg() = default;

void CChannelCountDlg::SetCount(uint32_t count) { m_count.SetValue(static_cast<float>(count)); }

uint32_t CChannelCountDlg::Count() {
  // Clamps first, so the rounded value lies in 1..512 and fits the unsigned type: a field holding
  // 600 answers 512.
  return static_cast<uint32_t>(std::lround(m_count.Clamp(m_count.GetValue())));
}

std::optional<uint32_t> RunChannelCountDialog(LHandler* owner, LPane* parent, uint32_t count) {
  CChannelCountDlg dialog(owner, parent);
  dialog.SetCount(count);
  if (dialog.DoModal() != LModalDialog::kResultDefault) return std::nullopt;
  return dialog.Count();
}
