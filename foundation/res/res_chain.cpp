/*
 * Keeps resources in memory and finds them through an ordered list of sources. A chain's lookups
 * walk that list backwards under its lock until one source answers. Ownership of a source moves
 * into the chain with Add and back out with Remove. A helper lays out string lists as resource
 * bytes.
 */
#include "foundation/res/res_chain.h"

#include <algorithm>
#include <string_view>

// Keeps one entry per type and key: adding the same pair again replaces its data.
void LResMemSource::Add(uint32_t type, const LResKey& key, std::vector<uint8_t> bytes) {
  LHandle<LResData> data(new LResBytes(std::move(bytes)));
  LMutexLock lock(m_mutex);
  for (Entry& entry : m_entries) {
    if (entry.type == type && entry.key.SameAs(key)) {
      entry.data = std::move(data);
      return;
    }
  }
  m_entries.push_back(Entry{type, key, std::move(data)});
}

LHandle<LResData> LResMemSource::GetResource(uint32_t type, const LResKey& key) {
  LMutexLock lock(m_mutex);
  for (const Entry& entry : m_entries) {
    if (entry.type == type && entry.key.SameAs(key)) return entry.data;
  }
  return {};
}

void LResChain::Add(std::unique_ptr<LResSource> source) {
  if (!source) return;
  LMutexLock lock(m_mutex);
  m_sources.push_back(std::move(source));
}

std::unique_ptr<LResSource> LResChain::Remove(LResSource* source) {
  LMutexLock lock(m_mutex);
  auto found = std::find_if(m_sources.begin(), m_sources.end(),
                            [source](const auto& held) { return held.get() == source; });
  if (found == m_sources.end()) return nullptr;
  std::unique_ptr<LResSource> taken = std::move(*found);
  m_sources.erase(found);
  return taken;
}

bool LResChain::Get(LResLoader& loader, const LResKey& key) {
  // The lock stays held while the loader runs, so a source cannot be removed and destroyed in the
  // middle of a load.
  LMutexLock lock(m_mutex);
  for (auto it = m_sources.rbegin(); it != m_sources.rend(); ++it) {
    if ((*it)->Get(loader, key)) return true;
  }
  return false;
}

LHandle<LResData> LResChain::GetResource(uint32_t type, const LResKey& key) {
  LMutexLock lock(m_mutex);
  for (auto it = m_sources.rbegin(); it != m_sources.rend(); ++it) {
    if (LHandle<LResData> data = (*it)->GetResource(type, key)) return data;
  }
  return {};
}

uint32_t LResChain::RegionCode() const {
  LMutexLock lock(m_mutex);
  // With sources of 'US  ', 'DE  ' and 'US  ' added in that order, the walk passes the last one
  // and returns 'DE  '.
  for (auto it = m_sources.rbegin(); it != m_sources.rend(); ++it) {
    const uint32_t code = (*it)->RegionCode();
    if (code != kResRegionUS) return code;
  }
  return kResRegionUS;
}

LResChain& DefaultResChain() {
  static LResChain chain;
  return chain;
}

std::vector<uint8_t> MakeStrListBytes(std::span<const std::string_view> strings) {
  // The count field has 16 bits, so strings past 65535 are dropped; 258 strings give the count
  // bytes 1 and 2.
  const size_t count = std::min<size_t>(strings.size(), 0xFFFF);
  std::vector<uint8_t> bytes{static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)};
  for (size_t i = 0; i < count; ++i) {
    bytes.insert(bytes.end(), strings[i].begin(), strings[i].end());
    bytes.push_back(0);
  }
  return bytes;
}
