// Running main-thread timers by hand, for tests and tools that drive the
// main loop a turn at a time.
#pragma once

#include "foundation/runtime/timer.h"

namespace timer_support {

// Fires every main-thread timer that is due now.
inline void RunDueTimers() {
  const LTimerRun run = LTimerRun::Begin();
  for (LMessage due = LTimer::NextDue(run, nullptr, nullptr, true); !due.IsEmpty();
       due = LTimer::NextDue(run, nullptr, nullptr, true)) {
    due.Send();
  }
}

}  // namespace timer_support
