// test-labels: interop
// A Switch in the application against olad (tests/remote/olad/olad-ns.sh,
// in a namespace of the test's own): olad's Art-Net output port sends its
// universe 3 (Port-Address 3) from 2.0.0.2, its levels set again twice a
// second. With the sender set to olad's address the source comes alive and
// takes olad's levels; with another sender set it takes nothing while olad
// goes on sending; with no sender it takes the merged data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/application.h"
#include "engine/modules/module_mgr.h"
#include "levels/switch/sw_win.h"
#include "tests/support/file_support.h"
#include "tests/support/offscreen/app_in_process.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace application_switch_olad_offscreen_test {

namespace {

namespace fs = std::filesystem;

constexpr int32_t kOladPortAddress = 3;

std::string Olad() {
  const char* root = std::getenv("QUORVANE_SOURCE_DIR");
  return std::string(root ? root : ".") + "/tests/remote/olad/olad-ns.sh";
}

class SwitchOlad : public app_test::InProcessApp {
 protected:
  void TearDown() override {
    if (!m_stop.empty()) {
      std::system(
          ("touch '" + m_stop + "'; kill $(cat '" + m_stop + ".pid' 2>/dev/null) 2>/dev/null")
              .c_str());
      std::system((Olad() + " stop").c_str());
    }
    InProcessApp::TearDown();
  }
  // Source 1's data from slot 1 on, as far as three slots.
  static std::vector<uint8_t> Levels(CPlomSwWin& window) {
    LHostLock lock(*window.Core().Host());
    const auto data = window.Core().Source(1).Data();
    if (data.size() < 4) return {};
    return {data[1], data[2], data[3]};
  }
  static void SetSender(CPlomSwWin& window, const char* sender) {
    LRecRef(window.SourceRecord(1)).SetString(nullptr, kSwSender, LStr(sender));
  }

  std::string m_stop;
};

TEST_F(SwitchOlad, OneSendersDatagramsOrTheMergedDataReachTheSource) {
  if (std::system("command -v olad >/dev/null") != 0) GTEST_SKIP() << "olad is not installed";
  if (!AloneInNamespace()) return;
  ASSERT_EQ(std::system((Olad() + " start").c_str()), 0);
  CApplication& application = Start("quorvane-app-switch-olad-");
  CModuleWin* added = nullptr;
  ASSERT_GE(application.Modules().AddModule(0, CPlomSwWin::kKind, {}, 0, &added, true), 0);
  auto* window = dynamic_cast<CPlomSwWin*>(added);
  ASSERT_NE(window, nullptr);
  LRecRef source(window->SourceRecord(1));
  source.SetU8(nullptr, kSwSourceType, 2);
  source.SetI32(nullptr, kSwPortAddress, kOladPortAddress);
  SetSender(*window, "2.0.0.2");
  LRecRef(window->Settings().Root()).SetU8(nullptr, kSwHandChoice, 1);

  // olad sends on change only: its levels are set again twice a second.
  m_stop = (m_home / "stop").string();
  const std::string loop = "while [ ! -e '" + m_stop + "' ]; do " + Olad() +
                           " run ola_set_dmx -u " + std::to_string(kOladPortAddress) +
                           " -d 10,20,30; sleep 0.5; done";
  ASSERT_EQ(
      std::system(
          ("(" + loop + ") >/dev/null 2>&1 </dev/null & echo $! > '" + m_stop + ".pid'").c_str()),
      0);

  const std::vector<uint8_t> olad = {10, 20, 30};
  EXPECT_TRUE(PumpUntil([&] { return window->SourceFrame(1).AliveLabel().IsVisible(); }, 30));
  EXPECT_EQ(Levels(*window), olad);
  EXPECT_EQ(window->ShownActive(), 1);

  // Another sender: olad's datagrams are not taken (the source's data went
  // with the change and stays empty).
  SetSender(*window, "2.0.0.9");
  EXPECT_FALSE(PumpUntil([&] { return !Levels(*window).empty(); }, 3));
  EXPECT_FALSE(window->SourceFrame(1).AliveLabel().IsVisible());

  // No sender: the merged data of the universe.
  SetSender(*window, "");
  EXPECT_TRUE(PumpUntil([&] { return Levels(*window) == olad; }, 20));
  EXPECT_TRUE(window->Core().SourceAlive(1));
}

}  // namespace

}  // namespace application_switch_olad_offscreen_test
