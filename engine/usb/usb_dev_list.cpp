/*
 * Keeps a sorted, duplicate-free list of entries fed by one process-wide source function. Refresh
 * drops the old entries and passes each one the source returns through Add, which finds its place
 * with Compare. Because that order puts interfaces of one device side by side, SharesDevice and
 * IsPairStart need to look only at direct neighbours of the cursor.
 */
#include "engine/usb/usb_dev_list.h"

#include <algorithm>
#include <utility>

namespace {

CUsbDevList::Source& TheSource() {
  static CUsbDevList::Source source;
  return source;
}

// Product, then serial, then interface number.
int Compare(const CUsbDevEntry& a, const CUsbDevEntry& b) {
  if (const int by_product = a.product.View().compare(b.product.View())) return by_product;
  if (const int by_serial = a.serial.View().compare(b.serial.View())) return by_serial;
  if (a.interface_number != b.interface_number) return a.interface_number < b.interface_number ? -1 : 1;
  return 0;
}

bool SameDevice(const CUsbDevEntry& a, const CUsbDevEntry& b) {
  return a.product == b.product && a.serial == b.serial;
}

}  // namespace

void CUsbDevList::SetSource(Source source) { TheSource() = std::move(source); }

void CUsbDevList::Refresh() {
  m_entries.clear();
  m_cursor = -1;
  // An empty std::function throws when called, so having no source ends here with an empty list.
  if (!TheSource()) return;
  for (CUsbDevEntry& entry : TheSource()()) Add(std::move(entry));
}

bool CUsbDevList::Add(CUsbDevEntry entry) {
  const auto place = std::lower_bound(m_entries.begin(), m_entries.end(), entry,
                                      [](const CUsbDevEntry& a, const CUsbDevEntry& b) { return Compare(a, b) < 0; });
  // lower_bound gives the first entry not less than the new one, so an equal entry can only be
  // here. The listed one stays, and the newcomer's path and dual flag are dropped.
  if (place != m_entries.end() && Compare(*place, entry) == 0) return false;
  m_entries.insert(place, std::move(entry));
  return true;
}

bool CUsbDevList::Next() noexcept {
  if (m_cursor + 1 >= static_cast<int64_t>(m_entries.size())) return false;
  ++m_cursor;
  return true;
}

bool CUsbDevList::SharesDevice() const noexcept {
  const size_t index = static_cast<size_t>(m_cursor);
  if (index + 1 < m_entries.size() && SameDevice(m_entries[index], m_entries[index + 1])) return true;
  return index > 0 && SameDevice(m_entries[index], m_entries[index - 1]);
}

bool CUsbDevList::IsPairStart() const noexcept {
  const size_t index = static_cast<size_t>(m_cursor);
  const CUsbDevEntry& entry = m_entries[index];
  // The even test keeps pairs aligned: interfaces 0 and 1 form a pair, while 1 and 2 do not.
  if (!entry.dual || entry.interface_number % 2 != 0 || index + 1 >= m_entries.size()) return false;
  const CUsbDevEntry& next = m_entries[index + 1];
  return SameDevice(entry, next) && next.dual && next.interface_number % 2 == 1;
}
