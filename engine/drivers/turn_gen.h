// Paces a module driver: tells it when to compute and send a frame of its own
// (a turn), and keeps the latest input frame for it to compute from.
// A turn comes 23 ms after the driver's previous own frame came home, so a
// slow consumer slows the driver instead of queueing frames, and a stall is
// never followed by catch-up turns. Input frames (start code 0) are latched
// and push the next own turn out to 46 ms after the latest one: while input
// keeps arriving the driver works on the arriving frames instead. At most one
// turn is pending; a latch older than 1000 ms counts as a frame without slots.
// Turns arrive as "CPlomTurnGen_Gen" (origin: the generator) at the owner, the
// generator's parent. The owner ends a turn with TurnDone when its own frame
// comes home, or declines it by sending the message back to its origin.
// Worker thread under the engine lock; Start and Stop take the lock.
#pragma once

#include <cstdint>

#include "engine/dmx/dmx_frame.h"
#include "foundation/threads/async.h"
#include "foundation/runtime/message.h"

QV_EVENT(CPlomTurnGen_Gen);

class CPlomTurnGen : public LHandler {
 public:
  static constexpr uint32_t kTurnMs = 23;  // own turns without input: about 43 frames a second
  static constexpr uint32_t kInputWaitMs =
      46;  // two turns: arriving input is processed as it comes
  static constexpr uint32_t kInputAgeMs = 1000;  // input older than this no longer holds its levels

  // The owner receives the turns. Nothing runs until Start or Kick.
  CPlomTurnGen(LHandler* owner, LAsyncHost* host) noexcept;
  ~CPlomTurnGen() override;

  // (Re)starts the timer with a turn period. Takes the engine lock.
  void Start();
  // Stops the timer; the flags stay. Takes the engine lock.
  void Stop();
  // Starts the timer with a turn period unless input is being waited for or
  // a turn is pending.
  void Kick();
  // Latches a frame with start code 0 and waits 46 ms before the next turn;
  // other start codes are ignored.
  void LatchInput(const CDmxFrame& frame);
  // The owner's own frame came home: ends the pending turn and, unless input
  // is being waited for, starts the next turn period.
  void TurnDone();
  // The latch; past the age limit it loses its slots first.
  CDmxFrame& Input();

  bool IsPending() const noexcept { return m_pending; }
  bool IsArmed() const noexcept { return m_armed; }

  LMessage Handle(const LMessage& in) override;

 private:
  LAsyncHost* const m_host;
  LAsyncTimer m_timer;
  bool m_armed = false;    // the timer waits after fresh input
  bool m_pending = false;  // a turn went to the owner and has not ended
  uint32_t m_latch_tick = 0;
  CDmxFrame m_latch;
};
