// The holder through which a flow's DMX interface takes output frames.
// A holder owns at most one I/O object open on an interface; frames put out
// through a holder without one are completed at once (handed back and lost),
// so the stages upstream keep running while no interface is present. The I/O
// objects that queue frames for a device come with the USB interface code;
// until then every holder is without one.
// Worker thread, or another thread holding the engine lock; nothing here
// locks.
#pragma once

#include "engine/dmx/dmx_frame.h"
#include "foundation/threads/async.h"
#include "foundation/runtime/message.h"

class CDmxIoH : public LHandler {
 public:
  // `parent` is the module manager.
  CDmxIoH(LHandler* parent, LAsyncHost* host) noexcept : LHandler(parent), m_host(host) {}

  LAsyncHost* Host() const noexcept { return m_host; }

  // Queues a frame for writing; with no I/O object it is completed at once.
  void PutOutput(CDmxFrame& frame) noexcept;
  // Takes a frame out of the output queue (its owner withdrew it).
  void CancelOutput(CDmxFrame& frame) noexcept;

 private:
  LAsyncHost* const m_host;
};
