// Test fixtures for the engine: a host driven by a manual clock (from
// manual_host.h), the owner of a lent frame, and the ends of a chain (a source
// that lends one frame, a sink that records what reaches it, and a sink that
// only counts).
// The host's thread only.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "engine/dmx/dmx_frame.h"
#include "engine/drivers/mod_driver.h"
#include "foundation/threads/async.h"
#include "tests/support/manual_host.h"

namespace engine_test {

// The owner of a lent frame: counts its homecomings.
struct Home {
  int completions = 0;
  static void Complete(void* context, CDmxFrame& frame) {
    auto* home = static_cast<Home*>(context);
    EXPECT_FALSE(frame.IsLent());  // the holder is cleared before the owner hears
    ++home->completions;
  }
};

// The end of a chain: counts frames and completes them, allocating nothing.
struct CountingSink {
  CountingSink()
      : port(this, [](void* context, CDmxInPort::Note note, CDmxInPort&, CDmxFrame& frame) {
          if (note != CDmxInPort::Note::kArrived) return;
          ++static_cast<CountingSink*>(context)->frames;
          frame.Complete();
        }) {}
  CDmxInPort port;
  uint64_t frames = 0;  // on the host's thread (the worker: under the work lock)
};

// Records every frame that arrives; completes it at once unless holding.
class Sink {
 public:
  struct Arrival {
    uint32_t tick;
    uint8_t start_code;
    std::vector<uint8_t> slots;  // slot 1 first
  };

  explicit Sink(LAsyncHost& host) : m_host(host), m_port(this, &Sink::Note) {}

  CDmxInPort* Port() { return &m_port; }
  std::vector<Arrival>& Arrivals() { return m_arrivals; }
  const Arrival& Last() const { return m_arrivals.back(); }
  size_t Count() const { return m_arrivals.size(); }
  // Intervals between consecutive arrivals from index `from` on.
  std::vector<uint32_t> Gaps(size_t from = 0) const {
    std::vector<uint32_t> gaps;
    for (size_t i = from + 1; i < m_arrivals.size(); ++i)
      gaps.push_back(m_arrivals[i].tick - m_arrivals[i - 1].tick);
    return gaps;
  }

  // While holding, arriving frames are kept until Release.
  void Hold(bool hold) { m_hold = hold; }
  void Release() {
    std::vector<CDmxFrame*> held;
    held.swap(m_held);
    for (CDmxFrame* frame : held) frame->Complete();
  }
  size_t HeldCount() const { return m_held.size(); }
  int Withdrawn() const { return m_withdrawn; }

 private:
  static void Note(void* context, CDmxInPort::Note note, CDmxInPort&, CDmxFrame& frame) {
    auto* sink = static_cast<Sink*>(context);
    if (note == CDmxInPort::Note::kWithdrawn) {
      ++sink->m_withdrawn;
      std::erase(sink->m_held, &frame);
      return;
    }
    sink->m_arrivals.push_back({sink->m_host.Now(),
                                frame.StartCode(),
                                {frame.Data().begin() + 1, frame.Data().begin() + frame.Length()}});
    if (sink->m_hold) {
      sink->m_held.push_back(&frame);
    } else {
      frame.Complete();
    }
  }

  LAsyncHost& m_host;
  CDmxInPort m_port;
  std::vector<Arrival> m_arrivals;
  std::vector<CDmxFrame*> m_held;
  bool m_hold = false;
  int m_withdrawn = 0;
};

// Lends its one frame through an out-port and counts its homecomings.
class Source {
 public:
  Source() {
    m_frame.Init(this,
                 [](void* context, CDmxFrame&) { ++static_cast<Source*>(context)->m_completions; });
  }

  CDmxOutPort* Port() { return &m_port; }
  CDmxFrame& Frame() { return m_frame; }
  int Completions() const { return m_completions; }

  // Sends slots 1.. with the given start code.
  void Send(std::span<const uint8_t> slots, uint8_t start_code = 0) {
    m_frame.SetLength(static_cast<uint32_t>(slots.size()) + 1);
    m_frame.SetStartCode(start_code);
    for (size_t i = 0; i < slots.size() && i < CDmxFrame::kMaxSlots; ++i)
      m_frame[static_cast<uint32_t>(i + 1)] = slots[i];
    m_port.Send(m_frame);
  }
  void Send(std::initializer_list<uint8_t> slots, uint8_t start_code = 0) {
    Send(std::span<const uint8_t>(slots.begin(), slots.size()), start_code);
  }

 private:
  CDmxOutPort m_port;
  CDmxFrame m_frame;
  int m_completions = 0;
};

// source -> driver -> sink
struct Chain {
  Chain(ManualHost& host, CModDriver& driver) : sink(host) {
    EXPECT_TRUE(source.Port()->Connect(driver.GetInPort()));
    EXPECT_TRUE(driver.GetOutPort()->Connect(sink.Port()));
  }
  Source source;
  Sink sink;
};

}  // namespace engine_test
