// The Qt main event loop: the application's QEventLoop seen through
// platform::EventLoop, the twin of the headless loop.
// Watched descriptors are QSocketNotifiers (read for POLLIN, write for
// POLLOUT); when one fires, the descriptor is polled once more without
// waiting and its callback gets the real poll() bits, so a descriptor that a
// nested turn has drained already is not called back. A descriptor closed
// while watched is reported once as POLLNVAL and left out from then on.
// Wake-timer deadlines are kept on platform::MonotonicMs(), as the headless
// loop keeps them: one precise QTimer, re-armed for the earliest deadline,
// ends the wait with the system clock, and every turn fires the timers whose
// deadline has passed, so that a test with a ManualClock fires them by
// advancing the clock and running a turn without waiting (RunOnce(0)). A
// timer fires at most once per turn, also when re-armed from its callback.
// A turn ends where the event dispatcher is about to block
// (QAbstractEventDispatcher::aboutToBlock): the due timers fire, then the
// turn callback runs; a pass of the dispatcher that does not wait (more
// events were pending) ends no turn. RunOnce(0) processes what is pending
// without waiting and then ends its turn itself. Run is QCoreApplication::exec, so the
// application's aboutToQuit is emitted when it returns; Exit reaches it
// through QCoreApplication::exit, also when asked before Run started.
// Needs the QCoreApplication (or QApplication) to exist first and to outlive
// the loop.
// Threads: Wake and Exit from any thread; everything else on the thread of
// the application object.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/system/event_loop.h"
#include "platform/system/wake_timer_set.h"

class QAbstractEventDispatcher;
class QObject;
class QSocketNotifier;
class QTimer;

namespace platform::qt {

class QtEventLoop final : public EventLoop {
 public:
  QtEventLoop();
  // Wake timers still alive become inert: arming them does nothing.
  ~QtEventLoop() override;

  // False without an application object (no event dispatcher to run).
  bool IsValid() const noexcept { return m_dispatcher != nullptr; }

  std::unique_ptr<WakeTimer> CreateWakeTimer(std::function<void()> on_fire) override;
  WatchId WatchFd(int fd, short events, FdCallback callback) override;
  void UnwatchFd(WatchId id) override;
  void SetTurnCallback(std::function<void()> callback) override;
  int Run() override;
  void RunOnce(uint32_t max_wait_ms) override;
  void Exit(int code) override;
  void Wake() override;

  // Milliseconds from now (platform::MonotonicMs) to the earliest armed wake
  // timer, 0 when one is overdue; none when no wake timer is armed.
  std::optional<uint64_t> NextWakeDelayMs() const;

 private:
  struct Watch {
    WatchId id;
    int fd;
    short events;
    FdCallback callback;
    QSocketNotifier* reader = nullptr;  // children of m_context
    QSocketNotifier* writer = nullptr;
    bool invalid = false;  // reported POLLNVAL once: left out from then on
  };

  void EndTurn();
  void OnNotifier(WatchId id);
  void ReportClosedDescriptors();
  void FireDueTimers();
  void RescheduleTimer();
  void ExitIfAsked();
  static void Retire(Watch& watch);

  QAbstractEventDispatcher* m_dispatcher;
  std::unique_ptr<QObject> m_context;  // parent of the loop's Qt objects
  QTimer* m_wake_qtimer = nullptr;     // ends the wait at the earliest deadline
  QTimer* m_bound_qtimer = nullptr;    // ends a RunOnce wait
  std::atomic<bool> m_exit{false};
  std::atomic<int> m_exit_code{0};
  int m_run_depth = 0;
  WakeTimerSet m_timers{[this] { RescheduleTimer(); }};
  uint64_t m_turn = 1;          // the turn under way; a timer fires once in it
  std::vector<Watch> m_watches;
  WatchId m_next_watch = 1;
  std::function<void()> m_turn_callback;
};

}  // namespace platform::qt
