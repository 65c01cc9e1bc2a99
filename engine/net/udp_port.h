// UDP sockets of the engine.
// CUDPPort sends and receives one IPv4 datagram at a time and reports each
// completion to its parent as "CUDPPort_Sent" or "CUDPPort_Read", always
// after the call that started it (a completion that happens at once goes
// through a timer with no delay). It waits through the worker's descriptor
// watcher. A datagram that fails to send is reported sent, with its error
// kept for the caller (SendError); a receive error drops that datagram and
// the port goes on waiting.
// CUdpRecvSock is a plain non-blocking UDP socket (IPv4 or IPv6) with a
// callback: it can share its port (SO_REUSEADDR and SO_REUSEPORT, as every
// sACN receiver must), be bound to one interface (once per socket), join
// multicast groups, and report each datagram's destination address and
// arrival interface (IP_PKTINFO). Send and receive answer 0 when they would
// block, after asking the socket watcher for one readiness callback.
// Threads: CUDPPort on the worker thread, or any thread holding the worker's
// work lock; its messages come on the worker. CUdpRecvSock belongs to its
// owner's thread; its callback runs on the socket watcher's thread (see
// sock_watcher.h), where the owner only hands the work on.
#pragma once

#include <cstdint>
#include <span>

#include "engine/net/net_address.h"
#include "engine/port_transfer.h"
#include "foundation/threads/async.h"
#include "foundation/threads/fd_watcher.h"
#include "foundation/runtime/message.h"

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
  // The error of the last send that completed (an errno value), 0 when its
  // datagram left.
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
  // `parent` receives the port's messages; `host` is the worker.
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

  int Open(uint16_t port, uint32_t send_buffer_size) override;
  void Close() override;
  void SendTo(const CNetAddr& destination, std::span<const uint8_t> datagram) override;
  void Receive(std::span<uint8_t> buffer) override;

  LMessage Handle(const LMessage& in) override;

 private:
  void OnReady(LFdDirection direction);
  // Each answers true when the operation completed.
  bool TrySend();
  bool TryReceive();

  LAsyncHost* const m_host;
  const std::shared_ptr<LFdWatcher> m_watcher;
  int m_fd = -1;
  uint16_t m_bound_port = 0;
  PortSend m_send;
  CNetAddr m_destination;
  int m_send_error = 0;
  PortReceive m_receive;
  CNetAddr m_source;
  LAsyncTimer m_sent_timer;
  LAsyncTimer m_read_timer;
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
  // Bytes received (the source filled in; a longer datagram is cut to the
  // buffer); 0 when nothing waits (the callback follows with kReadable); -1
  // on another error or when closed. Empty datagrams are skipped.
  int RecvFrom(CNetAddr* source, std::span<uint8_t> buffer);
  // RecvFrom that also fills `info` (zeros unless EnablePacketInfo is on).
  int RecvMsg(CNetAddr* source, std::span<uint8_t> buffer, PacketInfo* info);

  // Binds the socket to one interface, for sending and receiving. Set once:
  // asking again for the same interface answers true, for another false (open
  // a new socket instead). For IPv6 an index of 0 means the default interface,
  // and the index becomes the scope of later sends.
  bool BindToInterface(uint32_t interface_index);
  // IPv4 multicast membership; both addresses in host order.
  bool JoinGroup(uint32_t group, uint32_t interface_address);
  bool LeaveGroup(uint32_t group, uint32_t interface_address);
  bool EnablePacketInfo(bool on);

 private:
  static void OnReady(void* context, uint32_t kind);
  int Receive(CNetAddr* source, std::span<uint8_t> buffer, PacketInfo* info);
  bool ChangeMembership(int option, uint32_t group, uint32_t interface_address);

  void* const m_context;
  const Callback m_callback;
  int m_fd = -1;
  bool m_ipv6 = false;
  uint16_t m_bound_port = 0;
  uint32_t m_scope = 0;
  uint32_t m_bound_interface = 0;  // 0 while not bound to one
};
