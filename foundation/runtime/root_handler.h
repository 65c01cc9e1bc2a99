// The application's root handler: the top of every handler chain and the
// parent of the main loop. This is the least one the main loop needs:
// - "CMainLoopBase_Quit" passes on (the quit goes on) unless MayQuit refuses,
//   in which case it is consumed and the application runs on;
// - "CMainLoopBase_Switch" is taken (Switched is told the new state);
// - "LPane_Defer" from a pane puts the pane in the waiting set unless it is
//   there already; the first one asks the main loop for a turn;
// - "CMainLoopBase_Deferred" sends each waiting pane "LPane_Deferred" (origin
//   and receiver the pane) once, the most recent first; panes that ask during
//   the turn wait for the next one;
// - "LHandler_Mode" runs one modal step of the main loop for its origin;
// - "LHandler_Destructing" of a waiting pane takes it out of the set, also
//   during a turn, so a pane destroyed by another's deferred work is never
//   reached.
// Main thread only.
#pragma once

#include <cstdint>

#include "foundation/containers/array.h"
#include "foundation/runtime/message.h"

class CAppRootHandler : public LHandler {
 public:
  CAppRootHandler() noexcept : LHandler(nullptr) {}

  LMessage Handle(const LMessage& in) override;

  bool IsWaiting(const LHandler* pane) const noexcept;
  uint32_t WaitingCount() const noexcept { return m_waiting.Count(); }

 protected:
  // Whether a quit request may go on; an application with unsaved work asks
  // the user here.
  virtual bool MayQuit() { return true; }
  virtual void Switched(bool /*active*/) {}

 private:
  void Defer(LHandler* pane);
  void RunDeferred();
  void Forget(const LHandler* pane) noexcept;

  LArray<LHandler*> m_waiting;  // in the order they asked
  LArray<LHandler*> m_turn;     // the panes the current turn still has to serve
};
