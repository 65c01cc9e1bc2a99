// The event loops a backend runs inside a call, outside the program's modal
// steps: a pop-up menu's (QMenu::exec), a drag's (QDrag::exec), a platform
// dialog's or panel's (QDialog::exec, a message box inside it). Each place
// that runs one holds a NestedLoop for as long as it runs, so that whoever
// must not start a step of its own from inside one (the stop signal, which
// would otherwise stack a question on a menu or a drag) can tell that the
// call stack is inside one: NestedLoopDepth() answers how many are running.
// Main thread only.
#pragma once

namespace platform {

class NestedLoop {
 public:
  NestedLoop() noexcept;
  ~NestedLoop();
  NestedLoop(const NestedLoop&) = delete;
  NestedLoop& operator=(const NestedLoop&) = delete;
};

// How many nested loops run now (0: none, only the main loop and the
// program's own modal steps).
int NestedLoopDepth() noexcept;

}  // namespace platform
