// The sACN port: the merge hub (engine/net/net_dmx_merge.h) with the E1.31
// data packet (sacn_packet.h) as its packet. One exists in the process, held
// by CSacnPortHolder from application start to exit; each sACN window binds
// a client to a universe and sets its priority.
// Sending: every packet is built from the header template, with the port's
// CID (a random UUID v4 made at construction: a new one every start), the
// source name "Quorvane", the universe's merged priority and its sequence
// byte (post-incremented, wrapping at 256), to the universe's destination
// (239.255.hi.lo:5568 as the windows give it). Keep-alive 1 s; a remote
// sender silent for 2.5 s is dropped at the next packet of its universe.
// Receiving: the protocol transport is a UDP socket on 5568 shared with other
// receivers (SO_REUSEADDR and SO_REUSEPORT), joined to the group of every
// bound universe on the chosen interface's address; datagrams that fail
// ValidateE131, and valid ones with a start code other than 0, are dropped.
// Priority, sequence, preview and stream-terminated bits are not examined.
// Interface: ApplySettings takes an interface name (the "annetifname"
// setting): the running IPv4 interface of that name, else the default
// interface, carries the multicast (IP_MULTICAST_IF by index, TTL 1, loop
// on) and the group memberships; changing it leaves every group and joins it
// again there.
// CSacnPortHolder adds the port's own receive-mode controller and watches
// both the setting and the machine's interfaces, applying the name at start
// and after every change.
// Threads: the hub's (building, parsing and membership on the worker under
// its work lock); the holder on the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/net/net_dmx_merge.h"
#include "engine/net/net_if_watcher.h"
#include "engine/net/net_rcv_mode.h"
#include "foundation/records/rec.h"
#include "remote/sacn/sacn_packet.h"

class CAppSettings;
class CUdpRecvSock;
class LIfAddrs;

// The interface sACN multicast uses: its index (0 lets the system choose)
// and IPv4 address (host order; 0 when none was found).
struct SSacnInterface {
  uint32_t index = 0;
  uint32_t address = 0;
};

// From an interface list: the running IPv4 interface whose display name is
// `name`; else the primary one's address (index `primary_index`); else none.
SSacnInterface ChooseSacnInterface(LIfAddrs& addrs, uint32_t primary_index, std::string_view name);

// A random UUID version 4 (RFC 4122), from getrandom.
SacnCid MakeSacnCid();

class CSacnPort : public CNetDmxMerge {
 public:
  static constexpr uint32_t kKeepAliveMs = 1000;
  static constexpr uint32_t kSenderTimeoutMs = 2500;

  // `udp_port` is 5568 but in tests.
  CSacnPort(LHandler* parent, LAsyncHost* host, uint16_t udp_port = kSacnUdpPort);
  // Mode 0 first, then the hub goes.
  ~CSacnPort() override;

  const SacnCid& Cid() const noexcept { return m_cid; }
  uint16_t UdpPort() const noexcept { return m_udp_port; }
  // The interface in use (worker, under the work lock).
  SSacnInterface Interface() const noexcept { return m_interface; }

  // Applies an interface name now, and keeps it for later transport changes.
  void ChooseInterface(std::string_view name);

  // Tests: the interface list ApplySettings walks (null: the system's).
  void SetInterfaceSourceForTesting(LIfAddrs* addrs, uint32_t primary_index) noexcept {
    m_test_addrs = addrs;
    m_test_primary = primary_index;
  }

 protected:
  uint32_t KeepAliveMs() const override { return kKeepAliveMs; }
  uint32_t SenderTimeoutMs() const override { return kSenderTimeoutMs; }
  std::unique_ptr<CNetDmxTransport> CreateTransport() override;
  bool SendUniverse(CNetDmxUniverse& universe) override;
  void ParseDatagram(uint32_t source, std::span<const uint8_t> datagram) override;
  void UniverseAdded(CNetDmxUniverse& universe) override;
  void UniverseRemoved(uint32_t universe) override;
  void ApplySettings(std::string_view settings) override;

 private:
  // The protocol socket while mode 2 runs, else null.
  CUdpRecvSock* GroupSocket();

  const uint16_t m_udp_port;
  const SacnCid m_cid;
  SSacnInterface m_interface;
  std::string m_name;
  LIfAddrs* m_test_addrs = nullptr;
  uint32_t m_test_primary = 0;
};

class CSacnPortHolder final : public CSacnPort {
 public:
  static constexpr std::string_view kInterfaceSetting = "annetifname";

  // `settings` (may be null) gives the interface name; `loop` carries the
  // interface watcher.
  CSacnPortHolder(LHandler* parent, LAsyncHost* host, CAppSettings* settings,
                  platform::EventLoop& loop, uint16_t udp_port = kSacnUdpPort);
  ~CSacnPortHolder() override;

  // The process's sACN port, or null.
  static CSacnPortHolder* Instance() noexcept;

  CNetRcvMode& RcvMode() noexcept { return m_rcv_mode; }
  // Reads the setting and applies it.
  void Reapply();

 private:
  static void SettingsChanged(void* self, LRecChange& change);
  static void InterfacesChanged(void* self);

  CNetRcvMode m_rcv_mode;
  CAppSettings* const m_settings;
  CNetIfWatcher m_watcher;
  std::string m_applied;
};
