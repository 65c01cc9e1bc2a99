// The change-time dialog of the cue list: the time the first selected cue
// shall have, as timecode in hundredths ("HH:MM:SS.hh", unsigned). The cue
// list shifts every selected cue by the difference.
// Texts: the 'CST#' list "CHGTMDLG": 0 the title, 1 OK, 2 Cancel, 3 the
// label. Layout: the 'LAYO' resource "CHGTMDLG"; panes 1 OK, 2 Cancel, 3 the
// label, 4 the time.
// Main thread only.
#pragma once

#include <cstdint>
#include <optional>

#include "cuesheet/timecode/time_edit.h"
#include "foundation/res/str_list_res.h"
#include "ui/controls/std_button.h"
#include "ui/dialogs/dialog.h"
#include "ui/panes/text_pane.h"

inline constexpr char kChangeTimeDlgName[] = "CHGTMDLG";

class CChangeTimeDlg final : public LModalDialog {
 public:
  static constexpr uint32_t kRate = 100;  // hundredths of a second

  CChangeTimeDlg(LHandler* owner, LPane* parent);
  ~CChangeTimeDlg() override;

  void SetTimeMs(int32_t time_ms);
  // The time shown, in ms, held to one day.
  int32_t TimeMs();
  CTimeEdit& TimeField() noexcept { return m_time; }

 private:
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LStdButton m_ok;
  LStdButton m_cancel;
  LTextPane m_label;
  CTimeEdit m_time;
};

// Shows `time_ms`; the time shown on OK, nothing on Cancel.
std::optional<int32_t> RunChangeTimeDialog(LHandler* owner, LPane* parent, int32_t time_ms);
