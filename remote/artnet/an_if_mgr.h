// The network interface the Art-Net output uses, and the manager that the
// network windows share while any is open.
// CAnIfMgr keeps the chosen interface name and the broadcast address that
// ArtDmx packets go to: the chosen interface's, when a running IPv4 interface
// has that name; else the default interface's (the one the default route
// leaves through); else 255.255.255.255. It watches the kernel's interface
// notices: every change toggles "CAnIfMgr_netcfg" in the manager's parameter
// list and computes the address again; a changed address toggles
// "CAnIfMgr_bcaddr" (1 minus the old value, absent counting as 0), so the
// list's listeners (the windows) hear of both.
// CAnMgr holds that list and the interface manager. The first user obtains
// it, the last user's release destroys it.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/net/net_if_watcher.h"
#include "foundation/records/rec.h"
#include "platform/system/event_loop.h"

class LIfAddrs;

class CAnIfMgr {
 public:
  static constexpr std::string_view kNetCfgKey = "CAnIfMgr_netcfg";
  static constexpr std::string_view kBcAddrKey = "CAnIfMgr_bcaddr";
  static constexpr uint32_t kAllOnes = 0xFFFFFFFFu;  // 255.255.255.255

  // Registers with an interface watcher on `loop`; the entries go into the
  // parameter list at `params`' root. The address is computed at once.
  CAnIfMgr(CRecNotifier& params, platform::EventLoop& loop);
  ~CAnIfMgr();
  CAnIfMgr(const CAnIfMgr&) = delete;
  CAnIfMgr& operator=(const CAnIfMgr&) = delete;

  // Host order.
  uint32_t BroadcastAddress() const noexcept { return m_broadcast; }
  const std::string& InterfaceName() const noexcept { return m_name; }

  // A new name computes the address again; the same name does nothing.
  void SetInterfaceName(std::string_view name);
  // From the system's interfaces, or from a given list and default
  // interface index (tests).
  void Recompute();
  void Recompute(LIfAddrs& addrs, uint32_t primary_index);
  // The interface watcher's listener.
  static void OnNetworkChange(void* self);

 private:
  void Toggle(std::string_view key);

  CRecNotifier& m_params;
  CNetIfWatcher m_watcher;
  uint32_t m_broadcast = kAllOnes;
  std::string m_name;
};

// The broadcast address a given interface list offers: the one named
// `name`'s, else the primary interface's, else 255.255.255.255. Only running
// IPv4 entries with a broadcast address count.
uint32_t ChooseBroadcastAddress(LIfAddrs& addrs, uint32_t primary_index, std::string_view name);

class CAnMgr {
 public:
  // The manager while any user holds it: the first call makes it on `loop`,
  // later calls share it; it goes when the last holder lets it go.
  static std::shared_ptr<CAnMgr> Obtain(platform::EventLoop& loop);
  // The living manager, or null (no user holds one).
  static std::shared_ptr<CAnMgr> Current();

  explicit CAnMgr(platform::EventLoop& loop);
  CAnMgr(const CAnMgr&) = delete;
  CAnMgr& operator=(const CAnMgr&) = delete;

  // The parameter list the windows watch.
  CRecNotifier& Params() noexcept { return m_params; }
  CAnIfMgr& IfMgr() noexcept { return m_if_mgr; }

 private:
  CRecNotifier m_params;
  CAnIfMgr m_if_mgr;
};
