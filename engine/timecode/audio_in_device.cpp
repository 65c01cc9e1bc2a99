#include "engine/timecode/audio_in_device.h"

#include <algorithm>
#include <cstring>

CAudioInDevice::CAudioInDevice(LHandler* parent, LAsyncHost* host)
    : LHandler(parent), m_ring(std::make_unique<uint8_t[]>(kRingSize)) {
  if (host) m_signal.emplace(this, host);
}

void CAudioInDevice::SetFrameSize(uint32_t bytes) {
  m_frame_size = std::clamp<uint32_t>(bytes, 1, 256);
  Reset();
}

void CAudioInDevice::Reset() {
  m_write.store(0, std::memory_order_relaxed);
  m_worker_read.store(0, std::memory_order_relaxed);
  m_monitor_read.store(0, std::memory_order_relaxed);
}

void CAudioInDevice::SetMonitorRunning(bool running) {
  m_monitor_read.store(m_write.load(std::memory_order_acquire), std::memory_order_release);
  m_monitor_running.store(running, std::memory_order_release);
}

uint32_t CAudioInDevice::Put(std::span<const uint8_t> block) {
  const uint32_t size = m_frame_size;
  uint32_t frames = static_cast<uint32_t>(std::min<size_t>(block.size() / size, kRingSize));
  uint32_t write = m_write.load(std::memory_order_relaxed);
  if (!m_monitor_running.load(std::memory_order_acquire)) m_monitor_read.store(write, std::memory_order_release);
  uint32_t free = std::min(Free(write, m_worker_read.load(std::memory_order_acquire)),
                           Free(write, m_monitor_read.load(std::memory_order_acquire)));
  const uint8_t* from = block.data();
  uint32_t taken = 0;
  while (frames > 0) {
    // Only the room before the ring's end may be written in one piece.
    uint32_t room = kRingSize - write;
    if (room < size) {
      if (free < room + size) break;
      free -= room;  // the wrap gap, which the readers skip
      write = 0;
      room = kRingSize;
    }
    const uint32_t count = std::min({frames, room / size, free / size});
    if (count == 0) break;
    const uint32_t bytes = count * size;
    std::memcpy(m_ring.get() + write, from + taken, bytes);
    taken += bytes;
    free -= bytes;
    frames -= count;
    write = (write + bytes) & kMask;
  }
  m_write.store(write, std::memory_order_release);
  if (taken == 0) return 0;
  if (m_signal)
    m_signal->Post();
  else
    Drain();
  return taken;
}

namespace {

// Calls `use(offset, bytes)` for each run of whole frames between `read` and
// `write`, at most `limit` bytes in all, skipping the gap a wrap leaves before
// the ring's end; answers the read index after them.
template <typename Use>
uint32_t Runs(uint32_t read, uint32_t write, uint32_t size, uint32_t limit, Use&& use) {
  while (read != write && limit >= size) {
    const uint32_t contiguous = read < write ? write - read : CAudioInDevice::kRingSize - read;
    if (contiguous < size) {
      if (read < write) break;  // not a whole frame: never written so
      read = 0;                 // the wrap gap
      continue;
    }
    const uint32_t bytes = std::min(contiguous, limit) / size * size;
    use(read, bytes);
    limit -= bytes;
    read = (read + bytes) & CAudioInDevice::kMask;
  }
  return read;
}

}  // namespace

void CAudioInDevice::Drain() {
  const uint32_t write = m_write.load(std::memory_order_acquire);
  const uint32_t read = m_worker_read.load(std::memory_order_relaxed);
  const uint32_t next = Runs(read, write, m_frame_size, kRingSize, [&](uint32_t at, uint32_t bytes) {
    if (m_callback) m_callback(std::span<const uint8_t>(m_ring.get() + at, bytes));
    // Released only after the callback: the writer may then reuse the bytes.
    m_worker_read.store((at + bytes) & kMask, std::memory_order_release);
  });
  m_worker_read.store(next, std::memory_order_release);
}

uint32_t CAudioInDevice::Available(uint32_t read, uint32_t write) const {
  uint32_t total = 0;
  Runs(read, write, m_frame_size, kRingSize, [&](uint32_t, uint32_t bytes) { total += bytes; });
  return total;
}

uint32_t CAudioInDevice::ReadMonitor(std::span<uint8_t> out) {
  const uint32_t size = m_frame_size;
  const uint32_t want = static_cast<uint32_t>(std::min<size_t>(out.size(), kRingSize)) / size * size;
  const uint32_t write = m_write.load(std::memory_order_acquire);
  const uint32_t read = m_monitor_read.load(std::memory_order_relaxed);
  if (want == 0 || Available(read, write) < want) return 0;
  uint32_t copied = 0;
  const uint32_t next = Runs(read, write, size, want, [&](uint32_t at, uint32_t bytes) {
    std::memcpy(out.data() + copied, m_ring.get() + at, bytes);
    copied += bytes;
  });
  m_monitor_read.store(next, std::memory_order_release);
  return copied;
}

LMessage CAudioInDevice::Handle(const LMessage& in) {
  if (m_signal && in.Origin() == &*m_signal && in.Is(LAsyncSignal_X)) {
    Drain();
    return LMessage::Empty();
  }
  return LHandler::Handle(in);
}
