// The input pump of a flow: the start of the flow's module chain. It lends
// its one frame to the interface's holder to be filled with received DMX;
// when the holder completes it, the pump sends it on out of its out-port (the
// chain's head port) on the next worker turn, and when it comes home from
// downstream, lends it to the holder again on the next turn. So exactly one
// input frame circulates: interface, downstream, interface.
// Built and destroyed on the main thread, which takes the engine lock for
// both; everything else runs on the worker (the frame's callbacks and the
// timer) under the engine lock.
#pragma once

#include <cstdint>

#include "engine/dmx/dmx_frame.h"
#include "engine/dmx/dmx_io.h"
#include "foundation/runtime/message.h"
#include "foundation/threads/async.h"

class CDmxInPump : public LHandler {
 public:
  // Lends the frame to `holder` at once.
  CDmxInPump(LHandler* parent, LAsyncHost* host, CDmxIoH* holder);
  // Takes the frame back from the holder or from downstream.
  ~CDmxInPump() override;

  CDmxOutPort* GetOutPort() noexcept { return &m_out_port; }

  LMessage Handle(const LMessage& in) override;

 private:
  enum class State : uint8_t { kIdle, kLent, kSent };

  static void FrameHome(void* context, CDmxFrame& frame);

  LAsyncHost* const m_host;
  CDmxIoH* const m_holder;
  LAsyncTimer m_timer;
  CDmxFrame m_frame;
  CDmxOutPort m_out_port;
  State m_state = State::kIdle;
};
