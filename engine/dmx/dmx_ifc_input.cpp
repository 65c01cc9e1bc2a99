#include "engine/dmx/dmx_ifc_input.h"

void CDmxIfcInput::Note(void* context, CDmxInPort::Note note, CDmxInPort&, CDmxFrame& frame) {
  const SDmxIfcHolders* const holders = static_cast<CDmxIfcInput*>(context)->m_holders;
  if (note == CDmxInPort::Note::kArrived) {
    // A flow without a holder has nowhere to write: the frame goes home.
    if (holders && holders->active) {
      holders->active->PutOutput(frame);
    } else {
      frame.Complete();
    }
    return;
  }
  if (!holders) return;
  for (CDmxIoH* holder : holders->holders) {
    if (holder) holder->CancelOutput(frame);
  }
}
