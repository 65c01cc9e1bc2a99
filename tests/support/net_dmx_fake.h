// A stand-in protocol and transport for the network merge hub's tests.
// The fake packet: 'F', 'K', universe (big-endian u16), slot count
// (big-endian u16), then the slots; the parser refuses anything shorter than
// its header, with another id, or with fewer slots than it announces. The
// transport records every send with its tick, answers with scripted results,
// and hands out queued datagrams in batches of 64 as the engine's sockets do.
// Test thread (the ManualHost's), under the host's work lock where the hub
// calls in.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "engine/net/net_dmx_merge.h"

namespace net_dmx_test {

inline std::vector<uint8_t> FakePacket(uint32_t universe, std::span<const uint8_t> slots) {
  std::vector<uint8_t> packet = {'F',
                                 'K',
                                 static_cast<uint8_t>(universe >> 8),
                                 static_cast<uint8_t>(universe),
                                 static_cast<uint8_t>(slots.size() >> 8),
                                 static_cast<uint8_t>(slots.size())};
  packet.insert(packet.end(), slots.begin(), slots.end());
  return packet;
}

struct SentPacket {
  uint32_t tick = 0;
  uint32_t universe = 0;
  uint8_t priority = 0;
  std::vector<uint8_t> slots;
};

class FakeTransport final : public CNetDmxTransport {
 public:
  static constexpr size_t kBatch = 64;
  using Result = CNetDmxTransport::SendResult;

  explicit FakeTransport(LAsyncHost* host) : m_host(host) {}

  SendResult Send(const CNetAddr& /*destination*/, std::span<const uint8_t> datagram) override {
    ++send_calls;
    Result result = Result::kSent;
    if (!script.empty()) {
      result = script.front();
      script.pop_front();
    }
    if (result == Result::kSent) {
      // Only the bytes are kept; the tick and decoding happen in the hub's test.
      if (sent_count < sent.size()) {
        sent[sent_count].assign(datagram.begin(), datagram.end());
        ticks[sent_count] = m_host->Now();
      }
      ++sent_count;
    }
    return result;
  }

  int Receive(CNetAddr* source, std::span<uint8_t> buffer) override {
    ++receive_calls;
    if (m_replay_next < m_replay.size()) {
      // Prepared datagrams, handed out without allocating.
      const auto& [from, bytes] = m_replay[m_replay_next++];
      *source = CNetAddr::IPv4(from, 6454);
      const size_t count = std::min(bytes.size(), buffer.size());
      std::copy_n(bytes.begin(), count, buffer.begin());
      return static_cast<int>(count);
    }
    if (m_batch_left == 0) {
      // A new batch is read only when the last one was handed out.
      m_batch_left = std::min(kBatch, incoming.size());
      if (m_batch_left == 0) return 0;
      ++batches;
    }
    --m_batch_left;
    auto& [from, bytes] = incoming.front();
    *source = CNetAddr::IPv4(from, 6454);
    const size_t count = std::min(bytes.size(), buffer.size());
    std::copy_n(bytes.begin(), count, buffer.begin());
    incoming.pop_front();
    return static_cast<int>(count);
  }

  using Datagram = std::pair<uint32_t, std::vector<uint8_t>>;
  // Queues every prepared datagram once more (the vector must outlive it).
  void Replay(std::span<const Datagram> datagrams) {
    m_replay = datagrams;
    m_replay_next = 0;
  }

  std::deque<Result> script;  // results of the next sends; then kSent
  std::deque<std::pair<uint32_t, std::vector<uint8_t>>> incoming;
  // The first sends, kept without allocating once reserved (the allocation
  // test sends far more).
  std::array<std::vector<uint8_t>, 256> sent;
  std::array<uint32_t, 256> ticks{};
  size_t sent_count = 0;
  int send_calls = 0;
  int receive_calls = 0;
  int batches = 0;

 private:
  LAsyncHost* const m_host;
  size_t m_batch_left = 0;
  std::span<const Datagram> m_replay;
  size_t m_replay_next = 0;
};

// Art-Net's timing by default; sACN's with keep_alive 1000 and timeout 2500.
class FakeHub final : public CNetDmxMerge {
 public:
  FakeHub(LAsyncHost* host, uint32_t keep_alive_ms = 4000, uint32_t timeout_ms = 10000)
      : CNetDmxMerge(nullptr, host), keep_alive(keep_alive_ms), timeout(timeout_ms) {}
  ~FakeHub() override { Shutdown(); }

  FakeTransport* Fake() const { return static_cast<FakeTransport*>(Transport()); }

  uint32_t keep_alive;
  uint32_t timeout;
  bool fail_creation = false;
  int creations = 0;
  int rejected = 0;
  std::vector<uint32_t> added;
  std::vector<uint32_t> removed;

 protected:
  uint32_t KeepAliveMs() const override { return keep_alive; }
  uint32_t SenderTimeoutMs() const override { return timeout; }
  std::unique_ptr<CNetDmxTransport> CreateTransport() override {
    ++creations;
    if (fail_creation) return nullptr;
    return std::make_unique<FakeTransport>(Host());
  }
  bool SendUniverse(CNetDmxUniverse& universe) override {
    m_packet[0] = 'F';
    m_packet[1] = 'K';
    m_packet[2] = static_cast<uint8_t>(universe.Number() >> 8);
    m_packet[3] = static_cast<uint8_t>(universe.Number());
    m_packet[4] = static_cast<uint8_t>(universe.SentLength() >> 8);
    m_packet[5] = static_cast<uint8_t>(universe.SentLength());
    m_packet[6] = universe.SendPriority();
    const auto slots = universe.SentData();
    std::copy(slots.begin(), slots.end(), m_packet.begin() + 7);
    ++universe.Sequence();
    return Send(&universe, universe.Destination(),
                std::span<const uint8_t>(m_packet.data(), 7 + slots.size()));
  }
  void ParseDatagram(uint32_t source, std::span<const uint8_t> datagram) override {
    if (datagram.size() < 6 || datagram[0] != 'F' || datagram[1] != 'K') {
      ++rejected;
      return;
    }
    const uint32_t universe = (uint32_t{datagram[2]} << 8) | datagram[3];
    const size_t count = (size_t{datagram[4]} << 8) | datagram[5];
    if (datagram.size() < 6 + count) {
      ++rejected;
      return;
    }
    Receive(source, universe, datagram.subspan(6, count));
  }
  void UniverseAdded(CNetDmxUniverse& universe) override { added.push_back(universe.Number()); }
  void UniverseRemoved(uint32_t universe) override { removed.push_back(universe); }

 private:
  std::array<uint8_t, 7 + 512> m_packet{};
};

// What a sent fake packet (with the priority byte the builder adds) carries.
inline SentPacket Decode(const std::vector<uint8_t>& packet, uint32_t tick) {
  SentPacket out;
  out.tick = tick;
  if (packet.size() < 7) return out;
  out.universe = (uint32_t{packet[2]} << 8) | packet[3];
  out.priority = packet[6];
  out.slots.assign(packet.begin() + 7, packet.end());
  return out;
}

}  // namespace net_dmx_test
