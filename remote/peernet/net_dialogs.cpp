/*
 * Builds three modal dialogs on one base: the base constructor opens the texts and layout by the
 * dialog's name and sets up the buttons, the derived constructor fills its own panes, and Finish
 * then lays them out. Port numbers pass through the same two helpers in both directions, so a
 * dialog neither shows nor answers one outside the allowed range. In the connection dialog a
 * choice from the recent pop-up is turned into an entry and written into the fields, which Entry
 * later reads back.
 */
#include "remote/peernet/net_dialogs.h"

#include <algorithm>

#include "foundation/res/res_chain.h"

namespace {

// Strings 0 to 2 are the title, OK and Cancel; the labels follow, so the connection dialog reads
// 3, 4 and 5.
constexpr uint32_t kDialogFirstLabel = 3;

// Zero and negative values become 0 before the cast, because converting a negative float to an
// unsigned integer is undefined. The clamp then lifts them: -5 and 80 both answer 10000.
uint32_t PortOf(CNumVol& field) {
  const float value = field.GetValue();
  return std::clamp(value > 0 ? static_cast<uint32_t>(value) : 0u, kNetMinPort, kNetMaxPort);
}

void SetupPortField(CNumVol& field, uint32_t port) {
  field.SetRange(static_cast<float>(kNetMinPort), static_cast<float>(kNetMaxPort), 1);
  field.SetValue(static_cast<float>(std::clamp(port, kNetMinPort, kNetMaxPort)));
}

}  // namespace

// The derived class's panes do not exist yet while this runs, so the layout is only opened here
// and applied by Finish.
CNetDialog::CNetDialog(LHandler* owner, LPane* parent, const char* name)
    : LModalDialog(owner, parent, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(LDialog::kStandardStyle))),
      m_ok(this),
      m_cancel(this) {
  m_texts.Open(LResKey(name), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(name), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(0).View());
  m_ok.SetTitle(m_texts.GetString(LDialog::kOkTitleIndex).View());
  m_cancel.SetTitle(m_texts.GetString(LDialog::kCancelTitleIndex).View());
  SetDefaultButton(&m_ok);
  SetCancelButton(&m_cancel);
}

// Must be the last step of each derived constructor, after its labels and items are set.
void CNetDialog::Finish() {
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
}

CNetPortDlg::CNetPortDlg(LHandler* owner, LPane* parent)
    : CNetDialog(owner, parent, kNetPortDlgName), m_label(this, this), m_port(this, this, 0, 0) {
  m_label.SetText(m_texts.GetString(kDialogFirstLabel).View());
  SetupPortField(m_port, kNetDefaultPort);
  Finish();
}

void CNetPortDlg::SetPort(uint32_t port) { SetupPortField(m_port, port); }

uint32_t CNetPortDlg::Port() { return PortOf(m_port); }

CNetHostDlg::CNetHostDlg(LHandler* owner, LPane* parent)
    : CNetDialog(owner, parent, kNetHostDlgName), m_label(this, this), m_password(this, this, false) {
  m_label.SetText(m_texts.GetString(kDialogFirstLabel).View());
  Finish();
}

CNetConnectDlg::CNetConnectDlg(LHandler* owner, LPane* parent, std::vector<CNetHostEntry> recent)
    : CNetDialog(owner, parent, kNetConnectDlgName),
      m_recent_entries(std::move(recent)),
      m_address_label(this, this),
      m_address(this, this),
      m_port_label(this, this),
      m_port(this, this, 0, 0),
      m_password_label(this, this),
      m_password(this, this, false),
      m_recent(this) {
  m_address_label.SetText(m_texts.GetString(kDialogFirstLabel).View());
  m_port_label.SetText(m_texts.GetString(kDialogFirstLabel + 1).View());
  m_password_label.SetText(m_texts.GetString(kDialogFirstLabel + 2).View());
  SetupPortField(m_port, kNetDefaultPort);
  LStrListResRef recent_title;
  recent_title.Open(LResKey(kNetRecentName), nullptr, kResTypeStrings);
  // Item 0 is the title, so the entry at index i of m_recent_entries is item i + 1.
  m_recent.AddItem(recent_title.GetString(0).View());
  for (const CNetHostEntry& entry : m_recent_entries) m_recent.AddItem(NetRecentText(entry));
  m_recent.Select(0);
  if (m_recent_entries.empty()) m_recent.ChangeState(LPaneState::kDisable);
  Finish();
}

void CNetConnectDlg::SetEntry(const CNetHostEntry& entry) {
  m_address.SetText(entry.address);
  SetupPortField(m_port, entry.port);
  m_password.SetTextQuiet(entry.password);
}

CNetHostEntry CNetConnectDlg::Entry() {
  CNetHostEntry entry;
  entry.address = m_address.GetText();
  entry.port = PortOf(m_port);
  entry.password = m_password.GetText();
  return entry;
}

LMessage CNetConnectDlg::Handle(const LMessage& in) {
  if (in.Is(LPopupList_Changed) && in.Origin() == &m_recent) {
    const int32_t chosen = m_recent.GetSelection();
    // Item 0 is no entry and fills nothing; item 1 stands for m_recent_entries[0].
    if (chosen >= 1 && static_cast<size_t>(chosen) <= m_recent_entries.size()) {
      // The item's text gives address and port; the password is the one of
      // the recent entry with that address.
      CNetHostEntry entry = NetRecentFromText(NetRecentText(m_recent_entries[chosen - 1]));
      for (const CNetHostEntry& recent : m_recent_entries) {
        if (recent.address == entry.address) {
          entry.password = recent.password;
          break;
        }
      }
      SetEntry(entry);
    }
    // The pop-up serves as a menu: it goes back to its title, and the choice lives on in the
    // fields.
    m_recent.Select(0);
    return {};
  }
  return CNetDialog::Handle(in);
}
