// The music player as a time source: follows the position of a desktop
// music player (MPRIS) in whole seconds, and passes the transport's play,
// pause and locate on to it.
// Polling runs in phases: 0 idle (a full poll of state, track and position
// every 500 ms), 1 seeking the player's second boundary (position-only polls
// every 100 ms, halving to 50 while the value changes; back to 0 after 10
// unchanged polls), 2 locked to the boundary (one poll aimed just before
// each whole second; back to 0 after 2 unchanged polls). Any failed poll
// (no player, no reply within a second, a reply of the wrong type, a
// negative or too large position, no metadata, a track missing from the
// track list, a player that is not playing) reports nothing and returns to
// phase 0. A value below the previous one (or the first one) is a jump: the
// listeners hear it twice, so the transport relocates at once, and the next
// poll reports again. With a track list the time counts from the start of
// the list (the lengths of the earlier tracks added); without one, from the
// start of the current track. A play asked for while a locate still waits
// for the player's answers is sent after the locate's seek.
// The player is the first MPRIS player on the bus, or the one the setting
// "mprisplayer" names (a bus name or its last part, "mpv"); it is looked up
// again after a failed call, so a player that left and came back is found.
// Threads: main thread (the polls, the commands, the answers); the time is
// set and the listeners called under the engine host's work lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/timecode/sync_source.h"
#include "foundation/runtime/message.h"
#include "foundation/runtime/ticks.h"
#include "foundation/runtime/timer.h"
#include "platform/devices/music_player.h"

class CMusicSyncSrc final : public CSyncSource, public LHandler {
 public:
  static constexpr uint32_t kIdleMs = 500;       // phase 0's interval, and after any failure
  static constexpr uint32_t kSeekStartMs = 100;  // phase 1's first interval
  static constexpr uint32_t kMinIntervalMs = 50;
  static constexpr uint32_t kSeekUnchangedLimit = 10;
  static constexpr uint32_t kLockedUnchangedLimit = 2;
  static constexpr int64_t kMaxPositionUs = 86'400'000'000;  // a day: a larger position is garbage
  static constexpr std::string_view kPlayerSetting = "mprisplayer";

  // `players` may be null (no session bus): the source then reports nothing.
  // `player_setting` names the player; empty: the application setting
  // "mprisplayer" names it, read at each look-up (empty there: the first).
  CMusicSyncSrc(LAsyncHost* host, platform::MusicPlayerSystem* players,
                std::string player_setting = {});
  ~CMusicSyncSrc() override;

  void AddListener(void* context, Listener callback) override;
  void RemoveListener(void* context, Listener callback) override;
  void Play() override;
  void Pause() override;
  void Locate(const CTimeValue& target) override;

  LMessage Handle(const LMessage& in) override;

  void SetPlayerSetting(std::string setting);
  uint32_t Phase() const noexcept { return m_phase; }
  uint32_t Interval() const noexcept { return m_interval; }
  const std::string& PlayerName() const noexcept { return m_player; }
  bool IsPolling() const noexcept { return !m_timer.IsStopped(); }

 private:
  struct Poll;
  // Each call's answer checks that it belongs to the poll still running and
  // that the source is alive.
  template <class F>
  auto Guard(F&& f);
  void StartPoll();
  void FullPoll();
  void WithPlayer(std::function<void()> then);
  void PollFailed();
  void Report(uint32_t value);
  void Arm(uint32_t delay_ms);
  void AwaitAnswer();
  std::string PlayerSetting() const;
  void LocateDone();
  void Seek(const std::string& player, int64_t seconds, const std::string& current_id,
            const platform::MusicTrackList& list);

  platform::MusicPlayerSystem* const m_players;
  std::string m_setting;
  std::string m_player;  // bus name; empty until found
  LTimer m_timer{this};
  std::shared_ptr<CMusicSyncSrc*> m_alive;
  uint64_t m_poll_id = 0;   // answers of an abandoned poll carry an older id
  bool m_awaiting = false;  // a poll waits for an answer (the timer is its deadline)
  LTicks m_poll_start{};
  uint32_t m_locates = 0;       // locates waiting for the player's answers
  bool m_play_pending = false;  // a play that waits for them

  // Polling state.
  uint32_t m_track_offset = 0;   // seconds of the track list before the current track
  uint32_t m_previous = 0;       // last value seen, for the jump rule
  int64_t m_last_reported = -1;  // last value passed to the listeners; -1 none
  std::string m_cached_track;    // track whose offset is known
  bool m_track_cached = false;
  uint32_t m_last_raw = 0;       // last position read, whole seconds
  uint32_t m_interval = kIdleMs;
  uint32_t m_phase = 0;
  uint32_t m_unchanged = 0;
};
