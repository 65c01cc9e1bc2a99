/*
 * Runs the speed dialog on a copy of the settings: SetControl fills the panes, the check box's
 * message flips m_checked, and Control() reads the result back. The caller's SChsSpeedControl is
 * never written, so Cancel needs no undoing.
 */
#include "sequencing/chaser_win/speed_dlg.h"

#include <algorithm>
#include <cmath>

#include "foundation/res/res_chain.h"

CChsSpeedDlg::CChsSpeedDlg(LHandler* owner, LPane* parent)
    : LModalDialog(owner, parent, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(LDialog::kStandardStyle))),
      m_ok(this),
      m_cancel(this),
      m_on(this),
      m_channel(this, this, 0, 0) {
  m_texts.Open(LResKey(kChsSpeedDlgName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kChsSpeedDlgName), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(0).View());
  m_ok.SetTitle(m_texts.GetString(1).View());
  m_cancel.SetTitle(m_texts.GetString(2).View());
  m_on.SetTitle(m_texts.GetString(3).View());
  // The same 1 to kMaxChannel limits are applied again in SetControl, where 0 becomes 1 and 600
  // becomes 512.
  m_channel.SetRange(1, static_cast<float>(kMaxChannel), 1);
  SetDefaultButton(&m_ok);
  SetCancelButton(&m_cancel);
  SetLayout(m_layout, LLayoutMode::kPasses);
  ShowChannel();
  Reflow();
}

CChsSpeedDlg::~CChsSpeedDlg() = default;

void CChsSpeedDlg::ShowChannel() { m_channel.ChangeState(m_checked ? LPaneState::kShow : LPaneState::kHide); }

void CChsSpeedDlg::SetControl(const SChsSpeedControl& control) {
  m_checked = control.on;
  m_on.SetChecked(control.on);
  m_channel.SetValue(static_cast<float>(std::clamp<uint32_t>(control.channel, 1, kMaxChannel)));
  ShowChannel();
}

SChsSpeedControl CChsSpeedDlg::Control() {
  SChsSpeedControl control;
  control.on = m_checked;
  // Clamped, then rounded to the nearest whole channel: 7.6 gives 8. A plain cast would cut it to
  // 7.
  control.channel = static_cast<uint32_t>(std::lround(m_channel.Clamp(m_channel.GetValue())));
  return control;
}

LMessage CChsSpeedDlg::Handle(const LMessage& in) {
  if (in.Is(LStdCheck_Change) && in.Origin() == &m_on) {
    // Flipped, not read from the box, so m_checked must match the box beforehand; SetControl sets
    // both together.
    m_checked = !m_checked;
    ShowChannel();
    return LMessage::Empty();
  }
  return LModalDialog::Handle(in);
}

std::optional<SChsSpeedControl> RunChsSpeedDialog(LHandler* owner, LPane* parent, const SChsSpeedControl& control) {
  CChsSpeedDlg dialog(owner, parent);
  dialog.SetControl(control);
  if (dialog.DoModal() != LModalDialog::kResultDefault) return std::nullopt;
  return dialog.Control();
}
