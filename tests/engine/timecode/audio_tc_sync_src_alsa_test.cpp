// test-labels: interop
// Audio timecode end to end through ALSA without a sound card: the capture
// device is a "file" PCM of a private configuration reading raw LTC the test
// wrote; the real backend opens it by name, the source decodes it, and a
// transport timer following the source runs on its times. The file PCM has
// no clock of its own (its "null" slave answers at once), so the test holds
// each block back until its time at 48 kHz, as a sound card would deliver
// it. Real time, with a deadline far beyond it: a few seconds of audio.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/timecode/audio_tc_sync_src.h"
#include "engine/timecode/plom_timer.h"
#include "foundation/runtime/main_loop.h"
#include "foundation/text/text_stream.h"
#include "platform/headless/headless_loop.h"
#include "platform/linux/audio_in_alsa.h"
#include "tests/support/ltc_signal.h"
#include "tests/support/manual_host.h"
#include "tests/support/private_alsa.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace audio_tc_sync_src_alsa_test {

namespace {

std::string Text(const CTimeValue& value) {
  char buffer[32];
  LCharBufSink out(buffer, sizeof buffer);
  value.Format(out);
  return std::to_string(value.Rate()) + " " + std::string(out.View());
}

struct Heard {
  std::vector<std::string> times;
  uint32_t last_ms = 0;
  static void Callback(void* context, CSyncSource* source) {
    auto* heard = static_cast<Heard*>(context);
    const CTimeValue time = source->GetTime();
    heard->times.push_back(Text(time));
    heard->last_ms = time.ToUnits(1000);
  }
};

// Turns the host until the source has told `heard` the time `last`, or 30 s
// have passed: the capture thread works in real time.
void HearUntil(const Heard& heard, const std::string& last, engine_test::ManualHost& host) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((heard.times.empty() || heard.times.back() != last) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    host.Advance(1);
    host.DeliverEvents();
  }
}

// The ALSA input, its blocks delivered no sooner than a device running at
// `rate` would deliver them, from the start: the file PCM reads as fast as it
// is asked, so a capture started before its user sets the callback (as the
// source does once it knows the format) would otherwise have read the whole
// file while a loaded machine held that user up.
class PacedInput final : public platform::AudioInput {
 public:
  PacedInput(std::unique_ptr<platform::AudioInput> input, uint32_t rate) : m_input(std::move(input)), m_rate(rate) {}
  int Open(const platform::AudioInputChoice& choice, platform::AudioFormat& format) override {
    m_input->SetCallback([this](std::span<const uint8_t> block) {
      // Capture thread: 16-bit mono, two bytes a frame.
      if (m_frames == 0) m_start = std::chrono::steady_clock::now();
      m_frames += block.size() / 2;
      std::this_thread::sleep_until(m_start + std::chrono::microseconds(m_frames * 1000000 / m_rate));
      std::lock_guard lock(m_mutex);
      if (m_callback) m_callback(block);
    });
    return m_input->Open(choice, format);
  }
  bool IsRunning() const override { return m_input->IsRunning(); }
  void Stop() override { m_input->Stop(); }
  void Close() override { m_input->Close(); }
  void SetCallback(DataCallback callback) override {
    std::lock_guard lock(m_mutex);
    m_callback = std::move(callback);
  }
  void SetGapCallback(GapCallback callback) override { m_input->SetGapCallback(std::move(callback)); }
  void SetVolume(uint32_t percent) override { m_input->SetVolume(percent); }
  uint32_t GetVolume() override { return m_input->GetVolume(); }
  std::vector<platform::AudioInputDevice> CaptureDevices() override { return m_input->CaptureDevices(); }
  void SetMonitor(bool monitor) override { m_input->SetMonitor(monitor); }

 private:
  std::unique_ptr<platform::AudioInput> m_input;
  const uint32_t m_rate;
  std::mutex m_mutex;
  DataCallback m_callback;  // guarded by m_mutex
  uint64_t m_frames = 0;  // capture thread
  std::chrono::steady_clock::time_point m_start;
};

// Starts the run as soon as the timer asks, as a cue sheet does.
class Owner : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    if (in.Is(CPlomTimer_Start)) {
      started = true;
      timer->Go();
      return LMessage::Empty();
    }
    if (in.Is(CPlomTimer_Stop) || in.Is(CPlomTimer_Located) || in.Is(CPlomTimer_Time) || in.Is(CPlomTimer_Loop))
      return LMessage::Empty();
    return LHandler::Handle(in);
  }
  CPlomTimer* timer = nullptr;
  bool started = false;
};

TEST(AudioTcSyncSrcAlsa, TheTimerFollowsLtcReadFromAnAlsaCaptureDevice) {
  // Three seconds of 25 fps LTC from 10:00:00:00, 16-bit mono at 48 kHz.
  engine_test::LtcSignal signal(25, 24);
  signal.Put(10, 0, 0, 0, 75);
  const std::string raw = ::testing::TempDir() + "/ltc_e2e.raw";
  const std::vector<uint8_t> bytes = signal.Bytes();
  std::ofstream(raw, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  engine_test::PrivateAlsa alsa(engine_test::PrivateAlsa::FilePcm("ltcfile", raw));

  LHandler root;
  platform::headless::HeadlessLoop events;
  CMainLoopBase main_loop{&root, events};
  engine_test::ManualHost host;
  CSyncSourceSet sources;
  auto made = std::make_unique<CAudioTcSyncSrc>(
      &host, [] { return std::make_unique<PacedInput>(platform::alsa::MakeAlsaAudioInput(), 48000); });
  CAudioTcSyncSrc* source = made.get();
  sources.Set(CSyncSourceSet::kAudioTimecode, std::move(made));
  Owner owner;
  CPlomTimer timer(&owner, &host, &sources);
  owner.timer = &timer;
  Heard heard;
  source->AddListener(&heard, &Heard::Callback);
  timer.SetSyncSource(CPlomTimer::kAudioTimecode);

  ASSERT_TRUE(source->Open({"ltcfile", ""}));
  EXPECT_EQ(source->Format().rate, 48000u);
  const std::string last = signal.Times().back();
  HearUntil(heard, last, host);
  const int64_t timer_ms = timer.GetTime();
  const bool running = timer.IsRunning();
  source->Close();

  ASSERT_FALSE(heard.times.empty());
  EXPECT_EQ(heard.times.back(), last);
  const std::set<std::string> written(signal.Times().begin(), signal.Times().end());
  for (const std::string& time : heard.times) EXPECT_TRUE(written.count(time)) << time;
  EXPECT_TRUE(std::is_sorted(heard.times.begin(), heard.times.end()));
  // The timer located to the source and runs on its time.
  EXPECT_TRUE(owner.started);
  EXPECT_TRUE(running);
  EXPECT_NEAR(timer_ms, heard.last_ms, 40);  // a tick may have run since
  EXPECT_EQ(heard.last_ms, ((10 * 60 * 60 + 2) * 1000) + 24 * 40);
}

// Plays `samples` (16-bit mono at 48 kHz) through a file capture device of
// its own into the audio timecode source until it reports the last time
// `signal` wrote; answers the times it reported, in order, each checked to
// be one that was written.
std::vector<std::string> TimesHeardThroughAlsa(const std::vector<int16_t>& samples, const std::string& file_name,
                                               const engine_test::LtcSignal& signal) {
  std::vector<uint8_t> bytes;
  for (int16_t sample : samples) {
    bytes.push_back(static_cast<uint8_t>(sample));
    bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8));
  }
  const std::string raw = ::testing::TempDir() + "/" + file_name;
  std::ofstream(raw, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  engine_test::PrivateAlsa alsa(engine_test::PrivateAlsa::FilePcm("ltcfile", raw));

  engine_test::ManualHost host;
  CAudioTcSyncSrc source(&host,
                         [] { return std::make_unique<PacedInput>(platform::alsa::MakeAlsaAudioInput(), 48000); });
  Heard heard;
  source.AddListener(&heard, &Heard::Callback);
  EXPECT_TRUE(source.Open({"ltcfile", ""}));
  const std::string last = signal.Times().back();
  HearUntil(heard, last, host);
  source.Close();

  EXPECT_FALSE(heard.times.empty());
  if (!heard.times.empty()) {
    EXPECT_EQ(heard.times.back(), last);
  }
  const std::set<std::string> written(signal.Times().begin(), signal.Times().end());
  for (const std::string& time : heard.times) EXPECT_TRUE(written.count(time)) << time;
  return heard.times;
}

TEST(AudioTcSyncSrcAlsa, DropOutsStaleBlocksAndNoiseGiveNoTimeThatWasNotSent) {
  // 25 fps at 48 kHz from 11:00:00:00: a second, a drop-out of 100 ms (the
  // frames go on after it), half a second, then 20 frames in blocks of 512
  // samples each preceded, by chance 1 in 10, by a stale copy of one of the
  // four before it, under white noise at about -26 dBFS, and a clean half
  // second to end; nothing tells the decoder of the splices.
  engine_test::LtcSignal signal(25, 24);
  signal.Put(11, 0, 0, 0, 70);
  const std::vector<int16_t>& sent = signal.Samples();
  constexpr size_t kFrame = 1920;
  constexpr size_t kBlock = 512;
  std::vector<int16_t> played(sent.begin(), sent.begin() + 25 * kFrame);
  played.insert(played.end(), 4800, 0);
  played.insert(played.end(), sent.begin() + 25 * kFrame, sent.begin() + 37 * kFrame);
  std::mt19937 chance(7);
  for (size_t at = 37 * kFrame; at < 57 * kFrame; at += kBlock) {
    if (chance() % 10 == 0) {
      const size_t stale = at - kBlock * (1 + chance() % 4);
      played.insert(played.end(), sent.begin() + static_cast<long>(stale),
                    sent.begin() + static_cast<long>(stale + kBlock));
    }
    played.insert(played.end(), sent.begin() + static_cast<long>(at),
                  sent.begin() + static_cast<long>(std::min(at + kBlock, 57 * kFrame)));
  }
  const size_t noisy_end = played.size();
  played.insert(played.end(), sent.begin() + 57 * kFrame, sent.end());
  const size_t noisy = 37 * kFrame + 4800;
  for (size_t i = noisy; i < noisy_end; ++i) {
    const int32_t noise = static_cast<int32_t>(chance() % 4001) - 2000;
    played[i] = static_cast<int16_t>(std::clamp<int32_t>(played[i] + noise, -32768, 32767));
  }
  const std::vector<std::string> heard = TimesHeardThroughAlsa(played, "ltc_spliced.raw", signal);
  EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
  // Frame 25's sync word went before the drop-out; 26 is held until 27
  // confirms it, and the source tells its listeners the later of the two.
  const auto after = std::upper_bound(heard.begin(), heard.end(), signal.Times()[24]);
  ASSERT_NE(after, heard.end());
  EXPECT_EQ(*after, signal.Times()[27]);
}

TEST(AudioTcSyncSrcAlsa, ACrackleCostsAFrameOrTwoAndReplayedPeriodsNeverStepBack) {
  // 30 fps at 48 kHz from 12:00:00:00 (1600 samples a frame): a second, then
  // 20 ms of white noise at -26 dBFS in place of the code, a second, then
  // two seconds in periods of 4096 samples each preceded, by chance 1 in 5,
  // by a stale copy of one of the eight before it, and a clean second.
  engine_test::LtcSignal signal(30, 20);
  signal.Put(12, 0, 0, 0, 150);
  constexpr size_t kFrame = 1600;
  constexpr size_t kPeriod = 4096;
  std::vector<int16_t> played = signal.Samples();
  const size_t crackle = 30 * kFrame + 500;
  std::mt19937 chance(11);
  for (size_t i = crackle; i < crackle + 960; ++i) played[i] = static_cast<int16_t>(static_cast<int>(chance() % 3201) - 1600);
  const size_t replayed_from = 60 * kFrame;
  std::vector<int16_t> spliced(played.begin(), played.begin() + replayed_from);
  for (size_t at = replayed_from; at < 120 * kFrame; at += kPeriod) {
    if (chance() % 5 == 0) {
      const size_t stale = at - kPeriod * (1 + chance() % 8);
      spliced.insert(spliced.end(), played.begin() + static_cast<long>(stale),
                     played.begin() + static_cast<long>(stale + kPeriod));
    }
    spliced.insert(spliced.end(), played.begin() + static_cast<long>(at),
                   played.begin() + static_cast<long>(at + kPeriod));
  }
  const size_t clean_from = replayed_from + (120 * kFrame - replayed_from + kPeriod - 1) / kPeriod * kPeriod;
  spliced.insert(spliced.end(), played.begin() + static_cast<long>(clean_from), played.end());
  const std::vector<std::string> heard = TimesHeardThroughAlsa(spliced, "ltc_crackle.raw", signal);
  EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end())) << "the time stepped back";
  // The noise ends in frame 31: frame 33 is read (the source tells its
  // listeners the last frame of each block, so an earlier one may be passed
  // over), no later than the block after it.
  const auto after = std::upper_bound(heard.begin(), heard.end(), signal.Times()[29]);
  ASSERT_NE(after, heard.end());
  EXPECT_LE(*after, signal.Times()[35]);
}

}  // namespace

}  // namespace audio_tc_sync_src_alsa_test
