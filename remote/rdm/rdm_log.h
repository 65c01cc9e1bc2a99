// The RDM view's capture log: every frame that reached the view while
// capture was on, in arrival order. A frame with a non-zero start code is
// kept whole; consecutive start-code-0 frames (DMX levels) share one entry
// that counts the frames after its first.
// Threads: Add on the worker, Get, Count and Clear on the main thread; the
// mutex is held only while the entries are touched (a frame is copied
// before it is taken).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

class CRdmPacketLog {
 public:
  struct Entry {
    uint32_t time = 0;               // the worker's tick when the frame was logged
    std::span<const uint8_t> bytes;  // empty for DMX levels; owned by the log until Clear
    uint32_t size = 0;               // the bytes' count, or the further DMX frames merged in
  };

  // Ignores an empty frame.
  void Add(uint32_t time, std::span<const uint8_t> frame);
  // `index` below Count().
  Entry Get(size_t index) const;
  size_t Count() const noexcept { return m_count.load(std::memory_order_acquire); }
  void Clear();

 private:
  struct Stored {
    uint32_t time = 0;
    std::vector<uint8_t> bytes;
    uint32_t dmx_more = 0;
  };
  mutable std::mutex m_mutex;
  std::vector<Stored> m_entries;
  std::atomic<size_t> m_count{0};
};
