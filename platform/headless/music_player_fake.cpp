#include "platform/headless/music_player_fake.h"

#include <algorithm>
#include <memory>

#include "platform/system/clock.h"

namespace platform::headless {

FakeMusicPlayers::Player& FakeMusicPlayers::AddPlayer(std::string_view name) {
  auto player = std::make_unique<Player>();
  player->name = name;
  player->since_ms = MonotonicMs();
  m_players.push_back(std::move(player));
  return *m_players.back();
}

void FakeMusicPlayers::RemovePlayer(std::string_view name) {
  std::erase_if(m_players, [&](const auto& player) { return player->name == name; });
}

FakeMusicPlayers::Player* FakeMusicPlayers::Find(std::string_view name) {
  for (const auto& player : m_players) {
    if (player->name == name) return player.get();
  }
  return nullptr;
}

int64_t FakeMusicPlayers::PositionUs(const Player& player) const {
  if (player.playback != "Playing") return player.position_us;
  return player.position_us + static_cast<int64_t>(MonotonicMs() - player.since_ms) * 1000;
}

void FakeMusicPlayers::SetPositionUs(Player& player, int64_t position_us) {
  player.position_us = position_us;
  player.since_ms = MonotonicMs();
}

void FakeMusicPlayers::SetPlayback(Player& player, std::string_view playback) {
  SetPositionUs(player, PositionUs(player));
  player.playback = playback;
}

size_t FakeMusicPlayers::DeliverAnswers() {
  size_t ran = 0;
  // Answers may make further calls; those run in this delivery too, as a
  // quick player would answer them within the same turn.
  for (int round = 0; round < 64 && !m_answers.empty(); ++round) {
    std::vector<std::function<void()>> answers;
    answers.swap(m_answers);
    for (auto& answer : answers) {
      answer();
      ++ran;
    }
  }
  return ran;
}

void FakeMusicPlayers::AnswerLate() {
  for (auto& answer : m_unanswered) m_answers.push_back(std::move(answer));
  m_unanswered.clear();
}

void FakeMusicPlayers::Queue(Player* player, std::function<void()> answer) {
  if (player && player->silent) {
    m_unanswered.push_back(std::move(answer));
  } else {
    m_answers.push_back(std::move(answer));
  }
}

void FakeMusicPlayers::ListPlayers(Answer<std::vector<std::string>> answer) {
  std::vector<std::string> names;
  for (const auto& player : m_players) names.push_back(player->name);
  Queue(nullptr, [answer = std::move(answer), names = std::move(names)] { answer(names); });
}

void FakeMusicPlayers::GetStatus(std::string_view name, Answer<MusicPlayerStatus> answer) {
  ++queries;
  Player* player = Find(name);
  std::optional<MusicPlayerStatus> status;
  if (player && !player->wrong_type) {
    status.emplace();
    status->playback = player->playback;
    status->has_metadata = player->has_metadata;
    if (player->has_metadata) {
      if (player->offers_track_list && player->current < player->tracks.size()) {
        status->track_id = player->tracks[player->current].id;
        status->length_us = player->tracks[player->current].length_us;
      } else if (!player->offers_track_list) {
        status->track_id = player->track_id;
        status->length_us = player->length_us;
      }
    }
  }
  Queue(player, [answer = std::move(answer), status] { answer(status); });
}

void FakeMusicPlayers::GetPosition(std::string_view name, Answer<int64_t> answer) {
  ++queries;
  Player* player = Find(name);
  std::optional<int64_t> position;
  if (player && !player->wrong_type) {
    position = player->reported_position_us.value_or(PositionUs(*player));
  }
  Queue(player, [answer = std::move(answer), position] { answer(position); });
}

void FakeMusicPlayers::GetTrackList(std::string_view name, Answer<MusicTrackList> answer) {
  ++queries;
  Player* player = Find(name);
  std::optional<MusicTrackList> list;
  if (player && !player->wrong_type) {
    list.emplace();
    list->offered = player->offers_track_list;
    if (player->offers_track_list) list->tracks = player->tracks;
  }
  Queue(player, [answer = std::move(answer), list = std::move(list)] { answer(list); });
}

void FakeMusicPlayers::Command(std::string_view name, std::string text, Done done,
                               const std::function<bool(Player&)>& act) {
  commands.push_back(std::move(text));
  Player* player = Find(name);
  const bool ok = player && act(*player);
  if (done) {
    Queue(player, [done = std::move(done), ok] { done(ok); });
  }
}

void FakeMusicPlayers::Play(std::string_view name, Done done) {
  Command(name, "Play", std::move(done), [this](Player& player) {
    SetPlayback(player, "Playing");
    return true;
  });
}

void FakeMusicPlayers::Pause(std::string_view name, Done done) {
  Command(name, "Pause", std::move(done), [this](Player& player) {
    SetPlayback(player, "Paused");
    return true;
  });
}

void FakeMusicPlayers::Next(std::string_view name, Done done) {
  Command(name, "Next", std::move(done), [this](Player& player) {
    if (!player.offers_track_list || player.current + 1 >= player.tracks.size()) return false;
    ++player.current;
    SetPositionUs(player, 0);
    return true;
  });
}

void FakeMusicPlayers::Previous(std::string_view name, Done done) {
  Command(name, "Previous", std::move(done), [this](Player& player) {
    if (!player.offers_track_list || player.current == 0) return false;
    --player.current;
    SetPositionUs(player, 0);
    return true;
  });
}

void FakeMusicPlayers::SetPosition(std::string_view name, std::string_view track_id,
                                   int64_t position_us, Done done) {
  Command(name, "SetPosition " + std::string(track_id) + " " + std::to_string(position_us),
          std::move(done), [this, track_id, position_us](Player& player) {
            const bool listed = player.offers_track_list && player.current < player.tracks.size();
            const std::string& current = listed ? player.tracks[player.current].id : player.track_id;
            const int64_t length = listed ? player.tracks[player.current].length_us : player.length_us;
            // As MPRIS asks: a stale track id or a position past the end is ignored.
            if (track_id != current || position_us < 0 || position_us > length) return false;
            SetPositionUs(player, position_us);
            return true;
          });
}

}  // namespace platform::headless
