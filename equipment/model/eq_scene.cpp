/*
 * Implements the copying and list changes of a scene's tracks, units and effect values. Inserts
 * clamp their index to the end of the list, while lookups and takes answer an index out of range
 * with null. Units and value lists are handed over as owning pointers, so a taken one can be put
 * back elsewhere without copying. Nothing here locks; the scene set does that around list changes.
 */
#include "equipment/model/eq_scene.h"

#include <algorithm>

// ---- CEqParamTrack

CEqParamTrack::CEqParamTrack(const CEqParamTrack& other) : m_lfo(other.m_lfo) {
  m_steps.reserve(other.m_steps.size());
  // Each step is cloned, so the two tracks share no step and can be edited apart.
  for (const auto& step : other.m_steps) m_steps.push_back(std::make_unique<CEqStep>(*step));
}

CEqParamTrack& CEqParamTrack::operator=(const CEqParamTrack& other) {
  if (this != &other) {
    // The copy is built in full before the move replaces anything, so a failed allocation leaves
    // this track as it was.
    CEqParamTrack copy(other);
    *this = std::move(copy);
  }
  return *this;
}

void CEqParamTrack::InsertStep(size_t index, const CEqStepValue& value) {
  index = std::min(index, m_steps.size());
  m_steps.insert(m_steps.begin() + static_cast<std::ptrdiff_t>(index),
                 std::make_unique<CEqStep>(value));
}

void CEqParamTrack::RemoveStep(size_t index) {
  if (index < m_steps.size()) m_steps.erase(m_steps.begin() + static_cast<std::ptrdiff_t>(index));
}

// ---- CEqValueList

CEqValueList::CEqValueList(std::span<const float> values)
    : m_count(values.size()), m_values(std::make_unique<std::atomic<float>[]>(values.size())) {
  for (size_t i = 0; i < m_count; ++i) m_values[i].store(values[i], std::memory_order_relaxed);
}

// Builds the new array first and then takes it over. This replaces the array itself, not just its
// values, so a reader must not be inside the old one meanwhile.
CEqValueList& CEqValueList::operator=(const CEqValueList& other) {
  if (this != &other) {
    CEqValueList copy(other.Values());
    m_count = copy.m_count;
    m_values = std::move(copy.m_values);
  }
  return *this;
}

std::vector<float> CEqValueList::Values() const {
  std::vector<float> out(m_count);
  for (size_t i = 0; i < m_count; ++i) out[i] = m_values[i].load(std::memory_order_relaxed);
  return out;
}

// ---- CEqScene

CEqParamTrack* CEqScene::Track(size_t unit, size_t control) noexcept {
  CEqUnit* tracks = Unit(unit);
  return tracks && control < tracks->size() ? &(*tracks)[control] : nullptr;
}

const CEqParamTrack* CEqScene::Track(size_t unit, size_t control) const noexcept {
  const CEqUnit* tracks = Unit(unit);
  return tracks && control < tracks->size() ? &(*tracks)[control] : nullptr;
}

void CEqScene::InsertUnit(size_t index, std::unique_ptr<CEqUnit> unit) {
  index = std::min(index, m_units.size());
  m_units.insert(m_units.begin() + static_cast<std::ptrdiff_t>(index), std::move(unit));
}

std::unique_ptr<CEqUnit> CEqScene::TakeUnit(size_t index) {
  if (index >= m_units.size()) return nullptr;
  // The pointer is moved out before the erase, which would otherwise destroy the unit.
  std::unique_ptr<CEqUnit> unit = std::move(m_units[index]);
  m_units.erase(m_units.begin() + static_cast<std::ptrdiff_t>(index));
  return unit;
}

void CEqScene::PermuteUnits(std::span<const uint16_t> order) {
  if (order.size() != m_units.size()) return;
  std::vector<std::unique_ptr<CEqUnit>> units(m_units.size());
  // Order {2, 0, 1} puts old unit 2 first. Only the size is checked here: the caller must pass a
  // permutation, because a repeated index would find its unit already moved out and leave a null.
  for (size_t i = 0; i < order.size(); ++i) units[i] = std::move(m_units[order[i]]);
  m_units = std::move(units);
}

void CEqScene::InsertValues(size_t index, std::unique_ptr<CEqValueList> values) {
  index = std::min(index, m_values.size());
  m_values.insert(m_values.begin() + static_cast<std::ptrdiff_t>(index), std::move(values));
}

std::unique_ptr<CEqValueList> CEqScene::TakeValues(size_t index) {
  if (index >= m_values.size()) return nullptr;
  std::unique_ptr<CEqValueList> values = std::move(m_values[index]);
  m_values.erase(m_values.begin() + static_cast<std::ptrdiff_t>(index));
  return values;
}

void CEqScene::ReplaceValues(size_t index, std::unique_ptr<CEqValueList> values) {
  // The old list is destroyed by the assignment. With an index out of range the new list is
  // dropped instead.
  if (index < m_values.size()) m_values[index] = std::move(values);
}
