#include "script/script_array.h"

#include <algorithm>
#include <utility>

LScriptArray::LScriptArray(LScriptArrayRegistry* registry) : m_registry(registry) {
  if (m_registry) m_registry->Link(this);
}

LScriptArray::~LScriptArray() {
  if (m_registry) m_registry->Unlink(this);
}

void LScriptArray::Destroy() {
  // Deleting an array releases the arrays its entries hold; those are queued
  // here instead of being deleted inside this one, so a chain a million
  // arrays deep costs no stack.
  thread_local std::vector<LScriptArray*> pending;
  thread_local bool draining = false;
  pending.push_back(this);
  if (draining) return;
  draining = true;
  while (!pending.empty()) {
    LScriptArray* array = pending.back();
    pending.pop_back();
    delete array;
  }
  draining = false;
}

LScriptValue& LScriptArray::At(uint32_t index) {
  const size_t count = m_entries.size();
  if (count != 0 && m_entries.back().index == count - 1 && index < count) return m_entries[index].value;
  auto found = std::lower_bound(m_entries.begin(), m_entries.end(), index,
                                [](const Entry& entry, uint32_t wanted) { return entry.index < wanted; });
  if (found != m_entries.end() && found->index == index) return found->value;
  // Inserting before the end moves every later entry: a script filling an
  // array from the top down does quadratic work in few instructions.
  if (m_registry) m_registry->m_moved_entries += static_cast<uint64_t>(m_entries.end() - found);
  if (m_entries.size() == m_entries.capacity()) {
    const size_t position = static_cast<size_t>(found - m_entries.begin());
    m_entries.reserve(m_entries.size() * 2 + 2);
    found = m_entries.begin() + static_cast<std::ptrdiff_t>(position);
  }
  return m_entries.insert(found, Entry{index, LScriptValue()})->value;
}

LScriptValue& LScriptArray::ElementOf(LScriptValue& cell, uint32_t index, LScriptArrayRegistry* registry) {
  if (!cell.array) cell.array.Assign(new LScriptArray(registry));
  return cell.array->At(index);
}

void LScriptArrayRegistry::Link(LScriptArray* array) noexcept {
  array->m_prev = nullptr;
  array->m_next = m_head;
  if (m_head) m_head->m_prev = array;
  m_head = array;
  ++m_count;
}

void LScriptArrayRegistry::Unlink(LScriptArray* array) noexcept {
  if (array->m_prev) {
    array->m_prev->m_next = array->m_next;
  } else {
    m_head = array->m_next;
  }
  if (array->m_next) array->m_next->m_prev = array->m_prev;
  array->m_prev = array->m_next = nullptr;
  array->m_registry = nullptr;
  --m_count;
}

void LScriptArrayRegistry::CollectCycles() {
  // References from outside = the count minus the references that other
  // registered arrays hold.
  for (LScriptArray* array = m_head; array; array = array->m_next) {
    array->m_outside_refs = array->RefCount();
    array->m_reachable = false;
  }
  for (LScriptArray* array = m_head; array; array = array->m_next) {
    for (const LScriptArray::Entry& entry : array->m_entries) {
      LScriptArray* held = entry.value.array.Get();
      if (held && held->m_registry == this) --held->m_outside_refs;
    }
  }
  // Whatever something outside holds is alive, and so is all it reaches.
  std::vector<LScriptArray*> work;
  for (LScriptArray* array = m_head; array; array = array->m_next) {
    if (array->m_outside_refs > 0) {
      array->m_reachable = true;
      work.push_back(array);
    }
  }
  while (!work.empty()) {
    LScriptArray* array = work.back();
    work.pop_back();
    for (const LScriptArray::Entry& entry : array->m_entries) {
      LScriptArray* held = entry.value.array.Get();
      if (held && held->m_registry == this && !held->m_reachable) {
        held->m_reachable = true;
        work.push_back(held);
      }
    }
  }
  // The rest is garbage held up only by cycles: hold each while emptying them
  // all, then let them go.
  std::vector<LHandle<LScriptArray>> garbage;
  for (LScriptArray* array = m_head; array; array = array->m_next) {
    if (!array->m_reachable) garbage.emplace_back(array);
  }
  for (auto& array : garbage) {
    std::vector<LScriptArray::Entry> entries = std::move(array->m_entries);
    array->m_entries.clear();
  }
  garbage.clear();
  m_collect_at = std::max(kCollectFloor, m_count * 2);
}

LScriptArrayRegistry::~LScriptArrayRegistry() {
  CollectCycles();
  while (m_head) Unlink(m_head);
}
