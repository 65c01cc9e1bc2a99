// The OSC sender: composes single messages (never bundles), one per
// datagram, and sends them from one UDP port in the order they were queued.
// One datagram is handed to the port at a time; the next goes from the
// port's "CUDPPort_Sent", so the datagrams queued in one worker turn leave
// together. The queue holds at most kMaxQueued datagrams: when it is full
// the oldest waiting one is dropped, so the newest frame always goes out.
// Anything arriving on the sender's port is read and thrown away. A message
// sent while the port is closed is dropped without a word.
// Also here: the three application-wide OSC objects (input hub, receiver,
// sender), published at start-up for the modules that use them.
// Threads: Send and the port's messages on the worker under the engine lock;
// a caller on the main thread passes lock_held false and the sender takes
// the lock. Open from the main thread.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/net/net_address.h"
#include "engine/net/udp_port.h"
#include "foundation/runtime/message.h"
#include "foundation/threads/async.h"
#include "remote/osc/osc_format.h"

QV_EVENT(COSCSender_UDP_SentA);

class COscInHub;
class COscReceiver;

class COSCSender_UDP : public LHandler {
 public:
  static constexpr size_t kMaxQueued = 64;
  static constexpr size_t kDiscardBytes = 64;  // what is read from the port, to be thrown away
  static constexpr uint32_t kLocalHost = 0x7F000001;  // 127.0.0.1, the only destination the OSC modules send to

  // `port` null: a CBsdUDPPort on `host` (tests give their own).
  COSCSender_UDP(LHandler* parent, LAsyncHost* host, std::unique_ptr<CUDPPort> port = nullptr);
  ~COSCSender_UDP() override;

  // Opens the port on any free port number: 0 opened (or open already), 1
  // failed, 2 address in use.
  int Open();
  bool IsOpen() const;

  // Composes one message and queues it for `destination`.
  void Send(const CNetAddr& destination, std::string_view address, std::span<const COscArg> args, bool lock_held);

  // Tests: the datagrams waiting, the one in flight included.
  size_t QueuedForTesting() const noexcept { return m_queue.size(); }
  CUDPPort& PortForTesting() noexcept { return *m_port; }

  LMessage Handle(const LMessage& in) override;

 private:
  struct SPacket {
    CNetAddr destination;
    std::vector<uint8_t> bytes;
  };

  void Queue(SPacket packet);
  void StartNext();

  LAsyncHost* const m_host;
  std::unique_ptr<CUDPPort> m_port;
  std::deque<SPacket> m_queue;  // oldest first; the front is in flight when m_in_flight
  bool m_in_flight = false;
  std::vector<uint8_t> m_discard;
};

// The application's OSC objects (null before start-up and after the end).
COscInHub* OscInHub() noexcept;
COscReceiver* OscReceiver() noexcept;
COSCSender_UDP* OscSender() noexcept;
void PublishOscObjects(COscInHub* hub, COscReceiver* receiver, COSCSender_UDP* sender) noexcept;
