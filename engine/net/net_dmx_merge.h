// The hub between the modules that send or receive DMX over a network
// protocol and the protocol itself (Art-Net, sACN). The hub is protocol-free:
// a port derives from CNetDmxMerge and fills its slots (packet building and
// parsing, timing constants, transport creation, group membership).
// Sending: per universe, the local clients' data is merged (the highest
// priority wins; equal priorities take the highest level per slot, with the
// longest length), sent at once when it is the first data, else no sooner
// than 23 ms after the previous packet, and sent again unchanged after
// min(global resend interval, the protocol's keep-alive). A client whose data
// is 1000 ms old drops out; a universe without live local data stops sending.
// Receiving: each datagram of a turn is handed to the protocol's parser (at
// most 1536 bytes of it); DMX data is merged per universe from at most two
// remote senders (HTP, or the latest change for masked channels). Each
// universe tracks at most 64 senders: a new source beyond that is neither
// listed nor merged until an entry times out. Silent senders are dropped at
// the next packet of their universe; a receive pass stamps the senders it
// hears with the clock read at the start of each batch of datagrams.
// Transport failures: only a would-block parks a universe on the pending
// list until the transport reports it can send; a hard error loses that
// packet and sending goes on. A protocol transport that cannot be made, or
// that gives up, leaves the hub in a failed state that the next SetTransport
// of the same mode retries.
// Every tick is compared by signed difference, so the 32-bit wrap is harmless.
// Threads: all hub state lives on the worker (the host's thread) under its
// work lock. The public client operations take that lock themselves and may
// be called from the main thread; the client callbacks run on the worker
// under the lock and must not block.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dmx/dmx_mask.h"
#include "engine/net/net_address.h"
#include "foundation/containers/link_list.h"
#include "foundation/runtime/message.h"
#include "foundation/threads/async.h"

class CNetDmxMerge;
class CNetDmxUniverse;
class CUdpMux;
class CUdpRecvSock;
struct CUdpMuxConfig;

// What a client callback receives.
struct CNetDmxEvent {
  enum Kind : uint32_t {
    kRawDatagram = 0,     // every datagram of the transport, before parsing
    kMergedData = 1,      // the universe's merged received data (slot 1 first)
    kSendersChanged = 2,  // a sender came or was dropped
    kMaskChanged = 3,     // the universe's channel mask changed
  };
  uint32_t kind = 0;
  const uint8_t* data = nullptr;
  uint32_t count = 0;
  uint32_t senders_merged = 0;
  CNetAddr source;  // kind 0 only; zero otherwise
};

// Something that may wait on the hub's pending list for the transport.
class CNetDmxPending : public SSLink {
 public:
  // Called by the receive pass once the transport can send again.
  virtual void Resend() {}
};

// One network module's window: its data to send, its priority and mask, and
// the universe it is bound to. Made by CNetDmxMerge::AddClient.
class CNetDmxClient final : public CNetDmxPending {
 public:
  using Callback = void (*)(void* context, const CNetDmxEvent& event);
  static constexpr uint8_t kDefaultPriority = 100;

  CNetDmxUniverse* Universe() const noexcept { return m_universe; }
  uint8_t Priority() const noexcept { return m_priority; }
  uint32_t DataLength() const noexcept { return m_length; }

 private:
  friend class CNetDmxMerge;
  friend class CNetDmxUniverse;
  CNetDmxClient(void* context, Callback callback) noexcept
      : m_context(context), m_callback(callback) {}
  void Notify(const CNetDmxEvent& event) const {
    if (m_callback) m_callback(m_context, event);
  }

  void* const m_context;
  const Callback m_callback;
  CNetDmxUniverse* m_universe = nullptr;
  uint32_t m_data_tick = 0;
  uint32_t m_length = 0;  // slots; 0 means no data
  uint8_t m_data[512] = {};
  DmxMask m_mask;
  uint8_t m_priority = kDefaultPriority;
  bool m_hears_datagrams = true;
};

// The transport a hub reads and writes: an own UDP socket or the protocol's
// (a shared socket or the local multiplexer). It reports to the hub with
// CNetDmxMerge::OnTransport: 0 data may be waiting, 1 it can send again, 2
// it failed for good.
class CNetDmxTransport {
 public:
  enum class SendResult : uint8_t {
    kSent,        // taken (it may leave at the end of the turn)
    kWouldBlock,  // not taken; code 1 follows once it can send again
    kLost,        // a hard error (unreachable, refused): this packet is gone
  };
  virtual ~CNetDmxTransport() = default;
  virtual SendResult Send(const CNetAddr& destination, std::span<const uint8_t> datagram) = 0;
  // Bytes copied into `buffer` (a longer datagram is cut), the source filled
  // in; 0 or less when nothing more waits.
  virtual int Receive(CNetAddr* source, std::span<uint8_t> buffer) = 0;
};

// A non-blocking UDP socket read and written on the worker: sends of one turn
// leave together (sendmmsg) at the end of the turn.
class CNetDmxSockTransport final : public CNetDmxTransport, public LHandler {
 public:
  CNetDmxSockTransport(LAsyncHost* host, CNetDmxMerge* hub);
  ~CNetDmxSockTransport() override;

  // The socket, for opening, interface binding and group membership.
  CUdpRecvSock& Socket() noexcept { return *m_sock; }

  SendResult Send(const CNetAddr& destination, std::span<const uint8_t> datagram) override;
  int Receive(CNetAddr* source, std::span<uint8_t> buffer) override;
  LMessage Handle(const LMessage& in) override;

 private:
  static void OnSocket(void* self, uint32_t kind);
  // 1 nothing left, 0 would block, -1 closed.
  int Flush();

  CNetDmxMerge* const m_hub;
  std::unique_ptr<CUdpRecvSock> m_sock;
  LAsyncSignal m_flush;
};

// The local UDP multiplexer's client as a hub transport (started at once).
class CNetDmxMuxTransport final : public CNetDmxTransport {
 public:
  CNetDmxMuxTransport(LAsyncHost* host, CNetDmxMerge* hub, const CUdpMuxConfig& config);
  ~CNetDmxMuxTransport() override;

  CUdpMux& Mux() noexcept { return *m_mux; }

  SendResult Send(const CNetAddr& destination, std::span<const uint8_t> datagram) override;
  int Receive(CNetAddr* source, std::span<uint8_t> buffer) override;

 private:
  static void OnMux(void* self, uint32_t code);

  CNetDmxMerge* const m_hub;
  std::unique_ptr<CUdpMux> m_mux;
};

// One universe number in use by at least one client.
class CNetDmxUniverse final : public CNetDmxPending, public LHandler {
 public:
  static constexpr uint32_t kMaxSenders = 64;    // tracked per universe; more are ignored
  static constexpr uint32_t kMergedSenders = 2;  // senders whose data is merged

  struct SenderEntry {
    uint32_t source = 0;  // IPv4 address, host order
    uint32_t tick = 0;    // last seen
  };

  uint32_t Number() const noexcept { return m_number; }
  const CNetAddr& Destination() const noexcept { return m_destination; }
  // What the protocol's packet builder sends: the merged slots, the priority
  // of the clients that won, and a sequence byte the builder advances.
  uint32_t SentLength() const noexcept { return m_sent_length; }
  std::span<const uint8_t> SentData() const noexcept { return {m_sent, m_sent_length}; }
  uint8_t SendPriority() const noexcept { return m_send_priority; }
  uint8_t& Sequence() noexcept { return m_sequence; }
  // The received frame (start code first) and its mask.
  const CDmxMaskedFrame& Received() const noexcept { return m_received; }
  std::span<const SenderEntry> Senders() const noexcept {
    return {m_head.senders, m_head.sender_count};
  }

  void Resend() override { SendNow(); }
  LMessage Handle(const LMessage& in) override;

 private:
  friend class CNetDmxMerge;
  CNetDmxUniverse(CNetDmxMerge* hub, LAsyncHost* host, uint32_t number);

  void UpdateMask();
  void DataChanged();
  void SendTick();
  void SendNow();
  // `now` is the receive pass's tick; senders silent for `timeout_ms` go.
  void MergeSender(uint32_t source, std::span<const uint8_t> slots, uint32_t now,
                   uint32_t timeout_ms);
  void NotifyAll(const CNetDmxEvent& event) const;
  uint32_t RepeatMs() const;
  // Index of `source` in the sender table, or where it would go.
  uint32_t FindSender(uint32_t source, bool* found) const noexcept;
  bool ExpireSenders(uint32_t now, uint32_t timeout_ms);
  // Frees merge slot `k` (its sender left).
  void FreeSlot(uint32_t k) noexcept;

  // What a received packet reads of its universe, in one cache line of its
  // own: a universe is visited once a frame, so at hundreds of universes
  // each further line its receive state spread over was a cache miss per
  // packet. With one or two senders, a repeated frame costs this line and
  // the sender's previous frame (which it is compared with).
  struct alignas(64) ReceiveHead {
    std::vector<CNetDmxClient*> clients;
    // The merge slots' senders, and the lengths of their previous frames
    // (slot_frames[k].length, kept here too): below 2 means free.
    uint32_t slot_source[kMergedSenders] = {};
    uint16_t slot_length[kMergedSenders] = {};
    // While merge_current: m_received is the merge of the slots under the
    // current mask (nothing changed since), of this length and this many
    // senders.
    uint16_t merged_length = 0;
    uint8_t merged_senders = 0;
    bool merge_current = false;
    uint32_t sender_count = 0;
    SenderEntry senders[kMaxSenders] = {};  // ascending by source; the first two share the line
  };

  ReceiveHead m_head;
  CNetDmxMerge* const m_hub;
  LAsyncHost* const m_host;
  const uint32_t m_number;
  CNetAddr m_destination;
  uint32_t m_last_send_tick;
  LAsyncTimer m_timer;
  uint32_t m_sent_length = 0;
  uint8_t m_sent[512] = {};
  DmxFrame m_slot_frames[kMergedSenders];  // each merge slot's sender's previous frame
  CDmxMaskedFrame m_received;
  uint8_t m_sequence = 0;
  uint8_t m_send_priority = CNetDmxClient::kDefaultPriority;
};

class CNetDmxMerge : public LHandler {
 public:
  enum class Mode : uint32_t { kNone = 0, kOwnSocket = 1, kProtocol = 2 };
  // kFailed: mode 1 or 2 without a working transport (it could not be made or
  // opened, or it gave up); the next SetTransport of that mode tries again.
  enum class TransportState : uint8_t { kNone, kReady, kFailed };

  static constexpr uint32_t kParseBytes = 1536;       // handed to the parser per datagram
  static constexpr uint32_t kStaleMs = 1000;          // local data older than this drops out
  static constexpr uint32_t kChangeSpacingMs = 23;    // between a packet and the next change
  static constexpr uint32_t kDefaultResendMs = 4000;  // the global resend interval at start
  // A receive pass reads the clock again after this many datagrams (a batch
  // of the engine's UDP sockets).
  static constexpr uint32_t kTickDatagrams = 64;

  CNetDmxMerge(LHandler* parent, LAsyncHost* host);
  ~CNetDmxMerge() override;

  // The resend interval of unchanged data shared by every hub, in ms (from
  // the "netsendrep" setting: 1000 / repeat rate). Any thread.
  static void SetGlobalResendMs(uint32_t ms) noexcept;
  static uint32_t GlobalResendMs() noexcept;

  // 0 none, 1 an own socket on an ephemeral port, 2 the protocol's transport.
  // The same mode again does nothing, unless its transport is missing or
  // failed: then it is made again.
  void SetTransport(Mode mode);
  Mode GetMode();
  TransportState GetTransportState();
  // The settings text for the protocol's ApplySettings (applied at the next
  // transport change).
  void SetSettings(std::string_view text);

  // The new client: priority 100, mask clear, no data, unbound, told of every
  // datagram. The record belongs to the hub until RemoveClient (null ignored).
  CNetDmxClient* AddClient(void* context, CNetDmxClient::Callback callback);
  void RemoveClient(CNetDmxClient* client);
  void BindClient(CNetDmxClient* client, uint32_t universe);
  void UnbindClient(CNetDmxClient* client);
  void SetClientPriority(CNetDmxClient* client, uint8_t priority);
  // Whether the client hears every datagram (kRawDatagram events); a client
  // that only takes its universe's merged data turns them off, so a busy
  // network costs it nothing.
  void SetClientHearsDatagrams(CNetDmxClient* client, bool on);
  void SetClientMask(CNetDmxClient* client, const DmxMask& mask);
  bool UniverseHasMask(CNetDmxClient* client);
  // Stamps the client's data as fresh and, when the slots changed, takes them
  // (at most 512) and schedules its universe's send to `destination`.
  void SetClientData(CNetDmxClient* client, const CNetAddr& destination,
                     std::span<const uint8_t> slots);
  // Appends the client's universe's sender addresses in table order; `merged`
  // gets the table indices of the (at most two) senders whose data is merged,
  // in table order, -1 for the unused ones. Nothing for an unbound client.
  void GetSources(CNetDmxClient* client, std::vector<uint32_t>* sources, int merged[2]);

  // For the protocol's parser, inside the receive pass: DMX slots (slot 1
  // first) from `source` (IPv4, host order) for `universe`; ignored when no
  // client is bound to it.
  void Receive(uint32_t source, uint32_t universe, std::span<const uint8_t> slots);
  // For the protocol's packet builder: sends a datagram through the
  // transport. False when it waits on the pending list (`pending`, unless
  // null or linked already) for the transport to report it can send; true
  // when the transport took it, and also when a hard error lost it.
  bool Send(CNetDmxPending* pending, const CNetAddr& destination,
            std::span<const uint8_t> datagram);

  // The transport's report (on the worker): 0 data waiting, 1 can send again,
  // 2 failed.
  static void OnTransport(void* hub, uint32_t code);

  LAsyncHost* Host() const noexcept { return m_host; }
  // The universe records, ascending by number (worker, under the work lock).
  std::span<CNetDmxUniverse* const> Universes() const noexcept { return m_universes; }
  CNetDmxTransport* Transport() const noexcept { return m_transport.get(); }

  LMessage Handle(const LMessage& in) override;

  // Tests: the parked state and the pending list's length.
  bool IsSendBlocked() const noexcept { return m_error; }
  uint32_t PendingCount() const noexcept { return m_pending.Count(); }

 protected:
  // Protocol slots.
  virtual uint32_t KeepAliveMs() const = 0;
  virtual uint32_t SenderTimeoutMs() const = 0;
  // Makes and opens the protocol's transport, reporting to OnTransport with
  // this hub; null on failure.
  virtual std::unique_ptr<CNetDmxTransport> CreateTransport() = 0;
  // Builds the universe's packet and sends it with Send (the universe as the
  // pending element); true when sent.
  virtual bool SendUniverse(CNetDmxUniverse& universe) = 0;
  // Checks a datagram (at most kParseBytes of it) and calls Receive for DMX.
  virtual void ParseDatagram(uint32_t source, std::span<const uint8_t> datagram) = 0;
  virtual void UniverseAdded(CNetDmxUniverse& /*universe*/) {}
  virtual void UniverseRemoved(uint32_t /*universe*/) {}
  virtual void ApplySettings(std::string_view /*settings*/) {}

  // The destructor of a derived hub calls this first, while its slots still
  // work (the base destructor only frees).
  void Shutdown();

 private:
  friend class CNetDmxUniverse;
  void ReceiveDatagrams();
  // The tick senders are stamped with: the receive pass's (read once a
  // batch of datagrams), else the clock's.
  uint32_t ReceiveTick() const { return m_in_pass ? m_pass_tick : m_host->Now(); }
  CNetDmxUniverse* FindUniverse(uint32_t number) const;
  void PostPass();
  void ReplaceTransport(Mode mode);

  LAsyncHost* const m_host;
  LAsyncSignal m_signal;
  std::unique_ptr<CNetDmxTransport> m_transport;
  std::vector<std::unique_ptr<CNetDmxClient>> m_clients;
  uint32_t m_hearing_clients = 0;  // clients that hear every datagram
  std::vector<CNetDmxUniverse*> m_universes;  // owned, ascending by number
  // Their numbers, in the same order: the receive path's lookup searches
  // these few contiguous bytes instead of visiting each record.
  std::vector<uint32_t> m_universe_numbers;
  SSLinkList m_pending;
  uint32_t m_pass_tick = 0;
  bool m_in_pass = false;
  bool m_error = false;
  bool m_transport_failed = false;
  Mode m_mode = Mode::kNone;
  std::string m_settings;
};
