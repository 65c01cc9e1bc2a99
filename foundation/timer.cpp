#include "foundation/timer.h"

#include "foundation/main_loop.h"

namespace {

struct TimerLists {
  SSLinkList due;   // sorted by due tick, equal ticks in start order
  SSLinkList held;  // came due while their mode held them back
};

// Built on first use. When it is destroyed at exit its lists unlink every
// timer, so a timer destroyed later finds itself in no list.
TimerLists& Lists() {
  static TimerLists lists;
  return lists;
}

uint64_t g_starts = 0;  // every Start counts one

LTimer& AsTimer(SSLink* link) { return static_cast<LTimer&>(*link); }

}  // namespace

LTimerRun LTimerRun::Begin() noexcept { return {LTicks::Now(), g_starts}; }

LTimer::~LTimer() { Stop(); }

void LTimer::Start(uint32_t delay_ms, uint32_t mode) {
  Stop();
  m_mode = mode & 7u;
  m_due = LTicks::Now() + delay_ms;
  m_start = ++g_starts;
  Insert();
  if (CMainLoopBase* loop = CMainLoopBase::Current()) loop->ScheduleWake();
}

void LTimer::Stop() noexcept {
  if (!IsLinked()) return;
  TimerLists& lists = Lists();
  (m_held ? lists.held : lists.due).Remove(this);
  m_held = false;
}

void LTimer::Insert() noexcept {
  // Goes behind every timer due no later than this one. Timers are mostly
  // started for later than all others, so the last one is looked at first.
  SSLinkList& due = Lists().due;
  const LTicks now = LTicks::Now();
  const int32_t wait = m_due - now;
  SSLink* after = due.Last();
  if (after && AsTimer(after).m_due - now > wait) {
    after = nullptr;
    for (LTimer& timer : due.Items<LTimer>()) {
      if (timer.m_due - now > wait) break;
      after = &timer;
    }
  }
  m_held = false;
  due.InsertAfter(this, after);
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
  TimerLists& lists = Lists();
  for (const LTimer& timer : lists.held.Items<LTimer>()) {
    if (MayFire(timer, top, modal, active)) return 0;
  }
  SSLink* first = lists.due.First();
  if (!first) return kNoTimerMs;
  const int32_t wait = AsTimer(first).m_due - LTicks::Now();
  return wait > 0 ? static_cast<uint32_t>(wait) : 0;
}

LMessage LTimer::NextDue(const LTimerRun& run, const LHandler* top, const LHandler* modal,
                         bool active) noexcept {
  TimerLists& lists = Lists();
  for (LTimer& timer : lists.held.Items<LTimer>()) {
    if (MayFire(timer, top, modal, active)) {
      lists.held.Remove(&timer);
      timer.m_held = false;
      return timer.ExpireMessage();
    }
  }
  while (SSLink* first = lists.due.First()) {
    LTimer& timer = AsTimer(first);
    // A timer started during this run sorts behind every older one due by
    // now, so nothing due is left behind it.
    if (timer.m_start > run.starts || !timer.m_due.IsReachedBy(run.now)) break;
    lists.due.PopFront();
    if (MayFire(timer, top, modal, active)) return timer.ExpireMessage();
    timer.m_held = true;
    lists.held.PushBack(&timer);
  }
  return LMessage::Empty();
}
