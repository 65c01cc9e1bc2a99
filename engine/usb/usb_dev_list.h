// The list of the USB DMX interfaces present: one entry per device interface,
// with its product code (four lower-case hexadecimal digits), its serial
// text, its interface number, whether it is one half of a dual (two-port)
// device, and the path by which an I/O object opens it.
// Entries are kept sorted by product, then serial (text order), then
// interface number; an entry equal to one already listed in those three is
// not added again. A cursor starts before the first entry.
// Where the entries come from is the device source: InstallUsbDmx
// (engine/usb/dmx_usb_io.h) installs the one that walks the USB bus
// (engine/usb/usb_dev_source.h); without one the list is empty. The device
// listener that tells the module manager of arrivals and departures
// (engine/usb/dmx_ifc_note.h) sends "CDmxIfcNote_rNote".
// A list is built on demand, used and thrown away; main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "foundation/runtime/message.h"
#include "foundation/text/lstr.h"

// A USB DMX interface arrived or left (to the module manager).
QV_EVENT(CDmxIfcNote_rNote);

struct CUsbDevEntry {
  LStr product;
  LStr serial;
  uint32_t interface_number = 0;
  bool dual = false;
  LStr path;
};

class CUsbDevList {
 public:
  // What the system has now, in any order.
  using Source = std::function<std::vector<CUsbDevEntry>()>;
  // Installs the source every list reads from now on (an empty one: none).
  static void SetSource(Source source);

  // Refreshes at once.
  CUsbDevList() { Refresh(); }

  // Empties the list, puts the cursor before the first entry and reads the
  // source again.
  void Refresh();
  // Adds an entry in its sorted place; false when an equal one is listed.
  bool Add(CUsbDevEntry entry);

  bool IsEmpty() const noexcept { return m_entries.empty(); }
  std::span<const CUsbDevEntry> Entries() const noexcept { return m_entries; }

  // Moves the cursor to the next entry; false (cursor unchanged) at the end.
  bool Next() noexcept;
  // Puts the cursor before the first entry.
  void Rewind() noexcept { m_cursor = -1; }
  // The entry under the cursor; the cursor must be on one.
  const CUsbDevEntry& Current() const noexcept { return m_entries[static_cast<size_t>(m_cursor)]; }
  const LStr& Product() const noexcept { return Current().product; }
  const LStr& Serial() const noexcept { return Current().serial; }
  uint32_t InterfaceNumber() const noexcept { return Current().interface_number; }
  bool IsDual() const noexcept { return Current().dual; }
  const LStr& Path() const noexcept { return Current().path; }
  // The next or the previous entry has the same product and serial.
  bool SharesDevice() const noexcept;
  // The current entry is dual with an even interface number and the next is
  // the same device's dual odd interface: the two ports of one dual device.
  bool IsPairStart() const noexcept;

 private:
  std::vector<CUsbDevEntry> m_entries;
  int64_t m_cursor = -1;
};
