#include "engine/timecode/music_sync_src.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/timecode/plom_timer.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/rec_registry.h"
#include "foundation/runtime/main_loop.h"
#include "foundation/runtime/timer.h"
#include "platform/headless/headless_loop.h"
#include "platform/headless/music_player_fake.h"
#include "tests/support/manual_host.h"
#include "tests/support/timer_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace music_sync_src_test {

namespace {

using platform::headless::FakeMusicPlayers;
using Strings = std::vector<std::string>;
using Seconds = std::vector<uint32_t>;

constexpr char kPlayer[] = "org.mpris.MediaPlayer2.qvfake";

struct Rig {
  // Each millisecond: the worker's turn, the main thread's due timers, the
  // player's answers.
  void Run(uint32_t ms) {
    for (uint32_t i = 0; i < ms; ++i) {
      host.Advance(1);
      host.DeliverEvents();
      timer_support::RunDueTimers();
      players.DeliverAnswers();
    }
  }
  FakeMusicPlayers::Player& Playing(int64_t position_us) {
    FakeMusicPlayers::Player& player = players.AddPlayer(kPlayer);
    players.SetPositionUs(player, position_us);
    players.SetPlayback(player, "Playing");
    return player;
  }
  void Listen() { source.AddListener(this, &Rig::OnTime); }
  static void OnTime(void* context, CSyncSource* from) {
    auto* rig = static_cast<Rig*>(context);
    rig->heard.push_back(from->GetTime().ToUnits(1));
  }
  Seconds TakeHeard() {
    Seconds out;
    out.swap(heard);
    return out;
  }

  LHandler root;
  platform::headless::HeadlessLoop events;
  CMainLoopBase main_loop{&root, events};
  engine_test::ManualHost host;
  FakeMusicPlayers players;
  CMusicSyncSrc source{&host, &players};
  Seconds heard;
};

}  // namespace

TEST(MusicSyncSrc, FindsThePlayingPlayerSeeksItsSecondAndLocksToIt) {
  Rig rig;
  rig.Playing(10'300'000);  // the player's next second comes 700 ms from now
  rig.Listen();
  rig.Run(1);
  // The first value is a jump: heard twice, phase 1 seeks at 100 ms.
  EXPECT_EQ(rig.TakeHeard(), (Seconds{10, 10}));
  EXPECT_EQ(rig.source.PlayerName(), kPlayer);
  EXPECT_EQ(rig.source.Phase(), 1u);
  EXPECT_EQ(rig.source.Interval(), 100u);
  // The next poll reports the same second again and moves to phase 2 at half
  // the interval.
  rig.Run(100);
  EXPECT_EQ(rig.TakeHeard(), (Seconds{10}));
  EXPECT_EQ(rig.source.Phase(), 2u);
  EXPECT_EQ(rig.source.Interval(), 50u);
  // Locked: each of the player's seconds is heard once, in order, no later
  // than a second after the player reached it, with a few polls a second.
  const size_t queries_before = rig.players.queries;
  Seconds heard;
  for (int ms = 0; ms < 10'000; ++ms) {
    rig.Run(1);
    for (uint32_t second : rig.TakeHeard()) {
      heard.push_back(second);
      const int64_t player_ms = rig.players.PositionUs(*rig.players.Find(kPlayer)) / 1000;
      EXPECT_LE(second * 1000, player_ms);
      EXPECT_LT(player_ms - second * 1000, 1000 + 50);
    }
    EXPECT_EQ(rig.source.Phase(), 2u) << "at " << ms << " ms";
    EXPECT_GE(rig.source.Interval(), CMusicSyncSrc::kMinIntervalMs);
    EXPECT_LE(rig.source.Interval(), CMusicSyncSrc::kIdleMs);
  }
  EXPECT_EQ(heard, (Seconds{11, 12, 13, 14, 15, 16, 17, 18, 19, 20}));
  EXPECT_LE(rig.players.queries - queries_before, 10u * 3);
}

TEST(MusicSyncSrc, UnchangedPollsFallBackToIdle) {
  Rig rig;
  FakeMusicPlayers::Player& player = rig.Playing(0);
  player.reported_position_us = 0;  // "Playing" yet stuck at the start
  rig.Listen();
  rig.Run(1);
  EXPECT_EQ(rig.TakeHeard(), (Seconds{0, 0}));  // a jump to 0 keeps 0 as reported
  EXPECT_EQ(rig.source.Phase(), 1u);
  // Ten unchanged polls 100 ms apart keep seeking; the eleventh gives up.
  rig.Run(1000);
  EXPECT_EQ(rig.source.Phase(), 1u);
  rig.Run(100);
  EXPECT_EQ(rig.source.Phase(), 0u);
  EXPECT_EQ(rig.source.Interval(), 500u);
  // Idle, unchanged: one poll each 500 ms, nothing heard.
  size_t queries = rig.players.queries;
  rig.Run(2000);
  EXPECT_EQ(rig.players.queries - queries, 4u * 2);  // status and position (the track is known)
  EXPECT_TRUE(rig.TakeHeard().empty());
  // It moves on: seeking again, without a jump.
  player.reported_position_us = 1'000'000;
  rig.Run(500);
  EXPECT_EQ(rig.TakeHeard(), (Seconds{1}));
  EXPECT_EQ(rig.source.Phase(), 1u);
  // Locked, then stuck: two unchanged polls fall back to idle.
  player.reported_position_us = 2'000'000;
  rig.Run(100);
  EXPECT_EQ(rig.source.Phase(), 2u);
  rig.Run(3000);
  EXPECT_EQ(rig.TakeHeard(), (Seconds{2}));
  EXPECT_EQ(rig.source.Phase(), 0u);
  EXPECT_EQ(rig.source.Interval(), 500u);
}

TEST(MusicSyncSrc, BackwardJumpIsHeardTwiceAndReportedAgainAtTheNextPoll) {
  Rig rig;
  FakeMusicPlayers::Player& player = rig.Playing(20'000'000);
  rig.Listen();
  rig.Run(3000);
  rig.TakeHeard();
  player.reported_position_us = 5'000'000;  // back to 5 s, and held there
  Seconds heard;
  for (int ms = 0; ms < 1100 && heard.size() < 3; ++ms) {
    rig.Run(1);
    for (uint32_t second : rig.TakeHeard()) heard.push_back(second);
  }
  EXPECT_EQ(heard, (Seconds{5, 5, 5}));
}

// Replies another process may give, each of which fails the poll: nothing is
// heard, the source idles at 500 ms.
TEST(MusicSyncSrc, BadRepliesFailThePollAndReportNothing) {
  struct Case {
    const char* name;
    void (*spoil)(FakeMusicPlayers& players, FakeMusicPlayers::Player& player);
  };
  const Case cases[] = {
      {"wrong type", [](auto&, auto& player) { player.wrong_type = true; }},
      {"negative position", [](auto&, auto& player) { player.reported_position_us = -2'000'000; }},
      // Less than a second below 0: whole seconds alone would read it as 0.
      {"position just below 0", [](auto&, auto& player) { player.reported_position_us = -500'000; }},
      {"position past a day", [](auto&, auto& player) { player.reported_position_us = 86'400'000'000; }},
      {"huge position", [](auto&, auto& player) { player.reported_position_us = INT64_MAX; }},
      {"no metadata", [](auto&, auto& player) { player.has_metadata = false; }},
      {"paused", [](auto& players, auto& player) { players.SetPlayback(player, "Paused"); }},
      {"stopped", [](auto& players, auto& player) { players.SetPlayback(player, "Stopped"); }},
      {"track not in the list",
       [](auto&, auto& player) {
         player.offers_track_list = true;
         player.tracks = {{"/t/1", 60'000'000}, {"/t/2", 60'000'000}};
         player.current = 2;  // the list lacks the current track
       }},
      {"gone", [](auto& players, auto&) { players.RemovePlayer(kPlayer); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    c.spoil(rig.players, rig.Playing(42'000'000));
    rig.Listen();
    rig.Run(2000);
    EXPECT_TRUE(rig.TakeHeard().empty());
    EXPECT_EQ(rig.source.Phase(), 0u);
    EXPECT_EQ(rig.source.Interval(), 500u);
    EXPECT_TRUE(rig.source.IsPolling());
  }
}

TEST(MusicSyncSrc, SilentPlayerFailsEachPollAfterASecondAndTheLoopKeepsTurning) {
  Rig rig;
  FakeMusicPlayers::Player& player = rig.Playing(30'000'000);
  rig.players.SetPlayback(player, "Paused");  // what the unanswered calls will say, late
  player.silent = true;
  rig.Listen();
  // A main-thread timer of someone else keeps firing every 10 ms meanwhile.
  struct Ticker : LHandler {
    LMessage Handle(const LMessage& in) override {
      if (!in.Is(LTimer_Expire)) return LHandler::Handle(in);
      ++fired;
      timer.Start(10);
      return LMessage::Empty();
    }
    LTimer timer{this};
    int fired = 0;
  } ticker;
  ticker.timer.Start(10);
  rig.Run(1);
  EXPECT_EQ(rig.players.queries, 1u);  // the status call, unanswered
  rig.Run(999);
  EXPECT_EQ(rig.players.queries, 1u);  // still waiting: no second call on top
  // Failed after 1 s; the next attempt 500 ms later looks the player up again.
  rig.Run(500);
  EXPECT_EQ(rig.players.queries, 1u);
  EXPECT_EQ(rig.source.Interval(), 500u);
  EXPECT_TRUE(rig.source.PlayerName().empty());
  rig.Run(1);
  EXPECT_EQ(rig.players.queries, 2u);
  EXPECT_EQ(rig.source.PlayerName(), kPlayer);
  // Each attempt: 1 s of waiting, then 500 ms idle.
  rig.Run(5500);
  EXPECT_EQ(rig.players.queries, 5u);
  EXPECT_TRUE(rig.TakeHeard().empty());
  EXPECT_GE(ticker.fired, 690);
  // The player plays and wakes up while a new poll waits: the answers held
  // back come late and first ("Paused"), and belong to polls given up; only
  // the waiting poll's answer counts.
  rig.players.SetPlayback(player, "Playing");
  rig.Run(500);
  EXPECT_EQ(rig.players.queries, 6u);
  player.silent = false;
  rig.players.AnswerLate();
  rig.players.DeliverAnswers();
  Seconds heard = rig.TakeHeard();
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0], heard[1]);
}

TEST(MusicSyncSrc, PlayerThatLeavesIsFoundAgainByName) {
  Rig rig;
  rig.source.SetPlayerSetting("qvfake");
  rig.players.AddPlayer("org.mpris.MediaPlayer2.other");  // first on the bus, not the one named
  rig.Playing(8'000'000);
  rig.Listen();
  rig.Run(1);
  EXPECT_EQ(rig.source.PlayerName(), kPlayer);
  EXPECT_EQ(rig.TakeHeard(), (Seconds{8, 8}));
  rig.players.RemovePlayer(kPlayer);
  rig.Run(600);
  EXPECT_EQ(rig.source.Phase(), 0u);
  rig.TakeHeard();
  rig.Playing(50'000'000);
  rig.Run(550);
  EXPECT_EQ(rig.TakeHeard(), (Seconds{50, 50}));
}

TEST(MusicSyncSrc, ApplicationSettingNamesThePlayer) {
  RegisterFoundationSchemas();
  CAppSettings settings;
  settings.SetString(CMusicSyncSrc::kPlayerSetting, "qvfake");
  Rig rig;
  rig.players.AddPlayer("org.mpris.MediaPlayer2.other");
  rig.Playing(8'000'000);
  rig.Listen();
  rig.Run(1);
  EXPECT_EQ(rig.source.PlayerName(), kPlayer);
  EXPECT_EQ(rig.TakeHeard(), (Seconds{8, 8}));
}

TEST(MusicSyncSrc, WithoutPlayersOrListenersNothingPolls) {
  Rig rig;
  rig.Playing(1'000'000);
  rig.Run(1000);
  EXPECT_EQ(rig.players.queries, 0u);  // nobody listens
  rig.Listen();
  rig.Run(1000);
  EXPECT_GT(rig.players.queries, 0u);
  rig.source.RemoveListener(&rig, &Rig::OnTime);
  const size_t queries = rig.players.queries;
  rig.Run(2000);
  EXPECT_EQ(rig.players.queries, queries);
  EXPECT_FALSE(rig.source.IsPolling());

  CMusicSyncSrc no_bus(&rig.host, nullptr);  // no session bus
  no_bus.AddListener(&rig, &Rig::OnTime);
  rig.heard.clear();
  rig.Run(2000);
  no_bus.Play();
  no_bus.Locate(CTimeValue(30));
  no_bus.Pause();
  rig.Run(100);
  EXPECT_TRUE(rig.heard.empty());
}

namespace {

// The transport timer following source 4 drives the player.
struct TimerRig : Rig {
  TimerRig() {
    owner.timer = &timer;
    auto music = std::make_unique<CMusicSyncSrc>(&host, &players);
    player_source = music.get();
    sources.Set(CSyncSourceSet::kMusicPlayer, std::move(music));
    timer.SetSyncSource(CPlomTimer::kMusicPlayer);
  }
  // Ready at once, as a cue sheet is.
  struct Owner : LHandler {
    LMessage Handle(const LMessage& in) override {
      if (in.Is(CPlomTimer_Start)) {
        timer->Go();
        return LMessage::Empty();
      }
      return LHandler::Handle(in);
    }
    CPlomTimer* timer = nullptr;
  };
  CSyncSourceSet sources;
  CMusicSyncSrc* player_source = nullptr;
  Owner owner;
  CPlomTimer timer{&owner, &host, &sources};
};

}  // namespace

TEST(MusicSyncSrc, TransportStartStopAndLocateReachThePlayer) {
  TimerRig rig;
  FakeMusicPlayers::Player& player = rig.players.AddPlayer(kPlayer);
  rig.players.SetPositionUs(player, 3'000'000);
  rig.Run(600);  // the timer listens: the source finds the (paused) player
  EXPECT_EQ(rig.player_source->PlayerName(), kPlayer);
  rig.timer.Start();
  rig.Run(1500);
  EXPECT_EQ(player.playback, "Playing");
  EXPECT_TRUE(rig.timer.IsRunning());
  EXPECT_NEAR(static_cast<double>(rig.timer.GetTime()),
              static_cast<double>(rig.players.PositionUs(player) / 1000), 1000.0);
  rig.timer.Stop();
  rig.Run(10);
  EXPECT_EQ(player.playback, "Paused");
  rig.players.commands.clear();

  struct Case {
    int64_t locate_ms;
    int64_t offset_ms;
    const char* expected;
  };
  const Case cases[] = {
      {61'400, 0, "SetPosition /org/qv/track/1 61000000"},  // to the nearest second
      {61'500, 0, "SetPosition /org/qv/track/1 62000000"},
      {10'000, 2'000, "SetPosition /org/qv/track/1 12000000"},
      {1'000, -5'000, "SetPosition /org/qv/track/1 0"},  // clamped at 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locate_ms);
    rig.timer.SetSyncOffset(c.offset_ms);
    rig.timer.Locate(c.locate_ms);
    rig.Run(5);
    EXPECT_EQ(rig.players.commands, (Strings{"Pause", c.expected}));
    rig.players.commands.clear();
  }
}

TEST(MusicSyncSrc, PlayRightAfterLocateWaitsForTheSeek) {
  TimerRig rig;
  FakeMusicPlayers::Player& player = rig.players.AddPlayer(kPlayer);
  rig.Run(600);
  rig.timer.Locate(20'000);
  rig.timer.Start();
  rig.Run(5);
  EXPECT_EQ(rig.players.commands, (Strings{"Pause", "SetPosition /org/qv/track/1 20000000", "Play"}));
  EXPECT_EQ(player.playback, "Playing");
  // A stop before the seek was answered drops the waiting play.
  rig.players.commands.clear();
  rig.timer.Locate(5'000);
  rig.timer.Start();
  rig.timer.Stop();
  rig.Run(5);
  EXPECT_EQ(rig.players.commands, (Strings{"Pause", "Pause", "SetPosition /org/qv/track/1 5000000"}));
  EXPECT_EQ(player.playback, "Paused");
}

TEST(MusicSyncSrc, LocateWalksTheTrackListWithNextAndPrevious) {
  struct Case {
    size_t current;
    uint32_t target_s;
    Strings expected;
  };
  // Three tracks of 100, 50 and 200 s.
  const Case cases[] = {
      {0, 30, {"SetPosition /t/a 30000000"}},
      {0, 120, {"Next", "SetPosition /t/b 20000000"}},
      {0, 150, {"Next", "Next", "SetPosition /t/c 0"}},
      {2, 99, {"Previous", "Previous", "SetPosition /t/a 99000000"}},
      {1, 100, {"SetPosition /t/b 0"}},
      {1, 350, {}},  // past the end of the list: the player is left as it is
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target_s);
    Rig rig;
    FakeMusicPlayers::Player& player = rig.Playing(0);
    player.offers_track_list = true;
    player.tracks = {{"/t/a", 100'000'000}, {"/t/b", 50'000'000}, {"/t/c", 200'000'000}};
    player.current = c.current;
    rig.Listen();
    rig.Run(1);
    rig.players.commands.clear();
    CTimeValue target(30);
    target.FromUnits(c.target_s, 1);
    rig.source.Locate(target);
    rig.Run(5);
    EXPECT_EQ(rig.players.commands, c.expected);
  }
}

TEST(MusicSyncSrc, TrackListTimesCountFromTheStartOfTheList) {
  Rig rig;
  FakeMusicPlayers::Player& player = rig.Playing(7'000'000);
  player.offers_track_list = true;
  player.tracks = {{"/t/a", 100'400'000}, {"/t/b", 50'000'000}, {"/t/c", 200'000'000}};
  player.current = 2;
  rig.Listen();
  rig.Run(1);
  EXPECT_EQ(rig.TakeHeard(), (Seconds{157, 157}));  // 100 + 50 + 7 (lengths in whole seconds)
}

TEST(MusicPlayerChoice, SettingNamesThePlayer) {
  const std::vector<std::string> bus = {"org.mpris.MediaPlayer2.vlc", "org.mpris.MediaPlayer2.mpv.instance42",
                                        "org.mpris.MediaPlayer2.mpvx", "org.mpris.MediaPlayer2.qvfake"};
  struct Case {
    const char* setting;
    const char* chosen;
  };
  const Case cases[] = {
      {"", "org.mpris.MediaPlayer2.vlc"},
      {"qvfake", "org.mpris.MediaPlayer2.qvfake"},
      {"org.mpris.MediaPlayer2.qvfake", "org.mpris.MediaPlayer2.qvfake"},
      {"mpv", "org.mpris.MediaPlayer2.mpv.instance42"},
      {"mpvx", "org.mpris.MediaPlayer2.mpvx"},
      {"spotify", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::ChooseMusicPlayer(bus, c.setting), c.chosen) << c.setting;
  }
  EXPECT_EQ(platform::ChooseMusicPlayer({"org.freedesktop.DBus", ":1.5"}, ""), "");
}

}  // namespace music_sync_src_test
