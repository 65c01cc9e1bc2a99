// The OSC input dialog ("OSC Input…"): one port field, 1024 to 65535 in
// steps of 1, with OK (the default button) and Cancel. A value typed outside
// the range is held to it; an empty or unreadable field keeps the value
// shown before.
// Texts: the 'CST#' list "OSCSVRDLG": 0 the title, 1 OK, 2 Cancel, 3 the
// port label. Layout: the 'LAYO' resource "OSCSVRDLG"; panes 1 OK, 2
// Cancel, 3 the label, 4 the field.
// Run it with DoModal: 1 is OK, 2 Cancel.
// Main thread only.
#pragma once

#include <cstdint>

#include "foundation/res/str_list_res.h"
#include "ui/controls/std_button.h"
#include "ui/dialogs/dialog.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/text_pane.h"

inline constexpr char kOscServerDlgName[] = "OSCSVRDLG";

class COscServerDlg : public LModalDialog {
 public:
  static constexpr uint32_t kMinPort = 1024;
  static constexpr uint32_t kMaxPort = 65535;

  // `resource` names its texts and layout: the OSC input's by default, the
  // serial controller's OSC port dialog ("OSCPORTDLG") the same way.
  COscServerDlg(LHandler* owner, LPane* parent, const char* resource = kOscServerDlgName);
  ~COscServerDlg() override;

  void SetPort(uint32_t port);
  uint32_t Port();

  CNumVol& PortField() noexcept { return m_port; }
  LStdButton& OkButton() noexcept { return m_ok; }
  LStdButton& CancelButtonPane() noexcept { return m_cancel; }

 private:
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LStdButton m_ok;
  LStdButton m_cancel;
  LTextPane m_label;
  CNumVol m_port;
};
