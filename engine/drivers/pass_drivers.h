// Drivers that only pass frames through, in place, as they arrive: the
// Monitor family (Monitor, Lookout, RDM view), the Serial controller and the
// Attenuator.
// The Monitor driver shows every frame to its listeners (start code 0 only,
// unless the all-start-codes flag is set); the Attenuator scales each slot by
// master x gain / 65536, capped at 255, then shows the frame to its module.
// Worker thread; setters take the engine lock; callbacks run on the worker
// under the lock.
#pragma once

#include <cstdint>

#include "engine/dmx/chan_gain_table.h"
#include "engine/drivers/mod_driver.h"
#include "foundation/containers/array.h"

class CMonDriver final : public CModDriver {
 public:
  using Listeners = LListenerArray<OutputFn>;

  CMonDriver(LHandler* parent, LAsyncHost* host) noexcept : CModDriver(parent, host) {}
  ~CMonDriver() override;

  // False only when memory runs out. A listener may remove itself (or
  // another) while it is being called.
  bool AddListener(const Listeners::Entry& listener);
  void RemoveListener(const Listeners::Entry& listener);
  // Set by the RDM view: frames of every start code reach the listeners.
  void SetAllStartCodes(bool all);

 protected:
  void Arrived(CDmxFrame& frame) override;

 private:
  Listeners m_listeners;
  bool m_all_start_codes = false;
};

class CSerCtlDriver final : public CModDriver {
 public:
  CSerCtlDriver(LHandler* parent, LAsyncHost* host) noexcept : CModDriver(parent, host) {}
  ~CSerCtlDriver() override;

 protected:
  void Arrived(CDmxFrame& frame) override { PassOn(frame); }
};

class CAttDriver final : public CModDriver {
 public:
  // min(255, (master x gain x level) >> 16). Gains read from files can be any
  // u16, so the product (up to 2^40) is formed in 64 bits before the shift
  // and the cap: a bright channel never wraps round to a dim one.
  static uint8_t Attenuate(uint8_t level, uint16_t master, uint16_t gain) noexcept;

  CAttDriver(LHandler* parent, LAsyncHost* host) noexcept : CModDriver(parent, host) {}
  ~CAttDriver() override;

  // The module's hook, called with every attenuated frame (null removes it).
  void SetCallback(void* context, OutputFn callback);
  void SetBypass(bool bypass);
  void SetMaster(uint16_t master);
  // Channel index 0..511; others are ignored.
  void SetGain(uint32_t channel_index, uint16_t gain);
  // Master and gains; the table's flag is not the bypass (see SetBypass).
  void SetGainTable(const CChanGainTable& table);

 protected:
  void Arrived(CDmxFrame& frame) override;

 private:
  CChanGainTable m_gains;
  bool m_bypass = false;
  void* m_context = nullptr;
  OutputFn m_callback = nullptr;
};
