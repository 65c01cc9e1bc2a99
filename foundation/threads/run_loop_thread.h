// The worker thread: the one LAsyncHost of the program, on which the DMX
// engine, the devices and the sockets run.
// Its loop is its own: each turn it takes the work mutex, runs the callbacks
// of the descriptors that were ready, delivers the queued signals and fires
// the due timers, lets go of the mutex, and sleeps in poll() on its wake
// eventfd plus every registered descriptor, for at most the time until the
// next timer (with no timer, until woken). Events for the main thread are
// announced through a second eventfd that the main thread's loop watches; it
// then calls DeliverOnMainThread (async_event.h).
// Stopping is cooperative: the destructor sets the stop flag, wakes the loop
// and joins the thread, so it returns at once even while the worker sleeps.
// Threads: create and destroy on the main thread; Wake, signal posting and
// Lock/Unlock from any thread; descriptor callbacks run on the worker under
// the work lock.
#pragma once

#include <poll.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/threads/async.h"
#include "foundation/threads/thread.h"
#include "platform/system/event_loop.h"

class LRunLoopThread final : public LAsyncHost {
 public:
  // Starts the worker at the creator's priority (check IsRunning). With a
  // main event loop, the loop watches the delivery eventfd and events reach
  // the main thread by themselves; the loop must outlive the worker, or be
  // disconnected first.
  explicit LRunLoopThread(platform::EventLoop* main_loop = nullptr);
  ~LRunLoopThread() override;

  // Main thread.
  void DisconnectMainLoop();

  bool IsRunning() const noexcept { return m_thread.IsRunning(); }
  bool IsWorkerThread() const noexcept { return m_thread.IsCurrent(); }

  void Wake() override;
  void RequestMainDelivery() override;

  // Descriptor sources (async.h). A descriptor closed while registered is
  // reported once with POLLNVAL and then left out, so the worker never spins
  // on it.
  SourceId AddFdSource(int fd, short events, FdCallback callback) override;
  void SetFdSourceEvents(SourceId id, short events) override;
  void RemoveFdSource(SourceId id) override;

  // The descriptor the main thread's loop watches for readability.
  int MainDeliveryFd() const noexcept { return m_main_fd; }
  // Main thread, when MainDeliveryFd is readable: clears the request and
  // hands the posted events to the main loop (DeliverEvents).
  void DeliverOnMainThread();

  // Tests: called on the worker with each computed sleep, before it sleeps.
  void ObserveWaitsForTesting(std::function<void(uint32_t wait_ms)> observer);

 private:
  struct Source {
    SourceId id;
    int fd;
    short events;
    FdCallback callback;
    bool invalid = false;  // reported POLLNVAL: left out of the poll until re-added
  };

  void Run();
  void RunReadySources();

  platform::EventLoop* m_main_loop = nullptr;
  platform::EventLoop::WatchId m_main_watch = 0;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_main_pending{false};
  // Polls the worker has prepared (under the work lock) and finished.
  std::atomic<uint64_t> m_polls_started{0};
  std::atomic<uint64_t> m_polls_ended{0};
  const int m_wake_fd;
  const int m_main_fd;
  // Guarded by the work mutex.
  std::vector<Source> m_sources;
  SourceId m_next_source = 1;
  std::function<void(uint32_t)> m_wait_observer;
  // Worker thread only: the descriptors of the last poll and their results.
  std::vector<pollfd> m_polled;
  std::vector<SourceId> m_polled_ids;
  LThread m_thread;
};
