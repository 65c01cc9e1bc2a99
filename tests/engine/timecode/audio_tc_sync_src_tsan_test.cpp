// test-labels: tsan
// Audio timecode with its real threads: the fake device's thread captures
// (pushing LTC at ten times real time, with overruns) into the ring, the worker
// decodes and tells the listener, and the main thread meanwhile sets the
// gain and the monitor and reads the level and the time. ThreadSanitizer
// must find no race; every time heard was written. Real time, but nothing
// here asserts on it.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/timecode/audio_tc_sync_src.h"
#include "foundation/text/text_stream.h"
#include "foundation/threads/run_loop_thread.h"
#include "platform/headless/audio_in_fake.h"
#include "tests/support/ltc_signal.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace audio_tc_sync_src_tsan_test {

namespace {

std::string Text(const CTimeValue& value) {
  char buffer[32];
  LCharBufSink out(buffer, sizeof buffer);
  value.Format(out);
  return std::to_string(value.Rate()) + " " + std::string(out.View());
}

struct Heard {
  std::mutex mutex;
  std::vector<std::string> times;
  static void Callback(void* context, CSyncSource* source) {
    auto* heard = static_cast<Heard*>(context);
    const std::string text = Text(source->GetTime());
    std::lock_guard lock(heard->mutex);
    heard->times.push_back(text);
  }
  std::vector<std::string> Times() {
    std::lock_guard lock(mutex);
    return times;
  }
};

TEST(AudioTcSyncSrcTsan, CaptureWorkerAndMainThreadShareTheSourceWithoutARace) {
  engine_test::LtcSignal signal(25, 24);
  signal.Put(1, 0, 0, 0, 25 * 6);
  const std::set<std::string> written(signal.Times().begin(), signal.Times().end());
  LRunLoopThread worker;
  ASSERT_TRUE(worker.IsRunning());
  platform::headless::FakeAudioInput* fake = nullptr;
  CAudioTcSyncSrc source(&worker, [&] {
    platform::headless::FakeAudioInput::Options options;
    options.block_frames = 300;
    options.speed = 10;  // six seconds in about 0.6: the main thread's calls overlap the decoding
    options.losses = {{48000, 500}, {96000, 7}, {150000, 3000}};
    auto made = std::make_unique<platform::headless::FakeAudioInput>(platform::AudioFormat{48000, 2, 24, true, false},
                                                                     signal.Bytes(24, 2), options);
    fake = made.get();
    return made;
  });
  Heard heard;
  source.AddListener(&heard, &Heard::Callback);
  ASSERT_TRUE(source.Open({}));
  int level = 0;
  for (int round = 0; !fake->Done(); ++round) {
    source.SetGainDb(round % 24 - 20);
    source.SetMonitor(round % 2 == 0);
    level = std::max(level, source.LevelDb());
    (void)source.GetTime();
    std::this_thread::yield();
  }
  // The worker decodes what is left: until the times stop growing.
  for (size_t seen = SIZE_MAX; heard.Times().size() != seen;) {
    seen = heard.Times().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  source.Close();

  const std::vector<std::string> times = heard.Times();
  ASSERT_FALSE(times.empty());
  for (const std::string& time : times) EXPECT_TRUE(written.count(time)) << time;
  EXPECT_GT(level, CLtcDecoder::kSilenceDb);
}

}  // namespace

}  // namespace audio_tc_sync_src_tsan_test
