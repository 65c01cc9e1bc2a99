// Values of the float script engine: a float that may also carry a shared
// sparse array, and the array itself.
// An array is a list of (index, cell) entries sorted by index. When the
// entries are exactly 0..n-1 an index below n is used directly; otherwise a
// binary search finds the entry, and a missing one is inserted with value 0.
// Copying a cell shares its array, so arrays have reference semantics.
// Arrays created by an engine are listed in that engine's registry, which
// breaks reference cycles (a[0] = a) when the engine clears its globals: an
// array that nothing outside the registered arrays holds is garbage even
// when other arrays still point at it. The registry also counts the entries
// that insertions into its arrays move, so that the engine can charge that
// work to the running call's step budget. Releasing a deep chain of arrays never
// recurses: nested releases are queued and drained by the outermost one.
// Cells, arrays and a registry belong to the thread that runs the engine.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "foundation/containers/handle.h"

class LScriptArray;
class LScriptArrayRegistry;

struct LScriptValue {
  float value = 0.0f;
  LHandle<LScriptArray> array;

  LScriptValue() = default;
  LScriptValue(float number) : value(number) {}  // NOLINT: a plain number is a cell without array
};

class LScriptArray final : public LHandleData {
 public:
  struct Entry {
    uint32_t index;
    LScriptValue value;
  };

  // `registry` may be null (an array made by a host outside any engine).
  explicit LScriptArray(LScriptArrayRegistry* registry = nullptr);

  // The element at `index`, created with value 0 and no array when missing.
  // The reference stays valid until the next element is created.
  LScriptValue& At(uint32_t index);
  // Element `index` of the array that `cell` holds; a cell without an array
  // gets a new empty one first.
  static LScriptValue& ElementOf(LScriptValue& cell, uint32_t index, LScriptArrayRegistry* registry = nullptr);

  // The last entry's index + 1; 0 without entries.
  uint64_t Length() const noexcept { return m_entries.empty() ? 0 : uint64_t{m_entries.back().index} + 1; }
  std::span<const Entry> Entries() const noexcept { return m_entries; }

 private:
  friend class LScriptArrayRegistry;
  ~LScriptArray() override;
  void Destroy() override;

  std::vector<Entry> m_entries;
  LScriptArrayRegistry* m_registry = nullptr;
  LScriptArray* m_prev = nullptr;
  LScriptArray* m_next = nullptr;
  int64_t m_outside_refs = 0;  // scratch of the cycle collector
  bool m_reachable = false;
};

class LScriptArrayRegistry {
 public:
  LScriptArrayRegistry() = default;
  LScriptArrayRegistry(const LScriptArrayRegistry&) = delete;
  LScriptArrayRegistry& operator=(const LScriptArrayRegistry&) = delete;
  // Collects cycles, then lets the arrays that are still held live on alone.
  ~LScriptArrayRegistry();

  // Empties every registered array that is reachable only from registered
  // arrays, so that cycles among them are released.
  void CollectCycles();
  // Collects cycles once the registered arrays number twice as many as the
  // last collection left (and at least kCollectFloor), so that cycles a
  // script makes on every call cannot pile up until the next compile. The
  // work is amortised over the arrays created in between. Call it only
  // between runs, when cells on the engine's stack hold no arrays.
  void CollectWhenGrown() {
    if (m_count >= m_collect_at) CollectCycles();
  }
  size_t Count() const noexcept { return m_count; }
  // Entries moved aside by insertions since the last call.
  uint64_t TakeMovedEntries() noexcept {
    const uint64_t moved = m_moved_entries;
    m_moved_entries = 0;
    return moved;
  }

 private:
  friend class LScriptArray;
  void Link(LScriptArray* array) noexcept;
  void Unlink(LScriptArray* array) noexcept;

  static constexpr size_t kCollectFloor = 4096;

  LScriptArray* m_head = nullptr;
  size_t m_count = 0;
  size_t m_collect_at = kCollectFloor;
  uint64_t m_moved_entries = 0;
};
