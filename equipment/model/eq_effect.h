// An effect instance of a scene set: an effect of the effects library
// applied to a list of instruments. It keeps the name shown in the effect
// list (clipboard values are accepted only by an effect of the same name),
// the whole description text it was made from (documents carry a copy; empty
// for a placeholder made when no description parsed), its own parsed
// description (parameter count, names and defaults, script), the indices of
// the instruments it drives and whether it runs.
// Threads: built on the main thread; the instrument list is replaced only
// between the worker's Lock and Unlock (the worker reads it under that
// lock); the active flag may be read and written from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "equipment/definitions/eq_effect_desc.h"
#include "foundation/text/lstr.h"

class CEqEffect {
 public:
  // `desc` may not be null.
  CEqEffect(LStr name, LStr text, std::unique_ptr<CEqEffectDesc> desc);
  CEqEffect(const CEqEffect&) = delete;
  CEqEffect& operator=(const CEqEffect&) = delete;

  const LStr& Name() const noexcept { return m_name; }
  const LStr& Text() const noexcept { return m_text; }
  const CEqEffectDesc& Desc() const noexcept { return *m_desc; }
  size_t ParamCount() const noexcept { return m_desc->ParamCount(); }

  const std::vector<uint16_t>& Instruments() const noexcept { return m_instruments; }
  // Under the worker's lock.
  void SetInstruments(std::vector<uint16_t> instruments) { m_instruments = std::move(instruments); }

  uint8_t Active() const noexcept { return m_active.load(std::memory_order_relaxed); }
  void SetActive(uint8_t active) noexcept { m_active.store(active, std::memory_order_relaxed); }

 private:
  LStr m_name;
  LStr m_text;
  std::unique_ptr<CEqEffectDesc> m_desc;
  std::vector<uint16_t> m_instruments;
  std::atomic<uint8_t> m_active{1};  // a new effect runs
};
