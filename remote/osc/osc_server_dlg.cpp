/*
 * Builds a dialog around one number field, with texts and layout from the named resource, and
 * converts between the field's float and a whole port number, held to the range both ways.
 */
#include "remote/osc/osc_server_dlg.h"

#include <algorithm>

#include "foundation/res/res_chain.h"

namespace {

constexpr uint32_t kPortLabel = 3;

}  // namespace

COscServerDlg::COscServerDlg(LHandler* owner, LPane* parent, const char* resource)
    : LModalDialog(owner, parent, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(LDialog::kStandardStyle))),
      m_ok(this),
      m_cancel(this),
      m_label(this, this),
      m_port(this, this, 0, 0) {
  m_texts.Open(LResKey(resource), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(resource), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(0).View());
  m_ok.SetTitle(m_texts.GetString(LDialog::kOkTitleIndex).View());
  m_cancel.SetTitle(m_texts.GetString(LDialog::kCancelTitleIndex).View());
  m_label.SetText(m_texts.GetString(kPortLabel).View());
  m_port.SetRange(static_cast<float>(kMinPort), static_cast<float>(kMaxPort), 1);
  m_port.SetValue(static_cast<float>(kMinPort));
  SetDefaultButton(&m_ok);
  SetCancelButton(&m_cancel);
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
}

COscServerDlg::~COscServerDlg() = default;

void COscServerDlg::SetPort(uint32_t port) {
  m_port.SetValue(static_cast<float>(std::clamp(port, kMinPort, kMaxPort)));
}

uint32_t COscServerDlg::Port() {
  const float value = m_port.GetValue();
  // A negative float must not be cast to unsigned, so anything not above 0 becomes 0 and the clamp
  // lifts it to 1024; 7000.9 gives 7000.
  return std::clamp(value > 0 ? static_cast<uint32_t>(value) : 0u, kMinPort, kMaxPort);
}
