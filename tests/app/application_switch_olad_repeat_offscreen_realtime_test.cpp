// test-labels: interop
// A Switch in the application after olad stops sending, in real time: its
// Art-Net source takes olad's universe 3 from olad's address 2.0.0.2; olad
// then changes its levels once more and falls silent (it sends on change
// only). From that last datagram on, the source's last data is repeated
// every 400 ms (within 100 ms) and the alive label stays for 10 s; then the
// label goes and the repeats stop.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/application.h"
#include "engine/modules/module_mgr.h"
#include "levels/switch/sw_win.h"
#include "tests/support/offscreen/app_in_process.h"
#include "tests/support/wire_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace application_switch_olad_repeat_offscreen_realtime_test {

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kOladUniverse = 3;  // olad's universe 3 leaves as Art-Net universe 3

// Sits between the Switch's sources and its window and notes, on the
// worker, when source 1's data was put out again and what its first slot
// held; everything goes on to the window.
class RepeatSpy final : public LHandler {
 public:
  struct Repeat {
    Clock::time_point at;
    int slot1;
  };
  explicit RepeatSpy(LHandler* window) : LHandler(window) {}
  LMessage Handle(const LMessage& in) override {
    if (in.Is(CPlomSwWin_SSrc_AnRep)) {
      auto* source = static_cast<CSwSource*>(in.Origin());
      const auto data = source->Data();
      if (source->Index() == 1) {
        std::lock_guard lock(m_mutex);
        m_repeats.push_back({Clock::now(), data.size() > 1 ? data[1] : -1});
      }
    }
    return LHandler::Handle(in);
  }
  std::vector<Repeat> Repeats() {
    std::lock_guard lock(m_mutex);
    return m_repeats;
  }

 private:
  std::mutex m_mutex;
  std::vector<Repeat> m_repeats;
};

class SwitchOladRepeat : public app_test::InProcessApp {
 protected:
  void TearDown() override {
    if (m_spy) {
      {
        LHostLock lock(*m_window->Core().Host());
        m_window->Core().SetParent(m_window);
      }
      m_spy->SetParent(nullptr);
      m_spy.reset();
    }
    if (!m_stop.empty()) {
      std::ofstream(m_stop).put('\n');
      std::system(("kill $(cat '" + m_stop + ".pid' 2>/dev/null) 2>/dev/null").c_str());
    }
    m_olad.Stop();
    InProcessApp::TearDown();
  }

  wire_test::Olad m_olad;
  CPlomSwWin* m_window = nullptr;
  std::unique_ptr<RepeatSpy> m_spy;
  std::string m_stop;
};

long Ms(Clock::duration d) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

TEST_F(SwitchOladRepeat, TheLastDataRepeatsEvery400MsForTenSecondsAfterOladFallsSilent) {
  if (!wire_test::Have("olad")) GTEST_SKIP() << "olad is not installed";
  if (!AloneInNamespace()) return;
  ASSERT_TRUE(m_olad.Start());
  CApplication& application = Start("quorvane-app-switch-repeat-");
  CModuleWin* added = nullptr;
  ASSERT_GE(application.Modules().AddModule(0, CPlomSwWin::kKind, {}, 0, &added, true), 0);
  m_window = dynamic_cast<CPlomSwWin*>(added);
  ASSERT_NE(m_window, nullptr);
  CPlomSwWin& window = *m_window;
  LRecRef source(window.SourceRecord(1));
  source.SetU8(nullptr, kSwSourceType, 2);
  source.SetI32(nullptr, kSwPortAddress, kOladUniverse);
  source.SetString(nullptr, kSwSender, LStr("2.0.0.2"));
  LRecRef(window.Settings().Root()).SetU8(nullptr, kSwHandChoice, 1);
  m_spy = std::make_unique<RepeatSpy>(&window);
  RepeatSpy& spy = *m_spy;
  {
    LHostLock lock(*window.Core().Host());
    window.Core().SetParent(&spy);
  }

  // olad sends on change only: its levels are set again twice a second
  // until the source is alive.
  m_stop = (m_home / "stop").string();
  const std::string set =
      wire_test::Olad::Script() + " run ola_set_dmx -u " + std::to_string(kOladUniverse);
  const std::string loop = "while [ ! -e '" + m_stop + "' ]; do " + set +
                           " -d 10,20,30; sleep 0.5; done; touch '" + m_stop + ".ended'";
  ASSERT_EQ(
      std::system(
          ("(" + loop + ") >/dev/null 2>&1 </dev/null & echo $! > '" + m_stop + ".pid'").c_str()),
      0);
  // olad's plugins start slowly on a loaded machine.
  ASSERT_TRUE(PumpUntil([&] { return window.SourceFrame(1).AliveLabel().IsVisible(); }, 90));
  std::ofstream(m_stop).put('\n');
  ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(m_stop + ".ended"); }, 20));

  // One last change, then silence.
  ASSERT_EQ(std::system((set + " -d 40,50,60").c_str()), 0);
  ASSERT_TRUE(PumpUntil(
      [&] {
        const auto repeats = spy.Repeats();
        return !repeats.empty() && repeats.back().slot1 == 40;
      },
      10));
  // The label goes 10 s after the last datagram; wait for it a while longer.
  const bool gone = PumpUntil([&] { return !window.SourceFrame(1).AliveLabel().IsVisible(); }, 15);
  const Clock::time_point gone_at = Clock::now();
  ASSERT_TRUE(gone);
  PumpUntil([] { return false; }, 1);

  const std::vector<RepeatSpy::Repeat> repeats = spy.Repeats();
  size_t last_take = 0;
  while (repeats[last_take].slot1 != 40) ++last_take;
  const Clock::time_point taken_at = repeats[last_take].at;
  for (size_t k = last_take + 1; k < repeats.size(); ++k) {
    EXPECT_EQ(repeats[k].slot1, 40) << "repeat " << k - last_take << " holds the last data";
    const long gap = Ms(repeats[k].at - repeats[k - 1].at);
    EXPECT_GE(gap, 300) << "repeat " << k - last_take;
    EXPECT_LE(gap, 500) << "repeat " << k - last_take;
  }
  // Repeats at 400, 800, ... ms up to 10 s (the one due as the alive time
  // ends may come first or not).
  const size_t count = repeats.size() - last_take - 1;
  EXPECT_GE(count, 24u);
  EXPECT_LE(count, 25u);
  EXPECT_LE(Ms(repeats.back().at - taken_at), 10100);
  EXPECT_GE(Ms(gone_at - taken_at), 9900);
  // The main loop turns every 25 ms; a loaded machine may take a little
  // longer to show the change.
  EXPECT_LE(Ms(gone_at - taken_at), 10300);
  EXPECT_FALSE(window.Core().SourceAlive(1));
}

}  // namespace

}  // namespace application_switch_olad_repeat_offscreen_realtime_test
