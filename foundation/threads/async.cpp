#include "foundation/threads/async.h"

#include "foundation/runtime/ticks.h"

LAsyncSignal::~LAsyncSignal() {
  if (m_host) m_host->RemoveSignal(this);
}

void LAsyncSignal::Post() {
  // The exchange pairs with the host's exchange before delivery, so whatever
  // the poster wrote before posting is visible to the handler.
  if (!m_queued.exchange(true, std::memory_order_acq_rel)) m_host->PostSignal(this);
}

LAsyncTimer::~LAsyncTimer() {
  if (m_host) m_host->CancelTimer(this);
}

void LAsyncTimer::Start(uint32_t delay_ms) { m_host->ScheduleTimer(this, delay_ms); }
void LAsyncTimer::Stop() { m_host->CancelTimer(this); }
bool LAsyncTimer::IsWaiting() const { return m_host->IsTimerWaiting(this); }

LMessage LAsyncCompletion::Handle(const LMessage& in) {
  if (in.Origin() == &m_signal && in.Is(LAsyncSignal_X)) return {m_done_id, this, Parent()};
  return LHandler::Handle(in);
}

LAsyncHost::~LAsyncHost() {
  // Clients must be gone before their host; whatever is left is only unlinked.
  m_signals.UnlinkAll();
  m_timers.Clear();
  m_firing.UnlinkAll();
  m_events.UnlinkAll();
}

uint32_t LAsyncHost::Now() const { return LTicks::Now().ms; }

LAsyncHost::SourceId LAsyncHost::AddFdSource(int, short, FdCallback) { return 0; }
void LAsyncHost::SetFdSourceEvents(SourceId, short) {}
void LAsyncHost::RemoveFdSource(SourceId) {}

void LAsyncHost::PostSignal(LAsyncSignal* signal) {
  {
    LMutexLock lock(m_queue_mutex);
    m_signals.PushBack(signal);  // ignored when already queued
  }
  Wake();
}

void LAsyncHost::CancelSignal(LAsyncSignal* signal) {
  LMutexLock lock(m_queue_mutex);
  m_signals.Remove(signal);
  signal->m_queued.store(false, std::memory_order_release);
}

void LAsyncHost::RemoveSignal(LAsyncSignal* signal) {
  if (!signal) return;
  LMutexLock lock(m_work);
  CancelSignal(signal);
}

void LAsyncHost::DeliverSignals() {
  for (;;) {
    LAsyncSignal* signal;
    {
      LMutexLock lock(m_queue_mutex);
      signal = static_cast<LAsyncSignal*>(m_signals.PopFront());
      if (!signal) return;
      signal->m_queued.exchange(false, std::memory_order_acq_rel);
    }
    LMessage(LAsyncSignal_X, signal, signal->Parent()).Send();
  }
}

namespace {
// Ticks compare by their signed 32-bit difference, so the count may wrap.
int32_t TicksFrom(uint32_t now, uint32_t due) { return static_cast<int32_t>(due - now); }
}  // namespace

void LAsyncHost::ScheduleTimer(LAsyncTimer* timer, uint32_t delay_ms) {
  bool at_front;
  {
    LMutexLock lock(m_work);
    if (m_timers.IsQueued(timer)) m_timers.Remove(timer);
    if (timer->IsLinked()) m_firing.Remove(timer);  // its link serves only the batch
    if (delay_ms > LAsyncTimer::kMaxDelayMs) delay_ms = LAsyncTimer::kMaxDelayMs;
    timer->m_due = Now() + delay_ms;
    timer->m_order = ++m_schedules;
    at_front = m_timers.Push(timer) && m_timers.First() == timer;
  }
  // The host may be asleep until a later timer: let it compute its sleep again.
  if (at_front) Wake();
}

void LAsyncHost::CancelTimer(LAsyncTimer* timer) {
  LMutexLock lock(m_work);
  if (m_timers.IsQueued(timer)) m_timers.Remove(timer);
  if (timer->IsLinked()) m_firing.Remove(timer);
}

bool LAsyncHost::IsTimerWaiting(const LAsyncTimer* timer) {
  LMutexLock lock(m_work);
  return m_timers.IsQueued(timer) || timer->IsLinked();
}

uint32_t LAsyncHost::TimeToNextTimer() {
  LMutexLock lock(m_work);
  const LAsyncTimer* first = m_timers.First();
  if (!first) return kForever;
  const int32_t left = TicksFrom(Now(), first->m_due);
  return left > 0 ? static_cast<uint32_t>(left) : 0u;
}

void LAsyncHost::FireTimers() {
  LMutexLock lock(m_work);
  const uint32_t now = Now();
  while (LAsyncTimer* first = m_timers.First()) {
    if (TicksFrom(now, first->m_due) > 0) break;
    m_timers.Remove(first);
    m_firing.PushBack(first);
  }
  // A handler may stop a timer of this batch (it leaves m_firing) or start one
  // again (it goes back to m_timers for a later turn).
  while (auto* timer = static_cast<LAsyncTimer*>(m_firing.PopFront())) {
    LMessage(LAsyncTimer_Expire, timer, timer->Parent()).Send();
  }
}

uint32_t LAsyncHost::RunTurn() {
  LMutexLock lock(m_work);
  DeliverSignals();
  FireTimers();
  // What the timers' handlers posted (a send they queued and its flush) goes
  // in this turn too, rather than costing the host another pass of its loop:
  // a turn ends with nothing queued that its own thread posted.
  DeliverSignals();
  return TimeToNextTimer();
}
