// Batched datagram transfer for the engine's UDP sockets: receive and send
// slots allocated when a socket opens, filled and emptied with one recvmmsg or
// sendmmsg call at a time; the pacing of a socket's reads in its host's own
// poll loop; and the receive buffer a DMX-carrying socket asks for.
// Receive: one recvmmsg reads up to kSlots datagrams, each into its slot with
// its source address and packet information; the owner takes them in arrival
// order. An error report queued on the socket (an ICMP port-unreachable with
// IP_RECVERR on) is read off the error queue as soon as it shows, so one
// error wakes the loop once instead of keeping it ready.
// Pacing (CUdpPacer): after a drain that found more than one datagram, or
// one that came within the hold-off of the drain before it (steady traffic
// arriving one datagram at a time), the socket stays out of the poll for the
// hold-off (default 1 ms, 0 turns it off), so a busy socket costs at most
// about a thousand wake-ups a second, while the first datagram after a quiet
// spell is read at once. A drain that found more than a quarter of what the
// receive buffer holds skips the hold-off: waiting would risk drops.
// A hold-off whose read at its end finds nothing was a wake-up for nothing:
// the traffic comes in short bursts (a few universes a frame), so from then on
// a drain holds off only when it found kSparseBurst datagrams or more, or
// once kSteadyDrains drains in a row have each come within the hold-off of
// the one before (a burst that lasts); a hold-off that finds datagrams again
// brings back the hold-off after every busy drain.
// Times are the host's ticks (milliseconds): within the hold-off means at most
// that many ticks apart.
// Send: each datagram is copied into a send slot with its destination; the
// queued ones leave together with sendmmsg. One the socket would block on
// waits, with those behind it, for writability.
// Threads: each object belongs to its socket's owner, on the host's thread or
// under the host's work lock. SetDmxReceiveBuffer: any thread.
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/net/net_address.h"
#include "foundation/threads/async.h"

// One datagram of a received batch. The bytes stay valid until the next Read.
struct CUdpDatagram {
  std::span<const uint8_t> bytes;  // cut to the slot when longer
  CNetAddr source;
  uint32_t interface_index = 0;  // arrival interface, with packet information on
  uint32_t destination = 0;      // destination IPv4 address in host order, or 0
  bool truncated = false;
};

class CUdpReceiveSlots {
 public:
  static constexpr size_t kSlots = 64;
  // Longer than any DMX protocol packet and than an Ethernet frame's payload;
  // a longer datagram is cut.
  static constexpr size_t kSlotBytes = 2048;
  static constexpr size_t kControlBytes = 64;  // one packet-info control message of either family

  CUdpReceiveSlots();
  ~CUdpReceiveSlots();
  CUdpReceiveSlots(const CUdpReceiveSlots&) = delete;
  CUdpReceiveSlots& operator=(const CUdpReceiveSlots&) = delete;

  // Takes the slots' memory (at open); false when there is none.
  bool Allocate();
  void Release() noexcept;

  // Reads one batch when every datagram of the last one has been taken: the
  // number read, 0 when nothing waits (or datagrams are still queued), -1 on
  // an error that is not a queued error report.
  int Read(int fd);
  bool HasNext() const noexcept { return m_next < m_count; }
  size_t Queued() const noexcept { return m_count - m_next; }
  // The oldest datagram not yet taken (HasNext must hold).
  CUdpDatagram Take() noexcept;
  void Clear() noexcept { m_count = m_next = 0; }

  // Error reports read off the socket so far.
  uint64_t ErrorsRead() const noexcept { return m_errors_read; }
  // Reads every queued error report (bounded); answers how many.
  int DrainErrors(int fd) noexcept;

 private:
  struct Storage;
  std::unique_ptr<Storage> m_storage;
  size_t m_count = 0;
  size_t m_next = 0;
  uint64_t m_errors_read = 0;
};

class CUdpSendSlots {
 public:
  static constexpr size_t kSlots = 64;
  static constexpr size_t kSlotBytes = CUdpReceiveSlots::kSlotBytes;

  CUdpSendSlots();
  ~CUdpSendSlots();
  CUdpSendSlots(const CUdpSendSlots&) = delete;
  CUdpSendSlots& operator=(const CUdpSendSlots&) = delete;

  bool Allocate();
  void Release() noexcept;

  bool IsEmpty() const noexcept { return m_sent == m_count; }
  bool IsFull() const noexcept { return m_count == kSlots; }
  // Copies a datagram of at most kSlotBytes and its destination into the
  // next slot; false when the slots are full.
  bool Queue(const CNetAddr& destination, uint32_t scope, std::span<const uint8_t> datagram);
  // Hands the queued datagrams to the system in order: true when none is
  // left, false when the socket would block (the rest stays queued). Each
  // datagram's fate lands in *last_error (0, or the errno that dropped it).
  bool Flush(int fd, int* last_error);
  void Clear() noexcept { m_count = m_sent = 0; }

 private:
  struct Storage;
  std::unique_ptr<Storage> m_storage;
  size_t m_count = 0;
  size_t m_sent = 0;
};

// Watches one socket in its host's poll loop for its owner and paces reading.
class CUdpPacer final : public LHandler {
 public:
  static constexpr uint32_t kDefaultHoldOffMs = 1;
  // After a hold-off that found nothing: the drains in a row, each within the
  // hold-off of the one before, that start the next hold-off.
  static constexpr uint32_t kSteadyDrains = 3;
  // After a hold-off that found nothing: a drain that found this many holds
  // off at once.
  static constexpr size_t kSparseBurst = 16;
  // A datagram costs the receive buffer about this much beside its bytes.
  static constexpr size_t kBufferOverheadBytes = 1024;
  // Called on the host's thread under the work lock with the readiness bits;
  // at the end of a hold-off with POLLIN, so the owner reads at once.
  using Ready = void (*)(void* owner, short revents);

  CUdpPacer(LAsyncHost* host, void* owner, Ready ready) noexcept
      : LHandler(nullptr), m_host(host), m_owner(owner), m_ready(ready), m_timer(this, host) {}
  ~CUdpPacer() override;

  // Adds `fd` to the host's poll, watching only for errors until the owner
  // wants more; false when the host has no poll loop of its own.
  bool Attach(int fd);
  void Detach();
  bool IsAttached() const noexcept { return m_source != 0; }

  void WantRead(bool on);
  void WantWrite(bool on);
  // 0 turns the hold-off off.
  void SetHoldOff(uint32_t ms) noexcept { m_hold_off_ms = ms; }
  uint32_t HoldOff() const noexcept { return m_hold_off_ms; }
  // The receive buffer as the system reports it, for the hold-off's check.
  void SetBufferBytes(size_t bytes) noexcept { m_buffer_bytes = bytes; }
  // After a drain that found `count` datagrams, none longer than `largest`:
  // starts the hold-off where it applies.
  void Drained(size_t count, size_t largest);
  bool IsHolding() const noexcept { return m_holding; }
  // Whether the last hold-off found nothing (the bursts are short).
  bool IsSparse() const noexcept { return m_sparse; }

  // Tests: how many times the owner was called for readiness.
  uint64_t WakeupsForTesting() const noexcept { return m_wakeups; }

  LMessage Handle(const LMessage& in) override;

 private:
  void Update();
  void OnReady(short revents);

  LAsyncHost* const m_host;
  void* const m_owner;
  const Ready m_ready;
  LAsyncTimer m_timer;
  LAsyncHost::SourceId m_source = 0;
  bool m_read = false;
  bool m_write = false;
  bool m_holding = false;
  uint32_t m_hold_off_ms = kDefaultHoldOffMs;
  size_t m_buffer_bytes = 0;
  uint64_t m_wakeups = 0;
  uint32_t m_last_drain = 0;  // host tick
  bool m_drained_before = false;
  bool m_after_hold_off = false;  // the next Drained reports the hold-off's read
  bool m_sparse = false;
  uint32_t m_steady_drains = 0;   // in a row, each within the hold-off of the one before
};

// DMX-carrying sockets ask for this receive buffer: at 4,096 universes of
// 44 frames a second, 4 MB holds about 10 ms of traffic.
inline constexpr int kDmxReceiveBufferBytes = 4 * 1024 * 1024;

// Asks for `bytes` of receive buffer and answers what the system reports
// (Linux counts bookkeeping too and reports twice the request). When the
// system gives less than asked, one line per process names net.core.rmem_max.
size_t SetDmxReceiveBuffer(int fd, int bytes = kDmxReceiveBufferBytes);
// Tests: lets the next capped request log again.
void ResetReceiveBufferLogForTesting();
