#include "foundation/threads/lengthy_task.h"

#include <utility>

#include "foundation/threads/cond_event.h"
#include "foundation/runtime/main_loop.h"
#include "foundation/threads/thread.h"

namespace {

LLengthyProgressHook& Hook() {
  static LLengthyProgressHook hook;
  return hook;
}

}  // namespace

bool LLengthyTaskWait::IsDone() const { return m_done.IsSet(); }
bool LLengthyTaskWait::WaitFor(uint32_t ms) { return m_done.WaitFor(ms); }

void SetLengthyTaskProgressHook(LLengthyProgressHook hook) { Hook() = std::move(hook); }

int32_t RunLengthyTask(const std::function<int32_t()>& routine) {
  int32_t result = 0;
  LCondEvent done(LCondEvent::Reset::kManual);
  // A progress hook keeps the interface alive by running main-loop turns: the
  // end of the task wakes the loop so that the hook sees it at once.
  CMainLoopBase* main_loop = CMainLoopBase::Current();
  platform::EventLoop* events = main_loop ? &main_loop->Loop() : nullptr;
  LThread thread;
  const bool started = thread.Start(
      [&] {
        result = routine();
        done.Set();
        if (events) events->Wake();
      },
      0);
  if (!started) return routine();
  if (!done.WaitFor(kProgressDelayMs)) {
    // A copy: the hook may replace itself.
    LLengthyProgressHook hook = Hook();
    if (hook) {
      LLengthyTaskWait wait(done);
      hook(wait);
    }
  }
  thread.Join();  // the routine's write of `result` happens before the join returns
  return result;
}
