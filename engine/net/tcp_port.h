// The TCP endpoint of the engine: a listening socket that hands out accepted
// connections one at a time, or one connection (accepted, or connected out).
// Its events reach the parent as messages: "CTCPPort_Sent", "CTCPPort_Read"
// and "CTCPPort_RcvA" (data may be read with RecvSome) on the worker thread;
// "CTCPPort_Connected", "CTCPPort_Close" and "CTCPPort_Request" (a connection
// waits; take it with Accept, or let the message pass to refuse it) on the
// main thread. A completion that happens inside the call that started it is
// still reported later, through a timer with no delay. A peer that closes, and
// any hard send or receive error, end in "CTCPPort_Close".
// A listening port that runs out of descriptors (or memory) logs one line and
// tries to accept again every kAcceptBackoffMs until it can, instead of
// waking at once for the same waiting connection.
// IPv4 only. Listening sockets set SO_REUSEADDR, so a restarted server gets
// its port back at once; every send passes MSG_NOSIGNAL.
// Threads: calls from any thread (each takes the worker's work lock); see
// above for where each message arrives.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/net/net_address.h"
#include "engine/port_transfer.h"
#include "foundation/threads/async.h"
#include "foundation/threads/async_event.h"
#include "foundation/threads/fd_watcher.h"
#include "foundation/runtime/message.h"

QV_EVENT(CTCPPort_Connected);
QV_EVENT(CTCPPort_RcvA);
QV_EVENT(CTCPPort_Read);
QV_EVENT(CTCPPort_Sent);
QV_EVENT(CTCPPort_Close);
QV_EVENT(CTCPPort_Request);

class CTCPPort : public LHandler {
 public:
  enum : uint32_t { kIdle = 0, kConnecting = 1, kConnected = 2, kConnectFailed = 4 };

  explicit CTCPPort(LHandler* parent) noexcept : LHandler(parent) {}

  // The IPv4 addresses (host order) of this machine's host name, appended.
  virtual void GetHostAddresses(std::vector<uint32_t>* out) const = 0;
  virtual uint16_t LocalPort() const = 0;
  virtual uint32_t ReceivedLength() const = 0;
  virtual bool IsOpen() const = 0;
  // kIdle (also listening or closed), kConnecting, kConnected, kConnectFailed.
  virtual uint32_t State() const = 0;
  // Open, connected, and no send (receive) pending.
  virtual bool CanSend() const = 0;
  virtual bool CanReceive() const = 0;
  virtual CNetAddr GetLocalAddr() const = 0;
  virtual CNetAddr GetPeerAddr() const = 0;
  // Whether a connect failed at once; clears the flag.
  virtual bool TakeError() = 0;

  // 0 opened (or already open), 2 failed, 3 the port is in use or the
  // address not available. A backlog above 0 listens; 0 prepares a socket for
  // Connect. Port 0 takes any free port; a send buffer size of 0 keeps the
  // system's (otherwise Nagle is turned off too).
  virtual int Open(uint16_t port, uint32_t backlog, uint32_t send_buffer_size) = 0;
  // Takes the waiting connection as a new port of `owner`, connected: 0 with
  // `out` set. Without `out` the waiting connection is refused. 1 when none
  // waits. Either way the next one is then accepted.
  virtual int Accept(LHandler* owner, std::unique_ptr<CTCPPort>* out,
                     uint32_t send_buffer_size) = 0;
  virtual void Close() = 0;
  virtual void Connect(const CNetAddr& address) = 0;
  // Closes, and the parent gets "CTCPPort_Close".
  virtual void Disconnect() = 0;
  // Ends the sending direction of a connection (the peer reads the end of
  // the stream) and keeps receiving.
  virtual void ShutdownSend() = 0;
  // The bytes must stay put until "CTCPPort_Sent".
  virtual void Send(std::span<const uint8_t> bytes) = 0;
  // One receive now: the bytes read, or 0 (nothing waits; "CTCPPort_RcvA"
  // follows when something comes).
  virtual int RecvSome(std::span<uint8_t> buffer) = 0;
  // Completes with what one receive gets; the buffer must stay put until
  // "CTCPPort_Read".
  virtual void Receive(std::span<uint8_t> buffer) = 0;
  // Bytes not yet taken by the peer: those in the socket plus those of the
  // pending send not yet handed to it.
  virtual uint32_t Unsent() const = 0;
  // Bytes the peer sent that no receive has taken yet.
  virtual uint32_t Unread() const = 0;
};

class CBsdTCPPort final : public CTCPPort {
 public:
  static constexpr uint32_t kAcceptBackoffMs = 100;

  // `parent` receives the messages; `host` is the worker.
  CBsdTCPPort(LHandler* parent, LAsyncHost* host);
  ~CBsdTCPPort() override;

  void GetHostAddresses(std::vector<uint32_t>* out) const override;
  uint16_t LocalPort() const override;
  uint32_t ReceivedLength() const override;
  bool IsOpen() const override;
  uint32_t State() const override;
  bool CanSend() const override;
  bool CanReceive() const override;
  CNetAddr GetLocalAddr() const override;
  CNetAddr GetPeerAddr() const override;
  bool TakeError() override;

  int Open(uint16_t port, uint32_t backlog, uint32_t send_buffer_size) override;
  int Accept(LHandler* owner, std::unique_ptr<CTCPPort>* out, uint32_t send_buffer_size) override;
  void Close() override;
  void Connect(const CNetAddr& address) override;
  void Disconnect() override;
  void ShutdownSend() override;
  void Send(std::span<const uint8_t> bytes) override;
  int RecvSome(std::span<uint8_t> buffer) override;
  void Receive(std::span<uint8_t> buffer) override;
  uint32_t Unsent() const override;
  uint32_t Unread() const override;

  LMessage Handle(const LMessage& in) override;

 private:
  // Adopts an accepted connection.
  void TakeConnection(int fd, const CNetAddr& peer, uint32_t send_buffer_size);
  void Register();
  void OnReady(LFdDirection direction);
  // Each answers true when its operation completed.
  bool ContinueSend();
  bool ContinueReceive();
  void TryAccept();
  void Lost();
  void RecordLocal();

  LAsyncHost* const m_host;
  const std::shared_ptr<LFdWatcher> m_watcher;
  int m_fd = -1;
  int m_pending_fd = -1;  // an accepted connection waiting for the parent's decision
  CNetAddr m_pending_peer;
  bool m_listening = false;
  bool m_accept_starved = false;  // accept ran out of descriptors; logged once per episode
  PortSend m_send;
  PortReceive m_receive;
  uint32_t m_state = kIdle;
  uint16_t m_local_port = 0;
  bool m_error = false;
  CNetAddr m_local;
  CNetAddr m_peer;
  LAsyncEvent m_state_notice;
  LAsyncEvent m_request_notice;
  LAsyncTimer m_sent_timer;
  LAsyncTimer m_read_timer;
  LAsyncTimer m_accept_timer;
};
