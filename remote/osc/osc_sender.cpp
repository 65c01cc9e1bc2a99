/*
 * Turns each OSC message into a datagram and feeds the port one at a time. Send composes the bytes
 * before taking any lock, Queue stores them, StartNext hands the front packet to the port, and the
 * port's Sent message in Handle removes it and calls StartNext again. Queue and StartNext take no
 * lock themselves and rely on their caller holding the host's.
 */
#include "remote/osc/osc_sender.h"

namespace {

COscInHub* g_hub = nullptr;
COscReceiver* g_receiver = nullptr;
COSCSender_UDP* g_sender = nullptr;

}  // namespace

COscInHub* OscInHub() noexcept { return g_hub; }
COscReceiver* OscReceiver() noexcept { return g_receiver; }
COSCSender_UDP* OscSender() noexcept { return g_sender; }

void PublishOscObjects(COscInHub* hub, COscReceiver* receiver, COSCSender_UDP* sender) noexcept {
  g_hub = hub;
  g_receiver = receiver;
  g_sender = sender;
}

COSCSender_UDP::COSCSender_UDP(LHandler* parent, LAsyncHost* host, std::unique_ptr<CUDPPort> port)
    : LHandler(parent), m_host(host), m_port(std::move(port)), m_discard(kDiscardBytes) {
  if (!m_port) m_port = std::make_unique<CBsdUDPPort>(this, host);
}

COSCSender_UDP::~COSCSender_UDP() {
  LHostLock lock(*m_host);
  // The port goes before the queue, because the packet last handed to it lives at the queue's
  // front.
  m_port.reset();
  m_queue.clear();
}

int COSCSender_UDP::Open() {
  LHostLock lock(*m_host);
  const int result = m_port->Open(0, 0);
  // Open also answers 0 for a port that was open already, hence the question before another
  // Receive.
  if (result == 0 && m_port->CanReceive()) m_port->Receive(m_discard);
  return result;
}

bool COSCSender_UDP::IsOpen() const {
  LHostLock lock(*m_host);
  return m_port->IsOpen();
}

void COSCSender_UDP::Send(const CNetAddr& destination, std::string_view address, std::span<const COscArg> args,
                          bool lock_held) {
  SPacket packet{destination, {}};
  ComposeOscMessage(address, args, packet.bytes);
  if (lock_held) {
    Queue(std::move(packet));
  } else {
    LHostLock lock(*m_host);
    Queue(std::move(packet));
  }
}

void COSCSender_UDP::Queue(SPacket packet) {
  if (!m_port->IsOpen()) return;
  // With 64 queued and one in flight, index 1 is erased and the new packet brings the count back
  // to 64.
  if (m_queue.size() >= kMaxQueued) {
    // The one in flight stays put until its Sent: the oldest waiting goes.
    m_queue.erase(m_queue.begin() + (m_in_flight ? 1 : 0));
  }
  m_queue.push_back(std::move(packet));
  StartNext();
}

void COSCSender_UDP::StartNext() {
  if (m_in_flight || m_queue.empty() || !m_port->CanSend()) return;
  m_in_flight = true;
  m_port->SendTo(m_queue.front().destination, m_queue.front().bytes);
}

LMessage COSCSender_UDP::Handle(const LMessage& in) {
  if (m_port && in.Origin() == m_port.get()) {
    if (in.Is(CUDPPort_Sent)) {
      if (m_in_flight && !m_queue.empty()) m_queue.pop_front();
      // StartNext returns at once while this is set, so it is cleared first or the queue would
      // stall.
      m_in_flight = false;
      StartNext();
      if (Parent()) LMessage(COSCSender_UDP_SentA, this, Parent()).Send();
      return LMessage::Empty();
    }
    if (in.Is(CUDPPort_Read)) {
      if (m_port->CanReceive()) m_port->Receive(m_discard);
      return LMessage::Empty();
    }
  }
  return LHandler::Handle(in);
}
