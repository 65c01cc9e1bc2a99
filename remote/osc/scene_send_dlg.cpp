/*
 * Asks for the port and address that scene selections are sent to and sends such a selection. Load
 * fills the fields from a preference node, and Store writes them back with the user's answer and
 * opens the sender. SendSceneSelection uses nothing of the dialog: its caller passes the port,
 * address and name.
 */
#include "remote/osc/scene_send_dlg.h"

#include <algorithm>

#include "foundation/prefs/pref_node.h"
#include "foundation/res/res_chain.h"
#include "platform/system/beep.h"
#include "remote/osc/osc_sender.h"

namespace {

constexpr std::string_view kScenePortKey = "oscport";
constexpr std::string_view kSceneAddressKey = "oscaddr";
constexpr std::string_view kSendKey = "send";
constexpr std::string_view kDefaultAddress = "/scene";

}  // namespace

CScnSelSendDlg::CScnSelSendDlg(LHandler* owner, LPane* parent)
    : LModalDialog(owner, parent, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(LDialog::kStandardStyle))),
      m_ok(this),
      m_cancel(this),
      m_port_label(this, this),
      m_address_label(this, this),
      m_port(this, this, 0, 0),
      m_address(this, this) {
  m_texts.Open(LResKey(kSceneSendDlgName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kSceneSendDlgName), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(0).View());
  m_ok.SetTitle(m_texts.GetString(1).View());
  m_cancel.SetTitle(m_texts.GetString(2).View());
  m_port_label.SetText(m_texts.GetString(3).View());
  m_address_label.SetText(m_texts.GetString(4).View());
  m_port.SetRange(static_cast<float>(kMinPort), static_cast<float>(kMaxPort), 1);
  m_port.SetValue(static_cast<float>(kDefaultPort));
  m_address.SetText(kDefaultAddress);
  SetDefaultButton(&m_ok);
  SetCancelButton(&m_cancel);
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
}

CScnSelSendDlg::~CScnSelSendDlg() = default;

void CScnSelSendDlg::Load(const LPrefNode& keys) {
  const long port = keys.GetInt(kScenePortKey, kDefaultPort);
  // A stored port outside the range is held to it, so 80 shows as 1024.
  m_port.SetValue(static_cast<float>(std::clamp<long>(port, kMinPort, kMaxPort)));
  LStr address(kDefaultAddress);
  // The result is not looked at; the default put in above serves when the key is missing.
  keys.GetString(kSceneAddressKey, address);
  m_address.SetText(address.View());
}

void CScnSelSendDlg::Store(LPrefNode& keys, bool confirmed, COSCSender_UDP* sender) {
  if (!confirmed) {
    // Cancel only turns sending off; the port and address stored earlier stay for the next Load.
    keys.PutInt(kSendKey, 0);
    return;
  }
  const float port = m_port.GetValue();
  keys.PutInt(kScenePortKey, std::clamp<long>(static_cast<long>(port), kMinPort, kMaxPort));
  keys.PutString(kSceneAddressKey, m_address.GetText());
  keys.PutInt(kSendKey, 1);
  // The settings are stored by now, so a missing sender or a failed open only beeps and leaves
  // sending switched on.
  if (!sender || sender->Open() != 0) platform::Beep();
}

void SendSceneSelection(COSCSender_UDP& sender, uint16_t port, std::string_view address, std::string_view name,
                        bool lock_held) {
  // A local argument is enough, because Send composes the message's bytes before it returns.
  const COscArg arg = COscArg::Text(name);
  sender.Send(CNetAddr::IPv4(COSCSender_UDP::kLocalHost, port), address, std::span<const COscArg>(&arg, 1), lock_held);
}
