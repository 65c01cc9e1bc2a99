#include "engine/dmx/dmx_io.h"

void CDmxIoH::PutOutput(CDmxFrame& frame) noexcept { frame.Complete(); }

void CDmxIoH::CancelOutput(CDmxFrame&) noexcept {
  // Without an I/O object no frame is ever queued.
}
