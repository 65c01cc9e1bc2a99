#include "foundation/threads/async_event.h"

#include "foundation/runtime/main_loop.h"

LAsyncEvent::~LAsyncEvent() { Cancel(); }

void LAsyncEvent::Post() { m_host->PostEvent(this); }

void LAsyncEvent::Cancel() {
  m_host->RemoveEvent(this);
  m_timer.Stop();
}

LMessage LAsyncEvent::Handle(const LMessage& in) {
  if (in.Origin() == &m_timer && in.Is(LTimer_Expire)) {
    // Idle before the note goes out: a post made while the parent handles it
    // brings another note.
    m_state.store(State::kIdle, std::memory_order_release);
    return {LAsyncEvent_Note, this, Parent()};
  }
  return LHandler::Handle(in);
}

void LAsyncHost::PostEvent(LAsyncEvent* event) {
  {
    LMutexLock lock(m_work);
    LAsyncEvent::State idle = LAsyncEvent::State::kIdle;
    if (!event->m_state.compare_exchange_strong(idle, LAsyncEvent::State::kPosted,
                                                std::memory_order_acq_rel)) {
      return;
    }
    m_events.PushBack(event);
  }
  RequestMainDelivery();
}

void LAsyncHost::RemoveEvent(LAsyncEvent* event) {
  LMutexLock lock(m_work);
  m_events.Remove(event);
  // Under the lock, like the posting: no post can slip in between.
  event->m_state.store(LAsyncEvent::State::kIdle, std::memory_order_release);
}

void LAsyncHost::DeliverEvents() {
  bool started = false;
  {
    LMutexLock lock(m_work);
    while (auto* event = static_cast<LAsyncEvent*>(m_events.PopFront())) {
      const bool timer_started = event->m_timer.Start(0, kTimerAlways);
      event->m_state.store(timer_started ? LAsyncEvent::State::kDelivering : LAsyncEvent::State::kIdle,
                           std::memory_order_release);
      started = started || timer_started;
    }
  }
  // Run the main loop's timers now, outside the work lock, rather than after
  // its minimum wake interval: the notes go out at once.
  if (started) {
    if (CMainLoopBase* main_loop = CMainLoopBase::Current()) main_loop->OnWakeTimer();
  }
}
