// The repeat-rate dialog ("NETOUTREPDLG"): two numeric fields with one
// decimal, the network resend rate (0.2 to 40 per second, step 0.1) and the
// flow repeat rate (2 to 40 per second, step 0.1), with OK (the default
// button) and Cancel. Each field shows the rate in effect: the stored one,
// else the default (0.2 and 2), so OK without an edit changes nothing.
// RunRepeatRateDialog runs it modally and, on OK, stores both rates with one
// decimal and computes the intervals again (net_repeat.h).
// Texts: 'CST#' "NETOUTREPDLG": 0 the title, 1 OK, 2 Cancel, 3 the resend
// label, 4 the flow label, 5 the unit shown after each field. Layout 'LAYO'
// "NETOUTREPDLG": panes 1 OK, 2 Cancel, 3 the resend label, 4 its field,
// 5 its unit, 6 the flow label, 7 its field, 8 its unit.
// Main thread only.
#pragma once

#include <cstdint>

#include "foundation/res/str_list_res.h"
#include "remote/netmodule/net_repeat.h"
#include "ui/controls/std_button.h"
#include "ui/dialogs/dialog.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/text_pane.h"

class CAppSettings;

inline constexpr char kNetOutRepDlgName[] = "NETOUTREPDLG";

class CNetOutRepDlg : public LModalDialog {
 public:
  CNetOutRepDlg(LHandler* owner, LPane* parent);
  ~CNetOutRepDlg() override;

  void SetRates(const SNetRepeatRates& rates);
  // The fields' values, held to their ranges.
  SNetRepeatRates Rates();

  CNumVol& SendField() noexcept { return m_send; }
  CNumVol& FlowField() noexcept { return m_flow; }

 private:
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LStdButton m_ok;
  LStdButton m_cancel;
  LTextPane m_send_label;
  CNumVol m_send;
  LTextPane m_send_unit;
  LTextPane m_flow_label;
  CNumVol m_flow;
  LTextPane m_flow_unit;
};

// Runs the dialog for `settings` (null: nothing is stored); true on OK.
bool RunRepeatRateDialog(LHandler* owner, LPane* parent, CAppSettings* settings);
// Tests: answers the dialog in place of the user (null: run it modally).
using RepeatRateDialogRunner = uint32_t (*)(CNetOutRepDlg& dialog);
void SetRepeatRateDialogRunnerForTesting(RepeatRateDialogRunner runner) noexcept;
