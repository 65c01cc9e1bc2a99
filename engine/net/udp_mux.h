// The local UDP multiplexer: several running copies of the program share UDP
// port 6454 (Art-Net).
// The first copy that can bind the port also runs a server thread that owns
// the UDP socket and listens on a rendezvous, the abstract Unix stream socket
// "\0quorvane-udpmux-<uid>"; every copy, the server's own included, connects
// to it as a client. Each datagram that arrives on the port goes to every
// client; each datagram a client writes goes out of the shared socket, with
// source port 6454. When the server's copy quits, the clients lose their
// streams, retry, and one of them takes the port over.
// Abstract names carry no permissions, so both ends check the other's user
// (SO_PEERCRED): the server accepts only its own user, and a client drops a
// server of another user, logs one line and reports code 2.
// Client to server, the stream carries messages, big-endian:
//   0  4  IPv4 destination address
//   4  2  UDP port
//   6  2  payload length n
//   8  n  the datagram
// A message with n = 0 is never written; one that arrives is skipped.
// Server to client, received datagrams cross a shared-memory ring, one per
// client (CUdpMuxRing): the server makes a sealed memfd when it accepts the
// connection and hands it over in its first stream write, the hello
// ("QMR1", then the ring's data size, 4 bytes big-endian) with the
// descriptor attached (SCM_RIGHTS). The ring holds records with the same
// 8-byte header as a message (the source address) and the datagram. After
// each recvmmsg batch the server publishes what it wrote and, only when the
// client said it was about to sleep, writes one wake byte (0x01) to the
// stream; a busy client reads on with no system call at all, so a burst costs
// each side at most one wake-up per batch.
// What the other process wrote is checked as untrusted: a hello that is not
// exactly that with a sealed memfd of the expected size, a stream byte that
// is not a wake byte, a ring position the writer could not have published, or
// a record longer than kUdpMuxDatagramBytes or than what was published, is
// garbled; the client then drops the connection, logs one line and connects
// again after a pause. The server likewise drops a client whose read position
// in its ring is impossible, and a message longer than its reader allows.
// Where the user's host has a poll loop of its own (the worker), the serving
// copy reads the port there instead, on a duplicate of its descriptor, and
// relays each batch to every connection from that thread: the datagrams it
// sent itself (its broadcasts come back to the port) and those of other
// senders reach it with no other thread woken in between; its own
// connection, which it recognises by its ring, is then woken on that thread
// with no wake byte. Its own broadcasts are read back right after their
// send, in the same turn, since the system loops them back before the send
// returns. The server's loop keeps the rendezvous, the connections
// and the sends of other copies.
// Threads: the server's own loop thread reads and relays under its work lock
// (the server's public calls take that lock from any thread); the user's
// thread (the worker, under the work lock) calls Start, Stop, Send and
// Receive (the serving copy's Send takes the server's lock after the
// worker's, never the other way round), runs the retries and, where the
// worker offers descriptor sources,
// reads the client connection in its own poll loop, so the user's callback
// runs there (else on the socket watcher's thread). A client queues the sends
// of one turn and writes them together.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/net_address.h"
#include "engine/net/udp_port.h"
#include "foundation/threads/async.h"
#include "foundation/threads/run_loop_thread.h"

// A non-blocking Unix-domain stream socket on the abstract namespace, waiting
// through the socket watcher, or, given a host with a poll loop of its own,
// as a descriptor source of that loop (its callback then runs on the host's
// thread under the work lock).
class CStreamSock {
 public:
  enum : uint32_t { kNotConnected = 0, kConnecting = 1, kConnected = 2 };
  using Callback = void (*)(void* context, uint32_t kind);  // kind 0 readable, 1 writable

  CStreamSock(void* context, Callback callback) noexcept
      : m_context(context), m_callback(callback) {}
  CStreamSock(LAsyncHost* host, void* context, Callback callback) noexcept
      : m_context(context), m_callback(callback), m_host(host) {}
  ~CStreamSock() { Close(); }
  CStreamSock(const CStreamSock&) = delete;
  CStreamSock& operator=(const CStreamSock&) = delete;

  bool IsOpen() const noexcept { return m_fd >= 0; }
  uint32_t State() const noexcept { return m_state.load(std::memory_order_acquire); }
  int Descriptor() const noexcept { return m_fd; }

  // Listens on the abstract `name` with a backlog of 128. 0 on success (or
  // when already open), 1 on failure (also when another socket holds the
  // name).
  int Listen(std::string_view name);
  // Takes one pending connection from a process of our own user into `out`
  // (Adopt), which then waits as it was made to; connections of other users
  // are closed as they come. 0 when taken, or 1 when none is pending; the
  // listener is armed again for readability either way. 2 when the process
  // or the system is out of descriptors or memory: the listener is not armed
  // (it would report the same connection at once), so the caller calls
  // Accept again after a pause.
  int Accept(CStreamSock* out);
  // Connects to the abstract `name`: 0 connected, 2 in progress (writability
  // follows), 1 failed, also when the listening process is another user's,
  // 3 when the listener's queue is full (closed; try again later).
  int Connect(std::string_view name);
  // Takes over a connected descriptor (tests; Accept uses it).
  void Adopt(int fd);
  void Close();

  // > 0 bytes sent; 0 when it would block (writability follows); -1 on a
  // stream error or when closed.
  int Send(std::span<const uint8_t> bytes);
  // Send with `descriptor` attached to the bytes (SCM_RIGHTS); the caller
  // keeps its own copy.
  int SendWithDescriptor(std::span<const uint8_t> bytes, int descriptor);
  // > 0 bytes read; 0 when nothing waits (readability follows); -1 at the end
  // of the stream, on an error, or when closed.
  int Recv(std::span<uint8_t> buffer);
  // Recv that also takes the first descriptor attached to the bytes read
  // into *descriptor (-1 when none; any others are closed).
  int RecvWithDescriptor(std::span<uint8_t> buffer, int* descriptor);
  // Asks for readability without a read that would block first (after a
  // short read, which showed that the stream was empty).
  void WaitReadable() {
    if (IsOpen()) Arm(0);
  }
  // Waiting in its host's poll for readability that has not come yet: a
  // read now would find nothing the poll has not yet reported, and the
  // poll calls back when something comes.
  bool IsWaitingReadableOnHost() const noexcept {
    return m_on_host && m_source != 0 && (m_armed & POLLIN) != 0;
  }
  // Whether a connection waits to be accepted (a poll without waiting; an
  // accept that finds none costs the system a socket made and freed).
  bool HasPendingConnection() const;

  // Tests of the multiplexer's connection logic.
  void SetStateForTesting(uint32_t state) noexcept {
    m_state.store(state, std::memory_order_release);
  }
  // Whether the socket waits in its host's poll loop.
  bool IsOnHost() const noexcept { return m_on_host; }
  // Tests: how many receive and send calls reached the system.
  uint64_t RecvCallsForTesting() const noexcept { return m_recv_calls; }
  uint64_t SendCallsForTesting() const noexcept { return m_send_calls; }

 private:
  static void OnReady(void* context, uint32_t kind);
  int SendMessage(std::span<const uint8_t> bytes, int descriptor);
  void Watch(int fd);
  void Arm(uint32_t kind);
  void Unwatch();
  void OnHostReady(short revents);

  void* const m_context;
  const Callback m_callback;
  LAsyncHost* const m_host = nullptr;
  int m_fd = -1;
  std::atomic<uint32_t> m_state{kNotConnected};
  // With a host: whether the descriptor is its source, the source (0 while
  // parked after an error nobody armed for) and the armed events.
  bool m_on_host = false;
  LAsyncHost::SourceId m_source = 0;
  short m_armed = 0;
  uint64_t m_recv_calls = 0;
  uint64_t m_send_calls = 0;
};

// The longest datagram the server relays to its clients; longer ones reach
// them cut to this.
inline constexpr uint32_t kUdpMuxDatagramBytes = 2048;

// One framed connection: the socket, the bytes read and not yet handed out,
// and an output ring that absorbs bursts while the peer is slow. Both buffers
// are allocated and touched when the link is made, so the first burst does
// not wait for the system to supply their pages. A link that never writes
// messages (the server's end of a client connection, whose datagrams cross
// in the shared-memory ring) is made without an output ring.
class CUdpMuxLink {
 public:
  static constexpr uint32_t kHeaderBytes = 8;
  // What ReadFramed answers when no message comes: the stream ended between
  // two messages or failed; or it is garbled (a message longer than the
  // reader allows, or the stream ended inside a message).
  static constexpr int kReadClosed = -1;
  static constexpr int kReadGarbled = -2;
  // As much as a DMX socket's receive buffer holds (udp_batch.h): a whole
  // frame of 4,096 universes arriving at once is passed on, not dropped.
  static constexpr uint32_t kRingBytes = 1u << 22;
  // Room for the longest message and for a burst of short ones per read.
  static constexpr uint32_t kInputBytes = 1u << 17;
  // A queue for one peer that grows past this is written out before more is
  // queued, so a long batch does not wait for its end; a batch of 64
  // DMX-sized datagrams stays below it and crosses in one write.
  static constexpr uint32_t kFlushAtBytes = 1u << 17;

  // `output_bytes`: the size of the output ring (0: every message written is
  // dropped).
  explicit CUdpMuxLink(std::unique_ptr<CStreamSock> sock, uint32_t output_bytes = kRingBytes);
  CUdpMuxLink(void* context, CStreamSock::Callback callback);
  CUdpMuxLink(const CUdpMuxLink&) = delete;
  CUdpMuxLink& operator=(const CUdpMuxLink&) = delete;

  CStreamSock& Sock() noexcept { return *m_sock; }
  // Closes the socket and empties both buffers.
  void Reset();

  // Queues one message and sends what the socket takes: n when queued, 0
  // when the ring has no room for it (dropped for this link) or n = 0,
  // negative on a stream error.
  int WriteFramed(const CNetAddr& address, std::span<const uint8_t> payload);
  // WriteFramed that leaves the sending to a later Flush, unless the queue
  // has grown past kFlushAtBytes or has no room left.
  int QueueFramed(const CNetAddr& address, std::span<const uint8_t> payload);
  // Sends the ring's bytes until it is empty or the socket would block: 0, or
  // negative on a stream error.
  int Flush();
  // Reads until one message is complete: n with its address and payload (to
  // be released with Consume), 0 while incomplete, kReadClosed or
  // kReadGarbled. Empty messages are read and skipped. Reads only when no
  // whole message is buffered, and then as much as the stream holds.
  int ReadFramed(CNetAddr* address, std::span<const uint8_t>* payload);
  void Consume() noexcept;
  uint32_t QueuedBytes() const noexcept { return m_ring_used; }
  // Incoming messages longer than this are garbled (at most 65,535, the
  // default).
  void SetMaxPayload(uint32_t bytes) noexcept { m_max_payload = bytes; }

 private:
  uint32_t MessageLength() const noexcept;
  bool Append(const CNetAddr& address, std::span<const uint8_t> payload);

  std::unique_ptr<CStreamSock> m_sock;
  uint32_t m_max_payload = 0xFFFF;
  std::vector<uint8_t> m_input;
  uint32_t m_start = 0;   // where the current incoming message begins
  uint32_t m_have = 0;    // bytes read into m_input
  uint32_t m_handed = 0;  // length of the message handed out, released by Consume
  std::vector<uint8_t> m_ring;
  const uint32_t m_ring_bytes;
  uint32_t m_ring_read = 0;
  uint32_t m_ring_used = 0;
};

// One client's shared-memory ring (see the top of this file): a sealed memfd
// of a control page and kDataBytes of records, mapped by the server, which
// writes, and by the client, which reads. Positions count bytes since the
// start and only grow; the writer publishes its position, the reader its own,
// and each checks what the other published before using it.
class CUdpMuxRing {
 public:
  // A whole frame of 4,096 DMX-sized datagrams with room to spare.
  static constexpr uint32_t kDataBytes = 1u << 22;
  static constexpr uint32_t kControlBytes = 4096;
  static constexpr size_t kMapBytes = size_t{kControlBytes} + kDataBytes;
  static constexpr uint32_t kRecordHeaderBytes = 8;
  static constexpr uint32_t kHelloBytes = 8;
  // The reader publishes its position at least this often while it reads,
  // so that a long burst finds room again.
  static constexpr uint32_t kReleaseEveryBytes = 1u << 18;
  static constexpr int kGarbled = -2;

  CUdpMuxRing() = default;
  ~CUdpMuxRing() { Unmap(); }
  CUdpMuxRing(const CUdpMuxRing&) = delete;
  CUdpMuxRing& operator=(const CUdpMuxRing&) = delete;

  // Writer: a new sealed memfd, mapped and touched; false when the system
  // has no memory or descriptors for it.
  bool Create();
  // Reader: maps `fd` (taken over) when it is a memfd sealed against
  // shrinking, of exactly kMapBytes; false otherwise.
  bool Attach(int fd);
  void Unmap() noexcept;
  bool IsMapped() const noexcept { return m_map != nullptr; }
  // Writer: the memfd to hand over (open until Unmap or CloseDescriptor; the
  // mapping stays).
  int Descriptor() const noexcept { return m_fd; }
  void CloseDescriptor() noexcept;
  // The hello that goes with the descriptor.
  static std::span<const uint8_t, kHelloBytes> Hello() noexcept;

  // Writer: appends a record (a datagram of 1 to kUdpMuxDatagramBytes bytes);
  // false when the reader has no room left (the datagram is dropped for this
  // reader) or its position is impossible (IsBroken).
  bool Put(const CNetAddr& source, std::span<const uint8_t> datagram);
  // Writer: makes the records put so far visible; true when the reader asked
  // to be woken (the caller writes it a wake byte).
  bool Publish() noexcept;
  // Writer: the reader published a position it cannot have reached.
  bool IsBroken() const noexcept { return m_broken; }
  // The memfd behind the mapping (its inode), the same for writer and reader
  // in one process; 0 when not mapped.
  uint64_t Identity() const noexcept { return m_map ? m_identity : 0; }

  // Reader: the oldest record: its length copied into `buffer` (cut to it),
  // 0 when none is published, kGarbled (and from then on) when what the
  // writer published cannot be.
  int Take(CNetAddr* source, std::span<uint8_t> buffer);
  // Reader, before it sleeps: publishes its position and asks the writer for
  // a wake byte. False when records came meanwhile (take them first).
  bool AskWake() noexcept;
  bool IsGarbled() const noexcept { return m_garbled; }

  // Tests and the fuzz target: raw views of the mapping, and the positions.
  uint8_t* DataForTesting() noexcept { return m_map ? m_map + kControlBytes : nullptr; }
  void SetWriterPositionForTesting(uint64_t position) noexcept;
  void SetReaderPositionForTesting(uint64_t position) noexcept;

 private:
  struct Control;
  Control* Ctl() const noexcept;
  void CopyIn(uint64_t position, const uint8_t* bytes, size_t length) noexcept;
  void CopyOut(uint64_t position, uint8_t* bytes, size_t length) const noexcept;
  void ResetPositions() noexcept;

  uint8_t* m_map = nullptr;
  int m_fd = -1;
  uint64_t m_identity = 0;
  // Writer: its position, the one published, and the room known free.
  uint64_t m_head = 0;
  uint64_t m_published = 0;
  uint64_t m_room = 0;
  bool m_broken = false;
  // Reader: its position, the one it published, the writer's as last seen.
  uint64_t m_tail = 0;
  uint64_t m_released = 0;
  uint64_t m_seen_head = 0;
  bool m_garbled = false;
};

// The link a copy uses to reach the serving copy, on a socket of its own,
// read on the user's host where it has a poll loop of its own: its sends go
// out as stream messages; what the server relays arrives through the ring
// handed over in the hello.
class CUdpMuxClient final : public CUdpMuxLink {
 public:
  CUdpMuxClient(LAsyncHost* host, void* context, CStreamSock::Callback callback)
      : CUdpMuxLink(std::make_unique<CStreamSock>(host, context, callback)) {}

  // Closes the connection and lets the ring go.
  void Reset();
  // The ring's identity (CUdpMuxRing::Identity), 0 before the hello.
  uint64_t RingIdentity() const noexcept { return m_ring.Identity(); }
  // The next relayed datagram: its length copied into `buffer` (cut to it);
  // 0 when none waits (readability of the socket follows); kReadClosed when
  // the stream ended; kReadGarbled when the hello, a stream byte or the ring
  // is garbled.
  // Garbled stays garbled until Reset.
  int Read(CNetAddr* source, std::span<uint8_t> buffer);

 private:
  int ReadRing(CNetAddr* source, std::span<uint8_t> buffer);
  // 1 when the hello has come with its ring, 0 while it is on its way, or
  // kReadClosed / kReadGarbled.
  int ReadHello();
  // Reads the wake bytes the stream holds: 0, or kReadClosed / kReadGarbled.
  int TakeWakes();

  CUdpMuxRing m_ring;
  uint8_t m_hello[CUdpMuxRing::kHelloBytes] = {};
  uint32_t m_hello_have = 0;
  bool m_garbled = false;
};

// The rendezvous and port of a multiplexer (tests use their own).
struct CUdpMuxConfig {
  uint16_t udp_port = 6454;
  std::string
      rendezvous;  // abstract socket name without the leading NUL; empty: the user's default

  static std::string DefaultRendezvous();
};

// The server half, alive in every copy but serving only in the one that holds
// the port. It runs on a loop thread of its own (run_loop_thread.h): the UDP
// port, the rendezvous and the client connections are descriptor sources of
// that loop, and each is served in its own readiness callback, so a burst is
// read and relayed in the turn it arrives, with no system call for the
// sockets that are not ready.
class CUdpMuxServer final : public LHandler {
 public:
  static constexpr uint32_t kDatagramBytes = kUdpMuxDatagramBytes;
  static constexpr int kStartAttempts = 3;
  static constexpr uint32_t kAttemptPauseMs = 10;
  // The pause before accepting again when out of descriptors.
  static constexpr uint32_t kAcceptBackoffMs = 100;
  // What the owner's relays keep for connections not yet taken on: about 30
  // DMX-sized datagrams, so that the listener is asked once in that many
  // instead of once a batch, and a new connection gets little from before
  // it.
  static constexpr size_t kRecentBytes = 16 * 1024;

  explicit CUdpMuxServer(const CUdpMuxConfig& config);
  ~CUdpMuxServer() override;
  CUdpMuxServer(const CUdpMuxServer&) = delete;
  CUdpMuxServer& operator=(const CUdpMuxServer&) = delete;

  // Takes the port and the rendezvous (a few attempts) and starts relaying;
  // true when serving (also when it already was).
  bool Start();
  // Closes the rendezvous, every connection and the port.
  void Stop();
  bool IsServing();
  uint16_t BoundPort();
  uint32_t LinkCount();
  // A duplicate of the port's descriptor for the serving copy's own sends,
  // so that they need neither the stream nor the loop's lock (the looped-back
  // broadcast wakes the loop while the sender would still hold it); -1 when
  // not serving. The caller closes it. Any thread; takes the loop's lock.
  int DuplicatePort();
  // The port's owner reads it from now on (on a duplicate, in a poll loop of
  // its own) and hands each batch to RelayBatch; the server's loop stops
  // reading it until TakeBackReading or the next Start. False when not
  // serving. Any thread; takes the loop's lock.
  bool HandOverReading();
  void TakeBackReading();
  // The owner's thread: relays the datagrams `in` holds (read from the port
  // after HandOverReading) to every connection, taking every one; the longest
  // one's length goes to *largest when longer. The owner's own connection
  // (MarkOwnLink) gets no wake byte: *own_woken says that it asked for one,
  // and the owner wakes it. False (nothing relayed) when the server no
  // longer serves or has taken reading back.
  // A connection whose connect has returned gets what arrives after it,
  // even before it is taken on: what the owner relays is also kept (up to
  // kRecentBytes), and each connection taken on gets that first. The
  // listener is asked only when the keep is full, and every time it was
  // found empty the keep starts again, so a new connection may also get a
  // few datagrams from just before its connect, never one twice.
  bool RelayBatch(CUdpReceiveSlots& in, size_t* largest, bool* own_woken);
  // The owner's own connection, the one whose ring is `identity`: after
  // RelayBatch it is woken by its owner, on that thread, with no wake byte.
  // False when no connection has that ring.
  bool MarkOwnLink(uint64_t identity);
  // Tests: how many times the port woke the server's loop; the loop, whose
  // lock keeps it from taking connections on.
  uint64_t PortWakeupsForTesting();
  // Tests: how many times the owner's relays asked the listener.
  uint64_t ListenerChecksForTesting();
  LAsyncHost& LoopForTesting() noexcept { return m_loop; }

  LMessage Handle(const LMessage& in) override;

 private:
  struct Link;
  // Readiness of the UDP port, the rendezvous and one connection.
  static void OnUdpReady(void* context, uint32_t kind);
  static void OnListenerReady(void* context, uint32_t kind);
  static void OnLinkReady(void* context, uint32_t kind);
  // Everything at once: at the start, after the accept pause, and to remove
  // the connections that broke inside their own callbacks.
  void Pass();
  void AcceptAll();
  void RelayFromUdp();
  // Every connection's messages in turn, or one connection's.
  void RelayToUdp();
  // False when the UDP port cannot take more now (the message waits).
  bool RelayLink(CUdpMuxLink& link, bool* broken);
  // Publishes each ring and wakes the clients that wait; drops those whose
  // ring is broken or whose stream failed. With `own_woken`, the owner's own
  // connection gets no wake byte; whether it asked for one lands there.
  void PublishLinks(bool* own_woken = nullptr);
  // Keeps a datagram the owner relayed (false when the keep is full), and
  // hands what is kept to a connection just taken on.
  bool KeepRecent(const CNetAddr& source, std::span<const uint8_t> datagram);
  void GiveRecent(Link& link);

  const CUdpMuxConfig m_config;
  // Everything below is guarded by the loop's work lock; the loop outlives
  // every socket, signal and timer of the server.
  LRunLoopThread m_loop;
  LAsyncSignal m_pass;
  LAsyncTimer m_accept_retry;  // runs while out of descriptors
  CUdpRecvSock m_udp;
  CStreamSock m_listener;
  std::vector<std::unique_ptr<Link>> m_links;
  std::unique_ptr<Link> m_spare_link;  // made before an accept, kept when none was pending
  size_t m_round_robin = 0;
  bool m_accept_starved = false;  // logged once until an accept gets through again
  bool m_ring_logged = false;     // a ring that could not be made or broke: logged once
  bool m_read_by_owner = false;   // HandOverReading: the loop leaves the port's reads alone
  // The owner's relays since the listener was last found empty, as ring
  // records.
  std::vector<uint8_t> m_recent;
  uint64_t m_listener_checks = 0;
  uint8_t m_datagram[kDatagramBytes] = {};
};

// What the users hold: the server half (serving only where the port could be
// taken) and the client connection to whichever copy serves.
// Callback codes to the user: 0 data may be waiting (call Receive), 1
// connected or writable again, 2 could not connect (no retry until the next
// Start). A server too busy to queue the connection is no failure: the
// client tries again after kBusyRetryMs.
// The connection state is one atomic value, so that a send failure on the
// user's thread and a connection completing on the watcher's thread never
// lose each other's change.
class CUdpMux : public LHandler {
 public:
  enum : uint32_t { kCodeData = 0, kCodeWritable = 1, kCodeFailed = 2 };
  using Callback = void (*)(void* context, uint32_t code);
  // The pause before connecting again after a garbled stream, so that a
  // faulty server is not reconnected in a tight loop.
  static constexpr uint32_t kGarbledRetryMs = 1000;
  // The pause before connecting again when the server's queue of waiting
  // connections is full (many copies starting at once).
  static constexpr uint32_t kBusyRetryMs = 20;

  // `host` is the user's thread (the worker): retries run there, under its
  // work lock.
  CUdpMux(LAsyncHost* host, void* context, Callback callback, const CUdpMuxConfig& config = {});
  ~CUdpMux() override;

  // Clears the stopped state and connects (serving first when the port is
  // free).
  void Start();
  // Disconnects, stops serving, and stays stopped until the next Start.
  void Stop();
  // -1 when not connected; else the framed write's result (n queued, 0
  // dropped or empty). The messages queued in one turn of the host are
  // written together after the caller's handler. In the serving copy they
  // skip the stream: queued in send slots of its own, they leave together
  // with one sendmmsg on a duplicate of the port's descriptor, with no
  // stream write and no wake-up of the server's thread; only while earlier
  // ones still wait in the stream, or the port stays full, do they take the
  // stream. A stream error disconnects and schedules a retry.
  int Send(const CNetAddr& destination, std::span<const uint8_t> datagram);
  // -1 when not connected; 0 when no whole message waits; else the bytes
  // copied (a longer datagram is cut to the buffer). A stream error
  // disconnects and schedules a retry; a garbled stream also logs one line
  // (until a connection carries a message again) and retries after
  // kGarbledRetryMs.
  int Receive(CNetAddr* source, std::span<uint8_t> buffer);

  bool IsConnected() const noexcept {
    return m_state.load(std::memory_order_acquire) == State::kConnected;
  }
  bool IsStopped() const noexcept {
    return m_state.load(std::memory_order_acquire) == State::kStopped;
  }
  bool IsServing() { return m_server.IsServing(); }
  CUdpMuxServer& Server() noexcept { return m_server; }
  // Whether this copy reads the port on its host (serving, with a host that
  // has a poll loop of its own).
  bool ReadsPortOnHost() const noexcept { return m_reads_port; }
  // Tests: how many times the port, read on the host, woke its poll loop.
  uint64_t OwnPortWakeupsForTesting() const noexcept { return m_own_reader.WakeupsForTesting(); }

  // The client connection's event routine (socket watcher's thread): event 0
  // goes to the user as 0; event 1 completes a connection in progress when
  // the socket reports it up, and goes to the user as 1; other events reach
  // nobody.
  static void OnClientEvent(void* mux, uint32_t event);

  LMessage Handle(const LMessage& in) override;

  // Tests of the connection logic.
  CStreamSock& ClientSocketForTesting() noexcept { return m_client.Sock(); }
  void SetConnectedForTesting(bool connected) noexcept {
    m_state.store(connected ? State::kConnected : State::kIdle, std::memory_order_release);
  }

 private:
  enum class State : uint8_t { kStopped, kIdle, kConnected };

  void TryStart();
  void Disconnected(bool garbled = false);
  void Notify(uint32_t code) const;

  void* const m_context;
  const Callback m_callback;
  std::atomic<State> m_state{State::kStopped};
  CUdpMuxServer m_server;
  const std::string m_rendezvous;
  CUdpMuxClient m_client;
  LAsyncSignal m_retry;
  LAsyncTimer m_retry_later;  // the retry after a garbled stream
  LAsyncSignal m_flush;       // writes what the turn's sends queued
  // The serving copy's own sends: queued in the turn, leaving together on
  // the duplicate of the port's descriptor; a send that would block is
  // tried again after kOwnRetryMs.
  static constexpr uint32_t kOwnRetryMs = 1;
  bool QueueOwn(const CNetAddr& destination, std::span<const uint8_t> datagram);
  // False when the port would block (the rest stays queued).
  bool FlushOwn();
  void CloseOwn();
  // The duplicate of the port's descriptor and its send slots; false when
  // not serving or out of memory or descriptors.
  bool OpenOwn();
  // The serving copy reads the port on the host (where it has a poll loop):
  // each batch goes to every connection, its own included, straight from
  // there.
  void ReadOwnPort();
  static void OnOwnPort(void* context, short revents);
  // Reads the port and relays what it holds: the datagrams read.
  size_t ReadPort();
  // After this copy's own sends left: the port at once, since the system
  // loops a broadcast back before the send returns, rather than in another
  // pass of the host's loop. Sends that come back as nothing (unicast to
  // other hosts) pause these reads for kReadBackPause flushes.
  void ReadBackOwnSends();
  static constexpr uint32_t kReadBackPause = 64;
  uint32_t m_read_back_pause = 0;
  CUdpSendSlots m_own;
  int m_own_fd = -1;
  LAsyncTimer m_own_retry;
  CUdpReceiveSlots m_own_in;
  CUdpPacer m_own_reader;
  bool m_reads_port = false;  // the server handed the port's reads over
  bool m_own_marked = false;  // the server knows this copy's connection
  bool m_garbled_logged = false;
};
