// Chooses the transport of the shared Art-Net hub from what the network
// modules need: any module that must receive holds the protocol's shared
// transport (mode 2); without users the hub has none (mode 0); otherwise the
// user's preference picks the hub's own socket (mode 1) or the shared one.
// Every change applies the mode at once; the hub ignores a mode it already
// has, and makes a missing or failed transport again.
// Threads: main thread (the counters are not locked; the hub locks itself).
#pragma once

#include <cstdint>

#include "engine/net/net_dmx_merge.h"

class CNetRcvMode {
 public:
  // `publish`, when given, is set to this controller.
  explicit CNetRcvMode(CNetDmxMerge* hub, CNetRcvMode** publish = nullptr) noexcept;
  CNetRcvMode(const CNetRcvMode&) = delete;
  CNetRcvMode& operator=(const CNetRcvMode&) = delete;

  void Hold();
  // An unbalanced Release or RemoveUser is a caller's fault: it asserts in
  // debug builds and leaves the count at 0 otherwise.
  void Release();
  void AddUser();
  void RemoveUser();
  void SetPreferOwn(bool prefer_own);
  void Apply();

  CNetDmxMerge::Mode Mode() const noexcept;
  int32_t HoldCount() const noexcept { return m_holds; }
  int32_t UserCount() const noexcept { return m_users; }

 private:
  CNetDmxMerge* const m_hub;
  int32_t m_holds = 0;
  int32_t m_users = 0;
  bool m_prefer_own = false;
};
