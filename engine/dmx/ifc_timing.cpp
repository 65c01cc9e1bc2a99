/*
 * Keeps output timings in a list searched from the front by exact key text, and moves that list to
 * and from preferences. Set keeps each key unique, and ReadPrefs stores through it, so loading
 * merges into what the table already holds. Only Prune looks inside a key, parsing it as a port
 * address.
 */
#include "engine/dmx/ifc_timing.h"

#include <algorithm>

#include "engine/dmx/port_addr.h"
#include "foundation/prefs/pref_node.h"

namespace {

constexpr std::string_view kEntriesNode = "devprms";
constexpr std::string_view kEntryPrefix = "devprm";
constexpr long kMaxTimingValue = 255;  // the device takes each value as one byte

// Clamping is done on the signed value before the cast, so a stored -5 becomes 0 rather than a
// huge unsigned number, and 300 becomes 255.
uint32_t StoredValue(const LPrefNode& node, std::string_view key, uint32_t fallback) {
  return static_cast<uint32_t>(std::clamp(node.GetInt(key, static_cast<long>(fallback)), 0L,
                                          kMaxTimingValue));
}

}  // namespace

CDmxTiming CIfcTimingTable::Get(std::string_view key) const {
  for (const CIfcTiming& entry : m_entries) {
    if (entry.key.View() == key) return entry.timing;
  }
  return CDmxTiming{};
}

bool CIfcTimingTable::Set(std::string_view key, const CDmxTiming& timing) {
  for (CIfcTiming& entry : m_entries) {
    if (entry.key.View() == key) {
      entry.timing = timing;
      return false;
    }
  }
  m_entries.insert(m_entries.begin(), CIfcTiming{LStr(key), timing});
  return true;
}

// With an empty `present`, none_of holds for each entry and the whole table is dropped. A key
// without a product matches devices of product 0004, which Parse fills in.
void CIfcTimingTable::Prune(std::span<const CDmxDeviceId> present) {
  std::erase_if(m_entries, [present](const CIfcTiming& entry) {
    CDmxPortAddr address;
    address.Parse(entry.key.View());
    return std::none_of(present.begin(), present.end(), [&address](const CDmxDeviceId& device) {
      return device.product == address.product && device.serial == address.serial;
    });
  });
}

void CIfcTimingTable::ReadPrefs(LPrefNode& node) {
  LPrefNode entries(node, kEntriesNode, LPrefOpen::kFindOnly);
  if (!entries.IsOpen()) return;
  // Indexes must run without a gap: if devprm1 is missing, devprm2 is not reached.
  for (long n = 0;; ++n) {
    LPrefNode entry(entries, MakeIndexedKey(kEntryPrefix, n).View(), LPrefOpen::kFindOnly);
    if (!entry.IsOpen()) break;
    LStr key;
    entry.GetString("id", key);
    if (key.IsEmpty()) continue;
    const CDmxTiming defaults;
    Set(key.View(), CDmxTiming{StoredValue(entry, "brk", defaults.brk),
                               StoredValue(entry, "mab", defaults.mab),
                               StoredValue(entry, "mbs", defaults.mbs)});
  }
}

void CIfcTimingTable::WritePrefs(LPrefNode& node) const {
  // The old node goes first; otherwise writing two entries over five would leave devprm2 to
  // devprm4 to be read back.
  node.RemoveChild(kEntriesNode);
  LPrefNode entries(node, kEntriesNode);
  long n = 0;
  for (const CIfcTiming& item : m_entries) {
    LPrefNode entry(entries, MakeIndexedKey(kEntryPrefix, n++).View());
    entry.PutString("id", item.key.View());
    entry.PutInt("brk", static_cast<long>(item.timing.brk));
    entry.PutInt("mab", static_cast<long>(item.timing.mab));
    entry.PutInt("mbs", static_cast<long>(item.timing.mbs));
  }
}
