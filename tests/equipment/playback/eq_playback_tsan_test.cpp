// test-labels: tsan
// The main thread edits an equipment scene set (instruments, scenes, steps,
// effects, LFO and effect fields), steers the scene player and the effect
// engine and rebuilds the driver's slot table while the worker runs the
// driver 10,000 times: lists change under the engine lock and single fields
// are atomics, so ThreadSanitizer must find no race. Real threads; nothing
// here asserts on time.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "foundation/threads/run_loop_thread.h"
#include "tests/support/engine_support.h"
#include "tests/support/eq_playback_rig.h"
#include "tests/support/file_support.h"
#include "tests/support/timer_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace eq_playback_tsan_test {

namespace {

using engine_test::CountingSink;

// Sends an input frame into the driver on every worker turn, as a console
// upstream would, until it has sent `limit`: the driver merges each one.
class Pump final : public LHandler {
 public:
  Pump(LAsyncHost* host, uint32_t limit) : LHandler(nullptr), m_timer(this, host), m_limit(limit) {
    m_frame.Init(this, [](void*, CDmxFrame&) {});
  }
  ~Pump() override { m_timer.Stop(); }

  CDmxOutPort* Port() { return &m_port; }
  void Start() { m_timer.Start(0); }
  uint32_t Sent() const { return m_sent.load(); }

  LMessage Handle(const LMessage& in) override {
    if (in.Origin() != &m_timer || !in.Is(LAsyncTimer_Expire)) return LHandler::Handle(in);
    const uint32_t sent = m_sent.load();
    m_frame.SetLength(1 + 40);
    m_frame[5] = static_cast<uint8_t>(sent);  // a console fader on the speed channel
    m_port.Send(m_frame);
    m_sent.store(sent + 1);
    if (sent + 1 < m_limit) m_timer.Start(0);
    return LMessage::Empty();
  }

 private:
  LAsyncTimer m_timer;
  CDmxOutPort m_port;
  CDmxFrame m_frame;
  const uint32_t m_limit;
  std::atomic<uint32_t> m_sent{0};
};

TEST(EqPlaybackThreads, TheMainThreadEditsTheSetWhileTheWorkerPlaysIt) {
  constexpr uint32_t kMerges = 10000;
  LRunLoopThread worker;
  ASSERT_TRUE(worker.IsRunning());
  const uint16_t bases[] = {1, 17, 33};
  auto rig = std::make_unique<eq_playback_rig::PlaybackRig>(
      worker, file_test::ReadSourceFile("resources/Equipments/sample-moving-head.qvdef"), bases);
  ASSERT_TRUE(rig->Ok());
  const std::string circle = file_test::ReadSourceFile("resources/Effects/Circle");
  const std::string chase = file_test::ReadSourceFile("resources/Effects/Chase");
  ASSERT_EQ(rig->AddEffect("Circle", circle, {0, 1, 2}), 0);
  for (size_t u = 0; u < 3; ++u)
    for (size_t k = 0; k < rig->set.ControlCount(); ++k) rig->set.SetStep(nullptr, 0, u, k, 0, {0x8000, 0, 1});
  rig->set.SetSceneLoop(nullptr, 0, true);
  std::atomic<uint32_t> views{0};
  rig->driver.AddViewListener(&views, [](void* context, bool, const CDmxFrame&) {
    static_cast<std::atomic<uint32_t>*>(context)->fetch_add(1);
  });
  auto pump = std::make_unique<Pump>(&worker, kMerges);
  CountingSink sink;
  {
    LHostLock lock(worker);
    ASSERT_TRUE(pump->Port()->Connect(rig->driver.GetInPort()));
    ASSERT_TRUE(rig->driver.GetOutPort()->Connect(&sink.port));
  }
  rig->Start();
  pump->Start();

  const int pan = rig->Entry("Pan");
  ASSERT_GE(pan, 0);
  for (uint32_t round = 0; pump->Sent() < kMerges; ++round) {
    CEqScnSet& set = rig->set;
    const size_t units = set.InstrumentCount();
    switch (round % 12) {
      case 0:
        set.AddInstrument(nullptr, 0, static_cast<uint16_t>(1 + (round * 16) % 480));
        break;
      case 1:
        if (units > 2) set.DeleteInstrument(nullptr, round % units);
        break;
      case 2:
        set.InsertScene(nullptr, set.SceneCount(), set.NewScene());
        break;
      case 3:
        if (set.SceneCount() > 1) set.DeleteScene(nullptr, set.SceneCount() - 1);
        break;
      case 4:
        set.AddStep(nullptr, 0, round % units, static_cast<size_t>(pan));
        set.SetStepLevel(nullptr, 0, round % units, static_cast<size_t>(pan), 0,
                         static_cast<uint16_t>(round * 97));
        break;
      case 5:
        set.DeleteStep(nullptr, 0, round % units, static_cast<size_t>(pan), 1);
        break;
      case 6:
        rig->AddEffect("Chase", chase, {0, 1});
        break;
      case 7:
        if (set.EffectCount() > 1) set.DeleteEffect(nullptr, set.EffectCount() - 1);
        break;
      case 8:
        set.SetLfoFrequency(nullptr, 0, round % units, static_cast<size_t>(pan), 0.5f + round % 7);
        set.SetLfoDepth(nullptr, 0, round % units, static_cast<size_t>(pan), static_cast<int32_t>(round % 101));
        rig->runner.RestartLfos();
        break;
      case 9:
        set.SetEffectValue(nullptr, 0, 0, 1, static_cast<float>(round % 100));
        rig->engine.ParamsChanged(0, 0);
        set.SetEffectActive(nullptr, 0, round % 2 == 0);
        set.SetCurrentEffect(round % 3 == 0 ? 0 : -1);
        break;
      case 10: {
        rig->runner.SetValue(round % units, static_cast<size_t>(pan), round * 31);
        rig->runner.SetOscDepth(round % units, static_cast<size_t>(pan), 50);
        std::array<CEqSlotMerge, CDmxFrame::kMaxSlots> table{};
        for (uint32_t c = 0; c < 64; ++c) table[(c * 3 + round) % 512] = {static_cast<uint8_t>(c % 4), 1};
        rig->driver.SetSlotTable(table);
        break;
      }
      case 11:
        rig->runner.StartScene(0);
        rig->engine.StartScene(0);
        break;
    }
    worker.DeliverOnMainThread();
    timer_support::RunDueTimers();
  }
  {
    LHostLock lock(worker);
    pump.reset();
  }
  EXPECT_GE(sink.frames, uint64_t{kMerges});
  rig.reset();
}

}  // namespace

}  // namespace eq_playback_tsan_test
