/*
 * Creates pthreads scheduled relative to the thread that calls Start, and joins or detaches them.
 * The step overload of Start turns the caller's own policy and priority into attributes through
 * ThreadSchedFor; the attribute overload creates the thread and, on EPERM, tries once more without
 * attributes. The routine travels as a heap object that passes to the new thread. m_running is a
 * plain bool, so an owner must not call Start and Join on one object from two threads at once.
 */
#include "foundation/threads/thread.h"

#include <sched.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <string>
#include <utility>

#include "foundation/log.h"
#include "foundation/text/numbers.h"

namespace {

std::atomic<LThreadCreateFn> g_create{nullptr};
std::atomic<bool> g_refusal_logged{false};

int CreateThread(pthread_t* thread, const pthread_attr_t* attr, void* (*entry)(void*),
                 void* arg) {
  LThreadCreateFn create = g_create.load(std::memory_order_acquire);
  return create ? create(thread, attr, entry, arg) : pthread_create(thread, attr, entry, arg);
}

void* ThreadEntry(void* arg) {
  // Takes over the heap copy made in Start, so the routine and its captures are destroyed on this
  // thread.
  std::unique_ptr<std::function<void()>> routine(static_cast<std::function<void()>*>(arg));
  (*routine)();
  return nullptr;
}

void LogRefusedScheduling(const pthread_attr_t* attr) {
  // The exchange lets one caller through even when several threads are refused at the same moment.
  if (g_refusal_logged.exchange(true)) return;
  int policy = 0;
  sched_param param{};
  pthread_attr_getschedpolicy(attr, &policy);
  pthread_attr_getschedparam(attr, &param);
  std::string line = "real-time priority refused (policy ";
  line.append(FormatLong(policy)).append(", priority ").append(FormatLong(param.sched_priority));
  line.append("): threads run with the default policy; raise the rtprio limit for tighter DMX timing");
  LogLine(line);
}

}  // namespace

LThreadAttr::LThreadAttr() noexcept { pthread_attr_init(&m_attr); }
LThreadAttr::~LThreadAttr() { pthread_attr_destroy(&m_attr); }

int LThreadAttr::GetPriority() const noexcept {
  sched_param param{};
  pthread_attr_getschedparam(&m_attr, &param);
  return param.sched_priority;
}

void LThreadAttr::SetPriority(int priority) noexcept {
  sched_param param{};
  param.sched_priority = priority;
  pthread_attr_setschedparam(&m_attr, &param);
}

void LThreadAttr::SetPolicy(int policy) noexcept {
  pthread_attr_setinheritsched(&m_attr, PTHREAD_EXPLICIT_SCHED);
  pthread_attr_setschedpolicy(&m_attr, policy);
}

int ClampPriority(int policy, int priority) noexcept {
  const int lowest = sched_get_priority_min(policy);
  const int highest = sched_get_priority_max(policy);
  // The queries answer -1 for a policy the system does not know; that bound is then skipped.
  if (lowest >= 0 && priority < lowest) priority = lowest;
  if (highest >= 0 && priority > highest) priority = highest;
  return priority;
}

LSchedRequest ThreadSchedFor(int policy, int priority, int step) noexcept {
  // Step 3 is a marker and is not added: the creator's policy and priority play no part.
  if (step == LThread::kRealTimeStep) {
    return {SCHED_RR, ClampPriority(SCHED_RR, sched_get_priority_max(SCHED_RR))};
  }
  // On Linux SCHED_OTHER spans 0 to 0, so step -1 from 0 gives -1 and is clamped back to 0; under
  // SCHED_RR, 10 becomes 9.
  return {policy, ClampPriority(policy, priority + step)};
}

bool SetCurrentThreadPriority(int policy, int priority) noexcept {
  sched_param param{};
  param.sched_priority = ClampPriority(policy, priority);
  return pthread_setschedparam(pthread_self(), policy, &param) == 0;
}

void ResetThreadPriority() noexcept {
  static const int default_priority = [] { return LThreadAttr().GetPriority(); }();
  sched_param param{};
  param.sched_priority = default_priority;
  pthread_setschedparam(pthread_self(), SCHED_OTHER, &param);
}

bool LThread::Start(std::function<void()> routine, int priority_step) {
  LThreadAttr attr;
  int policy = 0;
  sched_param param{};
  if (pthread_getschedparam(pthread_self(), &policy, &param) == 0) {
    const LSchedRequest request = ThreadSchedFor(policy, param.sched_priority, priority_step);
    attr.SetPolicy(request.policy);
    attr.SetPriority(request.priority);
  }
  return Start(std::move(routine), attr);
}

bool LThread::Start(std::function<void()> routine, const LThreadAttr& attr) {
  // m_thread holds one handle, so an earlier routine must end before it is overwritten.
  Join();
  auto owned = std::make_unique<std::function<void()>>(std::move(routine));
  // Raised before the thread exists and lowered only once it has ended, so
  // the routine may ask IsCurrent at any time without racing its owner.
  m_running = true;
  // Passed with get(), not release(): after a refusal the same object serves the second attempt,
  // and after a failure it is freed here.
  int result = CreateThread(&m_thread, attr.Native(), &ThreadEntry, owned.get());
  if (result == EPERM) {
    LogRefusedScheduling(attr.Native());
    result = CreateThread(&m_thread, nullptr, &ThreadEntry, owned.get());
  }
  if (result != 0) {
    m_running = false;
    return false;
  }
  owned.release();  // the thread owns it now
  return true;
}

void LThread::Join() noexcept {
  if (!m_running) return;
  // A routine that ends its own owner cannot wait for itself.
  if (pthread_equal(m_thread, pthread_self())) {
    // The routine lives in ThreadEntry's frame, not in this object, so it can go on after the
    // object is gone.
    pthread_detach(m_thread);
  } else {
    pthread_join(m_thread, nullptr);
  }
  m_running = false;
}

bool LThread::IsCurrent() const noexcept {
  // The flag comes first because a joined thread's pthread_t may be reused for another thread.
  return m_running && pthread_equal(m_thread, pthread_self());
}

void SetThreadCreateForTesting(LThreadCreateFn create) {
  g_create.store(create, std::memory_order_release);
  if (create) g_refusal_logged.store(false);
}
