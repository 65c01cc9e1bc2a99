// The engine side of a module: where DMX levels pass through it.
// Every driver has one in-port and one out-port. A frame that arrives is lent
// to the driver, which changes it in place (or not) and passes it on through
// its out-port; drivers never keep an arriving frame. Drivers paced by a turn
// generator also compute frames of their own: on each turn they copy the
// generator's latched input into their own frame, compute and send it; the
// own frame's homecoming ends the turn.
// The driver's parent handler is the module manager. Drivers run on the
// worker thread; their modules reach them only through setters that take the
// engine lock for their whole body, and callbacks into the module run on the
// worker under that lock and must not block.
#pragma once

#include <cstdint>

#include "engine/dmx/dmx_frame.h"
#include "engine/drivers/turn_gen.h"
#include "foundation/threads/async.h"
#include "foundation/runtime/message.h"

class CModDriver : public LHandler {
 public:
  // A module's view of a frame passing through: it may read or change it.
  using OutputFn = void (*)(void* context, CDmxFrame& frame);

  CModDriver(LHandler* parent, LAsyncHost* host) noexcept;
  ~CModDriver() override;

  CDmxInPort* GetInPort() noexcept { return &m_in_port; }
  CDmxOutPort* GetOutPort() noexcept { return &m_out_port; }
  LAsyncHost* Host() const noexcept { return m_host; }

 protected:
  // A frame arrived and is lent to the driver, which must pass it on or
  // complete it.
  virtual void Arrived(CDmxFrame& frame) = 0;
  // Sends a frame on, in place.
  void PassOn(CDmxFrame& frame) noexcept { m_out_port.Send(frame); }
  // Disconnects the in-port, so that nothing arrives while the driver dies.
  // Caller holds the engine lock.
  void StopInput() noexcept { m_in_port.Detach(m_in_port.Peer()); }

  LAsyncHost* const m_host;

 private:
  static void InPortNote(void* context, CDmxInPort::Note note, CDmxInPort& port, CDmxFrame& frame);

  CDmxInPort m_in_port;
  CDmxOutPort m_out_port;
};

// The common part of the drivers paced by a turn generator. The most derived
// constructor calls StartTurns as its last step (drivers whose turns first
// run on a kick leave it out), and the most derived destructor calls Shutdown
// first: the worker may deliver a turn at any moment while the generator
// runs, so a turn never reaches a driver whose own part is not made yet or
// already gone.
class CPacedDriver : public CModDriver {
 public:
  CPacedDriver(LHandler* parent, LAsyncHost* host) noexcept;
  ~CPacedDriver() override;

  LMessage Handle(const LMessage& in) override;

  CPlomTurnGen& TurnGen() noexcept { return m_turn_gen; }

 protected:
  // Starts the turns with a turn period. Takes the engine lock.
  void StartTurns() { m_turn_gen.Start(); }
  // Under the engine lock: stops input, takes the own frame back, stops turns.
  void Shutdown() noexcept;
  // A turn: compute into the own frame and send it (SendOwn), or end the
  // turn without sending (m_turn_gen.TurnDone()). False declines the turn.
  virtual bool Turn() = 0;
  // Copies the latched input into the own frame and returns it.
  CDmxFrame& OwnFromInput() noexcept;
  void SendOwn() noexcept { PassOn(m_own); }

  CPlomTurnGen m_turn_gen;
  CDmxFrame m_own;
};
