// UDP sockets of the engine.
// CUDPPort sends and receives one IPv4 datagram at a time and reports each
// completion to its parent as "CUDPPort_Sent" or "CUDPPort_Read", always
// after the call that started it. CBsdUDPPort, the socket behind it, is read
// and written on the worker itself (udp_batch.h): its descriptor is a source
// of the worker's own poll; on readiness one recvmmsg fills up to 64 slots
// allocated at open, and every datagram of the batch is delivered in that
// turn, in arrival order, one "CUDPPort_Read" each (a Receive made from the
// Read handler takes the next one). A send is copied into a send slot and
// reported sent in the same turn through a signal; the datagrams queued
// before the caller stops sending (a Sent handler that sends nothing more, or
// 64 queued) leave together with sendmmsg. A datagram longer than a slot is
// sent alone, straight from the caller's bytes, and reported once it has
// left. A datagram the system refuses is still reported sent, its error kept
// for the caller (SendError); a receive error drops its report and the port
// goes on waiting. After a busy drain the port holds off reading for about
// 1 ms (SetReceiveHoldOff). The socket asks for a 4 MB receive buffer.
// CUdpRecvSock is a plain non-blocking UDP socket (IPv4 or IPv6) with a
// callback: it can share its port (SO_REUSEADDR and SO_REUSEPORT, as every
// sACN receiver must), be bound to one interface (once per socket), join
// multicast groups, and report each datagram's destination address and
// arrival interface (IP_PKTINFO). Send and receive answer 0 when they would
// block, after asking for one readiness callback. It reads in batches too:
// one recvmmsg fills its slots, and RecvMsg hands them out one by one before
// it reads again; it asks for the 4 MB receive buffer. Given a host with a
// poll loop of its own (the worker), it is a descriptor source there and
// paces its reads as CBsdUDPPort does (the hold-off starts when a RecvMsg
// that found nothing ends a drain of several datagrams); without one it
// waits through the socket watcher.
// Threads: CUDPPort on the worker thread, or any thread holding the worker's
// work lock; its messages come on the worker. CUdpRecvSock belongs to its
// owner's thread: with a host, the host's thread under the work lock, where
// its callback runs too; without, its callback runs on the socket watcher's
// thread (see sock_watcher.h), where the owner only hands the work on.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/net/net_address.h"
#include "engine/net/udp_batch.h"
#include "engine/port_transfer.h"
#include "foundation/runtime/message.h"
#include "foundation/threads/async.h"

QV_EVENT(CUDPPort_Read);
QV_EVENT(CUDPPort_Sent);

// The datagram port the engine's owners talk to; CBsdUDPPort is the socket
// behind it, and tests may put their own in its place.
class CUDPPort : public LHandler {
 public:
  explicit CUDPPort(LHandler* parent) noexcept : LHandler(parent) {}

  virtual bool IsOpen() const = 0;
  virtual uint16_t BoundPort() const = 0;
  virtual uint32_t ReceivedLength() const = 0;
  // Open, and no send (receive) pending.
  virtual bool CanSend() const = 0;
  virtual bool CanReceive() const = 0;
  // The sender of the last datagram received.
  virtual CNetAddr GetSource() const = 0;
  // The error of the last datagram the port handed to the system (an errno
  // value), 0 when it left.
  virtual int SendError() const = 0;

  // 0 opened (or already open), 1 failed, 2 the port is in use or the
  // address not available. Port 0 takes any free port; a send buffer size of
  // 0 keeps the system's.
  virtual int Open(uint16_t port, uint32_t send_buffer_size) = 0;
  virtual void Close() = 0;
  // The datagram's bytes must stay put until "CUDPPort_Sent".
  virtual void SendTo(const CNetAddr& destination, std::span<const uint8_t> datagram) = 0;
  // The buffer must stay put until "CUDPPort_Read"; a longer datagram is cut.
  virtual void Receive(std::span<uint8_t> buffer) = 0;
};

class CBsdUDPPort final : public CUDPPort {
 public:
  // `parent` receives the port's messages; `host` is the worker (it must
  // offer descriptor sources, or Open fails).
  CBsdUDPPort(LHandler* parent, LAsyncHost* host);
  ~CBsdUDPPort() override;

  bool IsOpen() const override { return m_fd >= 0; }
  uint16_t BoundPort() const override { return m_bound_port; }
  uint32_t ReceivedLength() const override { return static_cast<uint32_t>(m_receive.done); }
  bool CanSend() const override { return IsOpen() && !m_send.pending; }
  bool CanReceive() const override { return IsOpen() && !m_receive.pending; }
  CNetAddr GetSource() const override { return m_source; }
  int SendError() const override { return m_send_error; }
  int Descriptor() const noexcept { return m_fd; }

  // Datagrams reach the system when the caller stops sending in a turn:
  // SendError tells about them once the Sent handler has returned.
  int Open(uint16_t port, uint32_t send_buffer_size) override;
  void Close() override;
  void SendTo(const CNetAddr& destination, std::span<const uint8_t> datagram) override;
  void Receive(std::span<uint8_t> buffer) override;

  // The pause after a drain that found several datagrams, in milliseconds
  // (CUdpPacer::kDefaultHoldOffMs; 0 turns it off).
  void SetReceiveHoldOff(uint32_t ms) noexcept { m_pacer.SetHoldOff(ms); }

  // Tests: readiness callbacks from the worker's poll, and error reports read.
  uint64_t WakeupsForTesting() const noexcept { return m_pacer.WakeupsForTesting(); }
  uint64_t ReceiveErrorsForTesting() const noexcept { return m_in.ErrorsRead(); }

  LMessage Handle(const LMessage& in) override;

 private:
  static void OnReady(void* self, short revents);
  void Drain();
  void DeliverQueued();
  // Moves the pending datagram into a send slot (or out, when longer than a
  // slot) and posts its Sent; waits for writability when it cannot.
  void TakePendingSend();
  // true when nothing is left queued.
  bool FlushSends();
  void WantRead();

  LAsyncHost* const m_host;
  CUdpPacer m_pacer;
  CUdpReceiveSlots m_in;
  CUdpSendSlots m_out;
  int m_fd = -1;
  uint16_t m_bound_port = 0;
  PortSend m_send;
  bool m_send_taken = false;  // the pending datagram is queued or out; its Sent is posted
  CNetAddr m_destination;
  int m_send_error = 0;
  PortReceive m_receive;
  CNetAddr m_source;
  bool m_delivering = false;  // inside DeliverQueued: a new Receive takes the next datagram
  size_t m_drained = 0;       // datagrams and the longest of them in the current drain
  size_t m_largest = 0;
  LAsyncSignal m_sent_signal;
  LAsyncSignal m_read_signal;
};

class CUdpRecvSock {
 public:
  static constexpr uint32_t kReadable = 0;
  static constexpr uint32_t kWritable = 1;
  using Callback = void (*)(void* context, uint32_t kind);
  using Family = CNetAddr::Family;
  // Whether other sockets may bind the same port (SO_REUSEADDR and
  // SO_REUSEPORT on both).
  enum class PortSharing { kExclusive, kShared };
  static constexpr uint32_t kNoScope = 0;  // IPv6 sends name no interface

  // Where a received datagram went: the arrival interface and the
  // destination IPv4 address in host order (0 when not known).
  struct PacketInfo {
    uint32_t interface_index = 0;
    uint32_t destination = 0;
  };

  CUdpRecvSock(void* context, Callback callback) noexcept
      : m_context(context), m_callback(callback) {}
  // Read on `host`'s own poll loop, where the callback runs.
  CUdpRecvSock(LAsyncHost* host, void* context, Callback callback);
  ~CUdpRecvSock() { Close(); }
  CUdpRecvSock(const CUdpRecvSock&) = delete;
  CUdpRecvSock& operator=(const CUdpRecvSock&) = delete;

  bool IsOpen() const noexcept { return m_fd >= 0; }
  uint16_t BoundPort() const noexcept { return m_bound_port; }
  int Descriptor() const noexcept { return m_fd; }

  // 0 opened (or already open), 1 failed. `scope` is the interface index
  // later IPv6 sends use.
  int Open(uint16_t port, Family family, uint32_t scope, PortSharing sharing);
  void Close();

  // Bytes sent; 0 when the socket would block or is out of buffers (the
  // callback follows with kWritable); -1 on another error or when closed.
  int SendTo(const CNetAddr& destination, std::span<const uint8_t> datagram);
  // Batched sending: QueueSend copies a datagram of at most
  // CUdpSendSlots::kSlotBytes and its destination into a send slot (false
  // when the slots are full, the datagram is longer, or the socket is
  // closed); FlushSends hands what is queued to the system with sendmmsg: 1
  // when nothing is left, 0 when the socket would block (the callback follows
  // with kWritable), -1 when closed. A datagram the system refuses is dropped.
  bool QueueSend(const CNetAddr& destination, std::span<const uint8_t> datagram);
  int FlushSends();
  // Bytes received (the source filled in; a longer datagram is cut to the
  // buffer); 0 when nothing waits (the callback follows with kReadable); -1
  // on another error or when closed. Empty datagrams are skipped. On a host,
  // the end of a batch that was short of the slots answers 0 without asking
  // the system again (the callback follows if more came meanwhile).
  int RecvFrom(CNetAddr* source, std::span<uint8_t> buffer);
  // RecvFrom that also fills `info` (zeros unless EnablePacketInfo is on).
  int RecvMsg(CNetAddr* source, std::span<uint8_t> buffer, PacketInfo* info);
  // Datagrams of the last batch read from the system that RecvFrom has not
  // handed out yet: 0 at the end of each batch.
  size_t QueuedDatagrams() const noexcept { return m_in.Queued(); }

  // Binds the socket to one interface, for sending and receiving. Set once:
  // asking again for the same interface answers true, for another false (open
  // a new socket instead). For IPv6 an index of 0 means the default interface,
  // and the index becomes the scope of later sends.
  bool BindToInterface(uint32_t interface_index);
  // IPv4 multicast membership; both addresses in host order. The system
  // lets one socket join only so many groups (net.ipv4.igmp_max_memberships,
  // 20 by default); past that a membership goes to a further socket of this
  // one's own that only holds memberships (bound to nothing, it reads
  // nothing): a socket bound to its port on every address receives the
  // datagrams of every group its host joined. Leaving finds the socket that
  // holds the group. False when no socket could join or leave.
  bool JoinGroup(uint32_t group, uint32_t interface_address);
  bool LeaveGroup(uint32_t group, uint32_t interface_address);
  bool EnablePacketInfo(bool on);

  // The pause after a busy drain on a host (CBsdUDPPort::SetReceiveHoldOff).
  void SetReceiveHoldOff(uint32_t ms) noexcept {
    if (m_pacer) m_pacer->SetHoldOff(ms);
  }
  // Whether the socket is a source of its host's poll loop.
  bool IsReadOnHost() const noexcept { return m_pacer && m_pacer->IsAttached(); }
  // On a host: stops waiting for readability that a RecvFrom finding nothing
  // asked for (someone else reads the socket now); the next such RecvFrom
  // asks again.
  void StopWaitingReadable() {
    if (IsReadOnHost()) m_pacer->WantRead(false);
  }
  // Tests: readiness callbacks from the host's poll, and error reports read.
  uint64_t WakeupsForTesting() const noexcept {
    return m_pacer ? m_pacer->WakeupsForTesting() : 0;
  }
  uint64_t ReceiveErrorsForTesting() const noexcept { return m_in.ErrorsRead(); }

 private:
  static void OnReady(void* context, uint32_t kind);
  static void OnHostReady(void* context, short revents);
  void ArmReadable();
  void ArmWritable();
  int Receive(CNetAddr* source, std::span<uint8_t> buffer, PacketInfo* info);
  bool ChangeMembership(int fd, int option, uint32_t group, uint32_t interface_address);

  void* const m_context;
  const Callback m_callback;
  std::unique_ptr<CUdpPacer> m_pacer;  // with a host only
  CUdpReceiveSlots m_in;
  CUdpSendSlots m_out;
  size_t m_drained = 0;  // datagrams taken since reading was last armed, and the longest
  size_t m_largest = 0;
  bool m_batch_was_short = false;  // the last read found fewer datagrams than the slots hold
  int m_fd = -1;
  bool m_ipv6 = false;
  uint16_t m_bound_port = 0;
  uint32_t m_scope = 0;
  uint32_t m_bound_interface = 0;  // 0 while not bound to one
  std::vector<int> m_membership_fds;  // the further sockets holding memberships
};
