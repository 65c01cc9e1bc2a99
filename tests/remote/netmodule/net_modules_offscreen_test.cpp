// test-labels: interop
// The Art-Net and sACN modules end to end against real peers: the
// application, started in-process offscreen with a fresh home and the
// resend rate "netsendrep" at 3.0, gets two flows from its module factory:
// Test (channel 5 at 200, ten frames a second) -> Art-Net (sending Net 0,
// Sub-Net 0, Universe 1) -> sACN (sending universe 2) -> Monitor, sACN
// (receiving universe 4, where olad's E1.31 output port sends) -> Monitor,
// and Art-Net (receiving universe 3, where olad's Art-Net output port
// sends) -> Monitor.
// olad's universes 1 and 2 show our levels; tshark on lan0 sees ArtDmx of
// universe 1 with slot 5 = 0xc8, resent unchanged every 333 ms; olad's
// levels reach the second and third Monitors, each merged per slot with a
// second sender (quorvane-tool; for sACN at priority 120: priority is not
// examined); each source menu lists olad's address 2.0.0.2 ticked as merged,
// and choosing it shows olad's levels alone in the Monitor; back to all sources, olad's levels drop out once olad
// has been silent for 2.5 s.
// olad takes lan1 into a namespace of its own, which no other check may
// see, so the test runs itself again inside a fresh tools/isolated
// namespace. The Monitor's picture goes to $QUORVANE_GRAB_DIR when set.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QString>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_singletons.h"
#include "app/application.h"
#include "engine/modules/module_mgr.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/res/res_chain.h"
#include "foundation/res/res_folder.h"
#include "foundation/runtime/ext_cmd.h"
#include "levels/module_registry.h"
#include "levels/monitor/monitor_win.h"
#include "levels/test/test_win.h"
#include "platform/qt/desktop_qt.h"
#include "platform/qt/qt_event_loop.h"
#include "remote/artnet/artnet_win.h"
#include "remote/module_registry.h"
#include "remote/sacn/sacn_win.h"
#include "tests/support/file_support.h"
#include "tests/support/wire_support.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace net_modules_offscreen_test {

namespace {

namespace fs = std::filesystem;

constexpr char kSandboxVariable[] = "QUORVANE_NETMOD_SANDBOX";
constexpr uint32_t kOladUniverse = 4;  // olad's E1.31 output port sends sACN universe 4
constexpr uint32_t kOladArtNetUniverse = 3;  // olad's universe 3 leaves as Art-Net universe 3

std::string SourceDir() {
  const char* root = std::getenv("QUORVANE_SOURCE_DIR");
  return root ? root : ".";
}

fs::path SelfDir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// A shell command's standard output.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
    pclose(pipe);
  }
  return out;
}

class NetModulesE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Sandboxed()) return;
    m_work = file_test::MakeFreshHome("quorvane-netmod-e2e-");
    RegisterLevelsModules();
    RegisterRemoteModules();
    AddAppResourceSources(DefaultResChain());
  }
  void TearDown() override {
    if (!Sandboxed()) return;
    if (m_started) DeleteAppSingletons(m_singletons);
    QApplication::processEvents();
    for (const char* pid_file : {"loop.pid", "sender.pid", "artnet_sender.pid", "tshark.pid"}) {
      std::system(("kill $(cat '" + (m_work / pid_file).string() + "' 2>/dev/null) 2>/dev/null").c_str());
    }
    m_olad.Stop();
    fs::remove_all(m_work);
  }
  static bool Sandboxed() {
    const char* value = std::getenv(kSandboxVariable);
    return value && std::string(value) == "1";
  }
  // A command in the background, its pid kept in `pid_file` of the work folder.
  void Background(const std::string& command, const std::string& pid_file) {
    const std::string line = "(" + command + ") >/dev/null 2>>'" + (m_work / "background.err").string() +
                             "' </dev/null & echo $! > '" + (m_work / pid_file).string() + "'";
    ASSERT_EQ(std::system(line.c_str()), 0);
  }
  // Runs the application's event loop until `done` or `seconds`, a turn at
  // a time as the application itself runs it: a main-thread timer fires at
  // most once per turn, so pumping Qt's events alone would leave the
  // Monitor's redraw timer waiting after its first expiry.
  bool PumpUntil(const std::function<bool()>& done, int seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      m_loop.RunOnce(25);
      if (done()) return true;
    }
    return done();
  }
  CModuleWin* Add(CApplication& application, size_t flow, uint32_t kind) {
    CModuleWin* window = nullptr;
    EXPECT_GE(application.Modules().AddModule(flow, kind, {}, 0, &window, true), 0) << kind;
    return window;
  }

  fs::path m_work;
  platform::qt::QtEventLoop m_loop;
  SAppSingletons m_singletons;
  bool m_started = false;
  wire_test::Olad m_olad;
};

TEST_F(NetModulesE2E, ArtNetReachesOladAndTsharkAndOladsSacnReachesTheMonitor) {
  if (!Sandboxed()) {
    // Again in a namespace of its own, where olad may take lan1.
    const std::string command = std::string(kSandboxVariable) + "=1 QUORVANE_ISOLATED= " + SourceDir() +
                                "/tools/isolated " + fs::read_symlink("/proc/self/exe").string() +
                                " --gtest_filter=NetModulesE2E.*";
    ASSERT_EQ(std::system(command.c_str()), 0);
    return;
  }
  ASSERT_TRUE(m_olad.Start());
  const std::string capture = (m_work / "artnet.pcapng").string();
  const std::string tshark_err = (m_work / "tshark.err").string();
  ASSERT_EQ(std::system(("tshark -i lan0 -a duration:15 -f 'udp port 6454' -w '" + capture + "' 2>'" + tshark_err +
                         "' & echo $! > '" + (m_work / "tshark.pid").string() + "'")
                            .c_str()),
            0);
  // tshark takes tens of seconds to start on a loaded machine.
  ASSERT_TRUE(PumpUntil([&] { return Output("cat '" + tshark_err + "'").find("Capturing on") != std::string::npos; },
                        60));

  CApplication& application = CreateAppSingletons(m_singletons, m_loop);
  m_started = true;
  SendLaunchOpenCommands(&application.MainLoop(), {});
  QApplication::processEvents();
  application.Settings().SetString("netsendrep", "3.0");
  CModuleMgr& modules = application.Modules();
  ASSERT_EQ(modules.FlowCount(), 1u);

  // Flow 1: Test -> Art-Net -> sACN -> Monitor.
  auto* test = dynamic_cast<CTestWin*>(Add(application, 0, CTestWin::kKind));
  auto* artnet = dynamic_cast<CArtNetWin*>(Add(application, 0, CArtNetWin::kKind));
  auto* sacn_out = dynamic_cast<CSacnWin*>(Add(application, 0, CSacnWin::kKind));
  ASSERT_NE(test, nullptr);
  ASSERT_NE(artnet, nullptr);
  ASSERT_NE(sacn_out, nullptr);
  artnet->SetUniverse(1);
  artnet->ModePopup().Select(CNetBaseWin::kModeSend);
  LMessage(LPopupList_Changed, &artnet->ModePopup(), artnet).Send();
  sacn_out->SetUniverse(2);
  sacn_out->ModePopup().Select(CNetBaseWin::kModeSend);
  LMessage(LPopupList_Changed, &sacn_out->ModePopup(), sacn_out).Send();
  test->FieldAt(CTestWin::kChannel).SetValue(5);
  test->FieldAt(CTestWin::kLevel).SetValue(200);
  test->FieldAt(CTestWin::kRate).SetValue(10);
  test->Apply();

  // Flow 2: sACN -> Monitor.
  ASSERT_TRUE(modules.AddInterface(1));
  auto* sacn = dynamic_cast<CSacnWin*>(Add(application, 1, CSacnWin::kKind));
  ASSERT_NE(sacn, nullptr);
  CMonitorWin* monitor = nullptr;
  const CModuleChain& chain = modules.Flow(1).chain;
  for (size_t position = 0; position < chain.Count(); ++position) {
    if (auto* found = dynamic_cast<CMonitorWin*>(chain.At(position).window.get())) monitor = found;
  }
  if (!monitor) monitor = dynamic_cast<CMonitorWin*>(Add(application, 1, kModuleKindMonitor));
  ASSERT_NE(monitor, nullptr);
  sacn->SetUniverse(kOladUniverse);
  sacn->OutputPopup().Select(1);  // the received data alone
  LMessage(LPopupList_Changed, &sacn->OutputPopup(), sacn).Send();
  sacn->ModePopup().Select(CNetBaseWin::kModeReceive);
  LMessage(LPopupList_Changed, &sacn->ModePopup(), sacn).Send();
  EXPECT_EQ(sacn->GetStatus(), CNetBaseWin::kStatusActive);

  // Flow 3: Art-Net (receiving olad's Art-Net universe) -> Monitor.
  ASSERT_TRUE(modules.AddInterface(2));
  auto* artnet_in = dynamic_cast<CArtNetWin*>(Add(application, 2, CArtNetWin::kKind));
  ASSERT_NE(artnet_in, nullptr);
  CMonitorWin* artnet_monitor = dynamic_cast<CMonitorWin*>(Add(application, 2, kModuleKindMonitor));
  ASSERT_NE(artnet_monitor, nullptr);
  artnet_in->SetUniverse(kOladArtNetUniverse);
  artnet_in->OutputPopup().Select(1);
  LMessage(LPopupList_Changed, &artnet_in->OutputPopup(), artnet_in).Send();
  artnet_in->ModePopup().Select(CNetBaseWin::kModeReceive);
  LMessage(LPopupList_Changed, &artnet_in->ModePopup(), artnet_in).Send();

  // olad sends on change only: its levels are set again twice a second.
  const std::string stop = (m_work / "stop").string();
  const std::string stopped = (m_work / "stopped").string();
  const std::string olad_script = wire_test::Olad::Script();
  Background("while [ ! -e '" + stop + "' ]; do " + olad_script + " run ola_set_dmx -u " + std::to_string(kOladUniverse) +
                 " -d 10,20,30; " + olad_script + " run ola_set_dmx -u " + std::to_string(kOladArtNetUniverse) +
                 " -d 10,20,30; sleep 0.5; done; touch '" + stopped + "'",
             "loop.pid");
  const std::string tool = (SelfDir() / "tools" / "quorvane-tool").string();
  Background(tool + " net send sacn " + std::to_string(kOladUniverse) +
                 " 1=5 2=200 --slots 3 --priority 120 --seconds 40",
             "sender.pid");
  Background(tool + " net send artnet " + std::to_string(kOladArtNetUniverse) + " 1=5 2=200 --slots 3 --seconds 40",
             "artnet_sender.pid");
  auto levels_of = [](CMonitorWin* shown) {
    return std::to_string(shown->Bars().Level(0)) + " " + std::to_string(shown->Bars().Level(1)) + " " +
           std::to_string(shown->Bars().Level(2));
  };
  auto levels = [&] { return levels_of(monitor); };
  // Both senders merged, the higher level per slot. olad's first levels
  // wait for its plugins, which start slowly on a loaded machine.
  EXPECT_TRUE(PumpUntil([&] { return levels() == "10 200 30"; }, 90)) << levels();
  EXPECT_TRUE(PumpUntil([&] { return levels_of(artnet_monitor) == "10 200 30"; }, 90)) << levels_of(artnet_monitor);

  // The source menu lists olad's address, ticked as merged; choosing it
  // leaves the other sender out and passes olad's levels past the merge.
  // A source heard of late is left out until it is heard again: on a loaded
  // machine olad's next levels may come seconds later.
  auto choose_olad = [&](CNetBaseWin* window) {
    LMenuBar bar(nullptr);
    bar.AddMenu(&window->SourceMenu());
    LMenuItem* olad = nullptr;
    EXPECT_TRUE(PumpUntil(
        [&] {
          LMessage(LMenuBar_Ready, &bar, window).Send();
          olad = nullptr;
          for (uint32_t i = 0; i < window->SourceMenu().Count(); ++i) {
            LMenuItem* item = window->SourceMenu().ItemAt(i);
            if (item->HasCommand("cAnSrcAddr") && item->Title().View() == "2.0.0.2") olad = item;
          }
          return olad != nullptr;
        },
        90));
    EXPECT_TRUE(olad && olad->IsChecked());
    if (olad) LMessage(LMenuItem_Selected, olad, window).Send();
    bar.RemoveMenu(&window->SourceMenu());
    EXPECT_EQ(window->SourceFilter(), 0x02000002u);
  };
  choose_olad(sacn);
  choose_olad(artnet_in);
  EXPECT_TRUE(PumpUntil([&] { return levels() == "10 20 30"; }, 90)) << levels();
  EXPECT_TRUE(PumpUntil([&] { return levels_of(artnet_monitor) == "10 20 30"; }, 90)) << levels_of(artnet_monitor);
  if (const char* out = std::getenv("QUORVANE_GRAB_DIR")) {
    monitor->SelectWindow();
    QApplication::processEvents();
    auto* native = static_cast<platform::qt::QtWindow*>(monitor->Window()->Native());
    native->Widget()->grab().toImage().save(QString(out) + "/netmodule_monitor.png");
  }

  // Ours at olad: universes 1 (Art-Net) and 2 (sACN) hold slot 5 at 200.
  auto olad_slot5 = [&](int universe) {
    const std::string json =
        m_olad.Run("curl -s 'http://127.0.0.1:9090/get_dmx?u=" + std::to_string(universe) + "'");
    const size_t open = json.find('[');
    if (open == std::string::npos) return std::string("none");
    std::istringstream values(json.substr(open + 1));
    std::string value;
    for (int slot = 1; slot <= 5 && std::getline(values, value, ','); ++slot) {
    }
    return value;
  };
  EXPECT_TRUE(PumpUntil([&] { return olad_slot5(1) == "200"; })) << olad_slot5(1);
  EXPECT_TRUE(PumpUntil([&] { return olad_slot5(2) == "200"; })) << olad_slot5(2);

  // All sources again, then olad falls silent: its levels go 2.5 s after
  // its last packet.
  LMenuBar again(nullptr);
  again.AddMenu(&sacn->SourceMenu());
  LMessage(LMenuBar_Ready, &again, sacn).Send();
  LMenuItem* any = sacn->SourceMenu().ItemAt(2);
  ASSERT_TRUE(any->HasCommand("cAnSrcAny"));
  LMessage(LMenuItem_Selected, any, sacn).Send();
  again.RemoveMenu(&sacn->SourceMenu());
  EXPECT_TRUE(PumpUntil([&] { return levels() == "10 200 30"; })) << levels();
  // The loop ends after its round, then one last change (olad sends changes
  // at once and nothing while its levels stay). Its port stays patched:
  // unpatching sends stream-terminated packets that may carry zero levels,
  // which would take olad's levels away at once.
  std::ofstream(stop).put('\n');
  EXPECT_TRUE(PumpUntil([&] { return fs::exists(stopped); }, 20));
  m_olad.Run("ola_set_dmx -u " + std::to_string(kOladUniverse) + " -d 11,20,30");
  const auto silent_since = std::chrono::steady_clock::now();
  EXPECT_TRUE(PumpUntil([&] { return levels() == "5 200 0"; })) << levels();
  EXPECT_GE(std::chrono::steady_clock::now() - silent_since, std::chrono::milliseconds(2000));

  // The capture ends after its 15 s: ArtDmx of universe 1 with slot 5 at
  // 200 (data from byte 18 of the payload).
  EXPECT_TRUE(PumpUntil([&] {
    return Output("kill -0 $(cat '" + (m_work / "tshark.pid").string() + "') 2>/dev/null || echo ended") ==
           "ended\n";
  }, 30));
  const std::string fields = Output("tshark -r '" + capture +
                                    "' -Y artnet -T fields -e artnet.output.universe -e udp.payload 2>/dev/null");
  bool found = false;
  std::istringstream lines(fields);
  for (std::string line; std::getline(lines, line);) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos || line.substr(0, tab) != "1") continue;
    const std::string payload = line.substr(tab + 1);
    if (payload.size() >= 2 * 23 && payload.substr(2 * 22, 2) == "c8") found = true;
  }
  EXPECT_TRUE(found) << fields.substr(0, 400);
  // Unchanged, the universe went out again every 333 ms (netsendrep 3.0):
  // from the fifth second of the capture on, the middle gap is that long,
  // none is shorter than 250 ms, and none is a silence (a loaded machine may
  // send one late by some hundred milliseconds).
  const std::string timing =
      Output("tshark -r '" + capture +
             "' -Y 'artnet.output.universe == 1 && !(ip.src == 2.0.0.2)' -T fields -e frame.time_relative"
             " -e udp.dstport 2>/dev/null | awk '$1 > 5' | /usr/bin/python3 " +
             SourceDir() + "/tests/support/wire_timing.py --port 6454 --min-gap 0.25 --keep-alive 0.333 --slack 1.0"
             " --median-gap 0.333");
  EXPECT_EQ(timing.substr(0, 3), "ok ") << timing;
}

}  // namespace

}  // namespace net_modules_offscreen_test
