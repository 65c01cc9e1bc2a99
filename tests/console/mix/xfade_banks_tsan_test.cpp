// test-labels: tsan
// The main thread moves the crossfader, loads scenes into the banks, edits
// faders, scenes and channel modes while the worker renders 10,000 turns and
// runs the crossfader's ticks: every main-thread write takes the engine lock,
// so ThreadSanitizer must find no race. Real time, but nothing here asserts
// on it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>

#include "foundation/threads/run_loop_thread.h"
#include "tests/support/console_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace xfade_banks_tsan_test {

namespace {

using console_test::ConsoleEngine;

constexpr uint32_t kTurns = 10000;

// Renders one output frame a worker turn, as the console's driver would.
class Renderer final : public LHandler {
 public:
  Renderer(LAsyncHost* host, CCslOutput& output) : m_timer(this, host), m_output(output) {}
  ~Renderer() override { m_timer.Stop(); }
  void Begin() { m_timer.Start(0); }
  LMessage Handle(const LMessage& in) override {
    if (!in.Is(LAsyncTimer_Expire)) return LHandler::Handle(in);
    m_frame.SetLength(513);
    for (uint32_t k = 1; k <= 512; ++k) m_frame[k] = static_cast<uint8_t>(k + m_turns.load());
    m_output.ComputeOutput(m_frame);
    if (m_turns.fetch_add(1) + 1 < kTurns) m_timer.Start(0);
    return LMessage::Empty();
  }
  uint32_t Turns() const { return m_turns.load(); }

 private:
  LAsyncTimer m_timer;
  CCslOutput& m_output;
  CDmxFrame m_frame;
  std::atomic<uint32_t> m_turns{0};
};

TEST(ConsoleThreads, MainThreadEditsWhileTheWorkerRenders) {
  LRunLoopThread worker;
  ASSERT_TRUE(worker.IsRunning());
  {
    ConsoleEngine console(&worker);
    console.AddScenes(8);
    LRecRef(console.state.Root()).SetU8(nullptr, kCslSceneDisplay, 1);
    console.output.SetSceneMix(true);
    console.output.SetMasterType(MasterType::kOutput);
    Renderer renderer(&worker, console.output);
    {
      LHostLock lock(worker);
      renderer.Begin();
    }
    CDmxFrame scene;
    scene.SetLength(513);
    for (uint32_t round = 0; renderer.Turns() < kTurns; ++round) {
      const uint32_t position = round % 257;
      console.output.SetXfadePositions(position, 256 - position, false);
      console.output.SetMaster(round % 257);
      // Bursts of fader and mode edits on channels every render reads.
      for (uint32_t c = 0; c < 32; ++c) {
        console.state.SetGroupLevel(nullptr, round % 2, c, static_cast<uint8_t>(round + c));
        console.state.SetChannelMode(nullptr, c, static_cast<uint8_t>((round + c) % 6));
      }
      LRecRef(console.state.Root()).SetU8(nullptr, kCslAllModes, static_cast<uint8_t>(round % 3 == 0 ? 255 : round % 5));
      LRecRef(console.state.Root()).SetI32(nullptr, kCslChannelCount, static_cast<int32_t>(32 + round % 481));
      console.scenes.SetLevel(nullptr, round % 8, 1 + round % 512, static_cast<uint8_t>(round));
      if (round % 16 == 0) {
        scene[1 + round % 512] = static_cast<uint8_t>(round);
        console.fader.SetUpFade(0.05f);
        console.fader.SetDownFade(0.03f);
        console.output.StartCrossfade(round % 2, round % 32 == 0 ? &scene : nullptr);
      }
      if (round % 16 == 5) console.fader.Pause();
      if (round % 16 == 7) console.fader.Resume();
      if (round % 64 == 9) console.banks.Refresh();
      if (round % 64 == 11) console.banks.SetActiveBank(round % 2);
      if (round % 128 == 13) {
        console.scenes.Move(nullptr, 0, 8);
        console.scenes.Remove(nullptr, 3);
        console.AddScenes(1);
      }
      (void)console.output.TakeChangeFlags();
    }
    LHostLock lock(worker);
    console.fader.StopUnlocked();
  }
  EXPECT_TRUE(worker.IsRunning());
}

}  // namespace

}  // namespace xfade_banks_tsan_test
