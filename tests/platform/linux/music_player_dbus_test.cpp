// test-labels: interop
#include "platform/linux/music_player_dbus.h"

#include <dbus/dbus.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/timecode/music_sync_src.h"
#include "foundation/runtime/main_loop.h"
#include "foundation/threads/async.h"
#include "platform/headless/headless_loop.h"
#include "tests/support/async_support.h"
#include "tests/support/child_support.h"
#include "tests/support/private_bus.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace music_player_dbus_test {

namespace {

using Clock = std::chrono::steady_clock;
// The program named by QUORVANE_FAKE_MPRIS has to own this name: the calls below address it, and
// so does the Quit that ends it.
constexpr char kFake[] = "org.mpris.MediaPlayer2.qvfake";

// A private session bus with the fake player on it; the test process joins
// that bus.
class FakeBus {
 public:
  // The options are written as the player's command-line switches: "--playing --position-us
  // 42000000" is a player running from 42 s.
  explicit FakeBus(const std::string& options) : m_bus("QUORVANE_FAKE_MPRIS", "qvfake.log", options) {}
  ~FakeBus() {
    // Quit ends the player, and with it dbus-run-session and its bus.
    m_bus.AsClient([](DBusConnection* connection) {
      // The destructor's body runs before m_bus is destroyed, so the bus is still there to carry
      // this message.
      DBusMessage* quit = dbus_message_new_method_call(kFake, "/org/mpris/MediaPlayer2",
                                                       "org.mpris.MediaPlayer2", "Quit");
      dbus_message_set_no_reply(quit, true);
      dbus_connection_send(connection, quit, nullptr);
      // dbus_connection_send only queues the message; the flush writes it out before the
      // connection is left.
      dbus_connection_flush(connection);
      // The queue took a reference of its own, so this gives back the one from the message's
      // creation.
      dbus_message_unref(quit);
      return true;
    });
  }
  bool Up() const { return m_bus.Up(); }
  std::string Said() const { return m_bus.Said(); }
  std::vector<std::string> Log() const { return m_bus.Log(); }

 private:
  dbus_test::PrivateBus m_bus;
};

// A macro and not a function, because GTEST_SKIP and ASSERT_TRUE return from the function they
// stand in: inside a helper they would leave only the helper, and the test would run on without a
// player. It expands to two statements, so it cannot be the body of an if without braces.
#define REQUIRE_BUS(bus)                                                                        \
  if (!std::getenv("QUORVANE_FAKE_MPRIS")) GTEST_SKIP() << "QUORVANE_FAKE_MPRIS is not set"; \
  ASSERT_TRUE((bus).Up()) << "the fake player did not come up on a private bus; it said:\n" << (bus).Said()

// Tests declare this before the player system, which is given `events`; locals die in reverse
// order, so the loop outlives its user.
struct Loop {
  Loop() = default;
  // Turns the main loop until `done` or `limit` passed; answers the turns.
  template <class F>
  int RunUntil(F done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    // A return at the deadline looks like any other, so callers check their condition again
    // afterwards. The clock is read only between turns; a slow turn or a slow `done` can overrun
    // the limit.
    const auto end = Clock::now() + limit;
    int turns = 0;
    // `done` is asked before the first turn: a condition that already holds gives 0 turns.
    while (!done() && Clock::now() < end) {
      events.RunOnce(20);
      ++turns;
    }
    return turns;
  }
  // The main loop is built from the two members above it, so they must be declared first; they are
  // then also destroyed after it.
  LHandler root;
  platform::headless::HeadlessLoop events;
  CMainLoopBase main_loop{&root, events};
};

TEST(MusicPlayerDbus, WithoutASessionBusOpeningFailsWithOneLineAndLaunchesNothing) {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // Copied at once, because the pointer from getenv may not survive the changes to the environment
  // below.
  const std::string saved_address = address ? address : "";
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved_runtime = runtime ? runtime : "";
  // The usual ways to a session bus are this address and, failing it, the socket in the runtime
  // folder, so both have to be taken away.
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  setenv("XDG_RUNTIME_DIR", ::testing::TempDir().c_str(), 1);  // holds no bus socket
  Loop loop;
  std::string error;
  std::unique_ptr<platform::MusicPlayerSystem> players = platform::dbus::OpenSessionMusicPlayers(loop.events, error);
  EXPECT_EQ(players, nullptr);
  // rfind with position 0 matches only at the very start, so 0 means that the text begins with
  // this prefix.
  EXPECT_EQ(error.rfind("no session bus: ", 0), 0u) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);
  // Later tests in this process see the same environment. A variable that was empty before counts
  // as unset and ends up unset.
  if (!saved_address.empty()) setenv("DBUS_SESSION_BUS_ADDRESS", saved_address.c_str(), 1);
  if (saved_runtime.empty()) unsetenv("XDG_RUNTIME_DIR");
  else setenv("XDG_RUNTIME_DIR", saved_runtime.c_str(), 1);
}

TEST(MusicPlayerDbus, ReadsTheFakePlayersStateAndSendsItsCommands) {
  FakeBus bus("--playing --position-us 42000000");
  REQUIRE_BUS(bus);
  Loop loop;
  std::string error;
  std::unique_ptr<platform::MusicPlayerSystem> players = platform::dbus::OpenSessionMusicPlayers(loop.events, error);
  ASSERT_NE(players, nullptr) << error;

  std::optional<std::vector<std::string>> names;
  std::optional<platform::MusicPlayerStatus> status;
  std::optional<int64_t> position;
  std::optional<platform::MusicTrackList> list;
  // Counted apart from the optionals, because a failed call leaves its optional empty too and
  // would look like one not answered yet.
  int answers = 0;
  players->ListPlayers([&](auto result) { names = result; ++answers; });
  players->GetStatus(kFake, [&](auto result) { status = result; ++answers; });
  players->GetPosition(kFake, [&](auto result) { position = result; ++answers; });
  players->GetTrackList(kFake, [&](auto result) { list = result; ++answers; });
  EXPECT_EQ(answers, 0) << "answers come on a later turn of the main loop";
  loop.RunUntil([&] { return answers == 4; });
  ASSERT_EQ(answers, 4);
  ASSERT_TRUE(names);
  EXPECT_EQ(*names, (std::vector<std::string>{kFake}));
  ASSERT_TRUE(status);
  EXPECT_EQ(status->playback, "Playing");
  EXPECT_TRUE(status->has_metadata);
  EXPECT_EQ(status->track_id, "/org/qv/track/1");
  EXPECT_EQ(status->length_us, 300'000'000);
  ASSERT_TRUE(position);
  // The player runs on while the test waits, so the position is a range: from the 42 s it started
  // at to 10 s later, the default limit of RunUntil.
  EXPECT_GE(*position, 42'000'000);
  EXPECT_LT(*position, 52'000'000);
  ASSERT_TRUE(list);
  // A player without a track list still gives an answer; it is the answer that says none is
  // offered.
  EXPECT_FALSE(list->offered);

  std::vector<bool> done;
  auto count = [&](bool ok) { done.push_back(ok); };
  players->Pause(kFake, count);
  players->SetPosition(kFake, "/org/qv/track/1", 12'000'000, count);
  players->SetPosition(kFake, "not a path", 1, count);  // refused before it reaches libdbus
  players->Play(kFake, count);
  loop.RunUntil([&] { return done.size() == 4; });
  // Results are kept in the order they arrive, so the refused call must also answer in its turn,
  // third of four.
  EXPECT_EQ(done, (std::vector<bool>{true, true, false, true}));
  // Four calls leave three entries, as the refused one never got to the player. Positions travel
  // in microseconds: 12 s is 12000000.
  EXPECT_EQ(bus.Log(), (std::vector<std::string>{"Pause", "SetPosition /org/qv/track/1 12000000", "Play"}));
}

TEST(MusicPlayerDbus, SilentPlayerFailsEachCallAfterItsTimeoutWhileTheLoopTurns) {
  FakeBus bus("--silent --playing");
  REQUIRE_BUS(bus);
  Loop loop;
  std::string error;
  std::unique_ptr<platform::MusicPlayerSystem> players = platform::dbus::OpenSessionMusicPlayers(loop.events, error);
  ASSERT_NE(players, nullptr) << error;
  bool answered = false;
  // Starts with a value, so that finding it empty later proves the callback stored a failure.
  std::optional<int64_t> position = 7;
  const auto start = Clock::now();
  players->GetPosition(kFake, [&](auto result) { position = result; answered = true; });
  const auto call_took = Clock::now() - start;
  const int turns = loop.RunUntil([&] { return answered; });
  const auto waited = Clock::now() - start;
  ASSERT_TRUE(answered);
  EXPECT_FALSE(position);
  EXPECT_LT(call_took, std::chrono::milliseconds(100)) << "the call itself never waits";
  // The 50 ms allow for a timer that fires a little early.
  EXPECT_GE(waited, std::chrono::milliseconds(platform::kMusicCallTimeoutMs - 50));
  // A backend that blocked for the whole timeout would use up the wait in a turn or so.
  EXPECT_GE(turns, 5) << "the main loop kept turning meanwhile";
}

TEST(MusicPlayerDbus, RepliesOfTheWrongTypeFailAndAMissingPlayerFails) {
  // Position as a string and PlaybackStatus as a number; or no PlaybackStatus.
  for (const char* spoil : {"--wrong-types", "--no-status"}) {
    SCOPED_TRACE(spoil);
    FakeBus bus(std::string(spoil) + " --playing");
    REQUIRE_BUS(bus);
    Loop loop;
    std::string error;
    std::unique_ptr<platform::MusicPlayerSystem> players =
        platform::dbus::OpenSessionMusicPlayers(loop.events, error);
    ASSERT_NE(players, nullptr) << error;
    int answers = 0;
    // All three results start filled, so an empty one can only come from a failed answer.
    std::optional<platform::MusicPlayerStatus> status{platform::MusicPlayerStatus{}};
    std::optional<int64_t> position = 1, missing = 1;
    players->GetStatus(kFake, [&](auto result) { status = result; ++answers; });
    players->GetPosition(kFake, [&](auto result) { position = result; ++answers; });
    players->GetPosition("org.mpris.MediaPlayer2.absent", [&](auto result) { missing = result; ++answers; });
    loop.RunUntil([&] { return answers == 3; });
    ASSERT_EQ(answers, 3);
    EXPECT_FALSE(status);
    // Only "--wrong-types" spoils Position; with "--no-status" it still reads well, which shows
    // that one bad property does not fail the other call.
    EXPECT_EQ(position.has_value(), std::string(spoil) != "--wrong-types");
    EXPECT_FALSE(missing);
  }
}

// The whole path: the music source polls the fake player through the real
// backend, follows its position and passes the transport on.
TEST(MusicPlayerDbus, MusicSourceFollowsTheFakePlayer) {
  FakeBus bus("--playing --position-us 5000000");
  REQUIRE_BUS(bus);
  Loop loop;
  std::string error;
  std::unique_ptr<platform::MusicPlayerSystem> players = platform::dbus::OpenSessionMusicPlayers(loop.events, error);
  ASSERT_NE(players, nullptr) << error;
  async_test::CountingHost host;
  CMusicSyncSrc source(&host, players.get());
  std::vector<uint32_t> heard;
  struct Listener {
    static void OnTime(void* context, CSyncSource* from) {
      // One unit a second, so these are whole seconds: a player at 5000000 microseconds is heard
      // as 5.
      static_cast<std::vector<uint32_t>*>(context)->push_back(from->GetTime().ToUnits(1));
    }
  };
  source.AddListener(&heard, &Listener::OnTime);
  // The first value (a jump: twice), then the player's next second.
  loop.RunUntil([&] { return heard.size() >= 3; });
  ASSERT_GE(heard.size(), 3u);
  EXPECT_EQ(heard[0], heard[1]);
  EXPECT_GE(heard[0], 5u);
  EXPECT_LE(heard[0], 7u);  // the player started moments ago
  EXPECT_GE(heard[2], heard[0]);
  EXPECT_EQ(source.PlayerName(), kFake);

  source.Pause();
  CTimeValue target(30);
  // 20 units at one a second is 20 s, which the player must receive as 20000000 microseconds.
  target.FromUnits(20, 1);
  source.Locate(target);
  source.Play();
  // The commands reach another process, so its log is read again after each turn until all three
  // are in.
  loop.RunUntil([&] { return bus.Log().size() >= 3; });
  EXPECT_EQ(bus.Log(), (std::vector<std::string>{"Pause", "SetPosition /org/qv/track/1 20000000", "Play"}));
  // Playing on from 20 s: the source follows.
  heard.clear();
  loop.RunUntil([&] { return !heard.empty() && heard.back() >= 21; }, std::chrono::seconds(5));
  ASSERT_FALSE(heard.empty());
  // The list was emptied after the jump, so its first value must be the target and not a time from
  // before it.
  EXPECT_EQ(heard.front(), 20u);
  // `heard` is declared after the source and dies before it, so the source must let go of the
  // pointer first.
  source.RemoveListener(&heard, &Listener::OnTime);
}

// The name goes into the shell command unquoted, so it must be a plain program name. `command -v`
// exits with 0 when the shell finds it.
bool Installed(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// A real player: mpv with its MPRIS plug-in, playing a generated tone.
TEST(MusicPlayerDbus, MpvIsFollowedAndPlaysPausesAndSeeksWithTheSource) {
  if (!Installed("mpv") || !Installed("sox") || !Installed("playerctl"))
    GTEST_SKIP() << "mpv, sox or playerctl is not installed (scripts/install-deps.sh installs them)";
  // mpv loads scripts from this folder by itself, which is why its command line below does not
  // name the plug-in.
  if (access("/etc/mpv/scripts/mpris.so", R_OK) != 0)
    GTEST_SKIP() << "mpv's MPRIS plug-in (mpv-mpris) is not installed";
  FakeBus bus("");  // the private bus; mpv joins it beside the fake player
  REQUIRE_BUS(bus);
  const std::string tone = std::string(::testing::TempDir()) + "qv_tone.wav";
  // 30 s of tone leave 10 s to play after the jump to 20 s.
  ASSERT_EQ(std::system(("sox -n " + tone + " synth 30 sine 440").c_str()), 0);
  // Started after the bus, so that it inherits the bus's address. `exec` puts mpv in the place of
  // the shell, and the null output keeps time without a sound card.
  child_test::Child mpv("exec mpv --no-video --ao=null --no-terminal " + tone);
  Loop loop;
  std::string error;
  std::unique_ptr<platform::MusicPlayerSystem> players = platform::dbus::OpenSessionMusicPlayers(loop.events, error);
  ASSERT_NE(players, nullptr) << error;
  async_test::CountingHost host;
  // The fake player is on the same bus, so the source is told which one to follow.
  CMusicSyncSrc source(&host, players.get(), "mpv");
  std::vector<uint32_t> heard;
  struct Listener {
    static void OnTime(void* context, CSyncSource* from) {
      static_cast<std::vector<uint32_t>*>(context)->push_back(from->GetTime().ToUnits(1));
    }
  };
  source.AddListener(&heard, &Listener::OnTime);
  // Followed: the time rises with the player's, about one a second (mpv may
  // take a minute to start on a loaded machine).
  loop.RunUntil([&] { return !heard.empty() && heard.back() >= 3; }, std::chrono::seconds(90));
  ASSERT_FALSE(heard.empty()) << "mpv was not followed";
  // mpv may add an instance suffix to its bus name, so only the start is compared.
  EXPECT_EQ(source.PlayerName().rfind("org.mpris.MediaPlayer2.mpv", 0), 0u) << source.PlayerName();
  EXPECT_GE(heard.back(), 3u);

  source.Pause();
  CTimeValue target(30);
  target.FromUnits(20, 1);
  source.Locate(target);
  // A second witness: playerctl asks mpv directly and not through the backend under test. If it
  // fails the answer is empty, which atof below turns into 0, outside the accepted range.
  auto playerctl = [](const char* what) {
    std::string command = "playerctl -p mpv ";
    command.append(what).append(" 2>/dev/null");
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char line[128];
      // fgets keeps the line break, hence "Paused\n" in the comparisons.
      if (std::fgets(line, sizeof line, pipe)) out = line;
      pclose(pipe);
    }
    return out;
  };
  std::string status;
  double position = 0;
  // Pause and seek take effect in mpv some time later, so both are asked for again on every pass
  // and must hold in the same one.
  loop.RunUntil(
      [&] {
        status = playerctl("status");
        position = std::atof(playerctl("position").c_str());
        return status == "Paused\n" && position >= 19.0 && position <= 21.0;
      },
      std::chrono::seconds(60));
  EXPECT_EQ(status, "Paused\n");
  EXPECT_GE(position, 19.0);  // mpv lands within a second of the target
  EXPECT_LE(position, 21.0);
  // Emptied before Play, so that the first value kept belongs to the restart at 20 s.
  heard.clear();
  source.Play();
  loop.RunUntil([&] { return !heard.empty() && heard.back() >= 21; }, std::chrono::seconds(60));
  EXPECT_EQ(playerctl("status"), "Playing\n");
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.front(), 20u);
  EXPECT_GE(heard.back(), 21u);
  source.RemoveListener(&heard, &Listener::OnTime);
}

}  // namespace

}  // namespace music_player_dbus_test
