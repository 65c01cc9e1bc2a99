// The Network module's dialogs: the listening port ("QVNETPORTDLG": one
// numeric field, 10000 to 65535 in steps of 1), this workstation's own
// password ("QVNETHOSTDLG": one password field), and the connection
// ("QVNETCONDLG": address, port 10000 to 65535, password, and the recent
// connections in a pop-up whose first item is the title of "QVNETCONRCT";
// choosing an entry fills the three fields from it).
// Texts: 'CST#' of each dialog's name: 0 the title, 1 OK, 2 Cancel, then the
// labels in pane order. Layouts by the same names: panes 1 OK, 2 Cancel, then
// label and field pairs (the connection dialog's pop-up last).
// Run with DoModal (or a test's runner): 1 OK, 2 Cancel.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/res/str_list_res.h"
#include "remote/peernet/net_host_entry.h"
#include "ui/controls/popup_list.h"
#include "ui/controls/std_button.h"
#include "ui/dialogs/dialog.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/text_pane.h"
#include "ui/text/edit_text.h"

inline constexpr char kNetPortDlgName[] = "QVNETPORTDLG";
inline constexpr char kNetHostDlgName[] = "QVNETHOSTDLG";
inline constexpr char kNetConnectDlgName[] = "QVNETCONDLG";
inline constexpr char kNetRecentName[] = "QVNETCONRCT";

// What every Network dialog shares: the texts, the layout and the buttons.
class CNetDialog : public LModalDialog {
 public:
  CNetDialog(LHandler* owner, LPane* parent, const char* name);
  LStdButton& OkButton() noexcept { return m_ok; }

 protected:
  // Builds the layout once the panes exist.
  void Finish();
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LStdButton m_ok;
  LStdButton m_cancel;
};

class CNetPortDlg : public CNetDialog {
 public:
  CNetPortDlg(LHandler* owner, LPane* parent);
  void SetPort(uint32_t port);
  uint32_t Port();
  CNumVol& PortField() noexcept { return m_port; }

 private:
  LTextPane m_label;
  CNumVol m_port;
};

class CNetHostDlg : public CNetDialog {
 public:
  CNetHostDlg(LHandler* owner, LPane* parent);
  void SetPassword(std::string_view password) { m_password.SetTextQuiet(password); }
  std::string Password() { return m_password.GetText(); }
  CPasswordEdit& PasswordField() noexcept { return m_password; }

 private:
  LTextPane m_label;
  CPasswordEdit m_password;
};

class CNetConnectDlg : public CNetDialog {
 public:
  CNetConnectDlg(LHandler* owner, LPane* parent, std::vector<CNetHostEntry> recent);
  void SetEntry(const CNetHostEntry& entry);
  CNetHostEntry Entry();
  LEditText& AddressField() noexcept { return m_address; }
  CPasswordEdit& PasswordField() noexcept { return m_password; }
  LPopupList& RecentPopup() noexcept { return m_recent; }

  LMessage Handle(const LMessage& in) override;

 private:
  std::vector<CNetHostEntry> m_recent_entries;
  LTextPane m_address_label;
  LEditText m_address;
  LTextPane m_port_label;
  CNumVol m_port;
  LTextPane m_password_label;
  CPasswordEdit m_password;
  LPopupList m_recent;
};
