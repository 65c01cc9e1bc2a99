// One end of the peer network: a UDP port of its own, one connection at a
// time to another copy of the program, and DMX frames both ways.
// Connecting sends a request (type 4) every 3000 ms until the other end
// answers: accept (6) gives "connected", busy (7) a peer connected elsewhere,
// refusal (2) a wrong password (sent only 2000 ms after the request, one at a
// time, to slow guessing). While connected a frame that changed goes out
// run-length coded (12), an unchanged one as 3 bytes (13), a full frame at
// least once a second, a keep-alive (14) 2000 ms after the last packet sent;
// 5000 ms of silence give "no answer", and an end that asked for the
// connection keeps asking. A disconnect notice (5) says goodbye. Requests
// from this machine's own addresses (127.0.0.0/8 among them) to this very
// port are answered busy. Packets (peer_codec.h) are untrusted: every read is
// bounded by the datagram; nothing is allocated per packet.
// The send scheduler sends at most one packet per call and none while a send
// is in flight; each completion runs it again, so pending packets leave one
// by one, in the order of their importance.
// Threads: public calls take the worker's work lock (the frame comes from the
// driver's output callback on the worker, under it); the socket and the
// timers run on the worker. "CPlomNetPeer_Stat" (the state changed) and
// "CPlomNetPeer_Conn" (a request waits for Accept) reach the parent on the
// main thread; "CPlomNetPeer_Recv" (a frame arrived: ReceivedFrame) is sent
// to the parent on the worker, from the receive path.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/net/net_address.h"
#include "engine/net/udp_port.h"
#include "foundation/random.h"
#include "foundation/runtime/message.h"
#include "foundation/threads/async.h"
#include "foundation/threads/async_event.h"
#include "remote/peernet/peer_codec.h"

QV_EVENT(CPlomNetPeer_Stat);
QV_EVENT(CPlomNetPeer_Conn);
QV_EVENT(CPlomNetPeer_Recv);

class CPlomNetPeer : public LHandler {
 public:
  // The states the window shows, by number (its status texts are indexed so).
  enum State : uint8_t {
    kIdle = 0,
    kConnecting = 1,
    kRefused = 2,
    kNoAnswer = 3,
    kBusy = 4,
    kDisconnected = 7,
    kConnected = 8,
  };
  static constexpr uint32_t kRequestRetryMs = 3000;  // supervision while connecting
  static constexpr uint32_t kSilenceMs = 5000;       // supervision while connected
  static constexpr uint32_t kFullFrameMs = 1000;     // a full frame at least this often
  static constexpr uint32_t kKeepAliveMs = 2000;     // after the last packet sent
  static constexpr uint32_t kRefusalDelayMs = 2000;  // before a wrong password is answered
  static constexpr uint32_t kRetireMs = 250;         // a retired peer's wait for its goodbye
  static constexpr uint32_t kSendBufferBytes = 1024;
  static constexpr size_t kMaxPadding = 16;

  // Whether an IPv4 address (host order) is one of this machine's own.
  using OwnAddressFn = bool (*)(uint32_t address);
  static bool IsOwnAddress(uint32_t address);

  // `port` replaces the socket (tests); its parent becomes the peer.
  CPlomNetPeer(LHandler* parent, LAsyncHost* host, std::unique_ptr<CUDPPort> port = nullptr);
  ~CPlomNetPeer() override;

  // Ends a peer from the main thread without waiting: it says goodbye to a
  // connected peer and is closed on the worker once the notice has left, or
  // after kRetireMs. Nothing reaches its parent any more.
  static void Retire(std::unique_ptr<CPlomNetPeer> peer);

  // Opens the port on every address (a send buffer of 1024 bytes) and starts
  // reading: 0 listening, 1 failed, 2 the port is in use.
  int Listen(uint16_t port);
  void Close();
  bool IsListening() const;
  uint16_t ListeningPort() const;

  void SetOwnPassword(std::string_view password);
  // Connects to `remote` (an IPv4 address and port) with the password the
  // other end expects; a connection held until now gets its goodbye.
  void Connect(const CNetAddr& remote, std::string_view password);
  // Stops wanting a connection, says goodbye when connected, and shows
  // `state`.
  void Disconnect(State state = kIdle);
  // The window's answer to "CPlomNetPeer_Conn".
  void Accept();
  // A frame from the driver (start code first; at most 513 bytes are sent).
  void SendDmx(std::span<const uint8_t> frame);

  State GetState() const noexcept { return m_state.load(std::memory_order_acquire); }
  bool IsActive() const;
  // The address of the other end (valid while connected or connecting).
  CNetAddr RemoteAddress() const;
  // The frame the last "CPlomNetPeer_Recv" brought (start code first). On
  // the worker, while handling that message.
  std::span<const uint8_t> ReceivedFrame() const noexcept {
    return std::span(m_frame_in).subspan(1, m_frame_in_count);
  }

  // Tests: which addresses count as this machine's own.
  void SetOwnAddressTest(OwnAddressFn own) noexcept { m_is_own = own; }

  LMessage Handle(const LMessage& in) override;

 private:
  struct Pending {
    bool disconnect = false;
    CNetAddr disconnect_to;
    uint32_t disconnect_key = 0;
    uint8_t disconnect_session = 0;
    bool request = false;
    uint8_t request_nonce = 0;
    bool busy = false;
    CNetAddr busy_to;
    uint32_t busy_key = 0;
    uint8_t busy_session = 0;
    bool refusal = false;        // the delay is running or over
    bool refusal_ready = false;  // the delay is over
    CNetAddr refusal_to;
    bool accept = false;
    uint8_t accept_nonce = 0;
    bool dmx = false;
    bool dmx_changed = false;
    bool keep_alive = false;
  };

  void Schedule();
  void Send(PeerPacket type, uint8_t nonce, uint8_t session, std::span<const uint8_t> payload,
            uint32_t key, const CNetAddr& to);
  void Received();
  void ReceivedRequest(std::span<uint8_t> packet, const CNetAddr& source);
  void SetState(State state);
  // A state given by the other end (refused, busy, disconnected): shown while
  // active, which retries after kRequestRetryMs; else idle.
  void EnterState(State state);
  void QueueDisconnect();
  void SupervisionExpired();
  bool FromPeer(const CNetAddr& source) const;
  uint8_t NextRandom() { return static_cast<uint8_t>(m_random.Next()); }
  void NotifyMain(LAsyncEvent* event);
  void StopTimers();

  // The events that reach the main thread; dropped when the peer retires.
  struct Notes {
    Notes(LHandler* parent, LAsyncHost* host) : stat(parent, host), conn(parent, host) {}
    LAsyncEvent stat;
    LAsyncEvent conn;
  };

  LAsyncHost* const m_host;
  std::unique_ptr<CUDPPort> m_port;
  std::unique_ptr<Notes> m_notes;
  LRandom m_random;
  OwnAddressFn m_is_own = &IsOwnAddress;
  std::atomic<State> m_state{kIdle};
  bool m_active = false;
  bool m_retiring = false;
  std::string m_own_password;
  uint32_t m_own_key = 0;
  std::string m_remote_password;
  uint32_t m_remote_key = 0;
  CNetAddr m_remote;
  uint8_t m_remote_session = 0;
  uint8_t m_session = 0;
  Pending m_pending;
  LAsyncTimer m_supervision;
  LAsyncTimer m_resend;
  LAsyncTimer m_keep_alive;
  LAsyncTimer m_refusal;
  LAsyncTimer m_retire;
  size_t m_frame_out_count = 0;
  std::array<uint8_t, kPeerMaxFrameBytes> m_frame_out{};
  size_t m_frame_in_count = 0;
  std::array<uint8_t, kPeerMaxFrameBytes + 1> m_frame_in{};
  std::array<uint8_t, kPeerMaxFrameBytes + 1> m_decode{};
  std::array<uint8_t, kPeerMaxCodeBytes> m_code{};
  std::array<uint8_t, kPeerPacketBytes> m_send_buffer{};
  std::array<uint8_t, kPeerPacketBytes> m_receive_buffer{};
};
