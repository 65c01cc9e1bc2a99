// The platform's main event loop, as the program's main loop sees it.
// A backend runs the main thread's loop: each turn it waits for input (window
// events, readable descriptors, its wake timers, a wake-up from another
// thread), handles what came, and then calls the turn callback once before it
// waits again. The program adds its own timers through one wake timer
// (wake_timer.h) and its own descriptors (the worker's main-thread delivery
// eventfd, a signalfd) through WatchFd.
// The headless backend polls its descriptors, a timerfd and an eventfd; the Qt
// backend uses QTimer, QSocketNotifier and the Qt event dispatcher.
// Threads: Wake and Exit may be called from any thread; everything else, and
// every callback, runs on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/system/wake_timer.h"

namespace platform {

class EventLoop {
 public:
  // Called with the poll() result bits of the descriptor (POLLIN, POLLOUT,
  // and POLLERR, POLLHUP or POLLNVAL, which count as readiness).
  using FdCallback = std::function<void(short revents)>;
  using WatchId = uint64_t;  // 0 is never a valid id

  EventLoop() = default;
  virtual ~EventLoop() = default;
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // A new, disarmed wake timer whose firing calls `on_fire` on the main
  // thread. The timer must be destroyed before the loop.
  virtual std::unique_ptr<WakeTimer> CreateWakeTimer(std::function<void()> on_fire) = 0;

  // Calls `callback` on the main thread while `fd` is ready for `events`
  // (POLLIN and/or POLLOUT; level triggered: the callback reads until EAGAIN).
  // Answers 0 when `fd` is negative. The loop never closes the descriptor.
  virtual WatchId WatchFd(int fd, short events, FdCallback callback) = 0;
  // After it returns the callback never runs again; the callback itself may
  // unwatch its own descriptor. An unknown id is ignored.
  virtual void UnwatchFd(WatchId id) = 0;

  // Called once at the end of every turn, before the loop waits again; an
  // empty function removes it.
  virtual void SetTurnCallback(std::function<void()> callback) = 0;

  // Runs turns until Exit is called; answers the code given to Exit.
  virtual int Run() = 0;
  // Runs one turn, waiting at most `max_wait_ms` for something to happen.
  // Modal steps use it.
  virtual void RunOnce(uint32_t max_wait_ms) = 0;
  // Makes Run return `code` after the current turn (any thread).
  virtual void Exit(int code) = 0;
  // Makes the loop run a turn soon, even when nothing else happens (any
  // thread).
  virtual void Wake() = 0;
};

}  // namespace platform
