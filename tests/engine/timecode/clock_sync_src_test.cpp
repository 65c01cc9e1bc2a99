#include "engine/timecode/clock_sync_src.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/manual_host.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace clock_sync_src_test {

namespace {

// A clock whose time of day the test sets, counting its readings; the
// source's listener records the host tick and the hundredths it heard.
struct Rig {
  Rig() { start = host.Now(); }
  static void Heard(void* context, CSyncSource* from) {
    Rig& rig = *static_cast<Rig*>(context);
    rig.heard.push_back({rig.host.Now() - rig.start, from->GetTime().ToUnits(100)});
  }
  CTimeValue Read() {
    ++reads;
    CTimeValue time(100);
    time.FromUnits(hundredths, 100);
    return time;
  }
  struct Note {
    uint32_t at_ms;
    uint32_t hundredths;
    bool operator==(const Note&) const = default;
  };

  engine_test::ManualHost host;
  uint32_t start = 0;
  uint32_t hundredths = 360000;  // 01:00:00.00
  int reads = 0;
  std::vector<Note> heard;
  CClockSyncSrc source{&host, [this] { return Read(); }};
};

using Notes = std::vector<Rig::Note>;

TEST(ClockSyncSrc, ListenersHearTheTimeAtMostTwiceASecondAndOnlyWhenItChanged) {
  Rig rig;
  rig.source.AddListener(&rig, &Rig::Heard);
  rig.host.Advance(1);  // the first reading comes at once
  rig.hundredths += 50;
  rig.host.Advance(500);
  rig.hundredths += 50;
  rig.host.Advance(500);
  EXPECT_EQ(rig.heard, (Notes{{1, 360000}, {501, 360050}, {1001, 360100}}));
  // A clock that stands still is read on, but nobody hears it again.
  rig.heard.clear();
  rig.reads = 0;
  rig.host.Advance(2000);
  EXPECT_EQ(rig.reads, 4);
  EXPECT_TRUE(rig.heard.empty());
  // A change is heard at the next reading, 500 ms after the one before.
  rig.hundredths = 360001;
  rig.host.Advance(499);
  EXPECT_TRUE(rig.heard.empty());
  rig.host.Advance(1);
  EXPECT_EQ(rig.heard, (Notes{{3501, 360001}}));
  rig.source.RemoveListener(&rig, &Rig::Heard);
}

TEST(ClockSyncSrc, TheFirstListenerStartsTheClockAndTheLastStopsIt) {
  Rig rig;
  int other = 0;
  const CSyncSource::Listener quiet = [](void*, CSyncSource*) {};
  rig.host.Advance(2000);
  EXPECT_EQ(rig.reads, 0) << "nobody listens";
  rig.source.AddListener(&rig, &Rig::Heard);
  rig.host.Advance(1);
  EXPECT_EQ(rig.reads, 1);
  rig.host.Advance(300);
  rig.source.AddListener(&other, quiet);  // a second listener does not restart it
  rig.host.Advance(199);
  EXPECT_EQ(rig.reads, 1);
  rig.host.Advance(1);
  EXPECT_EQ(rig.reads, 2);
  rig.source.RemoveListener(&rig, &Rig::Heard);
  rig.host.Advance(1000);
  EXPECT_EQ(rig.reads, 4) << "one listener is left";
  rig.source.RemoveListener(&other, quiet);
  rig.host.Advance(2000);
  EXPECT_EQ(rig.reads, 4);
  // Back again: read at once.
  rig.source.AddListener(&other, quiet);
  rig.host.Advance(1);
  EXPECT_EQ(rig.reads, 5);
  rig.source.RemoveListener(&other, quiet);
}

// The wall clock in a zone half an hour off the hour, where a reading in
// universal time or a lost zone shows.
TEST(ClockSyncSrc, TheTimeOfDayIsLocalInHundredths) {
  const char* saved = getenv("TZ");
  const std::string saved_zone = saved ? saved : "";
  setenv("TZ", "<+0530>-5:30", 1);
  tzset();
  CTimeValue local;
  time_t before = 0;
  time_t after = 0;
  for (int attempt = 0; attempt < 3 && (attempt == 0 || before != after); ++attempt) {
    before = time(nullptr);
    local = CClockSyncSrc::LocalTimeOfDay();
    after = time(nullptr);
  }
  if (saved) {
    setenv("TZ", saved_zone.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  ASSERT_EQ(before, after) << "the second changed during every reading";
  const uint32_t expected_seconds = static_cast<uint32_t>((before + 5 * 3600 + 30 * 60) % 86400);
  EXPECT_EQ(local.Rate(), 100u);
  EXPECT_EQ(local.Hours() * 3600 + local.Minutes() * 60 + local.Seconds(), expected_seconds);
  EXPECT_LT(local.Frames(), 100u);
}

}  // namespace

}  // namespace clock_sync_src_test
