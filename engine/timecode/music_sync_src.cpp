/*
 * One timer drives a chain of asynchronous player calls: StartPoll asks for the position alone or,
 * through FullPoll, for player, status, track list and position in turn, and Report or PollFailed
 * ends the chain and arms the timer for the next. m_awaiting tells whether the timer is a call's
 * deadline or the wait between polls, and m_poll_id tells current answers from stale ones.
 * Transport commands run beside the polls, outside that bookkeeping.
 */
#include "engine/timecode/music_sync_src.h"

#include <algorithm>
#include <utility>

#include "foundation/prefs/app_settings.h"
#include "foundation/threads/async.h"

namespace {

constexpr int64_t kUsPerSecond = 1'000'000;
constexpr uint32_t kSecondsPerDay = 86'400;

uint32_t Halve(uint32_t interval) {
  return std::max(interval / 2, CMusicSyncSrc::kMinIntervalMs);
}

bool IsSanePosition(const std::optional<int64_t>& position) {
  return position && *position >= 0 && *position < CMusicSyncSrc::kMaxPositionUs;
}

// Runs `f` with the answer unless the source is gone.
template <class F>
auto IfAlive(const std::shared_ptr<CMusicSyncSrc*>& alive, F f) {
  return [weak = std::weak_ptr<CMusicSyncSrc*>(alive), f = std::move(f)](auto&&... args) mutable {
    if (weak.lock()) f(std::forward<decltype(args)>(args)...);
  };
}

}  // namespace

// The wrapper is built before the call it is passed to, so the deadline and the poll id are in
// place however soon the answer comes. All steps of one poll share the id StartPoll set, and each
// step restarts the deadline.
template <class F>
auto CMusicSyncSrc::Guard(F&& f) {
  AwaitAnswer();
  return [weak = std::weak_ptr<CMusicSyncSrc*>(m_alive), id = m_poll_id,
          f = std::forward<F>(f)](auto&&... args) mutable {
    const std::shared_ptr<CMusicSyncSrc*> alive = weak.lock();
    if (!alive) return;
    CMusicSyncSrc* self = *alive;
    if (self->m_poll_id != id || !self->m_awaiting) return;  // timed out or abandoned
    f(std::forward<decltype(args)>(args)...);
  };
}

CMusicSyncSrc::CMusicSyncSrc(LAsyncHost* host, platform::MusicPlayerSystem* players,
                             std::string player_setting)
    : CSyncSource(host),
      m_players(players),
      m_setting(std::move(player_setting)),
      m_alive(std::make_shared<CMusicSyncSrc*>(this)) {}

CMusicSyncSrc::~CMusicSyncSrc() { m_timer.Stop(); }

void CMusicSyncSrc::SetPlayerSetting(std::string setting) {
  m_setting = std::move(setting);
  m_player.clear();
}

std::string CMusicSyncSrc::PlayerSetting() const {
  if (!m_setting.empty()) return m_setting;
  const CAppSettings* settings = CAppSettings::Instance();
  return settings ? std::string(settings->GetString(kPlayerSetting).View()) : std::string();
}

void CMusicSyncSrc::AddListener(void* context, Listener callback) {
  CSyncSource::AddListener(context, callback);
  // Makes the next good poll count as a jump, so the new listener hears the time even if the
  // second has not changed.
  m_last_reported = -1;
  // While an answer is awaited the timer is its deadline and must not be cut short.
  if (!m_awaiting) Arm(0);
}

void CMusicSyncSrc::RemoveListener(void* context, Listener callback) {
  CSyncSource::RemoveListener(context, callback);
  if (ListenerCount() == 0) {
    m_timer.Stop();
    // The new id turns away answers still on their way, and clearing m_awaiting lets a later
    // AddListener arm the timer.
    ++m_poll_id;
    m_awaiting = false;
  }
}

void CMusicSyncSrc::Arm(uint32_t delay_ms) { m_timer.Start(delay_ms); }

void CMusicSyncSrc::AwaitAnswer() {
  m_awaiting = true;
  m_timer.Start(platform::kMusicCallTimeoutMs);  // the deadline of the call just made
}

LMessage CMusicSyncSrc::Handle(const LMessage& in) {
  if (in.Is(LTimer_Expire) && in.Origin() == &m_timer) {
    if (m_awaiting) {
      // No answer in time: the player hangs or left; look for it again.
      m_player.clear();
      PollFailed();
    } else if (ListenerCount() > 0) {
      StartPoll();
    }
    return LMessage::Empty();
  }
  return LHandler::Handle(in);
}

void CMusicSyncSrc::WithPlayer(std::function<void()> then) {
  if (!m_player.empty()) {
    then();
    return;
  }
  m_players->ListPlayers(Guard([this, then = std::move(then)](
                                   std::optional<std::vector<std::string>> names) {
    if (names) m_player = platform::ChooseMusicPlayer(*names, PlayerSetting());
    if (m_player.empty()) {
      PollFailed();
    } else {
      then();
    }
  }));
}

void CMusicSyncSrc::StartPoll() {
  m_poll_start = LTicks::Now();
  ++m_poll_id;
  if (!m_players) {
    PollFailed();
    return;
  }
  if (m_phase == 0 || m_player.empty()) {
    FullPoll();
    return;
  }
  m_players->GetPosition(m_player, Guard([this](std::optional<int64_t> position) {
    if (IsSanePosition(position)) {
      const auto seconds = static_cast<uint32_t>(*position / kUsPerSecond);
      // From 40 to 41 the step is 1 and the cached offset still serves. From 40 to 39 it wraps to
      // 4294967295; that, or a skip of two seconds, may mean another track, so the full poll reads
      // the status again.
      const uint32_t step = seconds - m_last_raw;  // unsigned: a step back is huge
      m_last_raw = seconds;
      if (step < 2) {
        Report(seconds + m_track_offset);
        return;
      }
    }
    FullPoll();
  }));
}

void CMusicSyncSrc::FullPoll() {
  WithPlayer([this] {
    m_players->GetStatus(m_player, Guard([this](std::optional<platform::MusicPlayerStatus> status) {
      if (!status) {
        m_player.clear();
        PollFailed();
        return;
      }
      if (!status->has_metadata || status->playback != "Playing") {
        PollFailed();
        return;
      }
      auto read_position = [this] {
        m_players->GetPosition(m_player, Guard([this](std::optional<int64_t> position) {
          if (!IsSanePosition(position)) {
            if (!position) m_player.clear();
            PollFailed();
            return;
          }
          m_last_raw = static_cast<uint32_t>(*position / kUsPerSecond);
          Report(m_last_raw + m_track_offset);
        }));
      };
      if (m_track_cached && status->track_id == m_cached_track) {
        read_position();
        return;
      }
      // Cleared before the list is asked for, so a call that fails or times out leaves no old
      // offset for a later poll to use.
      m_track_cached = false;
      m_players->GetTrackList(
          m_player, Guard([this, track = status->track_id,
                           read_position](std::optional<platform::MusicTrackList> list) {
            if (!list) {
              m_player.clear();
              PollFailed();
              return;
            }
            // Adds the whole seconds of the tracks before the current one: 200.7 s and 180.2 s
            // give 380. Seek cuts lengths the same way, so both count along one time line. An
            // unknown length stops the loop early and fails the poll, but the current track's own
            // length is not looked at.
            uint64_t offset = 0;
            if (list->offered) {
              auto it = list->tracks.begin();
              for (; it != list->tracks.end() && it->id != track; ++it) {
                if (it->length_us < 0 || it->length_us >= kMaxPositionUs) break;
                offset += static_cast<uint64_t>(it->length_us / kUsPerSecond);
              }
              if (it == list->tracks.end() || it->id != track || offset >= kSecondsPerDay) {
                PollFailed();  // not in the list, or an earlier track of unknown length
                return;
              }
            }
            m_track_offset = static_cast<uint32_t>(offset);
            m_cached_track = track;
            m_track_cached = true;
            read_position();
          }));
    }));
  });
}

// The new id shuts out late answers, the cleared last value makes the next good one a jump, and
// phase 0 makes the next poll a full one. Callers clear m_player first if a call went unanswered.
void CMusicSyncSrc::PollFailed() {
  m_awaiting = false;
  ++m_poll_id;
  m_last_reported = -1;
  m_interval = kIdleMs;
  m_phase = 0;
  if (ListenerCount() > 0) Arm(kIdleMs);
  else m_timer.Stop();
}

// Ends a good poll and picks the next phase and interval. Starting at 10, the first value is a
// jump: phase 1, 100 ms, and 9 is kept as last reported. The next poll's 10 therefore differs,
// goes out once more and leads to phase 2 with 50 ms.
void CMusicSyncSrc::Report(uint32_t value) {
  m_awaiting = false;
  if (value >= kSecondsPerDay) {  // beyond what a time value holds
    PollFailed();
    return;
  }
  const bool jump = m_last_reported == -1 || value < m_previous;
  m_previous = value;
  const uint32_t previous_interval = m_interval;
  if (value != m_last_reported) {
    if (m_phase == 0) {
      m_phase = 1;
      m_interval = kSeekStartMs;
    } else if (m_phase == 1) {
      m_phase = 2;
      m_interval = Halve(m_interval);
    } else {
      // A change at the first try means the poll came after the boundary, so the lead doubles (50
      // to 100, at most 500) and the next poll comes earlier. A change after repeated tries halves
      // it again.
      m_interval = m_unchanged == 0 ? std::min(m_interval * 2, kIdleMs) : Halve(m_interval);
    }
    m_unchanged = 0;
    {
      LHostLock lock(*Host());
      CTimeValue time(30);
      time.FromUnits(value, 1);
      SetTime(time);
      NotifyListeners();
      // Twice for a jump: the transport takes a second jump in a row as a
      // relocation, not as a glitch.
      if (jump) NotifyListeners();
    }
    // Keeping value - 1 makes the next poll differ even within the same second. For 0 that would
    // be -1, which stands for no value and would make the next poll a jump again.
    m_last_reported = (jump && value != 0) ? static_cast<int64_t>(value) - 1 : value;
  } else {
    if (m_phase == 0) {
      Arm(m_interval);
      return;
    }
    if ((m_phase == 1 && m_unchanged >= kSeekUnchangedLimit) ||
        (m_phase == 2 && m_unchanged >= kLockedUnchangedLimit)) {
      m_interval = kIdleMs;
      m_phase = 0;
      Arm(kIdleMs);
      return;
    }
    ++m_unchanged;
  }
  if (ListenerCount() == 0) return;  // a listener left during the notification
  if (m_phase != 2) {
    Arm(m_interval);
    return;
  }
  // Locked: aim just before the player's next whole second.
  const int32_t target = m_unchanged != 0
                             ? static_cast<int32_t>(m_interval)
                             : 1000 - static_cast<int32_t>(std::max(m_interval, previous_interval));
  // After a change the target is a second less the larger of the old and new interval: with 100
  // and then 50 it is 900 ms, counted from the start of the poll, so the time its calls took is
  // taken off. Without a change the poll repeats after the interval alone.
  const int32_t spent = LTicks::Now() - m_poll_start;
  Arm(static_cast<uint32_t>(std::max(target - spent, 0)));
}

void CMusicSyncSrc::Play() {
  if (!m_players) return;
  auto play = [this] {
    // A locate still on its way goes first: the player starts where it was sent.
    if (m_locates > 0) {
      m_play_pending = true;
    } else {
      m_players->Play(m_player, {});
    }
  };
  if (!m_player.empty()) {
    play();
  } else {
    m_players->ListPlayers(IfAlive(m_alive, [this, play](std::optional<std::vector<std::string>> names) {
      if (names) m_player = platform::ChooseMusicPlayer(*names, PlayerSetting());
      if (!m_player.empty()) play();
    }));
  }
  m_last_reported = -1;
  if (ListenerCount() > 0) {
    // Gives up the poll under way; with m_awaiting still set, the expiry armed here would be taken
    // for a timeout.
    ++m_poll_id;
    m_awaiting = false;
    Arm(0);
  }
}

void CMusicSyncSrc::Pause() {
  // Otherwise a play held back for a locate would start the player again after this pause.
  m_play_pending = false;
  if (m_players && !m_player.empty()) m_players->Pause(m_player, {});
  m_interval = kIdleMs;
  m_phase = 0;
}

// Has to run once for each Locate that raised m_locates, even when an answer fails, or a play held
// back would not be sent.
void CMusicSyncSrc::LocateDone() {
  if (--m_locates == 0 && m_play_pending) {
    m_play_pending = false;
    if (!m_player.empty()) m_players->Play(m_player, {});
  }
}

void CMusicSyncSrc::Locate(const CTimeValue& target) {
  if (!m_players || m_player.empty()) return;
  const int64_t seconds = target.ToUnits(1);
  const std::string player = m_player;
  ++m_locates;
  m_players->GetStatus(player, IfAlive(m_alive, [this, player, seconds](
                                                    std::optional<platform::MusicPlayerStatus> status) {
    if (!status || !status->has_metadata) {
      LocateDone();
      return;
    }
    m_players->GetTrackList(
        player, IfAlive(m_alive, [this, player, seconds, current_id = status->track_id](
                                     std::optional<platform::MusicTrackList> list) {
          if (list) Seek(player, seconds, current_id, *list);
          LocateDone();
        }));
  }));
}

// With tracks of 200, 180 and 240 s, a target of 390 leaves 190, then 10, so the third track is
// the goal at 10 s. A target of exactly 200 is the start of the second track. Nothing is sent
// until the goal is found.
void CMusicSyncSrc::Seek(const std::string& player, int64_t seconds, const std::string& current_id,
                         const platform::MusicTrackList& list) {
  if (!list.offered) {
    m_players->SetPosition(player, current_id, seconds * kUsPerSecond, {});
    return;
  }
  const auto& tracks = list.tracks;
  const auto current = std::find_if(tracks.begin(), tracks.end(),
                                    [&](const auto& track) { return track.id == current_id; });
  if (current == tracks.end()) return;
  int64_t remaining = seconds;
  auto goal = tracks.begin();
  for (; goal != tracks.end(); ++goal) {
    if (goal->length_us < 0) return;  // cannot count past a track of unknown length
    const int64_t length = goal->length_us / kUsPerSecond;
    if (length > remaining) break;
    remaining -= length;
  }
  if (goal == tracks.end()) return;  // past the end of the list: leave the player be
  // At most one of the two loops runs. The steps go before the position because MPRIS ignores a
  // position given for a track that is not current.
  for (auto step = goal; step < current; ++step) m_players->Previous(player, {});
  for (auto step = current; step < goal; ++step) m_players->Next(player, {});
  m_players->SetPosition(player, goal->id, remaining * kUsPerSecond, {});
}
