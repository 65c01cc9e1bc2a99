// Work that leaves the main thread: asynchronous signals and worker timers,
// and the host that runs them.
// An LAsyncSignal posted from any thread is delivered as "LAsyncSignal_X" on
// the host's thread; posting a signal that is still queued does nothing, so a
// burst of posts gives one delivery, and a post made while the handler runs
// gives one more delivery in the same turn. An LAsyncTimer fires
// "LAsyncTimer_Expire" once on the host's thread when its delay has passed;
// timers due at the same tick fire in the order they were scheduled.
// LAsyncCompletion turns a completion reported on any thread (a file or device
// operation finishing) into a message of the caller's choosing on the host.
// A turn of the host (RunTurn) delivers every queued signal, then fires the
// due timers, then delivers what their handlers posted, and answers how long
// the host may sleep.
// A host that runs its own poll loop (the worker, run_loop_thread.h) also
// offers descriptor sources: a descriptor polled in that loop whose callback
// runs on the host's thread, so that a socket is read where its bytes are
// used, with no other thread in between. Other hosts offer none.
// Threads: handlers run on the host's thread while it holds the work mutex;
// any other thread takes the same mutex through Lock/Unlock (or LHostLock)
// before it touches state the worker owns. Signals may be posted from any
// thread without the lock. Timers are started and stopped under the work lock
// (the calls take it themselves). Lock order: work mutex, then queue mutex.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "foundation/containers/index_heap.h"
#include "foundation/containers/link_list.h"
#include "foundation/lock.h"
#include "foundation/runtime/message.h"

QV_EVENT(LAsyncSignal_X);
QV_EVENT(LAsyncTimer_Expire);

class LAsyncHost;
class LAsyncEvent;

class LAsyncSignal : public LHandler, public SSLink {
 public:
  // `parent` receives "LAsyncSignal_X" (origin = this signal).
  LAsyncSignal(LHandler* parent, LAsyncHost* host) noexcept : LHandler(parent), m_host(host) {}
  // Takes the signal off the host's queue under the work lock, so it is never
  // delivered once destroyed.
  ~LAsyncSignal() override;

  // Any thread. Queues the signal unless it is queued already, and wakes the
  // host.
  void Post();
  bool IsQueued() const noexcept { return m_queued.load(std::memory_order_acquire); }
  LAsyncHost* Host() const noexcept { return m_host; }

 private:
  friend class LAsyncHost;
  LAsyncHost* const m_host;
  std::atomic<bool> m_queued{false};  // set by posters, cleared by the host just before delivery
};

class LAsyncTimer : public LHandler, public SSLink {
 public:
  // Due ticks compare by signed difference, so two of them must lie less
  // than 2^31 ms apart: with at most 2^30 ms ahead (about 12 days), a timer
  // started with the longest delay still sorts after one that is overdue.
  static constexpr uint32_t kMaxDelayMs = 0x3fffffffu;

  // `parent` receives "LAsyncTimer_Expire" (origin = this timer).
  LAsyncTimer(LHandler* parent, LAsyncHost* host) noexcept : LHandler(parent), m_host(host) {}
  ~LAsyncTimer() override;

  // One-shot: fires once, `delay_ms` from now (at most kMaxDelayMs). Starting
  // a waiting timer restarts it; a handler starts its timer again for
  // periodic work. A timer that cannot be queued because memory ran out
  // stays stopped.
  void Start(uint32_t delay_ms);
  void Stop();
  bool IsWaiting() const;
  uint32_t Due() const noexcept { return m_due; }

 private:
  friend class LAsyncHost;
  LAsyncHost* const m_host;
  uint32_t m_due = 0;
  uint64_t m_order = 0;             // the host's count of schedules when this one was scheduled
  uint32_t m_place = UINT32_MAX;    // index in the host's queue of waiting timers
};

// Turns a completion reported on any thread into `done_id` (origin = this
// notifier, receiver = its parent) on the host's thread, under the work lock.
// Completions reported again before delivery are delivered once.
class LAsyncCompletion : public LHandler {
 public:
  LAsyncCompletion(LHandler* parent, LAsyncHost* host, LEventId done_id) noexcept
      : LHandler(parent), m_signal(this, host), m_done_id(done_id) {}

  // Any thread.
  void Complete() { m_signal.Post(); }
  LMessage Handle(const LMessage& in) override;

 private:
  LAsyncSignal m_signal;
  const LEventId m_done_id;
};

class LAsyncHost {
 public:
  static constexpr uint32_t kForever = 0x7fffffffu;  // wait with no timer: until woken

  // Called on the host's thread, under the work lock, with the poll() result
  // bits of its descriptor (POLLIN, POLLOUT, POLLERR, POLLHUP, POLLNVAL).
  using FdCallback = std::function<void(short revents)>;
  using SourceId = uint64_t;

  LAsyncHost() = default;
  virtual ~LAsyncHost();
  LAsyncHost(const LAsyncHost&) = delete;
  LAsyncHost& operator=(const LAsyncHost&) = delete;

  // Wakes the host's thread so that it runs a turn (any thread).
  virtual void Wake() = 0;
  // Asks the main thread to call DeliverEvents soon (host thread).
  virtual void RequestMainDelivery() = 0;
  // The current tick (32-bit milliseconds of the monotonic clock).
  virtual uint32_t Now() const;

  // Descriptor sources. AddFdSource watches `fd` for `events` (POLLIN and/or
  // POLLOUT; 0 watches only for errors) in the host's own poll. While the
  // descriptor stays ready the callback runs every turn (level triggered): it
  // reads or writes until EAGAIN, or changes its events. POLLERR and POLLHUP
  // are reported whatever the events, so an owner must clear them (read the
  // error queue, close) or remove its source. Answers 0 when `fd` is negative
  // or the host has no poll loop of its own. SetFdSourceEvents does nothing
  // when the events are unchanged and costs no wake on the host's thread.
  // After RemoveFdSource returns the callback never runs again (the callback
  // itself may remove its source), and no poll of the host holds the
  // descriptor any more, so closing it frees its port or name at once. Any
  // thread; they take the work lock.
  virtual SourceId AddFdSource(int fd, short events, FdCallback callback);
  virtual void SetFdSourceEvents(SourceId id, short events);
  virtual void RemoveFdSource(SourceId id);

  void Lock() { m_work.lock(); }
  void Unlock() { m_work.unlock(); }
  LMutex& WorkMutex() noexcept { return m_work; }

  // Signals (any thread). PostSignal is the host half of LAsyncSignal::Post.
  void PostSignal(LAsyncSignal* signal);
  // Takes a signal off the queue and clears its queued flag.
  void CancelSignal(LAsyncSignal* signal);
  // CancelSignal under the work lock; a null signal is ignored.
  void RemoveSignal(LAsyncSignal* signal);

  // Timers (take the work lock themselves).
  void ScheduleTimer(LAsyncTimer* timer, uint32_t delay_ms);
  void CancelTimer(LAsyncTimer* timer);
  bool IsTimerWaiting(const LAsyncTimer* timer);
  // kForever with no timer waiting, else max(0, first due - now). Work lock.
  uint32_t TimeToNextTimer();
  // Fires every timer that is due now; a timer started again from its handler
  // waits for the next turn. Work lock, host thread.
  void FireTimers();

  // Events for the main thread (see async_event.h). PostEvent on the host
  // thread under the work lock; DeliverEvents on the main thread.
  void PostEvent(LAsyncEvent* event);
  void RemoveEvent(LAsyncEvent* event);
  void DeliverEvents();

  // One turn: every queued signal (including those posted meanwhile), then
  // the due timers, then what their handlers posted. Answers the sleep until
  // the next timer. Host thread; takes the work lock.
  uint32_t RunTurn();

 private:
  void DeliverSignals();
  // Due tick by signed difference, then schedule order.
  static bool TimerEarlier(const LAsyncTimer* a, const LAsyncTimer* b) noexcept {
    const auto apart = static_cast<int32_t>(a->m_due - b->m_due);
    return apart != 0 ? apart < 0 : a->m_order < b->m_order;
  }

  LMutex m_work;
  LMutex m_queue_mutex;     // guards m_signals only
  SSLinkList m_signals;     // queued signals, oldest first
  // Waiting timers by due tick, then the order they were scheduled in.
  LIndexHeap<LAsyncTimer, &LAsyncTimer::m_place, &LAsyncHost::TimerEarlier> m_timers;
  uint64_t m_schedules = 0; // ScheduleTimer calls so far
  SSLinkList m_firing;      // timers taken from m_timers by the FireTimers in progress
  SSLinkList m_events;      // events posted for the main thread
};

// Holds a host's work lock for a scope.
class LHostLock {
 public:
  explicit LHostLock(LAsyncHost& host) : m_host(host) { m_host.Lock(); }
  ~LHostLock() { m_host.Unlock(); }
  LHostLock(const LHostLock&) = delete;
  LHostLock& operator=(const LHostLock&) = delete;

 private:
  LAsyncHost& m_host;
};
