// A music player system for tests: players the test adds by bus name, each
// with a position that runs with the injectable clock while it plays, a
// playback state, a current track and, when offered, a track list. Calls
// queue their answers, which DeliverAnswers runs (the main thread's turn);
// a player can be made silent (it never answers) or made to give replies of
// the wrong type (every query fails). Transport commands act at once and are
// recorded as text: "Play", "Pause", "Next", "Previous",
// "SetPosition <track> <us>".
// Threads: the test's thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/devices/music_player.h"

namespace platform::headless {

class FakeMusicPlayers final : public MusicPlayerSystem {
 public:
  struct Player {
    std::string name;
    std::string playback = "Paused";
    bool has_metadata = true;
    std::string track_id = "/org/qv/track/1";  // without a track list
    int64_t length_us = 300'000'000;
    bool offers_track_list = false;
    std::vector<MusicTrack> tracks;  // with a track list; the current one is at `current`
    size_t current = 0;
    bool silent = false;      // takes every call and never answers
    bool wrong_type = false;  // every query fails as a reply of the wrong type would
    std::optional<int64_t> reported_position_us;  // when set, GetPosition answers this instead

    int64_t position_us = 0;  // at since_ms
    uint64_t since_ms = 0;
  };

  // A paused player at position 0; the reference stays valid until it is removed.
  Player& AddPlayer(std::string_view name);
  void RemovePlayer(std::string_view name);
  Player* Find(std::string_view name);

  // The position now (it runs with the clock while the player plays).
  int64_t PositionUs(const Player& player) const;
  void SetPositionUs(Player& player, int64_t position_us);
  void SetPlayback(Player& player, std::string_view playback);

  // Runs the answers queued so far, and those their callers queue meanwhile;
  // answers how many ran.
  size_t DeliverAnswers();
  size_t PendingAnswers() const noexcept { return m_answers.size(); }
  // A silent player wakes up: the answers it held back come now, late.
  void AnswerLate();

  std::vector<std::string> commands;
  size_t queries = 0;  // status, position and track list calls made

  void ListPlayers(Answer<std::vector<std::string>> answer) override;
  void GetStatus(std::string_view player, Answer<MusicPlayerStatus> answer) override;
  void GetPosition(std::string_view player, Answer<int64_t> answer) override;
  void GetTrackList(std::string_view player, Answer<MusicTrackList> answer) override;
  void Play(std::string_view player, Done done) override;
  void Pause(std::string_view player, Done done) override;
  void Next(std::string_view player, Done done) override;
  void Previous(std::string_view player, Done done) override;
  void SetPosition(std::string_view player, std::string_view track_id, int64_t position_us,
                   Done done) override;

 private:
  void Queue(Player* player, std::function<void()> answer);
  void Command(std::string_view player, std::string text, Done done,
               const std::function<bool(Player&)>& act);
  std::vector<std::unique_ptr<Player>> m_players;
  std::vector<std::function<void()>> m_answers;
  std::vector<std::function<void()>> m_unanswered;  // kept so the callers' captures live on
};

}  // namespace platform::headless
