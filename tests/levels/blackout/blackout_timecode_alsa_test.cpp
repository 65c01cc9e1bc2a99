// test-labels: interop
// The Blackout's timecode watchdog fed by real audio timecode through ALSA
// without a sound card: the capture device is a "file" PCM of a private
// configuration reading raw LTC the test wrote (three seconds of timecode,
// two of silence, three more of timecode, then silence); the real backend
// opens it by name, the audio timecode source decodes it, and the window
// watches that source. The file device has no clock of its own (its "null"
// slave answers at once), so its blocks are handed on at the pace of the
// test's injected clock, as a sound card at 48 kHz would deliver them: each
// millisecond of the run is a millisecond of audio, and every time the test
// checks is exact.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/timecode/audio_tc_sync_src.h"
#include "levels/blackout/blackout_win.h"
#include "platform/linux/audio_in_alsa.h"
#include "tests/support/engine_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/ltc_signal.h"
#include "tests/support/manual_host.h"
#include "tests/support/private_alsa.h"
#include "tests/support/timer_support.h"
#include "tests/support/window_support.h"
#include "ui/panes/ui_root_handler.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace blackout_timecode_alsa_test {

namespace {

using Bytes = std::vector<uint8_t>;
using W = CBlackoutWin;

constexpr uint32_t kRate = 48000;
constexpr uint32_t kFramesPerMs = kRate / 1000;

// The ALSA input with each block held back until the test's clock has
// reached the time its last sample would have been captured (16-bit mono:
// two bytes a frame). Its own callbacks sit on the backend before it opens,
// so the capture thread, which starts with Open, waits at its first block
// and loses none before the source listens; and the backend's lock, held
// around a callback, is never asked for while a block waits.
class ClockedInput final : public platform::AudioInput {
 public:
  explicit ClockedInput(std::unique_ptr<platform::AudioInput> input) : m_input(std::move(input)) {}
  ~ClockedInput() override { Close(); }

  int Open(const platform::AudioInputChoice& choice, platform::AudioFormat& format) override {
    m_input->SetCallback([this](std::span<const uint8_t> block) { Hand(block); });
    m_input->SetGapCallback([this] {
      GapCallback gap;
      {
        std::lock_guard lock(m_mutex);
        gap = m_gap;
      }
      if (gap) gap();
    });
    return m_input->Open(choice, format);
  }
  bool IsRunning() const override { return m_input->IsRunning(); }
  void Stop() override {
    Release();
    m_input->Stop();
  }
  void Close() override {
    Release();
    m_input->Close();
  }
  void SetCallback(DataCallback callback) override {
    std::lock_guard lock(m_mutex);
    m_callback = std::move(callback);
  }
  void SetGapCallback(GapCallback callback) override {
    std::lock_guard lock(m_mutex);
    m_gap = std::move(callback);
  }
  void SetVolume(uint32_t percent) override { m_input->SetVolume(percent); }
  uint32_t GetVolume() override { return m_input->GetVolume(); }
  std::vector<platform::AudioInputDevice> CaptureDevices() override { return m_input->CaptureDevices(); }
  void SetMonitor(bool monitor) override { m_input->SetMonitor(monitor); }

  // Test thread: the clock stands at `frames`. Answers once every block due
  // by then has been handed on and the capture thread waits with a later
  // one; false when that does not happen by `deadline`.
  bool Reach(uint64_t frames, std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(m_mutex);
    m_now = frames;
    m_changed.notify_all();
    return m_changed.wait_until(lock, deadline, [&] { return m_waiting && m_due > m_now; });
  }

 private:
  // Capture thread.
  void Hand(std::span<const uint8_t> block) {
    DataCallback callback;
    {
      std::unique_lock lock(m_mutex);
      m_due = m_handed + block.size() / 2;
      m_waiting = true;
      m_changed.notify_all();
      m_changed.wait(lock, [&] { return m_released || m_now >= m_due; });
      m_waiting = false;
      if (m_released) return;
      m_handed = m_due;
      callback = m_callback;
    }
    if (callback) callback(block);
  }
  void Release() {
    std::lock_guard lock(m_mutex);
    m_released = true;
    m_changed.notify_all();
  }

  std::unique_ptr<platform::AudioInput> m_input;
  std::mutex m_mutex;  // guards what follows
  std::condition_variable m_changed;
  DataCallback m_callback;
  GapCallback m_gap;
  uint64_t m_now = 0;     // frames the clock has reached
  uint64_t m_handed = 0;  // frames handed on
  uint64_t m_due = 0;     // frames handed on once the waiting block goes
  bool m_waiting = false;
  bool m_released = false;
};

// Raw 16-bit mono: LTC at 25 fps from 10:00:00:00 for `first` frames, silence
// for `gap_ms`, LTC from 10:00:05:00 for `second` frames, silence for
// `tail_ms`.
Bytes TimecodeWithAGap(uint32_t first, uint32_t gap_ms, uint32_t second, uint32_t tail_ms) {
  engine_test::LtcSignal before(25, kRate / 25 / 80);
  before.Put(10, 0, 0, 0, first);
  engine_test::LtcSignal after(25, kRate / 25 / 80);
  after.Put(10, 0, 5, 0, second);
  Bytes bytes = before.Bytes();
  bytes.resize(bytes.size() + size_t{gap_ms} * kFramesPerMs * 2, 0);
  const Bytes resumed = after.Bytes();
  bytes.insert(bytes.end(), resumed.begin(), resumed.end());
  bytes.resize(bytes.size() + size_t{tail_ms} * kFramesPerMs * 2, 0);
  return bytes;
}

class BlackoutTimecodeAlsa : public window_support::WindowTest {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    W::LastSettings() = {};
    W::SavedPlace() = {};
    // A name of this process's own: another run may be writing its file.
    raw = ::testing::TempDir() + "/blackout_ltc_" + std::to_string(getpid()) + ".raw";
    const Bytes audio = TimecodeWithAGap(75, 2000, 75, 3000);
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(audio.data()), static_cast<std::streamsize>(audio.size()));
    alsa.emplace(engine_test::PrivateAlsa::FilePcm("ltcfile", raw));
  }
  void TearDown() override {
    window.reset();
    source.Close();  // before ALSA reads its configuration again
    alsa.reset();
    std::remove(raw.c_str());
    W::LastSettings() = {};
    window_support::WindowTest::TearDown();
  }
  static void OnHeard(void* context, CSyncSource* /*source*/) {
    auto* test = static_cast<BlackoutTimecodeAlsa*>(context);
    test->heard.push_back(test->now_ms);
  }
  // One input frame through the driver; the slots that leave it.
  Bytes Through(const Bytes& slots) {
    LHostLock lock(host);
    chain.source.Send(slots);
    const Bytes& out = chain.sink.Last().slots;
    return Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(std::min(out.size(), slots.size())));
  }
  void Press() { LMessage(CPushBtn_Selected, &window->Button(), window.get()).Send(); }

  std::string raw;  // the audio the capture device reads
  std::optional<engine_test::PrivateAlsa> alsa;
  CUIRootHandler manager;
  engine_test::ManualHost host;
  ClockedInput* input = nullptr;  // owned by the source while open
  CAudioTcSyncSrc source{&host, [this] {
                           auto made = std::make_unique<ClockedInput>(platform::alsa::MakeAlsaAudioInput());
                           input = made.get();
                           return made;
                         }};
  CBkoDriver driver{nullptr, &host};
  engine_test::Chain chain{host, driver};
  std::unique_ptr<CBlackoutWin> window;
  uint32_t now_ms = 0;         // of audio, from the stream's first sample
  std::vector<uint32_t> heard;  // when the source told of a frame
};

struct SStateAt {
  uint32_t ms;
  uint32_t state;
  bool operator==(const SStateAt&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SStateAt& at) {
  return out << at.state << " at " << at.ms << " ms";
}

// Timecode runs, a manual blackout in its midst holds steady whatever frames
// arrive, the timecode stops for two seconds (blackout after the lost time,
// blinking), comes back (dark for the recovery time from its first frame,
// then the input again) and stops for good (blackout again). At every step
// the output is the input or dark as the window's state says.
TEST_F(BlackoutTimecodeAlsa, TheWatchdogFollowsTimecodeReadFromAnAlsaCaptureDevice) {
  window = std::make_unique<CBlackoutWin>(&manager, nullptr, &host, &driver, &source);
  window->SelectWindow();
  window->TcLostBox().SetChecked(true);
  LMessage(LStdCheck_Change, &window->TcLostBox(), window->TcLostBox().Parent()).Send();
  window->LostTimeField().SetValue(1.0f);
  window->RecvTimeField().SetValue(1.5f);
  source.AddListener(this, &OnHeard);
  ASSERT_TRUE(source.Open({"ltcfile", ""}));
  ASSERT_NE(input, nullptr);
  ASSERT_EQ(source.Format().rate, kRate);

  const Bytes input_levels(8, 100);
  const Bytes dark(8, 0);
  std::vector<SStateAt> states{{0, W::kNormal}};
  std::vector<bool> warning{window->ShowsWarning()};  // by the millisecond
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  for (now_ms = 1; now_ms <= 9500; ++now_ms) {
    ASSERT_TRUE(input->Reach(uint64_t{now_ms} * kFramesPerMs, deadline)) << "the capture stalled at " << now_ms;
    const bool blacked_out = window->IsBlackedOut();
    host.Advance(1);  // the audio decoded, the driver's turn
    if (now_ms % 10 == 0) {
      ASSERT_EQ(Through(input_levels), blacked_out ? dark : input_levels) << "at " << now_ms << " ms";
    }
    host.DeliverEvents();
    timer_support::RunDueTimers();
    if (now_ms == 1000 || now_ms == 2000) Press();
    if (window->State() != states.back().state) states.push_back({now_ms, window->State()});
    warning.push_back(window->ShowsWarning());
  }

  // The source heard both runs of timecode and nothing in between. A run
  // is told from its second or third frame on (the decoder locks on, then a
  // frame confirms the one before it), each frame once the 512-frame block
  // holding its sync word has arrived.
  std::vector<uint32_t> first_run;
  std::vector<uint32_t> second_run;
  for (uint32_t ms : heard) (ms < 4000 ? first_run : second_run).push_back(ms);
  ASSERT_FALSE(first_run.empty());
  ASSERT_FALSE(second_run.empty());
  EXPECT_GE(first_run.front(), 80u);
  EXPECT_LE(first_run.front(), 160u);
  EXPECT_GE(first_run.back(), 2980u);
  EXPECT_LE(first_run.back(), 3011u);
  EXPECT_GE(second_run.front(), 5080u);
  EXPECT_LE(second_run.front(), 5160u);
  EXPECT_GE(second_run.back(), 7980u);
  EXPECT_LE(second_run.back(), 8011u);
  EXPECT_GE(first_run.size() + second_run.size(), 140u) << "about every frame of the 150 written";

  // The window's states, to the millisecond: the table run by the source's
  // frames, the watch timer and the button.
  const uint32_t lost = first_run.back() + 1000;
  const uint32_t back = second_run.front();
  const uint32_t recovered = back + 1500;
  const std::vector<SStateAt> expected = {
      {0, W::kNormal},
      {1000, W::kManual},
      {2000, W::kNormal},
      {lost, W::kTimecodeLost},
      {back, W::kTimecodeBack},
      {recovered, W::kNormal},
      {second_run.back() + 1000, W::kTimecodeLost},
  };
  EXPECT_EQ(states, expected);

  // The manual blackout shows the warning steadily; from the lost time to
  // the recovery it blinks every 250 ms; after the recovery it is gone.
  const auto shown = [&](uint32_t from, uint32_t to) {
    return std::count(warning.begin() + from, warning.begin() + to, true);
  };
  EXPECT_EQ(shown(0, 1000), 0);
  EXPECT_EQ(shown(1000, 2000), 1000);
  EXPECT_EQ(shown(2000, lost), 0);
  std::vector<uint32_t> blinks;  // after the lost time
  std::vector<uint32_t> every_period;
  for (uint32_t ms = lost + 1; ms < recovered; ++ms) {
    if (warning[ms] != warning[ms - 1]) blinks.push_back(ms - lost);
    if ((ms - lost) % W::kBlinkMs == 0) every_period.push_back(ms - lost);
  }
  EXPECT_EQ(blinks, every_period);
  EXPECT_EQ(shown(recovered, second_run.back() + 1000), 0);
}

}  // namespace

}  // namespace blackout_timecode_alsa_test
