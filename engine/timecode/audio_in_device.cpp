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
  m_gap_head.store(0, std::memory_order_relaxed);
  m_gap_tail.store(0, std::memory_order_relaxed);
  m_frames_written = 0;
  m_last_gap = UINT64_MAX;
  m_frames_read = 0;
}

void CAudioInDevice::PushGap() {
  if (m_last_gap == m_frames_written) return;  // the same loss, still going on
  const uint32_t head = m_gap_head.load(std::memory_order_relaxed);
  if (head - m_gap_tail.load(std::memory_order_acquire) >= kGapSlots) return;
  m_gaps[head % kGapSlots] = m_frames_written;
  m_last_gap = m_frames_written;
  m_gap_head.store(head + 1, std::memory_order_release);
}

void CAudioInDevice::MarkGap() { PushGap(); }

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
  m_frames_written += taken / size;
  if (frames > 0) PushGap();  // whole frames dropped here; the worker hears of it with the next ones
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
// the ring's end; answers the read index after them. What lies between two
// indices is at most a run up to the ring's end, the gap, and a run from 0:
// three steps, so a reader never spins, whatever the indices hold.
template <typename Use>
uint32_t Runs(uint32_t read, uint32_t write, uint32_t size, uint32_t limit, Use&& use) {
  for (int step = 0; step < 3 && read != write && limit >= size; ++step) {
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
  const uint32_t size = m_frame_size;
  const uint32_t write = m_write.load(std::memory_order_acquire);
  uint32_t read = m_worker_read.load(std::memory_order_relaxed);
  // Each turn hands on a loss or the frames up to the next one: with every
  // slot of the queue taken, that is a bounded number of turns.
  for (uint32_t turn = 0; turn < 2 * kGapSlots + 2; ++turn) {
    // Frames up to the next loss, then the loss itself.
    const uint32_t tail = m_gap_tail.load(std::memory_order_relaxed);
    const bool gap_queued = tail != m_gap_head.load(std::memory_order_acquire);
    const uint64_t gap_at = gap_queued ? m_gaps[tail % kGapSlots] : UINT64_MAX;
    if (gap_at <= m_frames_read) {
      if (m_gap_callback) m_gap_callback();
      m_gap_tail.store(tail + 1, std::memory_order_release);
      continue;
    }
    const uint32_t limit =
        gap_queued ? static_cast<uint32_t>(std::min<uint64_t>(kRingSize, (gap_at - m_frames_read) * size)) : kRingSize;
    read = Runs(read, write, size, limit, [&](uint32_t at, uint32_t bytes) {
      if (m_callback) m_callback(std::span<const uint8_t>(m_ring.get() + at, bytes));
      m_frames_read += bytes / size;
      // Released only after the callback: the writer may then reuse the bytes.
      m_worker_read.store((at + bytes) & kMask, std::memory_order_release);
    });
    if (m_frames_read < gap_at) break;  // no loss reached: all read that was there
  }
  m_worker_read.store(read, std::memory_order_release);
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
