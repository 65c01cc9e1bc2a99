/*
 * Stores captured frames under one mutex for the list and the export. An entry without bytes is a
 * DMX entry: Add uses this to see whether the last entry can take one more frame, and Get to
 * choose what size means.
 */
#include "remote/rdm/rdm_log.h"

#include <new>

void CRdmPacketLog::Add(uint32_t time, std::span<const uint8_t> frame) {
  if (frame.empty()) return;
  Stored entry;
  entry.time = time;
  try {
    if (frame[0] != 0) entry.bytes.assign(frame.begin(), frame.end());
    std::lock_guard lock(m_mutex);
    if (frame[0] == 0 && !m_entries.empty() && m_entries.back().bytes.empty()) {
      ++m_entries.back().dmx_more;
      return;
    }
    m_entries.push_back(std::move(entry));
    m_count.store(m_entries.size(), std::memory_order_release);
  } catch (const std::bad_alloc&) {
    // The log cannot grow: the frame is not logged.
  }
}

CRdmPacketLog::Entry CRdmPacketLog::Get(size_t index) const {
  std::lock_guard lock(m_mutex);
  if (index >= m_entries.size()) return {};
  const Stored& stored = m_entries[index];
  Entry entry;
  entry.time = stored.time;
  // The span stays valid while Add grows m_entries, since moving a Stored keeps its byte buffer
  // where it is.
  entry.bytes = stored.bytes;
  entry.size = stored.bytes.empty() ? stored.dmx_more : static_cast<uint32_t>(stored.bytes.size());
  return entry;
}

void CRdmPacketLog::Clear() {
  std::lock_guard lock(m_mutex);
  m_entries.clear();
  m_count.store(0, std::memory_order_release);
}
