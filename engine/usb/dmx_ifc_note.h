// Tells its parent (the module manager) when a USB DMX interface arrives or
// leaves, by "CDmxIfcNote_rNote" on the main thread; arrivals and departures
// are not told apart. An arriving device counts when it is a DMX interface
// (engine/usb/usb_dev_source.h); a leaving one, whose descriptors are gone,
// when it has the DMX interfaces' vendor id.
// The bus reports on its own thread; the note reaches the worker as a
// signal and the main thread as an event, so a burst of changes gives one
// or a few messages.
// Without a bus nothing is watched. When the bus runs but offers no hotplug
// notes one log line says so (a newly plugged interface then shows up the
// next time a device list is made, as when the port menu opens).
// Made and destroyed on the main thread; the bus outlives it.
#pragma once

#include <atomic>

#include "foundation/runtime/message.h"
#include "foundation/threads/async.h"
#include "foundation/threads/async_event.h"

class CDmxIfcNote : public LHandler {
 public:
  CDmxIfcNote(LHandler* parent, LAsyncHost* host);
  ~CDmxIfcNote() override;
  CDmxIfcNote(const CDmxIfcNote&) = delete;
  CDmxIfcNote& operator=(const CDmxIfcNote&) = delete;

  bool IsWatching() const noexcept { return m_watching; }

  LMessage Handle(const LMessage& in) override;

 private:
  LAsyncSignal m_changed;  // from the bus's thread to the worker
  LAsyncEvent m_note;      // from the worker to the main thread
  bool m_watching = false;
};
