#include "remote/artnet/an_if_mgr.h"

#include <net/if.h>

#include "engine/net/net_interfaces.h"
#include "foundation/records/param_list.h"

namespace {

bool IsRunningIPv4(const LIfAddrs& addrs) {
  uint32_t address = 0;
  return (addrs.Flags() & IFF_RUNNING) != 0 && addrs.Address(&address);
}

std::weak_ptr<CAnMgr>& LivingManager() {
  static std::weak_ptr<CAnMgr> manager;
  return manager;
}

}  // namespace

uint32_t ChooseBroadcastAddress(LIfAddrs& addrs, uint32_t primary_index, std::string_view name) {
  uint32_t chosen = CAnIfMgr::kAllOnes;
  addrs.Rewind();
  while (addrs.Next()) {
    uint32_t broadcast = 0;
    if (!IsRunningIPv4(addrs) || !addrs.BroadcastAddress(&broadcast)) continue;
    if (primary_index != 0 && addrs.IndexOfCurrent() == primary_index) chosen = broadcast;
    if (!name.empty() && addrs.BsdName() == name) return broadcast;
  }
  return chosen;
}

CAnIfMgr::CAnIfMgr(CRecNotifier& params, platform::EventLoop& loop)
    : m_params(params), m_watcher(loop) {
  m_watcher.AddListener(this, &CAnIfMgr::OnNetworkChange);
  Recompute();
}

CAnIfMgr::~CAnIfMgr() { m_watcher.RemoveListener(this, &CAnIfMgr::OnNetworkChange); }

void CAnIfMgr::SetInterfaceName(std::string_view name) {
  if (name == m_name) return;
  m_name.assign(name);
  Recompute();
}

void CAnIfMgr::Recompute() {
  const uint32_t primary = DefaultInterfaceIndex();
  LIfAddrs addrs;
  Recompute(addrs, primary);
}

void CAnIfMgr::Recompute(LIfAddrs& addrs, uint32_t primary_index) {
  const uint32_t broadcast = ChooseBroadcastAddress(addrs, primary_index, m_name);
  if (broadcast == m_broadcast) return;
  m_broadcast = broadcast;
  Toggle(kBcAddrKey);
}

void CAnIfMgr::OnNetworkChange(void* self) {
  auto* manager = static_cast<CAnIfMgr*>(self);
  manager->Toggle(kNetCfgKey);
  manager->Recompute();
}

void CAnIfMgr::Toggle(std::string_view key) {
  LRec* list = m_params.Root();
  if (list == nullptr) return;
  const long value = LParamList::GetIntOr(list, key, 0);
  LParamList::SetInt(list, nullptr, key, 1 - value);
}

std::shared_ptr<CAnMgr> CAnMgr::Obtain(platform::EventLoop& loop) {
  std::shared_ptr<CAnMgr> manager = LivingManager().lock();
  if (!manager) {
    manager = std::make_shared<CAnMgr>(loop);
    LivingManager() = manager;
  }
  return manager;
}

std::shared_ptr<CAnMgr> CAnMgr::Current() { return LivingManager().lock(); }

CAnMgr::CAnMgr(platform::EventLoop& loop)
    : m_params(LParamList::NewList()), m_if_mgr(m_params, loop) {}
