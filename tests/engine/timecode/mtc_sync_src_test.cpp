#include "engine/timecode/mtc_sync_src.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/midi/midi_client.h"
#include "engine/timecode/plom_timer.h"
#include "foundation/runtime/main_loop.h"
#include "foundation/text/text_stream.h"
#include "platform/headless/headless_loop.h"
#include "platform/headless/midi_headless.h"
#include "tests/support/manual_host.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace mtc_sync_src_test {

namespace {

using Bytes = std::vector<uint8_t>;
using Packets = std::vector<Bytes>;
using Times = std::vector<std::string>;

std::string Text(const CTimeValue& value) {
  char buffer[32];
  LCharBufSink out(buffer, sizeof buffer);
  value.Format(out);
  return std::to_string(value.Rate()) + " " + std::string(out.View());
}

// The eight quarter-frame data bytes of a time, piece 0 first.
Bytes Pieces(uint32_t h, uint32_t m, uint32_t s, uint32_t f, uint32_t rate_code) {
  const uint32_t nibbles[8] = {f & 15, f >> 4, s & 15, s >> 4,
                               m & 15, m >> 4, h & 15, (h >> 4) | rate_code << 1};
  Bytes bytes;
  for (uint32_t piece = 0; piece < 8; ++piece) bytes.push_back(static_cast<uint8_t>(piece << 4 | nibbles[piece]));
  return bytes;
}

Bytes Reversed(Bytes bytes) {
  std::reverse(bytes.begin(), bytes.end());
  return bytes;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// One quarter-frame message a packet, as the sequencer hands them over.
Packets QuarterFrames(const Bytes& data) {
  Packets packets;
  for (uint8_t byte : data) packets.push_back({0xF1, byte});
  return packets;
}

// A MIDI source "DAW" on a fake system, the source connected to it, and the
// times its listener heard on the worker.
struct Rig {
  Rig() {
    system.PlugSource("DAW");
    source.AddListener(this, &Rig::Heard);
  }
  static void Heard(void* context, CSyncSource* from) {
    static_cast<Rig*>(context)->heard.push_back(Text(from->GetTime()));
  }
  // Feeds the packets on this thread (the MIDI thread's part), then lets the
  // worker run.
  Times Feed(const Packets& packets, std::string_view from = "DAW") {
    system.Feed(from, packets);
    host.Advance(1);
    Times out = heard;
    heard.clear();
    return out;
  }

  platform::headless::FakeMidiSystem system;
  CMidiClient client{"Quorvane", &system};
  engine_test::ManualHost host;
  CMtcSyncSrc source{&host};
  Times heard;
};

TEST(MtcSyncSrc, QuarterFramesThroughThePortGiveTimesPlusTwoFrames) {
  const Bytes a = Pieces(1, 2, 3, 4, 1);
  const Bytes b = Pieces(1, 2, 3, 6, 1);
  const Bytes c = Pieces(1, 2, 3, 8, 1);
  const Bytes rate24 = Pieces(10, 0, 0, 22, 0);
  const Bytes drop = Pieces(0, 0, 59, 28, 2);
  const Bytes rate30 = Pieces(23, 59, 59, 29, 3);
  const Bytes late = Pieces(24, 0, 0, 0, 1);
  const Bytes repeated = {a[0], a[1], a[2], a[2], a[3], a[4], a[5], a[6], a[7], b[0]};
  const struct {
    const char* what;
    Packets packets;
    Times heard;
  } kCases[] = {
      {"forward 0..7, 0", QuarterFrames(Join({a, {b[0]}})), {"25 01:02:03:06"}},
      {"reverse 7..0: the time with its piece 0", QuarterFrames(Reversed(a)), {"25 01:02:03:06"}},
      {"rate code 0", QuarterFrames(Join({rate24, {rate24[0]}})), {"24 10:00:01:00"}},
      {"rate code 2 gives 29", QuarterFrames(Join({drop, {drop[0]}})), {"29 00:01:00:02"}},
      {"rate code 3 wraps the day", QuarterFrames(Join({rate30, {rate30[0]}})), {"30 00:00:00:01"}},
      {"a repeated piece starts the run again", QuarterFrames(repeated), {}},
      {"a stream starting at piece 1 waits for a whole run",
       QuarterFrames(Join({Bytes(a.begin() + 1, a.end()), b, {c[0]}})),
       {"25 01:02:03:08"}},
      {"hours 24 is dropped", QuarterFrames(Join({late, {late[0]}})), {}},
      {"other messages are not quarter frames",
       {{0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x21, 0x02, 0x03, 0x04, 0xF7},  // full frame 01:02:03:04 at 25
        {0xF2, 0x00, 0x10},
        {0xF3, 0x00},
        {0x90, 0x10, 0x40}},
       {}},
  };
  for (const auto& row : kCases) {
    Rig rig;
    ASSERT_TRUE(rig.source.Connect("DAW")) << row.what;
    EXPECT_EQ(rig.Feed(row.packets), row.heard) << row.what;
  }
}

TEST(MtcSyncSrc, TimesBeforeTheWorkerRunsAreHeardOnceWithTheLatest) {
  Rig rig;
  ASSERT_TRUE(rig.source.Connect("DAW"));
  Bytes stream;
  for (uint32_t frame = 0; frame <= 6; frame += 2) {
    const Bytes sequence = Pieces(0, 0, 1, frame, 3);
    stream.insert(stream.end(), sequence.begin(), sequence.end());
  }
  stream.push_back(Pieces(0, 0, 1, 8, 3)[0]);
  // Four times complete before the worker's turn: one notification, the last.
  rig.system.Feed("DAW", QuarterFrames(stream));
  EXPECT_EQ(rig.Feed({}), (Times{"30 00:00:01:08"}));
  EXPECT_EQ(rig.Feed({}), Times{});
  // The next time is posted again.
  const Bytes last = Pieces(0, 0, 1, 8, 3);
  EXPECT_EQ(rig.Feed(QuarterFrames(Join({Bytes(last.begin() + 1, last.end()), {Pieces(0, 0, 1, 10, 3)[0]}}))),
            (Times{"30 00:00:01:10"}));
}

TEST(MtcSyncSrc, ConnectFollowsOneSourceAndDisconnectForgetsTheRun) {
  Rig rig;
  rig.system.PlugSource("Other");
  EXPECT_FALSE(rig.source.Connect("Missing"));
  ASSERT_TRUE(rig.source.Connect("DAW"));
  EXPECT_TRUE(rig.source.Connect("Other")) << "already connected to a source that is there";
  EXPECT_EQ(rig.system.Feed("Other", QuarterFrames(Pieces(1, 0, 0, 0, 3))), 0);

  const Bytes a = Pieces(1, 2, 3, 4, 3);
  const Bytes b = Pieces(1, 2, 3, 6, 3);
  // Half a run, then the port is parted and joined again: the run starts over.
  EXPECT_EQ(rig.Feed(QuarterFrames(Bytes(a.begin(), a.begin() + 5))), Times{});
  rig.source.Disconnect();
  EXPECT_FALSE(rig.source.IsConnected());
  EXPECT_EQ(rig.system.Feed("DAW", QuarterFrames(a)), 0);
  ASSERT_TRUE(rig.source.Connect("DAW"));
  EXPECT_EQ(rig.Feed(QuarterFrames(Join({Bytes(a.begin() + 5, a.end()), {b[0]}}))), Times{});
  EXPECT_EQ(rig.Feed(QuarterFrames(Join({Bytes(b.begin() + 1, b.end()), {a[0]}}))), (Times{"30 01:02:03:08"}));
  // Unplugged half-way through a run, it is no longer connected; joined to
  // another source, the run starts over there.
  EXPECT_EQ(rig.Feed(QuarterFrames(Bytes(a.begin() + 1, a.begin() + 5))), Times{});
  rig.system.UnplugSource("DAW");
  EXPECT_FALSE(rig.source.IsConnected());
  EXPECT_FALSE(rig.source.Connect("DAW"));
  ASSERT_TRUE(rig.source.Connect("Other"));
  EXPECT_EQ(rig.Feed(QuarterFrames(Join({Bytes(a.begin() + 5, a.end()), {b[0]}})), "Other"), Times{});
  EXPECT_EQ(rig.Feed(QuarterFrames(Join({Bytes(b.begin() + 1, b.end()), {a[0]}})), "Other"),
            (Times{"30 01:02:03:08"}));
}

// The sequencer hands over only whole messages, so a quarter frame whose data
// byte is a status byte never comes through the fake port; a backend that
// let one through must not have it taken as a piece.
TEST(MtcSyncSrc, AQuarterFrameWithAByteOf0x80OrMoreIsIgnored) {
  Rig rig;
  const Bytes a = Pieces(1, 2, 3, 4, 1);
  const auto put = [&](uint8_t data) {
    MidiInEvent event;
    event.status = 0xF1;
    event.data1 = data;
    rig.source.PutEvent(event);
  };
  for (size_t i = 0; i < 4; ++i) put(a[i]);
  put(0x95);  // piece 1 by its low bits: would break the run
  put(0xC4);
  for (size_t i = 4; i < 8; ++i) put(a[i]);
  put(Pieces(1, 2, 3, 6, 1)[0]);
  EXPECT_EQ(rig.Feed({}), (Times{"25 01:02:03:06"}));
}

// A transport timer following the source, ready as soon as it is started
// (as a cue sheet is), with the stream of a DAW at 25 frames a second paced
// by the injected clock: a quarter frame every 10 ms.
class Owner : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    if (in.Is(CPlomTimer_Start)) {
      ++starts;
      timer->Go();
    } else if (in.Is(CPlomTimer_Located)) {
      ++locates;
    } else if (!in.Is(CPlomTimer_Stop) && !in.Is(CPlomTimer_Time)) {
      return LHandler::Handle(in);
    }
    return LMessage::Empty();
  }
  CPlomTimer* timer = nullptr;
  int starts = 0;
  int locates = 0;
};

// A transport timer following the source from the set (by its stored
// number), ready as soon as it is started (as a cue sheet is), and the
// stream of a DAW at 25 frames a second paced by the injected clock: a
// quarter frame every 10 ms.
struct FollowRig {
  FollowRig() {
    system.PlugSource("DAW");
    auto made = std::make_unique<CMtcSyncSrc>(&host);
    source = made.get();
    sources.Set(CSyncSourceSet::kMidiTimecode, std::move(made));
    EXPECT_TRUE(source->Connect("DAW"));
    owner.timer = &timer;
    timer.SetSyncSource(CPlomTimer::kMidiTimecode);
  }
  ~FollowRig() { timer.SetSyncSource(CPlomTimer::kInternal); }

  // Sends the eight quarter frames of the sequence that starts at `frame`
  // (25 a second), one each 10 ms; after each, when `check` is set, checks
  // that a running timer is within one frame of `position_ms` + the time
  // since that piece 0.
  void SendSequence(uint32_t frame, int64_t position_ms, bool check = true) {
    const uint32_t seconds = frame / 25;
    const Bytes pieces = Pieces(seconds / 3600, seconds / 60 % 60, seconds % 60, frame % 25, 1);
    for (size_t i = 0; i < pieces.size(); ++i) {
      system.Feed("DAW", {{0xF1, pieces[i]}});
      Run(10);
      const int64_t expected = position_ms + 10 * static_cast<int64_t>(i + 1);
      if (!check || !timer.IsRunning()) continue;
      ++checked;
      const int64_t off = timer.GetTime() - expected;
      if (off > 40 || off < -40) {
        ADD_FAILURE() << "frame " << frame << " piece " << i << ": " << timer.GetTime() << " for " << expected;
        return;
      }
    }
  }
  void Run(uint32_t ms) {
    for (uint32_t i = 0; i < ms; ++i) {
      host.Advance(1);
      host.DeliverEvents();
    }
  }

  platform::headless::FakeMidiSystem system;
  CMidiClient client{"Quorvane", &system};
  LHandler root;
  platform::headless::HeadlessLoop events;
  CMainLoopBase main_loop{&root, events};
  engine_test::ManualHost host;
  CSyncSourceSet sources;
  CMtcSyncSrc* source = nullptr;
  Owner owner;
  CPlomTimer timer{&owner, &host, &sources};
  int checked = 0;
};

TEST(MtcSyncSrc, ATransportTimerTracksTenSecondsOfTimecodeWithinAFrame) {
  FollowRig rig;
  const uint32_t kStart = 3600 * 25;  // 01:00:00:00
  const auto ms_of = [](uint32_t frame) { return int64_t{frame} * 40; };
  // Ten seconds of timecode; the sequence at 4 s carries a time 10 s on.
  uint32_t frame = kStart;
  for (; frame < kStart + 250; frame += 2) {
    const uint32_t sent = frame == kStart + 100 ? frame + 250 : frame;
    rig.SendSequence(sent, ms_of(frame));
  }
  EXPECT_EQ(rig.owner.locates, 1) << "located at the first time, the single jump ignored";
  EXPECT_EQ(rig.owner.starts, 1);
  EXPECT_GT(rig.checked, 9 * 100);
  EXPECT_TRUE(rig.timer.IsRunning());
  // Two jumps in a row (the DAW located an hour on): the timer relocates.
  const uint32_t kLater = frame + 3600 * 25;
  for (uint32_t later = kLater; later < kLater + 50; later += 2)
    rig.SendSequence(later, ms_of(later), later >= kLater + 6);
  EXPECT_EQ(rig.owner.locates, 2);
  EXPECT_EQ(rig.owner.starts, 2);
  EXPECT_NEAR(static_cast<double>(rig.timer.GetTime()), static_cast<double>(ms_of(kLater + 50)), 40.0);
  // Two seconds of silence after the last time heard (at the last piece 0,
  // 80 ms ago) stop it.
  rig.Run(1900);
  EXPECT_TRUE(rig.timer.IsRunning());
  rig.Run(30);
  EXPECT_FALSE(rig.timer.IsRunning());
}

}  // namespace

}  // namespace mtc_sync_src_test
