#include "sequencing/recorder/rec_driver.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "foundation/runtime/main_loop.h"
#include "platform/headless/headless_loop.h"
#include "tests/support/file_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/settle_support.h"
#include "tests/support/timer_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace rec_driver_test {

namespace {

using Bytes = std::vector<uint8_t>;

struct STimed {
  int64_t time;
  Bytes frame;
};

// Catches what the recorder sends, with the recorder's time.
struct Sink {
  Sink(CRecDriver& driver) : driver(driver), port(this, &Sink::Note) {}
  static void Note(void* context, CDmxInPort::Note note, CDmxInPort&, CDmxFrame& frame) {
    if (note != CDmxInPort::Note::kArrived) return;
    auto* self = static_cast<Sink*>(context);
    self->seen.push_back({self->driver.Timer().GetTime(), Bytes(frame.Data().begin(), frame.Data().begin() + frame.Length())});
    frame.Complete();
  }
  CRecDriver& driver;
  CDmxInPort port;
  std::vector<STimed> seen;
};

// A frame of 513 bytes that tells its number apart: slots 1-2 carry it, slot
// 3 a level that ramps, the rest stay dark.
Bytes Numbered(uint32_t number) {
  Bytes frame(513, 0);
  frame[1] = static_cast<uint8_t>(number >> 8);
  frame[2] = static_cast<uint8_t>(number);
  frame[3] = static_cast<uint8_t>(number * 7);
  return frame;
}

class RecDriver : public ::testing::Test {
 protected:
  RecDriver() {
    const char* old = getenv("XDG_CACHE_HOME");
    if (old) m_old_cache = old;
    m_had_cache = old != nullptr;
    setenv("XDG_CACHE_HOME", m_cache.Root().c_str(), 1);
    driver = std::make_unique<CRecDriver>(nullptr, &host, nullptr);
    sink = std::make_unique<Sink>(*driver);
    {
      LHostLock lock(host);
      source.Connect(driver->GetInPort());
      driver->GetOutPort()->Connect(&sink->port);
    }
    driver->AddListener(this, [](void* context, uint32_t change) {
      static_cast<RecDriver*>(context)->changes.push_back(change);
    });
  }
  ~RecDriver() override {
    driver.reset();
    if (m_had_cache) {
      setenv("XDG_CACHE_HOME", m_old_cache.c_str(), 1);
    } else {
      unsetenv("XDG_CACHE_HOME");
    }
  }

  // Lets the file transfers (on pool threads) and their completions finish
  // without moving the clock, and delivers the main thread's events.
  void Settle() {
    if (settle_support::SettleUntil(host, [this] { return driver->IsIdle(); })) return;
    ADD_FAILURE() << "the recorder's files never settled; play " << int(driver->PlayState()) << " record " << int(driver->RecordState()) << " time " << driver->CurrentTime();
  }
  // Runs the worker and the main thread a millisecond at a time; every 23 ms
  // (when `input` is set) a numbered frame arrives. Returns what came in.
  std::vector<STimed> Run(uint32_t ms, bool input = false) {
    std::vector<STimed> sent;
    for (uint32_t i = 0; i < ms; ++i) {
      host.Advance(1);
      Settle();
      if (input && ++m_input_clock % 23 == 0) {
        const Bytes bytes = Numbered(++m_number);
        LHostLock lock(host);
        m_in.Init();
        m_in.SetLength(static_cast<uint32_t>(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), m_in.Data().begin());
        sent.push_back({driver->Timer().GetTime(), bytes});
        source.Send(m_in);
      }
    }
    return sent;
  }
  // Records `ms` of numbered input from the timer's time `from`.
  std::vector<STimed> RecordRange(int64_t from, uint32_t ms) {
    driver->Locate(from);
    Settle();
    driver->Record();
    Settle();
    EXPECT_EQ(driver->RecordState(), CRecDriver::ERecord::kRecording);
    std::vector<STimed> sent = Run(ms, true);
    driver->Stop();
    Settle();
    return sent;
  }
  Bytes Written(const SRecSettings& settings) {
    LGrowBuffer<uint8_t> buffer;
    LMemStrm out(buffer);
    EXPECT_TRUE(driver->WriteDocument(out, settings));
    return Bytes(buffer.Data(), buffer.Data() + out.Length());
  }
  // The recording's levels of slots 1 and 2 at a time, as the editor shows them.
  uint32_t NumberAt(int64_t time) {
    driver->Locate(time);
    Settle();
    driver->ShowFrameAt();
    const auto [high, low] = driver->GetLevels(1);
    return uint32_t{high} << 8 | low;
  }

  file_test::TempTree m_cache;
  std::string m_old_cache;
  bool m_had_cache = false;
  engine_test::ManualHost host;
  LHandler root;
  platform::headless::HeadlessLoop events;
  CMainLoopBase main_loop{&root, events};
  CDmxOutPort source;
  CDmxFrame m_in;
  std::unique_ptr<CRecDriver> driver;
  std::unique_ptr<Sink> sink;
  std::vector<uint32_t> changes;
  uint32_t m_input_clock = 0;
  uint32_t m_number = 0;
};

TEST_F(RecDriver, PlaysBackWhatItRecordedWithItsTiming) {
  ASSERT_TRUE(driver->IsReady());
  const std::vector<STimed> sent = RecordRange(0, 10000);
  ASSERT_GT(sent.size(), 400u);
  EXPECT_EQ(std::count(changes.begin(), changes.end(), CRecDriver::kMerged), 1);
  EXPECT_TRUE(driver->HasRecording());

  driver->Rewind();
  Settle();
  sink->seen.clear();
  driver->Play();
  Settle();
  EXPECT_EQ(driver->PlayState(), CRecDriver::EPlay::kPlaying);
  Run(10300);
  // Every recorded frame comes out, in order, at its time or within a turn.
  size_t at = 0;
  for (const STimed& each : sent) {
    while (at < sink->seen.size() && sink->seen[at].frame != each.frame) ++at;
    ASSERT_LT(at, sink->seen.size()) << "frame recorded at " << each.time << " never came out";
    EXPECT_GE(sink->seen[at].time, each.time);
    EXPECT_LE(sink->seen[at].time, each.time + int64_t{CPlomTurnGen::kTurnMs}) << "frame of " << each.time;
  }
}

TEST_F(RecDriver, AfterAStallPlaybackDropsTheLateFramesAndCatchesUp) {
  const std::vector<STimed> sent = RecordRange(0, 3000);
  driver->Rewind();
  Settle();
  driver->Play();
  Run(1000);
  sink->seen.clear();
  host.Stall(500);  // the worker loses the CPU from about 1000 ms to 1500 ms
  Run(800);
  auto came_out = [&](const Bytes& frame) {
    return std::any_of(sink->seen.begin(), sink->seen.end(), [&](const STimed& each) { return each.frame == frame; });
  };
  for (const STimed& each : sent) {
    if (each.time >= 1100 && each.time < 1390) {
      EXPECT_FALSE(came_out(each.frame)) << "the frame of " << each.time << " came out more than 100 ms late";
    } else if (each.time >= 1520 && each.time < 2280) {
      EXPECT_TRUE(came_out(each.frame)) << "the frame of " << each.time << " is missing after the stall";
    }
  }
}

TEST_F(RecDriver, APunchedInPassReplacesItsRangeAndSwapsBackAndForth) {
  RecordRange(0, 10000);  // numbers 1..434
  const uint32_t before = NumberAt(4500);
  const uint32_t last_old = NumberAt(9990);
  ASSERT_GT(before, 0u);
  RecordRange(3000, 3000);  // numbers from 435 on
  const uint32_t pass_first = last_old + 1;
  struct Case {
    int64_t time;
    bool from_pass;
  };
  const Case cases[] = {{1000, false}, {2990, false}, {3100, true}, {4500, true}, {5900, true}, {7000, false}, {9990, false}};
  auto check = [&](bool merged) {
    for (const Case& each : cases) {
      const uint32_t number = NumberAt(each.time);
      EXPECT_EQ(merged && each.from_pass, number >= pass_first) << each.time << " holds frame " << number;
    }
  };
  check(true);
  EXPECT_EQ(NumberAt(4500) != before, true);
  ASSERT_TRUE(driver->SwapRecording());  // undo
  check(false);
  EXPECT_EQ(NumberAt(4500), before);
  ASSERT_TRUE(driver->SwapRecording());  // redo
  check(true);
}

// A file size limit makes the pass's write come short, as a full disk would.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &m_old);
    m_old_handler = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = m_old;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_old);
    signal(SIGXFSZ, m_old_handler);
  }

 private:
  rlimit m_old{};
  sighandler_t m_old_handler;
};

TEST_F(RecDriver, APassThatCannotBeWrittenKeepsTheRecordingAndSaysSo) {
  RecordRange(0, 2000);  // well under the limit below
  const uint32_t at_one = NumberAt(1000);
  ASSERT_GT(at_one, 0u);
  changes.clear();
  driver->Locate(500);
  Settle();
  driver->Record();
  Settle();
  {
    // The first full buffer (16384 bytes, about 20 s of these frames) is
    // written while recording; the limit goes before the merge writes.
    const FileSizeLimit limit(4096);
    Run(25000, true);
  }
  driver->Stop();
  Settle();
  EXPECT_EQ(std::count(changes.begin(), changes.end(), CRecDriver::kFailed), 1);
  EXPECT_EQ(std::count(changes.begin(), changes.end(), CRecDriver::kMerged), 0);
  EXPECT_EQ(NumberAt(1000), at_one);
  EXPECT_EQ(NumberAt(5000), NumberAt(1990)) << "the old recording ends at 2 s";
}

TEST_F(RecDriver, RecordDuringPlaybackPunchesInAndPlayGoesOnFromThere) {
  RecordRange(0, 8000);
  const uint32_t old_at_4 = NumberAt(4000);
  driver->Rewind();
  Settle();
  driver->Play();
  Run(3000);
  driver->Record();  // playback stops, the pass starts at once
  Settle();
  EXPECT_EQ(driver->PlayState(), CRecDriver::EPlay::kStopped);
  EXPECT_EQ(driver->RecordState(), CRecDriver::ERecord::kRecording);
  const std::vector<STimed> pass = Run(2000, true);
  ASSERT_FALSE(pass.empty());
  driver->Play();  // the pass ends and is merged; playback goes on
  Settle();
  EXPECT_EQ(driver->RecordState(), CRecDriver::ERecord::kIdle);
  EXPECT_EQ(driver->PlayState(), CRecDriver::EPlay::kPlaying);
  EXPECT_EQ(std::count(changes.begin(), changes.end(), CRecDriver::kMerged), 2);
  sink->seen.clear();
  Run(1000);
  EXPECT_FALSE(sink->seen.empty()) << "playback goes on after the merge";
  driver->Stop();
  Settle();
  EXPECT_NE(NumberAt(4000), old_at_4);
  EXPECT_EQ(NumberAt(pass.back().time), static_cast<uint32_t>(pass.back().frame[1] << 8 | pass.back().frame[2]));
}

TEST_F(RecDriver, AnEditReplacesTheRecordingAndSwappingUndoesIt) {
  RecordRange(0, 3000);
  const uint32_t at_one = NumberAt(1000);
  const uint32_t at_two = NumberAt(2000);
  ASSERT_NE(at_one & 0xFF, 0u);
  SRecLevelEdit edit;
  edit.start_ms = 500;
  edit.end_ms = 1500;
  edit.channel = 2;  // the low byte of the frame's number
  edit.level = 0;
  ASSERT_TRUE(driver->EditLevels(edit));
  EXPECT_EQ(NumberAt(1000), at_one & 0xFF00);
  EXPECT_EQ(NumberAt(2000), at_two) << "outside the range nothing changed";
  ASSERT_TRUE(driver->SwapRecording());
  EXPECT_EQ(NumberAt(1000), at_one);
}

TEST_F(RecDriver, AFileThatIsNoRecordingLeavesTheRecordingAsItWas) {
  RecordRange(0, 2000);
  const uint32_t at_one = NumberAt(1000);
  ASSERT_GT(at_one, 0u);
  const uint8_t not_a_recording[] = {'h', 'e', 'l', 'l', 'o', 0x00, 0x00, 0x01};
  LMemStrm in{std::span<const uint8_t>(not_a_recording)};
  SRecSettings settings;
  settings.loop_end_ms = 77;
  EXPECT_EQ(driver->ReadDocument(in, settings), ERecDocRead::kNotARecording);
  EXPECT_EQ(settings.loop_end_ms, 77u);
  EXPECT_EQ(NumberAt(1000), at_one);
}

TEST_F(RecDriver, ADocumentReadsBackAsWrittenAndOpenCanBeUndone) {
  RecordRange(0, 3000);
  const uint32_t at_two = NumberAt(2000);
  const Bytes document = Written(SRecSettings{1, 500, 2500, 40});

  // The sample recording replaces it ...
  const std::string text = file_test::ReadSourceFile("tests/sequencing/recorder/chase_10s.dmx");
  const Bytes sample(text.begin(), text.end());
  ASSERT_FALSE(sample.empty());
  LMemStrm sample_in{std::span<const uint8_t>(sample)};
  SRecSettings settings;
  EXPECT_EQ(driver->ReadDocument(sample_in, settings), ERecDocRead::kRead);
  EXPECT_NE(NumberAt(2000), at_two);

  // ... and ours reads back with its settings, byte for byte.
  LMemStrm in{std::span<const uint8_t>(document)};
  EXPECT_EQ(driver->ReadDocument(in, settings), ERecDocRead::kRead);
  EXPECT_EQ(settings, (SRecSettings{1, 500, 2500, 40}));
  EXPECT_EQ(NumberAt(2000), at_two);
  EXPECT_EQ(Written(settings), document);
}

TEST_F(RecDriver, StoppingWhileAReadIsUnderWayNeverShowsItsStaleData) {
  RecordRange(0, 4000);
  const uint32_t first = NumberAt(1000);
  const uint32_t due = NumberAt(1250);
  const uint32_t last = NumberAt(1300);
  // Playback starts at 3000 ms and its first read goes out; before that read
  // completes, playback stops and starts again at 1000 ms. The late read
  // must not feed the new start.
  auto deliver = [&] {
    host.DeliverEvents();
    timer_support::RunDueTimers();
  };
  driver->Locate(3000);
  Settle();
  driver->Play();
  deliver();
  ASSERT_EQ(driver->PlayState(), CRecDriver::EPlay::kPlaying);
  ASSERT_FALSE(driver->IsIdle()) << "the first read is under way";
  driver->Stop();
  driver->Locate(1000);
  deliver();
  sink->seen.clear();
  driver->Play();
  deliver();
  ASSERT_EQ(driver->PlayState(), CRecDriver::EPlay::kPlaying);
  Run(300);
  bool due_seen = false;
  for (const STimed& each : sink->seen) {
    const uint32_t number = uint32_t{each.frame.size() > 2 ? each.frame[1] : uint8_t{0}} << 8 |
                            (each.frame.size() > 2 ? each.frame[2] : 0);
    EXPECT_GE(number, first) << "a frame from before the start came out at " << each.time;
    EXPECT_LE(number, last) << "a frame from far ahead came out at " << each.time;
    due_seen = due_seen || number == due;
  }
  EXPECT_TRUE(due_seen) << "playback from 1000 ms never reached the frame of 1250 ms";
}

TEST_F(RecDriver, ClosedWhileAPassIsStillBeingWrittenItWaitsForTheWrite) {
  driver->Record();
  Settle();
  Run(200, true);
  // The pass's last write is slow to reach the disk; the window closes
  // (the driver goes) right after the stop, before that write is done.
  CMacAsyncPB::SetTransferHookForTesting([] { std::this_thread::sleep_for(std::chrono::milliseconds(150)); });
  driver->Stop();
  host.RunTurn();
  host.DeliverEvents();
  driver.reset();
  CMacAsyncPB::SetTransferHookForTesting({});
}

TEST_F(RecDriver, AFineEditAtTheLastChannelStaysInsideTheFrame) {
  RecordRange(0, 1000);
  driver->SetEditMode(true);
  Settle();
  struct Case {
    bool fine;
    uint32_t channel;
    uint16_t value;
    uint32_t slot;
    uint8_t level;
  };
  const Case cases[] = {{false, 5, 0x0180, 5, 0x80}, {true, 511, 0x1234, 511, 0x12}, {true, 511, 0x1234, 512, 0x34},
                        {true, 512, 0xABCD, 512, 0xAB}};
  for (const Case& each : cases) {
    driver->SetEditLevel(each.fine, each.channel, each.value);
    sink->seen.clear();
    Run(50);
    ASSERT_FALSE(sink->seen.empty());
    const Bytes& frame = sink->seen.back().frame;
    ASSERT_EQ(frame.size(), 513u);
    EXPECT_EQ(frame[each.slot], each.level) << "channel " << each.channel << (each.fine ? " fine" : "");
  }
}

}  // namespace

}  // namespace rec_driver_test
