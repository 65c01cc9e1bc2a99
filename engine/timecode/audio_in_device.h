// The platform-free half of the timecode reader's audio input: a 32 KB ring
// between the device's capture thread (the writer) and two readers, the
// worker (decoding) and the monitor (playing the input back out).
// The capture thread hands each block to Put; Put copies whole frames into
// the ring and posts the worker signal (unless one is queued). On the worker,
// "LAsyncSignal_X" hands every run of whole frames to the owner's callback.
// A frame never straddles the ring's end: when fewer bytes than a frame
// remain before the end, the writer starts again at 0 and the readers skip
// the same gap. Bytes are written only where the room before the ring's end
// holds them, never past it. When the ring is full (for either reader),
// audio is dropped in whole frames; a trailing part frame of a block is
// dropped too. Where frames were dropped, or the device reports samples lost
// (MarkGap), the worker hears of it through the gap callback, in stream
// order between the frames before and after, so the decoder never joins
// bits from both sides.
// Without a host the callback is called from Put on the capture thread.
// Threads: Put on the capture thread, ReadMonitor on the monitor's thread,
// the callback on the worker (under its work lock); SetFrameSize,
// SetMonitorRunning and Reset while no capture runs.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "foundation/runtime/message.h"
#include "foundation/threads/async.h"

class CAudioInDevice final : public LHandler {
 public:
  static constexpr uint32_t kRingSize = 32768;
  static constexpr uint32_t kMask = kRingSize - 1;
  // Whole frames, in the opened format.
  using Callback = std::function<void(std::span<const uint8_t> frames)>;

  // `host` null: no worker signal, the callback runs in Put.
  CAudioInDevice(LHandler* parent, LAsyncHost* host);
  ~CAudioInDevice() override = default;
  CAudioInDevice(const CAudioInDevice&) = delete;
  CAudioInDevice& operator=(const CAudioInDevice&) = delete;

  void SetCallback(Callback callback) { m_callback = std::move(callback); }
  // Worker: audio was lost between the frames handed before and after.
  void SetGapCallback(std::function<void()> callback) { m_gap_callback = std::move(callback); }
  // Bytes per audio frame (all channels), 1 to 256; clears the ring.
  void SetFrameSize(uint32_t bytes);
  uint32_t FrameSize() const { return m_frame_size; }
  // Empties the ring for both readers.
  void Reset();

  // Capture thread. Copies the block's whole frames that fit and answers how
  // many bytes it took.
  uint32_t Put(std::span<const uint8_t> block);
  // Capture thread: samples were lost before the next block (the device's
  // own overrun).
  void MarkGap();

  // While the monitor is not running its read index follows the writer, so
  // that it never holds the ring full.
  void SetMonitorRunning(bool running);
  // Monitor thread: copies whole frames from the ring into `out` when the
  // ring holds enough for all of it (rounded down to whole frames) and
  // answers the bytes copied; otherwise copies nothing and answers 0.
  uint32_t ReadMonitor(std::span<uint8_t> out);

  // Worker: hands the frames waiting to the callback.
  void Drain();

  LMessage Handle(const LMessage& in) override;

 private:
  // Free bytes for a reader at `read` (one byte stays empty so that a full
  // ring differs from an empty one).
  static uint32_t Free(uint32_t write, uint32_t read) { return kRingSize - 1 - ((write - read) & kMask); }
  // Bytes of whole frames waiting for a reader at `read`.
  uint32_t Available(uint32_t read, uint32_t write) const;

  // On the heap, sized exactly: a write past its end is an error the
  // address checker reports.
  std::unique_ptr<uint8_t[]> m_ring;
  uint32_t m_frame_size = 2;
  std::atomic<uint32_t> m_write{0};
  std::atomic<uint32_t> m_worker_read{0};
  std::atomic<uint32_t> m_monitor_read{0};
  std::atomic<bool> m_monitor_running{false};
  Callback m_callback;
  std::function<void()> m_gap_callback;
  std::optional<LAsyncSignal> m_signal;

  // Where audio was lost, as counts of frames written before the loss: a
  // queue from the capture thread to the worker. When it is full a further
  // loss goes unmarked (the decoder's own checks still hold).
  static constexpr uint32_t kGapSlots = 16;
  std::array<uint64_t, kGapSlots> m_gaps{};
  std::atomic<uint32_t> m_gap_head{0};  // written by the capture thread
  std::atomic<uint32_t> m_gap_tail{0};  // advanced by the worker
  uint64_t m_frames_written = 0;        // capture thread
  uint64_t m_last_gap = UINT64_MAX;     // capture thread: the loss last queued
  uint64_t m_frames_read = 0;           // worker

  void PushGap();
};
