/*
 * Keeps the list of named serial ports and stores it in the preferences. Save writes one child
 * node per entry, numbered from 0 under "spreg" and "ports", and Load reads them back in that
 * order until a number is missing. An entry's index is its position only, so it changes when an
 * earlier entry is removed.
 */
#include "remote/serctlr/ser_port_reg.h"

#include <algorithm>
#include <string>

#include "foundation/prefs/pref_node.h"
#include "foundation/text/numbers.h"

namespace {

constexpr std::string_view kRegistryNode = "spreg";
constexpr std::string_view kPortsNode = "ports";
constexpr std::string_view kEntryPrefix = "port";
constexpr std::string_view kNameKey = "name";
constexpr std::string_view kPortKey = "port";
constexpr std::string_view kBpsKey = "bps";

std::string EntryNodeName(uint32_t index) {
  return std::string(kEntryPrefix) + std::string(FormatULong(index).View());
}

}  // namespace

CSerPortReg& CSerPortReg::Shared() noexcept {
  static CSerPortReg registry;
  return registry;
}

int32_t CSerPortReg::Add() {
  if (m_entries.size() >= kMaxEntries) return -1;
  m_entries.emplace_back();
  return static_cast<int32_t>(m_entries.size() - 1);
}

// An index past the end is ignored; later entries move down by one.
void CSerPortReg::RemoveAt(uint32_t index) {
  if (index < m_entries.size()) m_entries.erase(m_entries.begin() + index);
}

// With duplicate names the first entry wins.
const CSerPortEntry* CSerPortReg::FindByName(std::string_view name) const noexcept {
  for (const CSerPortEntry& entry : m_entries) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

void CSerPortReg::Save(LPrefNode& group) const {
  LPrefNode registry(group, kRegistryNode, LPrefOpen::kByMode);
  if (!registry.IsOpen()) return;
  // The old nodes go first. Otherwise, after shrinking from three entries to two, "port2" would
  // remain and Load would bring it back.
  registry.RemoveChild(kPortsNode);
  LPrefNode ports(registry, kPortsNode, LPrefOpen::kByMode);
  if (!ports.IsOpen()) return;
  for (uint32_t i = 0; i < m_entries.size(); ++i) {
    LPrefNode node(ports, EntryNodeName(i), LPrefOpen::kByMode);
    node.PutString(kNameKey, m_entries[i].name.View());
    node.PutString(kPortKey, m_entries[i].port.View());
    node.PutInt(kBpsKey, static_cast<long>(m_entries[i].bps));
  }
}

void CSerPortReg::Load(LPrefNode& group) {
  // Clearing comes before the nodes are looked up, so missing preferences leave an empty registry,
  // not the previous entries.
  m_entries.clear();
  LPrefNode registry(group, kRegistryNode, LPrefOpen::kFindOnly);
  if (!registry.IsOpen()) return;
  LPrefNode ports(registry, kPortsNode, LPrefOpen::kFindOnly);
  if (!ports.IsOpen()) return;
  for (uint32_t i = 0; i < kMaxEntries; ++i) {
    LPrefNode node(ports, EntryNodeName(i), LPrefOpen::kFindOnly);
    if (!node.IsOpen()) break;
    CSerPortEntry entry;
    node.GetString(kNameKey, entry.name);
    node.GetString(kPortKey, entry.port);
    const long bps = node.GetInt(kBpsKey, CSerPortEntry::kDefaultBps);
    entry.bps = static_cast<uint32_t>(std::clamp<long>(bps, 0, UINT32_MAX));
    m_entries.push_back(entry);
  }
}
