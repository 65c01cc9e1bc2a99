// A scene of an equipment document: for every instrument (a unit) and every
// control of the fixture's channel map, a track of envelope steps and one
// LFO laid over it; besides, one list of values per effect of the set, in
// effect order.
// A unit holds exactly as many tracks as the channel map has entries. The
// scene set changes the lists (units, steps, value lists) under the
// worker's lock; the worker reads them under that lock. Step, LFO and
// effect-value fields are atomics that the main thread sets without it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "equipment/model/eq_lfo.h"
#include "equipment/model/eq_step.h"
#include "foundation/text/lstr.h"

// One control of one instrument in one scene.
class CEqParamTrack {
 public:
  CEqParamTrack() = default;
  CEqParamTrack(const CEqParamTrack& other);
  CEqParamTrack& operator=(const CEqParamTrack& other);
  CEqParamTrack(CEqParamTrack&&) noexcept = default;
  CEqParamTrack& operator=(CEqParamTrack&&) noexcept = default;

  size_t StepCount() const noexcept { return m_steps.size(); }
  CEqStep* Step(size_t index) noexcept {
    return index < m_steps.size() ? m_steps[index].get() : nullptr;
  }
  const CEqStep* Step(size_t index) const noexcept {
    return index < m_steps.size() ? m_steps[index].get() : nullptr;
  }
  CEqLfo& Lfo() noexcept { return m_lfo; }
  const CEqLfo& Lfo() const noexcept { return m_lfo; }

  // List changes: the scene set makes them under the worker's lock.
  void InsertStep(size_t index, const CEqStepValue& value);
  void RemoveStep(size_t index);
  void ClearSteps() noexcept { m_steps.clear(); }

 private:
  std::vector<std::unique_ptr<CEqStep>> m_steps;  // play order
  CEqLfo m_lfo;
};

// The tracks of one instrument in one scene, one per channel-map entry.
using CEqUnit = std::vector<CEqParamTrack>;

// One effect's values in one scene, one per parameter of its description.
class CEqValueList {
 public:
  CEqValueList() = default;
  explicit CEqValueList(std::span<const float> values);
  CEqValueList(const CEqValueList& other) : CEqValueList(other.Values()) {}
  CEqValueList& operator=(const CEqValueList& other);

  size_t Count() const noexcept { return m_count; }
  float Get(size_t index) const noexcept {
    return index < m_count ? m_values[index].load(std::memory_order_relaxed) : 0.0f;
  }
  void Set(size_t index, float value) noexcept {
    if (index < m_count) m_values[index].store(value, std::memory_order_relaxed);
  }
  std::vector<float> Values() const;

 private:
  size_t m_count = 0;
  std::unique_ptr<std::atomic<float>[]> m_values;
};

class CEqScene {
 public:
  static constexpr uint32_t kMaxMark = 5;

  const LStr& Name() const noexcept { return m_name; }
  void SetName(const LStr& name) { m_name = name; }
  bool Loop() const noexcept { return m_loop.load(std::memory_order_relaxed) != 0; }
  void SetLoop(bool loop) noexcept { m_loop.store(loop ? 1 : 0, std::memory_order_relaxed); }
  uint32_t Mark() const noexcept { return m_mark.load(std::memory_order_relaxed); }
  void SetMark(uint32_t mark) noexcept { m_mark.store(mark, std::memory_order_relaxed); }

  size_t UnitCount() const noexcept { return m_units.size(); }
  CEqUnit* Unit(size_t index) noexcept {
    return index < m_units.size() ? m_units[index].get() : nullptr;
  }
  const CEqUnit* Unit(size_t index) const noexcept {
    return index < m_units.size() ? m_units[index].get() : nullptr;
  }
  CEqParamTrack* Track(size_t unit, size_t control) noexcept;
  const CEqParamTrack* Track(size_t unit, size_t control) const noexcept;

  size_t ValueListCount() const noexcept { return m_values.size(); }
  CEqValueList* Values(size_t effect) noexcept {
    return effect < m_values.size() ? m_values[effect].get() : nullptr;
  }
  const CEqValueList* Values(size_t effect) const noexcept {
    return effect < m_values.size() ? m_values[effect].get() : nullptr;
  }

  // List changes (the scene set makes them under the worker's lock once the
  // scene is in the set).
  void InsertUnit(size_t index, std::unique_ptr<CEqUnit> unit);
  std::unique_ptr<CEqUnit> TakeUnit(size_t index);
  // Reorders the units: new position i receives old unit order[i].
  void PermuteUnits(std::span<const uint16_t> order);
  void InsertValues(size_t index, std::unique_ptr<CEqValueList> values);
  std::unique_ptr<CEqValueList> TakeValues(size_t index);
  void ReplaceValues(size_t index, std::unique_ptr<CEqValueList> values);

 private:
  LStr m_name;
  std::atomic<uint8_t> m_loop{0};
  std::atomic<uint32_t> m_mark{0};
  std::vector<std::unique_ptr<CEqUnit>> m_units;        // one per instrument
  std::vector<std::unique_ptr<CEqValueList>> m_values;  // one per effect
};
