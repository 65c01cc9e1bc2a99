#include "foundation/threads/cond_event.h"

#include <chrono>

void LCondEvent::Set() {
  // Notified under the mutex: a waiter can only see the flag once this call is
  // done with the event, so it may destroy the event as soon as its wait ends.
  std::lock_guard lock(m_mutex);
  m_signalled = true;
  m_cond.notify_all();
}

void LCondEvent::Wait() {
  std::unique_lock lock(m_mutex);
  m_cond.wait(lock, [this] { return m_signalled; });
  m_signalled = m_manual;
}

bool LCondEvent::WaitFor(uint32_t ms) {
  std::unique_lock lock(m_mutex);
  // std::condition_variable measures relative waits on the steady clock.
  if (!m_cond.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_signalled; })) {
    return false;
  }
  m_signalled = m_manual;
  return true;
}

bool LCondEvent::IsSet() const {
  std::lock_guard lock(m_mutex);
  return m_signalled;
}
