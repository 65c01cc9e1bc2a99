// The named serial ports that serial controller documents refer to: one
// application-wide registry of entries (a name, the device as the serial
// port list names it, a speed), edited in the serial port dialog and kept in
// the preferences under the serial controllers' group as
//   spreg / ports / port0, port1, ...  each with "name", "port" and "bps"
// (read until the first missing node; a missing "bps" reads as 9600). Any
// speed from 50 up that a file holds is kept as it is.
// Main thread only.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/text/lstr.h"

class LPrefNode;

struct CSerPortEntry {
  static constexpr uint32_t kDefaultBps = 9600;
  LStr name;
  LStr port;  // empty: no device
  uint32_t bps = kDefaultBps;

  friend bool operator==(const CSerPortEntry&, const CSerPortEntry&) = default;
};

class CSerPortReg {
 public:
  static constexpr uint32_t kMaxEntries = 1024;  // the preferences hold no more

  // The application's registry.
  static CSerPortReg& Shared() noexcept;

  uint32_t Count() const noexcept { return static_cast<uint32_t>(m_entries.size()); }
  // Null past the end.
  CSerPortEntry* At(uint32_t index) noexcept { return index < m_entries.size() ? &m_entries[index] : nullptr; }
  const CSerPortEntry* At(uint32_t index) const noexcept {
    return index < m_entries.size() ? &m_entries[index] : nullptr;
  }
  // A default entry at the end: its index, or -1 when the registry is full.
  int32_t Add();
  void RemoveAt(uint32_t index);
  void CopyFrom(const CSerPortReg& other) { m_entries = other.m_entries; }
  // The first entry with exactly that name, or null.
  const CSerPortEntry* FindByName(std::string_view name) const noexcept;

  // `group` is the serial controllers' preference group.
  void Save(LPrefNode& group) const;
  void Load(LPrefNode& group);

  friend bool operator==(const CSerPortReg&, const CSerPortReg&) = default;

 private:
  std::vector<CSerPortEntry> m_entries;
};
