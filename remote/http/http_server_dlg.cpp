/*
 * Builds the dialog that edits the HTTP server's port and password, and converts between the
 * numeric field's float and a port number kept in range. The caller sets both values, runs the
 * dialog and reads them back; nothing here starts a server or stores settings.
 */
#include "remote/http/http_server_dlg.h"

#include <algorithm>

#include "foundation/res/res_chain.h"

namespace {


LStrListResRef OpenLayout(const char* name) {
  LStrListResRef layout;
  layout.Open(LResKey(name), nullptr, kResTypeLayout);
  return layout;
}

}  // namespace

CHttpServerDlg::CHttpServerDlg(LHandler* owner, LPane* parent)
    : LModalDialog(owner, parent, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(LDialog::kStandardStyle))),
      m_ok(this),
      m_cancel(this),
      m_frame(this, OpenLayout(kHttpServerFrameName), true),
      m_port_label(&m_frame, &m_frame),
      m_port(&m_frame, &m_frame, 0, 0),
      m_password_label(&m_frame, &m_frame),
      m_password(&m_frame, &m_frame, false),
      m_check(&m_frame) {
  m_texts.Open(LResKey(kHttpServerDlgName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kHttpServerDlgName), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(0).View());
  m_ok.SetTitle(m_texts.GetString(1).View());
  m_cancel.SetTitle(m_texts.GetString(2).View());
  m_port_label.SetText(m_texts.GetString(3).View());
  m_password_label.SetText(m_texts.GetString(4).View());
  m_check.SetTitle(m_texts.GetString(5).View());
  m_port.SetRange(static_cast<float>(kMinPort), static_cast<float>(kMaxPort), 1);
  m_port.SetValue(51005);
  // Comes after the label texts and the port range are set, so the frame is measured with its
  // contents in place.
  m_frame.MeasurePreferred();
  SetDefaultButton(&m_ok);
  SetCancelButton(&m_cancel);
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
}

CHttpServerDlg::~CHttpServerDlg() = default;

void CHttpServerDlg::SetPort(uint32_t port) {
  m_port.SetValue(static_cast<float>(std::clamp(port, kMinPort, kMaxPort)));
}

uint32_t CHttpServerDlg::Port() {
  const float value = m_port.GetValue();
  // Tested before the cast, since converting a negative float to an unsigned type is undefined. A
  // value of -3 becomes 0 and is then clamped to 1; 80.7 is cut to 80.
  return std::clamp(value > 0 ? static_cast<uint32_t>(value) : 0u, kMinPort, kMaxPort);
}

void CHttpServerDlg::SetPassword(std::string_view password) { m_password.SetTextQuiet(password); }

std::string CHttpServerDlg::Password() { return m_password.GetText(); }
