// The console's back-time dialog: the fade time of a scene loaded with the
// back-time choice, 0 to 10 seconds in steps of 0.1. OK answers the time
// shown, which the console stores as "backtime" and turns the back-time
// choice on with; Cancel answers nothing, and the console turns the choice
// off.
// Texts: the 'CST#' list "CSLBAKTMDLG": 0 the title, 1 OK, 2 Cancel (the
// choice off), 3 the label. Layout: the 'LAYO' resource "CSLBAKTMDLG"; panes
// 1 OK, 2 Cancel, 3 the label, 4 the time.
// Main thread only.
#pragma once

#include <optional>

#include "foundation/res/str_list_res.h"
#include "ui/controls/std_button.h"
#include "ui/dialogs/dialog.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/text_pane.h"

inline constexpr char kBackTimeDlgName[] = "CSLBAKTMDLG";

class CBackTimeDlg : public LModalDialog {
 public:
  static constexpr float kMaxSeconds = 10.0f;
  static constexpr float kStepSeconds = 0.1f;

  CBackTimeDlg(LHandler* owner, LPane* parent);
  ~CBackTimeDlg() override;

  void SetSeconds(float seconds) { m_time.SetValue(seconds); }
  // The time shown, within the range.
  float Seconds() { return m_time.Clamp(m_time.GetValue()); }
  CNumVol& TimeField() noexcept { return m_time; }

 private:
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LStdButton m_ok;
  LStdButton m_cancel;
  LTextPane m_label;
  CNumVol m_time;
};

// Shows `seconds`; the time shown on OK, nothing on Cancel.
std::optional<float> RunBackTimeDialog(LHandler* owner, LPane* parent, float seconds);
