// The Art-Net port: the merge hub (engine/net/net_dmx_merge.h) with ArtDmx as
// its packet. One exists in the process, from application start to exit,
// shared by every Art-Net window; each window binds a client to a universe
// (the 15-bit Port-Address) and sends to the broadcast address that CAnIfMgr
// chooses, UDP 6454. Keep-alive 4 s; a remote sender silent for 10 s is
// dropped at the next packet of its universe.
// Its protocol transport is CUdpMuxSock, the local UDP multiplexer's client
// (engine/net/udp_mux.h), so that several running copies share UDP 6454;
// which transport runs is the receive-mode controller's choice (mode 0 while
// no module uses the port). Only ArtDmx is built or accepted: the program
// answers no ArtPoll and sends no ArtSync.
// Threads: the hub's (building and parsing on the worker under its work
// lock; the public calls take the lock themselves).
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "engine/net/net_dmx_merge.h"
#include "engine/net/net_rcv_mode.h"
#include "engine/net/udp_mux.h"

// The Art-Net transport: the multiplexer client as a hub transport, made
// once per transport switch, never per packet.
using CUdpMuxSock = CNetDmxMuxTransport;

class CArtNetPort final : public CNetDmxMerge {
 public:
  static constexpr uint32_t kKeepAliveMs = 4000;
  static constexpr uint32_t kSenderTimeoutMs = 10000;

  // `mux` names the multiplexer's port and rendezvous (tests use their own).
  CArtNetPort(LHandler* parent, LAsyncHost* host, const CUdpMuxConfig& mux = {});
  // Mode 0 first, then the hub goes.
  ~CArtNetPort() override;

  // The port of the running application, or null.
  static CArtNetPort* Instance() noexcept;

 protected:
  uint32_t KeepAliveMs() const override { return kKeepAliveMs; }
  uint32_t SenderTimeoutMs() const override { return kSenderTimeoutMs; }
  std::unique_ptr<CNetDmxTransport> CreateTransport() override;
  bool SendUniverse(CNetDmxUniverse& universe) override;
  void ParseDatagram(uint32_t source, std::span<const uint8_t> datagram) override;

 private:
  const CUdpMuxConfig m_mux_config;
};

// The application's Art-Net receive-mode controller, for the network
// windows; null while there is none.
extern CNetRcvMode* g_artnet_rcv_mode;
