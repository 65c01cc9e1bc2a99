// The Regulator's driver: passes frames on with a set number of slots and at
// most a set number of frames per second.
// A frame that comes too soon after the last one sent is held (a newer one
// replaces it) and sent from the driver's own frame when its time comes; the
// fraction of 1000 / rate is carried from frame to frame, so rate 3 gives
// 333, 333 and 334 ms. After a pause of more than two intervals the next
// frame passes at once. Frames of another start code pass unchanged.
// Worker thread; setters take the engine lock.
#pragma once

#include <cstdint>

#include "engine/drivers/mod_driver.h"
#include "foundation/threads/async.h"

class CRegDriver final : public CModDriver {
 public:
  static constexpr uint32_t kDefaultSlots = 512;
  static constexpr uint32_t kDefaultRate = 100;

  CRegDriver(LHandler* parent, LAsyncHost* host) noexcept;
  ~CRegDriver() override;

  void SetSlotCount(uint32_t slot_count);
  // Frames per second. A rate of 0 (a corrupt setting) limits to 1 frame a
  // second; rates above 1000 (one frame per tick) act as 1000.
  void SetRate(uint32_t rate);
  // The settings as last set; caller holds the engine lock.
  uint32_t SlotCount() const noexcept { return m_slot_count; }
  uint32_t RateSetting() const noexcept { return m_rate; }

  LMessage Handle(const LMessage& in) override;

 protected:
  void Arrived(CDmxFrame& frame) override;

 private:
  static constexpr uint32_t kMaxRate = 1000;
  uint32_t Rate() const noexcept { return m_rate < 1 ? 1 : m_rate > kMaxRate ? kMaxRate : m_rate; }
  void OwnCameHome();

  LAsyncTimer m_timer;
  uint32_t m_slot_count = kDefaultSlots;
  uint32_t m_rate = kDefaultRate;
  uint32_t m_remainder = 0;  // the part of 1000 not yet spent on whole intervals
  bool m_waiting = false;    // the held frame waits for the own frame to come home
  bool m_own_out = false;
  uint32_t m_last_send;
  CDmxFrame m_held;
  CDmxFrame m_own;
};
