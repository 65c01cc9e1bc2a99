// The receiving end of a flow's DMX interface: the in-port at the tail of the
// flow's module chain. A frame that arrives goes to the interface's active
// holder for output (which completes it at once while no interface is open);
// a frame withdrawn by its owner is taken out of the output queues of both
// holders.
// Worker thread, or another thread holding the engine lock; nothing here
// locks.
#pragma once

#include <array>

#include "engine/dmx/dmx_frame.h"
#include "engine/dmx/dmx_io.h"
#include "foundation/runtime/message.h"

// The interface side of one flow: its two holders and the one that carries
// the output. Owned by the flow; the holder pointers may be null.
struct SDmxIfcHolders {
  std::array<CDmxIoH*, 2> holders{};
  CDmxIoH* active = nullptr;
};

class CDmxIfcInput : public LHandler {
 public:
  // `holders` outlives the input; its active holder is read at every frame.
  CDmxIfcInput(LHandler* parent, const SDmxIfcHolders* holders) noexcept
      : LHandler(parent), m_holders(holders), m_port(this, &CDmxIfcInput::Note) {}

  CDmxInPort* GetInPort() noexcept { return &m_port; }

 private:
  static void Note(void* context, CDmxInPort::Note note, CDmxInPort& port, CDmxFrame& frame);

  const SDmxIfcHolders* const m_holders;
  CDmxInPort m_port;
};
