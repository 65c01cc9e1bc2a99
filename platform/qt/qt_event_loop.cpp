#include "platform/qt/qt_event_loop.h"

#include <fcntl.h>
#include <poll.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

namespace platform::qt {

QtEventLoop::QtEventLoop()
    : m_dispatcher(QCoreApplication::instance()
                       ? QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread())
                       : nullptr),
      m_context(std::make_unique<QObject>()) {
  m_wake_qtimer = new QTimer(m_context.get());
  m_wake_qtimer->setSingleShot(true);
  m_wake_qtimer->setTimerType(Qt::PreciseTimer);
  QObject::connect(m_wake_qtimer, &QTimer::timeout, m_context.get(), [this] { FireDueTimers(); });
  m_bound_qtimer = new QTimer(m_context.get());
  m_bound_qtimer->setSingleShot(true);
  m_bound_qtimer->setTimerType(Qt::PreciseTimer);
  if (m_dispatcher) {
    QObject::connect(m_dispatcher, &QAbstractEventDispatcher::aboutToBlock, m_context.get(),
                     [this] { EndTurn(); });
  }
}

QtEventLoop::~QtEventLoop() {
  m_watches.clear();
  m_context.reset();  // the notifiers and timers with it
  m_wake_qtimer = nullptr;
}

std::unique_ptr<WakeTimer> QtEventLoop::CreateWakeTimer(std::function<void()> on_fire) {
  return m_timers.Create(std::move(on_fire));
}

std::optional<uint64_t> QtEventLoop::NextWakeDelayMs() const { return m_timers.NextDelayMs(); }

void QtEventLoop::RescheduleTimer() {
  if (!m_wake_qtimer) return;
  const std::optional<uint64_t> delay = NextWakeDelayMs();
  if (!delay) {
    m_wake_qtimer->stop();
    return;
  }
  m_wake_qtimer->start(static_cast<int>(std::min<uint64_t>(*delay, INT_MAX)));
}

void QtEventLoop::FireDueTimers() {
  m_timers.FireDue(m_turn);
  RescheduleTimer();
}

EventLoop::WatchId QtEventLoop::WatchFd(int fd, short events, FdCallback callback) {
  if (fd < 0) return 0;
  const WatchId id = m_next_watch++;
  Watch watch{id, fd, events, std::move(callback)};
  auto notify = [this, id] { OnNotifier(id); };
  if (events & POLLIN) {
    watch.reader = new QSocketNotifier(fd, QSocketNotifier::Read, m_context.get());
    QObject::connect(watch.reader, &QSocketNotifier::activated, m_context.get(), notify);
  }
  if (events & POLLOUT) {
    watch.writer = new QSocketNotifier(fd, QSocketNotifier::Write, m_context.get());
    QObject::connect(watch.writer, &QSocketNotifier::activated, m_context.get(), notify);
  }
  m_watches.push_back(std::move(watch));
  return id;
}

// A notifier may be the one whose signal is being delivered: it is disabled
// now and deleted once control is back in the event loop.
void QtEventLoop::Retire(Watch& watch) {
  for (QSocketNotifier* notifier : {watch.reader, watch.writer}) {
    if (!notifier) continue;
    notifier->setEnabled(false);
    notifier->deleteLater();
  }
  watch.reader = nullptr;
  watch.writer = nullptr;
}

void QtEventLoop::UnwatchFd(WatchId id) {
  auto found = std::find_if(m_watches.begin(), m_watches.end(),
                            [id](const Watch& watch) { return watch.id == id; });
  if (found == m_watches.end()) return;
  Retire(*found);
  m_watches.erase(found);
}

void QtEventLoop::OnNotifier(WatchId id) {
  auto found = std::find_if(m_watches.begin(), m_watches.end(),
                            [id](const Watch& watch) { return watch.id == id; });
  if (found == m_watches.end() || found->invalid) return;
  // The readiness the dispatcher saw may be stale: a callback that ran a turn
  // of its own (a modal step) has served the descriptor since.
  pollfd polled{found->fd, found->events, 0};
  if (poll(&polled, 1, 0) <= 0 || polled.revents == 0) return;
  if (polled.revents & POLLNVAL) {
    found->invalid = true;
    Retire(*found);
  }
  const FdCallback callback = found->callback;  // may unwatch itself
  callback(polled.revents);
}

void QtEventLoop::ReportClosedDescriptors() {
  for (size_t i = 0; i < m_watches.size(); ++i) {
    Watch& watch = m_watches[i];
    if (watch.invalid || fcntl(watch.fd, F_GETFD) >= 0 || errno != EBADF) continue;
    watch.invalid = true;
    Retire(watch);
    const FdCallback callback = watch.callback;  // may watch or unwatch descriptors
    callback(POLLNVAL);
  }
}

void QtEventLoop::SetTurnCallback(std::function<void()> callback) {
  m_turn_callback = std::move(callback);
}

void QtEventLoop::EndTurn() {
  ReportClosedDescriptors();
  FireDueTimers();
  if (m_turn_callback) {
    const std::function<void()> callback = m_turn_callback;  // may replace itself
    callback();
  }
  ++m_turn;
}

int QtEventLoop::Run() {
  if (!m_dispatcher) return -1;
  ++m_run_depth;
  if (m_exit.load()) {
    QMetaObject::invokeMethod(m_context.get(), [this] { ExitIfAsked(); }, Qt::QueuedConnection);
  }
  const int code = QCoreApplication::exec();
  --m_run_depth;
  m_exit.store(false);
  return code;
}

void QtEventLoop::RunOnce(uint32_t max_wait_ms) {
  if (!m_dispatcher) return;
  ReportClosedDescriptors();
  const std::optional<uint64_t> next_wake = NextWakeDelayMs();
  if (max_wait_ms == 0 || (next_wake && *next_wake == 0)) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    EndTurn();
    return;
  }
  // The dispatcher ends the previous turn (aboutToBlock) before it waits.
  m_bound_qtimer->start(static_cast<int>(std::min<uint32_t>(max_wait_ms, INT_MAX)));
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  m_bound_qtimer->stop();
}

void QtEventLoop::ExitIfAsked() {
  if (m_run_depth > 0 && m_exit.load()) QCoreApplication::exit(m_exit_code.load());
}

void QtEventLoop::Exit(int code) {
  m_exit_code.store(code);
  m_exit.store(true);
  // Queued, so that it also works from another thread; Run asks again when
  // this arrives before it started.
  QMetaObject::invokeMethod(m_context.get(), [this] { ExitIfAsked(); }, Qt::QueuedConnection);
}

void QtEventLoop::Wake() {
  if (m_dispatcher) m_dispatcher->wakeUp();
}

}  // namespace platform::qt
