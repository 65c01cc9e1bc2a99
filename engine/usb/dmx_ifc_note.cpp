/*
 * Carries hotplug reports from the USB bus to the parent in two hops: the bus callback posts
 * m_changed, Handle answers it by posting m_note, and when that arrives Handle sends the parent
 * its message. The watch is set up by the constructor, provided the bus started, and lasts until
 * the destructor.
 */
#include "engine/usb/dmx_ifc_note.h"

#include "engine/usb/usb_dev_list.h"
#include "engine/usb/usb_dev_source.h"
#include "engine/usb/usb_device.h"
#include "foundation/log.h"

CDmxIfcNote::CDmxIfcNote(LHandler* parent, LAsyncHost* host)
    : LHandler(parent), m_changed(this, host), m_note(this, host) {
  platform::UsbBus* const bus = UsbBus();
  if (!bus || !bus->StartError().empty()) return;
  m_watching = bus->WatchHotplug(kUsbDmxVendorId, [this](const platform::UsbDeviceDesc& device, bool arrived) {
    if (arrived ? IsUsbDmxDevice(device) : device.vendor == kUsbDmxVendorId) m_changed.Post();
  });
  if (!m_watching) {
    LogLine("USB hotplug notes are not offered here: a newly plugged DMX interface shows up when the port menu "
            "is next opened.");
  }
}

CDmxIfcNote::~CDmxIfcNote() {
  // The callback captures this, so the watch is ended while the members it posts to still exist.
  if (m_watching) {
    if (platform::UsbBus* const bus = UsbBus()) bus->StopHotplug();
  }
}

LMessage CDmxIfcNote::Handle(const LMessage& in) {
  if (in.Is(LAsyncSignal_X) && in.Origin() == &m_changed) {
    m_note.Post();  // the worker, under the work lock
    return LMessage::Empty();
  }
  if (in.Is(LAsyncEvent_Note) && in.Origin() == &m_note) {
    if (Parent()) LMessage(CDmxIfcNote_rNote, this, Parent()).Send();
    return LMessage::Empty();
  }
  return LHandler::Handle(in);
}
