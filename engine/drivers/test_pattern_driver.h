// The Test module's driver: sends a test frame of a set number of slots, all
// 0 but one channel at a set level, once per change of the pattern or
// continuously at a set number of frames per second.
// The frames per second are paced from a due tick with the fraction of
// 1000 / rate carried along (rate 3: 333, 333, 334 ms), so there is no drift;
// a frame that comes home later than its successor was due resets the pacing
// to now instead of catching up. One frame is in flight at a time; changes
// made meanwhile are merged into the next frame. Its input is kept, not used.
// Worker thread; setters take the engine lock.
#pragma once

#include <cstdint>

#include "engine/drivers/mod_driver.h"
#include "foundation/threads/async.h"

class CTestDriver final : public CModDriver {
 public:
  CTestDriver(LHandler* parent, LAsyncHost* host) noexcept;
  ~CTestDriver() override;

  // Slot count (0..512), the channel set (1..512), its level and the frames
  // per second (0: one frame per call). Sends at once unless a frame is out.
  void SetPattern(uint32_t slot_count, uint32_t channel, uint32_t level, uint32_t rate);

  LMessage Handle(const LMessage& in) override;

 protected:
  void Arrived(CDmxFrame& frame) override;

 private:
  void BuildFrame();
  void OwnCameHome();

  bool m_frame_out = false;
  bool m_changed = false;
  uint32_t m_slot_count = 512;
  uint32_t m_channel = 1;
  uint32_t m_level = 0;
  uint32_t m_rate = 0;
  LAsyncTimer m_timer;
  uint32_t m_next_due = 0;
  uint32_t m_remainder = 0;  // thousandths of a second times the rate not yet spent
  CDmxFrame m_own;
  CDmxFrame m_input;
};
