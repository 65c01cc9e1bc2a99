/*
 * Joins the ArtDmx packet to the merge hub: a universe to send becomes a datagram for its
 * destination, and a datagram that parses goes to the hub's Receive.
 */
#include "remote/artnet/artnet_port.h"

#include "remote/artnet/art_dmx.h"

CNetRcvMode* g_artnet_rcv_mode = nullptr;

namespace {
CArtNetPort* g_instance = nullptr;
}  // namespace

CArtNetPort::CArtNetPort(LHandler* parent, LAsyncHost* host, const CUdpMuxConfig& mux)
    : CNetDmxMerge(parent, host), m_mux_config(mux) {
  // The first port made stays the instance; a later one leaves the pointer alone, and its
  // destructor does too.
  if (g_instance == nullptr) g_instance = this;
}

CArtNetPort::~CArtNetPort() {
  // Must run here: in the base destructor, virtual calls no longer reach this class's overrides.
  Shutdown();
  if (g_instance == this) g_instance = nullptr;
}

CArtNetPort* CArtNetPort::Instance() noexcept { return g_instance; }

std::unique_ptr<CNetDmxTransport> CArtNetPort::CreateTransport() {
  return std::make_unique<CUdpMuxSock>(Host(), this, m_mux_config);
}

bool CArtNetPort::SendUniverse(CNetDmxUniverse& universe) {
  ArtDmxDatagram packet;  // on the stack: no allocation per packet
  BuildArtDmx(packet, static_cast<uint16_t>(universe.Number()), universe.SentData());
  return Send(&universe, universe.Destination(), packet);
}

void CArtNetPort::ParseDatagram(uint32_t source, std::span<const uint8_t> datagram) {
  if (const auto data = ParseArtDmx(datagram)) Receive(source, data->universe, data->slot_bytes);
}
