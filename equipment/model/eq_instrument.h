// One instrument of an equipment scene set: a copy of the fixture patched at
// its own DMX start address, with a name. The conflict flag says another
// instrument starts less than the fixture's footprint away.
// The address and the flag are atomics the worker may read while the main
// thread sets them; the name is the main thread's.
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/text/lstr.h"

class CEqInstrument {
 public:
  explicit CEqInstrument(uint16_t base = 1) : m_base(base) {}

  // The DMX channel of the instrument's first channel (1-based).
  uint16_t Base() const noexcept { return m_base.load(std::memory_order_relaxed); }
  void SetBase(uint16_t base) noexcept { m_base.store(base, std::memory_order_relaxed); }
  bool Conflict() const noexcept { return m_conflict.load(std::memory_order_relaxed) != 0; }
  void SetConflict(bool conflict) noexcept {
    m_conflict.store(conflict ? 1 : 0, std::memory_order_relaxed);
  }
  const LStr& Name() const noexcept { return m_name; }
  void SetName(const LStr& name) { m_name = name; }

 private:
  std::atomic<uint16_t> m_base;
  std::atomic<uint8_t> m_conflict{0};
  LStr m_name;
};
