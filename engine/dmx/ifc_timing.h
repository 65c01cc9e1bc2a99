// The interface timing table: the output timing (break, mark after break,
// mark between slots) that each DMX interface port is given, keyed by the
// port's address text (engine/dmx/port_addr.h) compared as exact text.
// Values are kept in the device's stored form, one byte each (0 to 255), and
// passed on unchanged; a port without an entry gets (84, 0, 0). A new entry
// goes to the front of the list.
// Preferences, under the node the caller opens as kIfcTimingPrefNode
// ("devprmreg"): a node "devprms" holding "devprm0", "devprm1", ... in list
// order, each with "id" (the key), "brk", "mab" and "mbs". Writing replaces
// "devprms"; reading stores each entry as Set does, so a table written and
// read back comes out in reverse order. Entries with an empty "id" are
// skipped; stored values outside 0..255 are clamped into it.
// Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "foundation/text/lstr.h"

class LPrefNode;

inline constexpr std::string_view kIfcTimingPrefNode = "devprmreg";

struct CDmxTiming {
  uint32_t brk = 84;  // the device's default break
  uint32_t mab = 0;
  uint32_t mbs = 0;

  friend bool operator==(const CDmxTiming&, const CDmxTiming&) = default;
};

struct CIfcTiming {
  LStr key;  // the port address text
  CDmxTiming timing;
};

// A DMX interface device that is present, as the device list names it.
struct CDmxDeviceId {
  LStr product;
  LStr serial;
};

class CIfcTimingTable {
 public:
  // The timing stored for the key, or the default (84, 0, 0).
  CDmxTiming Get(std::string_view key) const;
  // Updates the entry with that key or puts a new one at the front; true
  // when an entry was created.
  bool Set(std::string_view key, const CDmxTiming& timing);
  // Drops every entry whose key, parsed as a port address, names a device
  // (product and serial; the port number does not count) that is not among
  // `present`. An empty table is left alone.
  void Prune(std::span<const CDmxDeviceId> present);

  // `node` is the "devprmreg" node; nothing is read when "devprms" is missing.
  void ReadPrefs(LPrefNode& node);
  void WritePrefs(LPrefNode& node) const;

  // Front (newest) first.
  std::span<const CIfcTiming> Entries() const noexcept { return m_entries; }

 private:
  std::vector<CIfcTiming> m_entries;
};
