// The channel map of a fixture definition: for each control that drives DMX
// channels, in definition order, its first channel inside the fixture
// (1-based), how many channels its value takes and the stride between them.
// Scenes keep one track per entry, and documents store the entries' channels
// so that a document made for an older definition can be mapped by channel.
// A control counts when its "channel" is at least 1 and its "type" is empty,
// "numeric" or "selector". The highest channel starts at 1 and takes every
// child with a channel, separators and unknown types included. Counts and
// strides below 2 read as 1; in the entries they are cut to their low byte.
// Built once with its scene set, read-only after.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

class LNodeTree;

struct CEqChannelEntry {
  uint16_t channel = 0;  // 1-based, inside the fixture
  uint8_t count = 1;     // channels of the value, coarse byte first
  uint8_t lsb = 1;       // stride between them
  bool operator==(const CEqChannelEntry&) const = default;
};

class CEqCtlChannelMap {
 public:
  CEqCtlChannelMap() = default;
  // `definition` is the root of a parsed fixture definition.
  explicit CEqCtlChannelMap(const LNodeTree& definition);
  // A map made of entries, the highest channel computed from them.
  CEqCtlChannelMap(std::initializer_list<CEqChannelEntry> entries);

  // F: the fixture's footprint in channels (at least 1).
  uint32_t HighestChannel() const noexcept { return m_highest; }
  size_t Count() const noexcept { return m_entries.size(); }
  const CEqChannelEntry& Entry(size_t index) const { return m_entries.at(index); }
  const std::vector<CEqChannelEntry>& Entries() const noexcept { return m_entries; }
  // The entry with that channel, searching from the last one; -1 for none.
  int FindChannel(uint32_t channel) const noexcept;

 private:
  uint32_t m_highest = 1;
  std::vector<CEqChannelEntry> m_entries;
};
