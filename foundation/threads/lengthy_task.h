// Lengthy tasks: a routine that may take long (opening a serial port, a large
// file) runs on a thread of its own while its caller waits for its result.
// When the routine has not finished after kProgressDelayMs, the installed
// progress hook is called once on the caller's thread (the window layer
// installs one that shows a progress dialog and keeps the interface drawing
// until the task is done); without a hook the caller simply waits. When the
// routine ends it wakes the main loop, so a hook that runs main-loop turns
// with no time-out returns at once. The thread is always joined, never
// cancelled.
// Call RunLengthyTask on the main thread. The routine runs with no lock of the
// runtime held and must not touch interface objects.
#pragma once

#include <cstdint>
#include <functional>

class LCondEvent;

// What a progress hook sees of the running task.
class LLengthyTaskWait {
 public:
  explicit LLengthyTaskWait(LCondEvent& done) noexcept : m_done(done) {}
  bool IsDone() const;
  // True when the task finished within `ms` milliseconds.
  bool WaitFor(uint32_t ms);

 private:
  LCondEvent& m_done;
};

inline constexpr uint32_t kProgressDelayMs = 1000;  // shorter tasks never show progress

// Runs while the task goes on; should return once `task.IsDone()`. The caller
// waits for the task after the hook returns in any case.
using LLengthyProgressHook = std::function<void(LLengthyTaskWait& task)>;

// Main thread. An empty function removes the hook.
void SetLengthyTaskProgressHook(LLengthyProgressHook hook);

// Runs `routine` on a new thread at the caller's priority and answers its
// result. When no thread can be started the routine runs on the caller's.
int32_t RunLengthyTask(const std::function<int32_t()>& routine);
