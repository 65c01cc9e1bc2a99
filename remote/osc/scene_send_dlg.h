// The scene-selection send dialog the cue sheet uses: where a selected
// scene's name goes as "<address> s <name>" (one OSC message to 127.0.0.1).
// A port field (1024 to 65535 in steps of 1) and an address field, with OK
// (the default button) and Cancel. The owner's keys: "oscport" (default
// 51000), "oscaddr" (default "/scene") and "send" (1 on, 0 off). OK stores
// all three with "send" on and opens the application's OSC sender, beeping
// when it cannot; Cancel stores "send" off.
// Texts: the 'CST#' list "SCNSELSENDDLG": 0 the title, 1 OK, 2 Cancel, 3
// the port label, 4 the address label. Layout: the 'LAYO' resource
// "SCNSELSENDDLG"; panes 1 OK, 2 Cancel, 3 and 4 the labels, 5 the port
// field, 6 the address field.
// Main thread only (SendSceneSelection: any thread, see lock_held).
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/res/str_list_res.h"
#include "ui/controls/std_button.h"
#include "ui/dialogs/dialog.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/text_pane.h"
#include "ui/text/edit_text.h"

class COSCSender_UDP;
class LPrefNode;

inline constexpr char kSceneSendDlgName[] = "SCNSELSENDDLG";

class CScnSelSendDlg : public LModalDialog {
 public:
  static constexpr uint32_t kMinPort = 1024;
  static constexpr uint32_t kMaxPort = 65535;
  static constexpr uint32_t kDefaultPort = 51000;

  CScnSelSendDlg(LHandler* owner, LPane* parent);
  ~CScnSelSendDlg() override;

  // Fills the fields from the owner's keys.
  void Load(const LPrefNode& keys);
  // What OK (true) or Cancel (false) stores; OK also opens `sender`.
  void Store(LPrefNode& keys, bool confirmed, COSCSender_UDP* sender);

  CNumVol& PortField() noexcept { return m_port; }
  LEditText& AddressField() noexcept { return m_address; }

 private:
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LStdButton m_ok;
  LStdButton m_cancel;
  LTextPane m_port_label;
  LTextPane m_address_label;
  CNumVol m_port;
  LEditText m_address;
};

// Sends "<address> s <name>" to 127.0.0.1:port through `sender`.
void SendSceneSelection(COSCSender_UDP& sender, uint16_t port, std::string_view address, std::string_view name,
                        bool lock_held);
