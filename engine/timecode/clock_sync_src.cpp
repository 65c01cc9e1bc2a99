/*
 * Polls a time-of-day function on a timer and passes changes on to listeners. The listener count
 * drives the timer: AddListener starts it, Handle keeps it going, RemoveListener stops it. All
 * three work on the same count and timer.
 */
#include "engine/timecode/clock_sync_src.h"

#include <time.h>

#include <utility>

CClockSyncSrc::CClockSyncSrc(LAsyncHost* host, TimeOfDayFn time_of_day)
    : CSyncSource(host), m_time_of_day(std::move(time_of_day)), m_timer(this, host) {}

CClockSyncSrc::~CClockSyncSrc() { m_timer.Stop(); }

void CClockSyncSrc::AddListener(void* context, Listener callback) {
  LHostLock lock(*Host());
  const size_t before = ListenerCount();
  CSyncSource::AddListener(context, callback);
  // The count is read again because only a change from none to some may start the timer; a further
  // listener leaves the running interval alone.
  if (before == 0 && ListenerCount() != 0) m_timer.Start(0);
}

void CClockSyncSrc::RemoveListener(void* context, Listener callback) {
  LHostLock lock(*Host());
  CSyncSource::RemoveListener(context, callback);
  if (ListenerCount() == 0) m_timer.Stop();
}

CTimeValue CClockSyncSrc::LocalTimeOfDay() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  const time_t seconds = now.tv_sec;
  CTimeValue time(100);
  if (!localtime_r(&seconds, &local)) return time;
  // A leap second (tm_sec 60) shows as the last hundredth of the minute.
  const bool leap = local.tm_sec > 59;
  // Division truncates, so 987654321 ns gives 98 hundredths and the value never passes 99.
  time.Set(static_cast<uint32_t>(local.tm_hour), static_cast<uint32_t>(local.tm_min),
           leap ? 59u : static_cast<uint32_t>(local.tm_sec),
           leap ? 99u : static_cast<uint32_t>(now.tv_nsec / 10000000));
  return time;
}

LMessage CClockSyncSrc::Handle(const LMessage& in) {
  if (in.Origin() == &m_timer && in.Is(LAsyncTimer_Expire)) {
    const CTimeValue now = m_time_of_day();
    if (!now.Equals(GetTime())) {
      // Stored before notifying, so a listener that asks for the time gets the new one.
      SetTime(now);
      NotifyListeners();
    }
    // A listener may have left during the notification: then the clock rests.
    if (ListenerCount() != 0) m_timer.Start(kIntervalMs);
    return LMessage::Empty();
  }
  return LHandler::Handle(in);
}
