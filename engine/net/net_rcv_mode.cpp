#include "engine/net/net_rcv_mode.h"

#include <cassert>

CNetRcvMode::CNetRcvMode(CNetDmxMerge* hub, CNetRcvMode** publish) noexcept : m_hub(hub) {
  if (publish) *publish = this;
}

void CNetRcvMode::Hold() {
  ++m_holds;
  Apply();
}

void CNetRcvMode::Release() {
  assert(m_holds > 0 && "Release without a matching Hold");
  if (m_holds > 0) --m_holds;
  Apply();
}

void CNetRcvMode::AddUser() {
  ++m_users;
  Apply();
}

void CNetRcvMode::RemoveUser() {
  assert(m_users > 0 && "RemoveUser without a matching AddUser");
  if (m_users > 0) --m_users;
  Apply();
}

void CNetRcvMode::SetPreferOwn(bool prefer_own) {
  m_prefer_own = prefer_own;
  Apply();
}

CNetDmxMerge::Mode CNetRcvMode::Mode() const noexcept {
  if (m_holds != 0) return CNetDmxMerge::Mode::kProtocol;
  if (m_users == 0) return CNetDmxMerge::Mode::kNone;
  return m_prefer_own ? CNetDmxMerge::Mode::kOwnSocket : CNetDmxMerge::Mode::kProtocol;
}

void CNetRcvMode::Apply() {
  if (m_hub) m_hub->SetTransport(Mode());
}
