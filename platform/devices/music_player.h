// The desktop's music players, as the music sync source sees them: the
// players on the session bus by their bus names (MPRIS,
// "org.mpris.MediaPlayer2.<name>"); per player its position, playback state
// and current track, its optional track list, and the transport commands.
// Every call is asynchronous: it returns at once, and its answer runs later
// on the main thread, exactly once, with the result or with a failure (no
// bus, no such player, a reply of the wrong type, no reply within
// kMusicCallTimeoutMs). Calls to one player are sent in the order they were
// made. Positions and lengths are the player's microseconds; the backend
// checks the types of a reply, the caller judges its values.
// The Linux backend speaks D-Bus on a connection thread of its own; tests
// script the fake of the headless backend.
// Threads: main thread only (calls and answers).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr uint32_t kMusicCallTimeoutMs = 1000;  // a player that does not answer by then has failed the call
inline constexpr std::string_view kMprisNamePrefix = "org.mpris.MediaPlayer2.";

// A player's state as one reply gives it.
struct MusicPlayerStatus {
  std::string playback;        // "Playing", "Paused" or "Stopped"
  bool has_metadata = false;   // false when the player gave no Metadata
  std::string track_id;        // mpris:trackid; empty when absent
  int64_t length_us = -1;      // mpris:length; -1 when absent
};

struct MusicTrack {
  std::string id;
  int64_t length_us = -1;  // -1 when the player does not know it
};

// The player's play list in order, when it offers one (the optional TrackList).
struct MusicTrackList {
  bool offered = false;
  std::vector<MusicTrack> tracks;
};

class MusicPlayerSystem {
 public:
  template <class T>
  using Answer = std::function<void(std::optional<T> result)>;  // no value: the call failed
  using Done = std::function<void(bool ok)>;

  MusicPlayerSystem() = default;
  virtual ~MusicPlayerSystem() = default;
  MusicPlayerSystem(const MusicPlayerSystem&) = delete;
  MusicPlayerSystem& operator=(const MusicPlayerSystem&) = delete;

  // The bus names of the players present, in the bus's order.
  virtual void ListPlayers(Answer<std::vector<std::string>> answer) = 0;
  virtual void GetStatus(std::string_view player, Answer<MusicPlayerStatus> answer) = 0;
  virtual void GetPosition(std::string_view player, Answer<int64_t> answer) = 0;
  virtual void GetTrackList(std::string_view player, Answer<MusicTrackList> answer) = 0;

  // Transport commands; `done` may be empty.
  virtual void Play(std::string_view player, Done done) = 0;
  virtual void Pause(std::string_view player, Done done) = 0;
  virtual void Next(std::string_view player, Done done) = 0;
  virtual void Previous(std::string_view player, Done done) = 0;
  // Moves within the track `track_id`; a player ignores it for another track.
  virtual void SetPosition(std::string_view player, std::string_view track_id, int64_t position_us,
                           Done done) = 0;
};

// The player a setting names among the bus names present: the setting is a
// bus name or its last part ("mpv"), and also matches a numbered instance
// ("org.mpris.MediaPlayer2.mpv.instance42"); an empty setting takes the
// first player. Empty when none matches.
std::string ChooseMusicPlayer(const std::vector<std::string>& players, std::string_view setting);

}  // namespace platform
