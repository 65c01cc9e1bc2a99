/*
 * Asks for one time of day in a modal dialog and hands it back in milliseconds.
 * RunChangeTimeDialog fills the field, runs the dialog and reads the field again only if the
 * default button closed it.
 */
#include "cuesheet/dialogs/change_time_dlg.h"

#include <algorithm>

#include "cuesheet/model/cue_schemas.h"
#include "foundation/res/res_chain.h"

namespace {

constexpr uint32_t kMsUnits = 1000;

}  // namespace

CChangeTimeDlg::CChangeTimeDlg(LHandler* owner, LPane* parent)
    : LModalDialog(owner, parent, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(LDialog::kStandardStyle))),
      m_ok(this),
      m_cancel(this),
      m_label(this, this),
      m_time(this, this, kRate, false) {
  m_texts.Open(LResKey(kChangeTimeDlgName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kChangeTimeDlgName), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(0).View());
  m_ok.SetTitle(m_texts.GetString(1).View());
  m_cancel.SetTitle(m_texts.GetString(2).View());
  m_label.SetText(m_texts.GetString(3).View());
  SetDefaultButton(&m_ok);
  SetCancelButton(&m_cancel);
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
}

CChangeTimeDlg::~CChangeTimeDlg() = default;

// The field is built with a rate of 100, but times pass in and out at 1000 units a second, so 1500
// means one and a half seconds.
void CChangeTimeDlg::SetTimeMs(int32_t time_ms) { m_time.SetTime(time_ms, kMsUnits); }

// The clamp works on 64 bits before the cast, so the narrowing cannot overflow; the largest result
// is one millisecond short of a full day.
int32_t CChangeTimeDlg::TimeMs() {
  // An unsigned field reads a time within the day; held there all the same.
  return static_cast<int32_t>(std::clamp<int64_t>(m_time.GetTime(kMsUnits), 0, kCueDayMs - 1));
}

std::optional<int32_t> RunChangeTimeDialog(LHandler* owner, LPane* parent, int32_t time_ms) {
  CChangeTimeDlg dialog(owner, parent);
  dialog.SetTimeMs(time_ms);
  if (dialog.DoModal() != LModalDialog::kResultDefault) return std::nullopt;
  return dialog.TimeMs();
}
