/*
 * Keeps time as a base plus the host milliseconds since m_start_tick, with a timer bringing the
 * ticks. Transport moves between stopped, start pending and running. With the own clock the public
 * calls drive it directly, while an outside source's times go through OnSourceTime and ApplySync,
 * which post events that Handle turns into locates, starts and stops.
 */
#include "engine/timecode/plom_timer.h"

#include <algorithm>

CPlomTimer::CPlomTimer(LHandler* owner, LAsyncHost* host, CSyncSourceSet* sources)
    : LHandler(owner),
      m_host(host),
      m_sources(sources),
      m_start_tick(host->Now()),
      m_tick(this, host),
      m_locate_event(this, host),
      m_stop_event(this, host),
      m_loop_event(this, host),
      m_watchdog(this, host) {}

CPlomTimer::~CPlomTimer() {
  for (uint32_t n = kAudioTimecode; n <= kMusicPlayer; ++n) {
    if (CSyncSource* source = SourceAt(n)) source->RemoveListener(this, &CPlomTimer::OnSourceTime);
  }
  m_tick.Stop();
  m_watchdog.Stop();
}

CSyncSource* CPlomTimer::SourceAt(uint32_t number) const {
  return m_sources && number >= kAudioTimecode ? m_sources->Get(number - 1) : nullptr;
}

// The signed 32-bit difference stays right when the host's tick count wraps. Between locates the
// answer does not fall: if following moves the base from 5000 to 4980, 5000 stands until the clock
// has passed it.
int64_t CPlomTimer::GetTime() {
  if (m_state == State::kRunning) {
    const int64_t t = m_base + static_cast<int32_t>(m_host->Now() - m_start_tick);
    if (t > m_current) m_current = std::min(t, kTimeCapMs);
  }
  return m_current;
}

void CPlomTimer::Transport(Command command) {
  switch (m_state) {
    case State::kStopped:
      if (command == Command::kStart) {
        // Set before the owner is told, so a Go called from within that message finds the start
        // pending.
        m_state = State::kStartPending;
        Tell(CPlomTimer_Start);
      }
      break;
    case State::kStartPending:
    case State::kRunning:
      if (command == Command::kStop) {
        m_state = State::kStopped;
        m_tick.Stop();
        Tell(CPlomTimer_Stop);
      } else if (command == Command::kGo && m_state == State::kStartPending) {
        m_state = State::kRunning;
        {
          LHostLock lock(*m_host);
          // The time the owner took between Start and Go is not counted.
          m_start_tick = m_host->Now();
        }
        Reschedule();
      }
      break;
  }
}

void CPlomTimer::Start() {
  if (m_source == kMusicPlayer) {
    if (CSyncSource* player = SourceAt(kMusicPlayer)) player->Play();
  } else if (m_source == kInternal) {
    Transport(Command::kStart);
  }
}

void CPlomTimer::Go() { Transport(Command::kGo); }

void CPlomTimer::StopPlayer() {
  if (CSyncSource* player = SourceAt(kMusicPlayer)) player->Pause();
  LHostLock lock(*m_host);
  // Also returns the sync state to idle, so the player's next times locate afresh instead of being
  // followed.
  ApplySync(SyncEvent::kSilence);
}

void CPlomTimer::Stop() {
  if (m_source == kMusicPlayer) {
    StopPlayer();
  } else if (m_source == kInternal) {
    Transport(Command::kStop);
  }
}

void CPlomTimer::Locate(int64_t ms) {
  if (m_source == kMusicPlayer) {
    StopPlayer();
    LocateNow(ms);
    CTimeValue target(30);
    // The reverse of OnSourceTime: with an offset of 1000, a locate to 5000 sends the player to
    // 6000, which reads back as 5000.
    target.FromUnits(static_cast<uint32_t>(std::clamp<int64_t>(ms + m_sync_offset, 0, kTimeCapMs)),
                     1000);
    if (CSyncSource* player = SourceAt(kMusicPlayer)) player->Locate(target);
  } else if (m_source == kInternal) {
    LocateNow(ms);
  }
}

void CPlomTimer::SetLoopRange(int64_t start_ms, int64_t end_ms) {
  m_loop_start = start_ms;
  m_loop_end = end_ms;
}

void CPlomTimer::SetSyncSource(uint32_t source) {
  if (source == m_source) return;
  Transport(Command::kStop);
  for (uint32_t n = kAudioTimecode; n <= kMusicPlayer; ++n) {
    if (CSyncSource* each = SourceAt(n)) each->RemoveListener(this, &CPlomTimer::OnSourceTime);
  }
  LHostLock lock(*m_host);
  m_source = source;
  m_sync_state = 0;
  m_watchdog.Stop();
  if (CSyncSource* chosen = SourceAt(source)) chosen->AddListener(this, &CPlomTimer::OnSourceTime);
}

void CPlomTimer::WakeAt(int64_t ms) {
  if (m_state != State::kRunning || ms >= m_next_tick) return;
  m_next_tick = std::max(GetTime(), ms);
  Reschedule();
}

void CPlomTimer::LocateNow(int64_t ms) {
  Transport(Command::kStop);
  // Both are set, since GetTime would not lower m_current by itself.
  m_base = m_current = ms;
  m_next_tick = ms + kTickMs;
  m_remainder_us = 0;
  Tell(CPlomTimer_Located);
}

void CPlomTimer::Reschedule() {
  LHostLock lock(*m_host);
  const int64_t t = GetTime();
  if (m_source == kInternal && m_loop != kNoLoop && m_loop_end <= t) {
    m_loop_event.Post();
    return;
  }
  // At 86399970 the next tick would fall at 86400003, so a stop is posted and no further tick is
  // started.
  if (m_next_tick < kStopAtMs) {
    // A tick already due would give a zero or negative delay, and a negative one turns huge when
    // made unsigned.
    m_tick.Start(static_cast<uint32_t>(std::max<int64_t>(1, m_next_tick - t)));
  } else {
    m_stop_event.Post();
  }
}

void CPlomTimer::Tick() {
  const uint32_t now = m_host->Now();
  const int64_t elapsed_us =
      int64_t{static_cast<int32_t>(now - m_start_tick)} * 1000 + m_remainder_us;
  const int64_t whole_ms = elapsed_us / 1000;
  // Base and start tick move together by the time that really passed: a tick after 40 ms adds 40,
  // not 33, so late ticks do not build up a drift.
  m_start_tick = now;
  m_base += whole_ms;
  m_remainder_us = elapsed_us - whole_ms * 1000;
  m_next_tick = m_base + kTickMs;
  Reschedule();
  Tell(CPlomTimer_Time);
}

void CPlomTimer::OnSourceTime(void* context, CSyncSource* source) {
  auto* self = static_cast<CPlomTimer*>(context);
  LHostLock lock(*self->m_host);
  self->m_source_time = int64_t{source->GetTime().ToUnits(1000)} - self->m_sync_offset;
  const int64_t d = self->m_source_time - self->GetTime();
  self->ApplySync(d >= kJumpMs || d <= -kJumpMs ? SyncEvent::kJump : SyncEvent::kInStep);
}

// Under the work lock.
void CPlomTimer::ApplySync(SyncEvent event) {
  enum Action { kNone, kLocate, kFollow, kStopAction };
  struct Cell {
    uint32_t next;
    Action action;
  };
  // The columns are in step, jump and silence. While following, one jump leads to row 2 without
  // action; a second locates, and a time in step resumes following. From idle the first time only
  // leads to row 1 and the second locates. A source that notifies twice for a jump is thus located
  // at once in either case.
  static constexpr Cell kTable[4][3] = {
      /* idle */ {{1, kNone}, {1, kNone}, {0, kNone}},
      /* first time seen */ {{3, kLocate}, {3, kLocate}, {0, kStopAction}},
      /* jumped once */ {{3, kFollow}, {3, kLocate}, {0, kStopAction}},
      /* following */ {{3, kFollow}, {2, kNone}, {0, kStopAction}},
  };
  const Cell cell = kTable[m_sync_state][static_cast<uint32_t>(event)];
  m_sync_state = cell.next;
  switch (cell.action) {
    // After a lone jump the watchdog still runs from the last time followed, so silence then ends
    // in a stop.
    case kNone:
      break;
    case kFollow:
      // Before Go the clock stands still, so the base stays where the locate put it.
      if (m_state == State::kRunning) {
        m_base = m_source_time;
        m_start_tick = m_host->Now();
        m_remainder_us = 0;
      }
      m_watchdog.Start(kWatchdogMs);
      break;
    case kLocate:
      m_located = m_source_time;
      m_locate_event.Post();
      m_watchdog.Start(kWatchdogMs);
      break;
    case kStopAction:
      if (m_source != kInternal) m_stop_event.Post();
      break;
  }
}

LMessage CPlomTimer::Handle(const LMessage& in) {
  if (in.Is(LAsyncTimer_Expire)) {
    if (in.Origin() == &m_tick) {
      Tick();
    } else if (in.Origin() == &m_watchdog && m_source != kInternal) {
      ApplySync(SyncEvent::kSilence);
    }
    return LMessage::Empty();
  }
  if (in.Is(LAsyncEvent_Note)) {
    if (in.Origin() == &m_locate_event) {
      // The own clock may have been chosen after the event was posted.
      if (m_source != kInternal) {
        LocateNow(m_located);
        Transport(Command::kStart);
      }
    } else if (in.Origin() == &m_stop_event) {
      Transport(Command::kStop);
    } else if (in.Origin() == &m_loop_event && m_source == kInternal) {
      // Read first, because LocateNow stops the transport.
      const bool was_running = m_state == State::kRunning;
      LocateNow(m_loop_start);
      if (was_running && m_loop == kLoopAndRestart) Tell(CPlomTimer_Loop);
    }
    return LMessage::Empty();
  }
  return LHandler::Handle(in);
}
