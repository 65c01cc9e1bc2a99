// The HTTP server dialog: OK (the default button) and Cancel beside a frame
// holding the port (1 to 65535 in steps of 1) and the password, each with
// its label, and a check box whose changes do nothing.
// Texts: 'CST#' "QVHTTPSVRDLG": 0 the title, 1 OK, 2 Cancel, 3 the port
// label, 4 the password label, 5 the check box. Layouts: 'LAYO'
// "QVHTTPSVRDLG" (panes 1 OK, 2 Cancel, 3 the frame) and "QVHTTPSVRF" inside
// the frame (panes 1 the port label, 2 the port, 3 the password label, 4 the
// password, 5 the check box).
// Run it with DoModal: 1 is OK, 2 Cancel. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/res/str_list_res.h"
#include "ui/controls/std_button.h"
#include "ui/controls/std_check.h"
#include "ui/dialogs/dialog.h"
#include "ui/frames/layout_frame.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/text_pane.h"
#include "ui/text/edit_text.h"

inline constexpr char kHttpServerDlgName[] = "QVHTTPSVRDLG";
inline constexpr char kHttpServerFrameName[] = "QVHTTPSVRF";

class CHttpServerDlg : public LModalDialog {
 public:
  static constexpr uint32_t kMinPort = 1;
  static constexpr uint32_t kMaxPort = 65535;

  CHttpServerDlg(LHandler* owner, LPane* parent);
  ~CHttpServerDlg() override;

  void SetPort(uint32_t port);
  uint32_t Port();
  void SetPassword(std::string_view password);
  std::string Password();

  CNumVol& PortField() noexcept { return m_port; }
  CPasswordEdit& PasswordField() noexcept { return m_password; }

 private:
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LStdButton m_ok;
  LStdButton m_cancel;
  CLayoutFrame m_frame;
  LTextPane m_port_label;
  CNumVol m_port;
  LTextPane m_password_label;
  CPasswordEdit m_password;
  LStdCheck m_check;
};
