#include "foundation/runtime/timer.h"

#include <algorithm>

#include "foundation/containers/index_heap.h"
#include "foundation/runtime/main_loop.h"

// The due queue is a binary min-heap of timers, each knowing its place in it;
// the held list is a plain first-in, first-out list.
struct LTimer::Queues {
  // Due tick by signed difference, then start order.
  static bool Earlier(const LTimer* a, const LTimer* b) noexcept {
    const int32_t apart = a->m_due - b->m_due;
    return apart != 0 ? apart < 0 : a->m_start < b->m_start;
  }

  // At exit the timers still waiting forget their places (the held list
  // unlinks its own), so a timer destroyed later finds itself stopped.
  LIndexHeap<LTimer, &LTimer::m_queue_index, &Queues::Earlier> due;
  SSLinkList held;
};

namespace {

uint64_t g_starts = 0;  // every Start counts one

}  // namespace

LTimer::Queues& LTimer::TheQueues() {
  static LTimer::Queues queues;
  return queues;
}

LTimerRun LTimerRun::Begin() noexcept { return {LTicks::Now(), g_starts}; }

LTimer::~LTimer() { Stop(); }

bool LTimer::Start(uint32_t delay_ms, uint32_t mode) {
  Stop();
  m_mode = mode & 7u;
  m_due = LTicks::Now() + std::min(delay_ms, kMaxDelayMs);
  m_start = ++g_starts;
  const bool queued = TheQueues().due.Push(this);
  if (CMainLoopBase* loop = CMainLoopBase::Current()) loop->ScheduleWake();
  return queued;
}

void LTimer::Stop() noexcept {
  if (IsStopped()) return;
  Queues& queues = TheQueues();
  if (IsWaiting()) queues.due.Remove(this);
  if (IsHeld()) queues.held.Remove(this);
}

LMessage LTimer::ExpireMessage() noexcept { return LMessage(LTimer_Expire, this, Parent()); }

bool LTimer::MayFire(const LTimer& timer, const LHandler* top, const LHandler* modal,
                     bool active) noexcept {
  const uint32_t mode = timer.m_mode;
  if ((mode & kTimerWhileActive) && !active) return false;
  if (top) {
    return (mode & kTimerModalAware) == 0 || LHandler::IsInChain(&timer, timer.Parent(), top);
  }
  const bool held_by_modal_window = (mode & kTimerModalAware) || mode == kTimerModalWindowAware;
  return !held_by_modal_window || modal == nullptr ||
         LHandler::IsInChain(&timer, timer.Parent(), modal);
}

uint32_t LTimer::TimeToNext(const LHandler* top, const LHandler* modal, bool active) noexcept {
  Queues& queues = TheQueues();
  for (const LTimer& timer : queues.held.Items<LTimer>()) {
    if (MayFire(timer, top, modal, active)) return 0;
  }
  const LTimer* first = queues.due.First();
  if (!first) return kNoTimerMs;
  const int32_t wait = first->m_due - LTicks::Now();
  return wait > 0 ? static_cast<uint32_t>(wait) : 0;
}

LMessage LTimer::NextDue(const LTimerRun& run, const LHandler* top, const LHandler* modal,
                         bool active) noexcept {
  Queues& queues = TheQueues();
  for (LTimer& timer : queues.held.Items<LTimer>()) {
    if (MayFire(timer, top, modal, active)) {
      queues.held.Remove(&timer);
      return timer.ExpireMessage();
    }
  }
  while (LTimer* timer = queues.due.First()) {
    // A timer started during this run sorts behind every older one due by
    // now, so nothing due is left behind it.
    if (timer->m_start > run.starts || !timer->m_due.IsReachedBy(run.now)) break;
    queues.due.Remove(timer);
    if (MayFire(*timer, top, modal, active)) return timer->ExpireMessage();
    queues.held.PushBack(timer);
  }
  return LMessage::Empty();
}
