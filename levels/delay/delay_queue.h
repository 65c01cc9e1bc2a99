// The Delay module's frame queue: holds each DMX frame that reaches the
// Delay's driver (the shared network driver, engine/drivers/net_driver.h)
// and puts it back into that driver, which sends it on, once the delay has
// passed since it arrived.
// With a delay, the driver sends only what is put into it (received mode);
// with none it passes its input straight through and nothing is queued.
// Every arriving frame with a length is copied into a record (its arrival
// tick, at most 513 bytes: start code and slots) taken from a pool and
// appended to the queue. One worker timer waits for the head: at
// arrival + delay the head leaves the queue, its bytes are put into the
// driver and the record goes back to the pool; the timer then waits for the
// next head, so a backlog drains one frame per timer round. Records left in
// the queue when the delay drops to 0 are still put into the driver when due;
// the driver, passing its input through by then, does not send them.
// At most kMaxQueued frames wait (5 s of one frame every millisecond and
// more); a frame that finds the queue full is dropped.
// Worker thread under the engine lock, except SetDelayMs, which takes it.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

#include "engine/dmx/dmx_frame.h"
#include "engine/drivers/net_driver.h"
#include "foundation/runtime/message.h"
#include "foundation/threads/async.h"

class CDelayQueue final : public LHandler {
 public:
  static constexpr size_t kMaxQueued = 8192;

  // Installs itself as the driver's callback; the driver must outlive it.
  CDelayQueue(LAsyncHost* host, CNetDriver* driver);
  // Clears the driver's callback, stops the timer and drops every record.
  ~CDelayQueue() override;

  // Any thread but the worker's turn; takes the engine lock. 0 lets the
  // driver pass its input through.
  void SetDelayMs(uint32_t delay_ms);
  uint32_t DelayMs() const noexcept { return m_delay_ms; }

  // A frame's bytes (start code first) arrived now; caller holds the lock.
  void Put(std::span<const uint8_t> bytes);
  // Caller holds the lock.
  size_t QueuedCount() const noexcept { return m_queue.size(); }
  // The bytes of the waiting frame at `index` (0: the next to leave).
  std::span<const uint8_t> QueuedBytes(size_t index) const noexcept;

  LMessage Handle(const LMessage& in) override;

 private:
  struct SRecord {
    uint32_t tick = 0;
    uint16_t length = 0;
    std::array<uint8_t, CDmxFrame::kMaxLength> bytes{};
  };

  static void FrameArrived(void* context, CDmxFrame& frame);
  void Reschedule();
  void Expire();

  LAsyncHost* const m_host;
  CNetDriver* const m_driver;
  LAsyncTimer m_timer;
  uint32_t m_delay_ms = 0;
  std::deque<std::unique_ptr<SRecord>> m_queue;  // in arrival order
  std::vector<std::unique_ptr<SRecord>> m_pool;  // records free for the next frames
};
