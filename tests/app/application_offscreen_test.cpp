// The application started in-process on the offscreen platform with a fresh
// preferences folder: the first open shows the Flow chart with the default
// Monitor, quitting writes the preferences, and starting again restores the
// same state. A stored module the factory refuses survives a start and a
// quit unchanged. A shortcut given through the menu-key command is kept
// across a restart, and so is the place of the last Monitor window, in
// "common" among the module family groups. The menus: the add commands, the Window menu, the
// equipment menus, and the documents of an open command.
#include "app/application.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/app_singletons.h"
#include "engine/midi/midi_client.h"
#include "engine/midi/midi_in_port.h"
#include "engine/midi/midi_out_port.h"
#include "engine/net/net_rcv_mode.h"
#include "engine/timecode/audio_tc_sync_src.h"
#include "engine/timecode/clock_sync_src.h"
#include "engine/timecode/mtc_sync_src.h"
#include "engine/timecode/music_sync_src.h"
#include "foundation/prefs/app_settings.h"
#include "remote/artnet/artnet_port.h"
#include "remote/sacn/sacn_port.h"
#include "engine/drivers/pass_drivers.h"
#include "engine/modules/flow_chart_win.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_mgr.h"
#include "foundation/files/location.h"
#include "foundation/files/xdg_folders.h"
#include "foundation/log.h"
#include "foundation/prefs/pref_file.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/res/res_chain.h"
#include "foundation/res/res_folder.h"
#include "foundation/runtime/ext_cmd.h"
#include "foundation/runtime/main_loop.h"
#include "foundation/runtime/mouse_state.h"
#include "ui/dialogs/message_dialog.h"
#include "levels/delay/delay_win.h"
#include "levels/module_registry.h"
#include "levels/monitor/monitor_win.h"
#include "levels/regulator/regulator_win.h"
#include "levels/test/test_win.h"
#include "platform/qt/desktop_qt.h"
#include "platform/input/cursor.h"
#include "platform/qt/native_menu_qt.h"
#include "platform/qt/native_text_field_qt.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/windows/desktop.h"
#include "platform/windows/window_style.h"
#include "tests/support/file_support.h"
#include "tests/support/offscreen/qt_loop_turns.h"
#include "tests/support/offscreen/menu_actions.h"
#include "tests/support/pref_support.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/dialog.h"
#include "ui/dialogs/view_prefs.h"
#include "ui/menus/equipment_menu.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"
#include "ui/menus/menu_key_dialog.h"
#include "ui/menus/menu_key_reg.h"
#include "ui/panes/key_state.h"
#include "ui/text/edit_text.h"
#include "ui/text/text_editor.h"
#include "ui/windows/window.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace application_offscreen_test {

namespace {

namespace fs = std::filesystem;

class ApplicationStart : public app_test::QtAppFixture {
 protected:
  void SetUp() override {
    UseFreshHome("quorvane-app-");
    app_test::RegisterForApp({RegisterLevelsModules});
  }
  void TearDown() override {
    AppFixture::TearDown();
    RegisterModuleKind(kTestKind, nullptr);
  }

  // A kind of a later issue, made here by a test maker whose windows take
  // the documents whose names end in ".qvtest".
  static constexpr uint32_t kTestKind = 18;
  class DocumentWin final : public CModuleWin {
   public:
    DocumentWin(LHandler* manager, LPane* window_parent)
        : CModuleWin(manager, window_parent,
                     LWindowSpec(LWindowSpec::kModule, LWindowStyle(platform::kWindowTitled, 0)), nullptr) {
      PlaceWindow(CLRect{100, 120, 100 + 300, 120 + 200});
    }
    bool TakeFile(const LStr& location) override {
      if (!location.View().ends_with(".qvtest")) return false;
      Taken().emplace_back(location.View());
      return true;
    }
    static std::vector<std::string>& Taken() {
      static std::vector<std::string> taken;
      return taken;
    }
    LMessage Handle(const LMessage& in) override {
      if (in.Is(LKeyboard_Down)) {
        if (const auto* keys = dynamic_cast<const LKeyState*>(in.Origin())) typed += static_cast<char>(keys->Character());
        return LMessage::Empty();
      }
      return CModuleWin::Handle(in);
    }
    std::string typed;
  };
  static bool MakeDocumentModule(const SModuleMakeArgs& args, SModuleParts& parts) {
    parts.driver = std::make_unique<CMonDriver>(&args.manager, args.host);
    parts.window = std::make_unique<DocumentWin>(&args.manager, args.window_parent);
    return true;
  }


  std::string Names(CApplication& application) {
    std::string names;
    CModuleMgr& modules = application.Modules();
    for (size_t flow = 0; flow < modules.FlowCount(); ++flow) {
      names += "[";
      for (size_t position = 0; position < modules.Flow(flow).chain.Count(); ++position) {
        names += std::string(modules.Flow(flow).chain.At(position).display_name.View()) + ";";
      }
      names += "]";
    }
    return names;
  }

  // The ready pass of the menus and the choice of the enabled item carrying
  // `command`, as the user makes it; null when no such item is enabled.
  static LMenuItem* Choose(std::string_view command) {
    LHandler* const target = MenuCommandTarget();
    RunMenuReadyPass(target);
    LMenuItem* const item = LMenuBar::Main()->FindEnabledByCommand(command);
    if (item) LMessage(LMenuItem_Selected, item, target).Send();
    QApplication::processEvents();
    return item;
  }
  // Whether an item carrying `command` is enabled (one holding a submenu
  // included).
  static bool IsEnabled(std::string_view command) {
    RunMenuReadyPass(MenuCommandTarget());
    bool enabled = false;
    LMenuBar::Main()->ForEachItem([&](LMenuItem& item) { enabled |= item.HasCommand(command) && item.IsEnabled(); });
    return enabled;
  }
  // The titles of a menu's items, "-" for a separator.
  static std::string Titles(std::string_view menu_name) {
    std::string titles;
    const LMenu* menu = LMenuBar::Main()->FindMenu(menu_name);
    if (!menu) return "<none>";
    for (uint32_t index = 0; index < menu->Count(); ++index) {
      const LMenuItem* item = menu->ItemAt(index);
      titles += item->IsSeparator() ? std::string("-") : std::string(item->Title().View());
      titles += "|";
    }
    return titles;
  }
  static CModuleWin* FrontModule() {
    for (LWindow* window = LWindow::NextInOrder(nullptr); window; window = LWindow::NextInOrder(window)) {
      if (window->Kind() == LWindowSpec::kModule) return dynamic_cast<CModuleWin*>(window->GetFrame());
    }
    return nullptr;
  }
};

std::string StringAt(LPrefNode& store, std::initializer_list<std::string_view> path, std::string_view key) {
  LPrefNode* node = &store;
  std::vector<std::unique_ptr<LPrefNode>> chain;
  for (std::string_view name : path) {
    chain.push_back(std::make_unique<LPrefNode>(*node, name, LPrefOpen::kFindOnly));
    node = chain.back().get();
  }
  LStr text("<missing>");
  node->GetString(key, text);
  return std::string(text.View());
}

TEST_F(ApplicationStart, AFreshStartShowsTheDefaultMonitorAndARestartRestoresIt) {
  {
    CApplication& application = StartApp();
    EXPECT_EQ(Names(application), "[Monitor #1;]");
    CFlowChartWin* chart = application.FlowChart();
    ASSERT_NE(chart, nullptr);
    ASSERT_NE(chart->List().CellOf(0), nullptr);
    CFlowChainList& chain = chart->List().CellOf(0)->chain;
    EXPECT_EQ(chain.RowText(1), "Monitor #1");
    EXPECT_TRUE(chart->Window()->IsVisible());

    // The grab shows the name in the first module row of the first flow.
    QWidget* widget = static_cast<platform::qt::QtWindow*>(chart->Window()->Native())->Widget();
    const QImage image = widget->grab().toImage();
    if (const char* out = std::getenv("QUORVANE_GRAB_DIR")) image.save(QString(out) + "/flow_chart.png");
    CLRect row = chain.CellRect({0, 1});
    const CLPoint origin = chain.GlobalToLocal({0, 0});
    const CLRect content = chart->WindowContentRect();
    const QPoint offset = platform::qt::ContentOffsetOf(widget);
    row.Offset(-origin.x - content.left + offset.x(), -origin.y - content.top + offset.y());
    const QRgb background = image.pixel(row.right - 3, row.top + 3);
    bool text_drawn = false;
    for (int y = row.top; y < row.bottom - 2 && !text_drawn; ++y) {
      for (int x = row.left; x < row.left + 60 && !text_drawn; ++x) text_drawn = image.pixel(x, y) != background;
    }
    EXPECT_TRUE(text_drawn);

    // A second open command reads no preferences and adds nothing.
    SendLaunchOpenCommands(&application.MainLoop(), {});
    QApplication::processEvents();
    EXPECT_EQ(Names(application), "[Monitor #1;]");
    StopApp();
  }
  {
    LPrefFile file;
    file.Open(kPrefFileName, LPrefFile::Mode::kRead);
    ASSERT_TRUE(file.IsOpen());
    LPrefStore& store = file.Store();
    EXPECT_EQ(StringAt(store, {"flows", "flow0", "modules", "module0"}, "kind"), "Monitor");
    EXPECT_EQ(StringAt(store, {"flows", "flow0", "modules", "module0"}, "subid"), "Monitor");
    LPrefNode flows(store, "flows", LPrefOpen::kFindOnly);
    LPrefNode flow0(flows, "flow0", LPrefOpen::kFindOnly);
    LPrefNode modules(flow0, "modules", LPrefOpen::kFindOnly);
    LPrefNode module0(modules, "module0", LPrefOpen::kFindOnly);
    EXPECT_EQ(module0.GetInt("suffix", -1), 0);
    LPrefNode common(store, "common", LPrefOpen::kFindOnly);
    LPrefNode plom(common, "plom", LPrefOpen::kFindOnly);
    EXPECT_EQ(plom.GetNum("lastupfadetime", -1), 2.5);
    EXPECT_EQ(plom.GetNum("lastwaittime", -1), 10.0);
    EXPECT_EQ(plom.GetNum("lastchaserate", -1), 2.0);
    EXPECT_EQ(plom.GetInt("lastchasedir", -1), 0);
    file.Close();
  }
  CApplication& again = StartApp();
  EXPECT_EQ(Names(again), "[Monitor #1;]");
  ASSERT_NE(again.FlowChart()->List().CellOf(0), nullptr);
  EXPECT_EQ(again.FlowChart()->List().CellOf(0)->chain.RowText(1), "Monitor #1");
}

using offscreen_test::MenuAction;

LMenuItem* BarItem(std::string_view command) {
  LMenuItem* found = nullptr;
  if (LMenuBar* bar = LMenuBar::Main()) {
    bar->ForEachItem([&](LMenuItem& item) {
      if (!found && item.HasCommand(command)) found = &item;
    });
  }
  return found;
}

TEST_F(ApplicationStart, AShortcutGivenThroughTheMenuKeyCommandAppliesAfterARestart) {
  {
    CApplication& application = StartApp();
    ASSERT_NE(BarItem("CAppCmd_MenuKey"), nullptr);
    {
      // Not offered while a dialog is open.
      LDialog open(&application, nullptr, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(0)));
      open.ShowWindow();
      RunMenuReadyPass(application.FlowChart());
      EXPECT_FALSE(BarItem("CAppCmd_MenuKey")->IsEnabled());
    }
    QAction* menu_keys = MenuAction("APPMENU", "Menu Keys…");
    ASSERT_NE(menu_keys, nullptr);
    EXPECT_TRUE(menu_keys->isEnabled());
    menu_keys->trigger();
    EXPECT_TRUE(application.MenuKeys().IsArmed());

    // The next menu that opens offers every item; the choice opens the
    // dialog instead of running the command, and the key typed there is
    // the item's.
    bool typed = false;
    m_loop.SetTurnCallback([&] {
      LWindow* front = LWindow::NextInOrder(nullptr);
      auto* dialog = front ? dynamic_cast<CMenuKeyDlg*>(front->GetFrame()) : nullptr;
      if (!dialog || typed) return;
      typed = true;
      QWidget* widget = static_cast<platform::qt::QtWindow*>(front->Native())->Widget();
      QTest::keyClick(widget, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
      QTest::keyClick(widget, Qt::Key_Return);
    });
    // Stuck: the dialog is ended, so that the test fails instead of hanging.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
      LWindow* front = LWindow::NextInOrder(nullptr);
      if (auto* dialog = front ? dynamic_cast<CMenuKeyDlg*>(front->GetFrame()) : nullptr) {
        dialog->SetResult(LModalDialog::kResultEscape);
      }
    });
    guard.start(5000);
    QAction* remove = MenuAction("EDIT", "Delete");
    ASSERT_NE(remove, nullptr);
    EXPECT_TRUE(remove->isEnabled()) << "assign mode offers every item";
    remove->trigger();
    m_loop.SetTurnCallback({});
    EXPECT_TRUE(typed);
    EXPECT_FALSE(application.MenuKeys().IsArmed());
    ASSERT_NE(BarItem(LStdCmd_Delete), nullptr);
    EXPECT_EQ(BarItem(LStdCmd_Delete)->KeyText().View(), "sK");
    EXPECT_EQ(MenuAction("EDIT", "Delete")->text().toStdString(), "Delete\tCtrl+Shift+K");
    StopApp();
  }
  StartApp();
  ASSERT_NE(BarItem(LStdCmd_Delete), nullptr);
  EXPECT_EQ(BarItem(LStdCmd_Delete)->KeyText().View(), "sK");
  QAction* remove = MenuAction("EDIT", "Delete");
  ASSERT_NE(remove, nullptr);
  EXPECT_EQ(remove->text().toStdString(), "Delete\tCtrl+Shift+K");
}

// The action titled `title` of the bar's menu `menu` as it stands, without
// the ready pass an opening runs.
QAction* ShownAction(std::string_view menu, std::string_view title) {
  LMenuBar* bar = LMenuBar::Main();
  if (!bar || !bar->FindMenu(menu)) return nullptr;
  QMenu* native = static_cast<platform::qt::QtNativeMenu*>(bar->FindMenu(menu)->Native())->Menu();
  for (QAction* action : native->actions()) {
    if (action->text().section('\t', 0, 0).toStdString() == title) return action;
  }
  return nullptr;
}

TEST_F(ApplicationStart, AnItemOfASubmenuTakesAShortcutThroughTheMenuKeyCommand) {
  CApplication& application = StartApp();
  const std::string modules = Names(application);
  QAction* menu_keys = MenuAction("APPMENU", "Menu Keys…");
  ASSERT_NE(menu_keys, nullptr);
  EXPECT_FALSE(menu_keys->isChecked());
  menu_keys->trigger();

  // File opens, then its Add Module submenu: assign mode lasts through both
  // and shows on the Menu Keys item.
  ASSERT_NE(MenuAction("FILE", "Add Module"), nullptr);
  EXPECT_TRUE(application.MenuKeys().IsCapturing());
  QAction* test = MenuAction("ADDMOD", "Test");
  ASSERT_NE(test, nullptr);
  EXPECT_TRUE(application.MenuKeys().IsCapturing()) << "the submenu's ready pass ended assign mode";
  EXPECT_TRUE(test->isEnabled());
  EXPECT_TRUE(ShownAction("APPMENU", "Menu Keys…")->isChecked());

  std::string prompt;
  m_loop.SetTurnCallback([&] {
    LWindow* front = LWindow::NextInOrder(nullptr);
    auto* dialog = front ? dynamic_cast<CMenuKeyDlg*>(front->GetFrame()) : nullptr;
    if (!dialog || !prompt.empty()) return;
    prompt = dialog->Prompt();
    QWidget* widget = static_cast<platform::qt::QtWindow*>(front->Native())->Widget();
    QTest::keyClick(widget, Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
    QTest::keyClick(widget, Qt::Key_Return);
  });
  QTimer guard;  // a dialog that never comes up, or never ends, fails the test
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] {
    LWindow* front = LWindow::NextInOrder(nullptr);
    if (auto* dialog = front ? dynamic_cast<CMenuKeyDlg*>(front->GetFrame()) : nullptr) {
      dialog->SetResult(LModalDialog::kResultEscape);
    }
  });
  guard.start(5000);
  test->trigger();
  m_loop.SetTurnCallback({});
  QApplication::processEvents();

  EXPECT_NE(prompt.find("“Test”"), std::string::npos) << prompt;
  EXPECT_EQ(Names(application), modules) << "the choice ran the command";
  EXPECT_FALSE(application.MenuKeys().IsArmed());
  ASSERT_NE(BarItem("CAppCmd_AddTest"), nullptr);
  EXPECT_EQ(BarItem("CAppCmd_AddTest")->KeyText().View(), "oT");
  EXPECT_EQ(MenuAction("ADDMOD", "Test")->text().toStdString(), "Test\tCtrl+Alt+T");
  EXPECT_FALSE(MenuAction("APPMENU", "Menu Keys…")->isChecked());
}

// Narrow module windows (a Delay, a Regulator) are as wide as their bar, so
// that no menu title goes into the bar's overflow.
TEST_F(ApplicationStart, EveryModuleWindowsMenuBarShowsAllItsTitles) {
  CApplication& application = StartApp();
  for (uint32_t kind = 1; kind < kModuleKindPlugIn; ++kind) {
    if (!IsModuleKindOffered(kind)) continue;
    ASSERT_NE(Choose(ModuleKindInfo(kind).add_command), nullptr) << kind;
  }
  QApplication::processEvents();
  const CModuleChain& chain = application.Modules().Flow(0).chain;
  ASSERT_GE(chain.Count(), 4u) << Names(application);
  for (size_t position = 0; position < chain.Count(); ++position) {
    CModuleWin* window = chain.At(position).window.get();
    const std::string name(window->ComposedTitle().View());
    QWidget* widget = static_cast<platform::qt::QtWindow*>(window->Window()->Native())->Widget();
    const QMenuBar* bar = widget->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr) << name;
    std::vector<std::string> titles;
    for (QAction* action : bar->actions()) {
      const std::string title = action->text().toStdString();
      titles.push_back(title);
      const QRect place = bar->actionGeometry(action);
      EXPECT_TRUE(!place.isEmpty() && bar->rect().contains(place)) << name << ": " << title << " is not shown";
    }
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Window"), titles.end()) << name;
    // The frame took the width it was given, and no window (resizable or
    // not) can be made narrower than its bar.
    EXPECT_EQ(window->Frame().Width(), widget->width()) << name;
    widget->resize(60, widget->height());
    QApplication::processEvents();
    EXPECT_GE(widget->width(), bar->sizeHint().width()) << name;
  }
}

// A quit that comes before the launch's open command (a SIGTERM during
// start-up) has read no preferences, so it must not write its empty state
// over them.
TEST_F(ApplicationStart, QuittingBeforeTheFirstOpenLeavesThePreferencesFileAsItWas) {
  StartApp();
  StopApp();
  const fs::path prefs = m_home / "config" / "quorvane" / kPrefFileName;
  const auto bytes = [&] {
    std::ifstream in(prefs, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string written = bytes();
  ASSERT_FALSE(written.empty());
  CreateAppSingletons(m_singletons, m_loop);
  StopApp();
  EXPECT_EQ(bytes(), written);
}

// Without MIDI on the machine the application still starts, with its one
// MIDI client and ports that stay closed; the client goes with the others.
TEST_F(ApplicationStart, StartsWithoutAMidiSystem) {
  EXPECT_EQ(Names(StartApp()), "[Monitor #1;]");
  CMidiClient* client = CMidiClient::Get();
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->System(), nullptr);
  EXPECT_TRUE(client->Sources().empty());
  {
    CMidiInPort in("MIDI 1 IN");
    CMidiOutPort out("MIDI 1 OUT");
    EXPECT_EQ(in.Open("Keys", nullptr, nullptr), 1);
    EXPECT_EQ(out.Open("Synth"), 1);
  }
  StopApp();
  EXPECT_EQ(CMidiClient::Get(), nullptr);
}

// The transport timers find one source of each kind in the slot their
// stored number names.
TEST_F(ApplicationStart, HoldsOneSyncSourceOfEachKindInItsSlot) {
  CSyncSourceSet& sources = StartApp().Modules().SyncSources();
  EXPECT_NE(dynamic_cast<CAudioTcSyncSrc*>(sources.Get(CSyncSourceSet::kAudioTimecode)), nullptr);
  auto* mtc = dynamic_cast<CMtcSyncSrc*>(sources.Get(CSyncSourceSet::kMidiTimecode));
  ASSERT_NE(mtc, nullptr);
  EXPECT_FALSE(mtc->Connect("DAW")) << "no MIDI system: the port stays closed";
  EXPECT_NE(dynamic_cast<CClockSyncSrc*>(sources.Get(CSyncSourceSet::kSystemClock)), nullptr);
  auto* music = dynamic_cast<CMusicSyncSrc*>(sources.Get(CSyncSourceSet::kMusicPlayer));
  ASSERT_NE(music, nullptr);
  music->Play();  // no session bus handed over: nothing to command, nothing breaks
  StopApp();
}

// A damaged file is reported when it is first read and when it is set aside,
// each once: not again at every read of a start.
TEST_F(ApplicationStart, ADamagedPreferencesFileIsReportedWithoutRepeats) {
  fs::create_directories(m_home / "config" / "quorvane");
  std::ofstream(m_home / "config" / "quorvane" / kPrefFileName, std::ios::binary) << "not a preferences file";
  std::vector<std::string> lines;
  SetLogSinkForTesting([&](std::string_view line) { lines.emplace_back(line); });
  EXPECT_EQ(Names(StartApp()), "[Monitor #1;]");
  StopApp();
  SetLogSinkForTesting({});
  std::vector<std::string> sorted = lines;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << ::testing::PrintToString(lines);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.find(".broken-") != std::string::npos; }),
            1);
}

TEST_F(ApplicationStart, TheFrontModuleWindowIsBroughtBackAtTheNextStart) {
  {
    CApplication& application = StartApp();
    CModuleWin* monitor = application.Modules().Flow(0).chain.At(0).window.get();
    ASSERT_NE(monitor, nullptr);
    monitor->SelectWindow();
    QApplication::processEvents();
    EXPECT_TRUE(application.MayQuit());
    EXPECT_EQ(application.ActiveWindowName().View(), "Monitor #1");
    StopApp();
  }
  CApplication& again = StartApp();
  EXPECT_EQ(again.ActiveWindowName().View(), "Monitor #1");
}

TEST_F(ApplicationStart, ClosingTheFlowChartQuits) {
  CApplication& application = StartApp();
  CFlowChartWin* chart = application.FlowChart();
  // The close box: the quit goes through and ends the loop with 0 (the
  // guard, a bound for a quit that never comes, would end it with 7). The
  // guard goes with the test, so it cannot fire into a later one.
  QObject guard;
  QTimer::singleShot(60000, &guard, [&] { m_loop.Exit(7); });
  QTimer::singleShot(0, [&] { LMessage(LWindow_Close, chart->Window(), chart).Send(); });
  EXPECT_EQ(m_loop.Run(), 0);
}

TEST_F(ApplicationStart, AStoredModuleOfAKindNotOfferedIsKeptUnchangedAtItsPlace) {
  {
    LPrefFile file;
    file.Open(kPrefFileName, LPrefFile::Mode::kWrite);
    ASSERT_TRUE(file.IsOpen());
    LPrefNode flows(file.Store(), "flows");
    LPrefNode flow0(flows, "flow0");
    LPrefNode modules(flow0, "modules");
    {
      LPrefNode module(modules, "module0");
      module.PutString("kind", "Console");
      module.PutString("subid", "Stage left");
      module.PutInt("suffix", 2);
      LPrefNode param(module, "param");
      param.PutString("scenes", "keep me");
      LPrefNode deeper(param, "page");
      deeper.PutIntArray("wpos", std::array<long, 4>{1, 2, 3, 4});
    }
    {
      LPrefNode module(modules, "module1");
      module.PutString("kind", "Monitor");
      module.PutInt("suffix", 0);
    }
    ASSERT_EQ(file.Close(), 0u);
  }
  {
    CApplication& application = StartApp();
    // The Monitor alone is made; no default Monitor is added beside it.
    EXPECT_EQ(Names(application), "[Monitor #1;]");
    StopApp();
  }
  LPrefFile file;
  file.Open(kPrefFileName, LPrefFile::Mode::kRead);
  ASSERT_TRUE(file.IsOpen());
  LPrefStore& store = file.Store();
  EXPECT_EQ(StringAt(store, {"flows", "flow0", "modules", "module0"}, "kind"), "Console");
  EXPECT_EQ(StringAt(store, {"flows", "flow0", "modules", "module0"}, "subid"), "Stage left");
  EXPECT_EQ(StringAt(store, {"flows", "flow0", "modules", "module0", "param"}, "scenes"), "keep me");
  LPrefNode flows(store, "flows", LPrefOpen::kFindOnly);
  LPrefNode flow0(flows, "flow0", LPrefOpen::kFindOnly);
  LPrefNode modules(flow0, "modules", LPrefOpen::kFindOnly);
  LPrefNode module0(modules, "module0", LPrefOpen::kFindOnly);
  EXPECT_EQ(module0.GetInt("suffix", -1), 2);
  LPrefNode param(module0, "param", LPrefOpen::kFindOnly);
  LPrefNode page(param, "page", LPrefOpen::kFindOnly);
  std::array<long, 4> rect{};
  EXPECT_EQ(page.GetIntArray("wpos", rect.data(), 4), 4);
  EXPECT_EQ(rect, (std::array<long, 4>{1, 2, 3, 4}));
  EXPECT_EQ(StringAt(store, {"flows", "flow0", "modules", "module1"}, "kind"), "Monitor");
  file.Close();
}

// Flows deleted before the quit leave no node behind, and each kept entry of
// a kind not offered goes with its own flow, wherever that flow moved to (or
// away with it when it was deleted).
TEST_F(ApplicationStart, DeletedFlowsLeaveNoNodeAndKeptModulesStayWithTheirFlow) {
  {
    LPrefFile file;
    file.Open(kPrefFileName, LPrefFile::Mode::kWrite);
    ASSERT_TRUE(file.IsOpen());
    LPrefNode flows(file.Store(), "flows");
    const char* const kinds[] = {"Monitor", "Console", "Console", "Monitor"};
    for (size_t index = 0; index < 4; ++index) {
      LPrefNode flow(flows, "flow" + std::to_string(index));
      LPrefNode modules(flow, "modules");
      LPrefNode module(modules, "module0");
      module.PutString("kind", kinds[index]);
      module.PutString("subid", "in flow " + std::to_string(index));
    }
    ASSERT_EQ(file.Close(), 0u);
  }
  {
    CApplication& application = StartApp();
    ASSERT_EQ(application.Modules().FlowCount(), 4u);
    application.Modules().RemoveFlow(1);   // its Console goes with it
    application.Modules().MoveFlow(1, 0);  // the other Console's flow comes first
    StopApp();
  }
  {
    LPrefFile file;
    file.Open(kPrefFileName, LPrefFile::Mode::kRead);
    ASSERT_TRUE(file.IsOpen());
    LPrefStore& store = file.Store();
    EXPECT_EQ(StringAt(store, {"flows", "flow0", "modules", "module0"}, "subid"), "in flow 2");
    EXPECT_EQ(StringAt(store, {"flows", "flow0", "modules", "module0"}, "kind"), "Console");
    EXPECT_EQ(StringAt(store, {"flows", "flow1", "modules", "module0"}, "kind"), "Monitor");
    EXPECT_EQ(StringAt(store, {"flows", "flow2", "modules", "module0"}, "kind"), "Monitor");
    LPrefNode flows(store, "flows", LPrefOpen::kFindOnly);
    EXPECT_EQ(flows.ChildNames(), (std::vector<std::string>{"flow0", "flow1", "flow2"}));
    file.Close();
  }
  CApplication& application = StartApp();
  EXPECT_EQ(application.Modules().FlowCount(), 3u);
}

TEST_F(ApplicationStart, ANewMonitorOpensWhereTheLastOneWasBeforeTheRestartAndOtherGroupsAreKept) {
  CLRect moved;
  {
    CApplication& application = StartApp();
    CModuleWin* monitor = application.Modules().Flow(0).chain.At(0).window.get();
    ASSERT_NE(monitor, nullptr);
    const CLRect first = monitor->WindowContentRect();
    moved = {first.left + 37, first.top + 23, first.right + 37, first.bottom + 23};
    monitor->SetWindowContentRect(moved);
    QApplication::processEvents();
    moved = monitor->WindowContentRect();
    // Closed, so that the next start makes a new Monitor with no keys of its own.
    LMessage(LFrame_Close, monitor, monitor->Parent()).Send();
    QApplication::processEvents();
    ASSERT_EQ(Names(application), "[]");
    StopApp();
  }
  {
    LPrefFile file;
    file.Open(kPrefFileName, LPrefFile::Mode::kWrite);
    ASSERT_TRUE(file.IsOpen());
    LPrefNode common(file.Store(), "common", LPrefOpen::kFindOnly);
    EXPECT_EQ(Children(common),
              (std::vector<std::string>{"plom", "monitor", "atteuator", "regulator", "lookout", "colors", "blackout", "test"}));
    LPrefNode group(common, "monitor", LPrefOpen::kFindOnly);
    std::array<int32_t, 4> place{};
    EXPECT_TRUE(group.GetRect("lastplace", place));
    EXPECT_EQ(place, (std::array<int32_t, 4>{moved.left, moved.top, moved.right, moved.bottom}));
    // The group of a family this program does not know.
    LPrefNode later(common, "later");
    later.PutString("keep", "as stored");
    ASSERT_EQ(file.Close(), 0u);
  }
  CMonitorWin::SavedPlace() = {};  // only the preferences know the place now
  {
    CApplication& application = StartApp();
    ASSERT_EQ(Names(application), "[Monitor #1;]");
    EXPECT_EQ(application.Modules().Flow(0).chain.At(0).window->WindowContentRect(), moved);
    StopApp();
  }
  CMonitorWin::SavedPlace() = {};
  LPrefFile file;
  file.Open(kPrefFileName, LPrefFile::Mode::kRead);
  ASSERT_TRUE(file.IsOpen());
  EXPECT_EQ(StringAt(file.Store(), {"common", "later"}, "keep"), "as stored");
  file.Close();
}

TEST_F(ApplicationStart, ThePreferencesCommandShowsOneFontsWindowAndAChosenFontSurvivesARestart) {
  {
    CApplication& application = StartApp();
    auto choose = [&] {
      RunMenuReadyPass(&application);
      LMenuItem* item = LMenuBar::Main()->FindEnabledByCommand(LStdCmd_ViewPref);
      ASSERT_NE(item, nullptr) << "the application offers the command";
      LMessage(LMenuItem_Selected, item, &application).Send();
      QApplication::processEvents();
    };
    auto fonts_windows = [] {
      int count = 0;
      for (LWindow* window = LWindow::Next(nullptr); window; window = LWindow::Next(window)) {
        count += window->GetTitle().View() == "Fonts" && window->IsVisible() ? 1 : 0;
      }
      return count;
    };
    choose();
    EXPECT_EQ(fonts_windows(), 1);
    choose();
    EXPECT_EQ(fonts_windows(), 1) << "the same window again";
    EXPECT_EQ(LWindow::NextInOrder(nullptr)->GetTitle().View(), "Fonts");
    EXPECT_TRUE(application.MayQuit());
    EXPECT_NE(application.ActiveWindowName().View(), "Fonts") << "not a module to bring back";
    CViewPrefs::Instance().SetFont(1, {"", "DejaVu Serif", 15.0f, false, false});
    StopApp();
  }
  StartApp();
  platform::PanelFont font;
  ASSERT_TRUE(CViewPrefs::Instance().GetFont(1, font));
  EXPECT_EQ(font.family, "DejaVu Serif");
  EXPECT_FLOAT_EQ(font.size, 15.0f);
}

TEST_F(ApplicationStart, AddCommandsAddToTheOneFlowBeforeItsMonitorAndWaitForAFlowChoiceWhenThereAreSeveral) {
  RegisterModuleKind(kTestKind, &MakeDocumentModule);
  CApplication& application = StartApp();
  // Only the kinds the factory offers can be added.
  for (uint32_t kind = 1; kind <= 21; ++kind) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(IsEnabled(ModuleKindInfo(kind).add_command), IsModuleKindOffered(kind));
  }
  EXPECT_TRUE(IsEnabled(CAppCmd_AddMod));
  ASSERT_NE(Choose(ModuleKindInfo(kTestKind).add_command), nullptr);
  ASSERT_NE(Choose(ModuleKindInfo(kTestKind).add_command), nullptr);
  EXPECT_EQ(Names(application), "[Switch #1;Switch #2;Monitor #1;]");
  ASSERT_NE(application.FlowChart()->List().CellOf(0), nullptr);
  EXPECT_EQ(application.FlowChart()->List().CellOf(0)->chain.RowText(2), "Switch #2");
  // The new module's window comes to the front.
  ASSERT_NE(FrontModule(), nullptr);
  EXPECT_EQ(FrontModule()->ComposedTitle().View(), "Switch #2");
  if (const char* out = std::getenv("QUORVANE_GRAB_DIR")) {
    CFlowChartWin* chart = application.FlowChart();
    chart->SelectWindow();
    QApplication::processEvents();
    QWidget* widget = static_cast<platform::qt::QtWindow*>(chart->Window()->Native())->Widget();
    widget->grab().toImage().save(QString(out) + "/flow_chart_added.png");
  }

  // Two flows and none selected: nothing says where a module would go.
  ASSERT_TRUE(application.Modules().AddInterface(1));
  for (const char* command : {CAppCmd_AddMod, "CAppCmd_AddMonitor", "CAppCmd_AddSwitch"}) {
    SCOPED_TRACE(command);
    EXPECT_FALSE(IsEnabled(command));
  }
  for (const char* command : {LStdCmd_About, LStdCmd_Help, CAppCmd_FlowWin, LStdCmd_Quit}) {
    SCOPED_TRACE(command);
    EXPECT_TRUE(IsEnabled(command));
  }
}

TEST_F(ApplicationStart, TheWindowMenuListsTheModuleWindowsOfEachFlowAndBringsTheChosenOneToTheFront) {
  RegisterModuleKind(kTestKind, &MakeDocumentModule);
  CApplication& application = StartApp();
  CModuleMgr& modules = application.Modules();
  ASSERT_TRUE(modules.AddInterface(1));  // stays empty: no separator of its own
  ASSERT_TRUE(modules.AddInterface(2));
  ASSERT_GE(application.CreateModule(0, kTestKind, {}, 0, nullptr), 0);
  ASSERT_GE(application.CreateModule(2, kModuleKindMonitor, {}, 0, nullptr), 0);
  // The activations Qt owes the new windows arrive now, not in the middle of
  // the choice below, where a late one on a loaded machine could be taken
  // for a click on another window.
  QApplication::processEvents();
  const std::string expected =
      "Close Window|Flow Chart|SMPTE Reader|MTC Reader|Cue Sheet|-|Switch #1|Monitor #1|-|Monitor #2|";
  RunMenuReadyPass(MenuCommandTarget());
  EXPECT_EQ(Titles(kWindowMenuName), expected);
  RunMenuReadyPass(MenuCommandTarget());
  EXPECT_EQ(Titles(kWindowMenuName), expected);

  // Choosing "Monitor #1" brings that window to the front.
  RunMenuReadyPass(MenuCommandTarget());
  LMenu* menu = LMenuBar::Main()->FindMenu(kWindowMenuName);
  ASSERT_NE(menu, nullptr);
  LMenuItem* item = menu->ItemAt(7);
  ASSERT_EQ(item->Title().View(), "Monitor #1");
  ASSERT_TRUE(item->IsEnabled());
  LMessage(LMenuItem_Selected, item, MenuCommandTarget()).Send();
  QApplication::processEvents();
  ASSERT_NE(FrontModule(), nullptr);
  EXPECT_EQ(FrontModule()->ComposedTitle().View(), "Monitor #1");

  // A closed module leaves the menu at the next pass.
  modules.RemoveFlow(2);
  RunMenuReadyPass(MenuCommandTarget());
  EXPECT_EQ(Titles(kWindowMenuName), "Close Window|Flow Chart|SMPTE Reader|MTC Reader|Cue Sheet|-|Switch #1|Monitor #1|");

  ASSERT_NE(Choose(CAppCmd_FlowWin), nullptr);
  EXPECT_EQ(LWindow::NextInOrder(nullptr)->GetFrame(), application.FlowChart());
}

TEST_F(ApplicationStart, EachDocumentOfAnOpenCommandGoesToTheFirstModuleThatTakesIt) {
  RegisterModuleKind(kTestKind, &MakeDocumentModule);
  DocumentWin::Taken().clear();
  CApplication& application = StartApp();
  ASSERT_GE(application.CreateModule(0, kTestKind, {}, 0, nullptr), 0);
  application.FlowChart()->SelectWindow();
  QApplication::processEvents();
  const fs::path show = m_home / "show.qvtest";
  const fs::path other = m_home / "notes.txt";
  std::ofstream(show) << "show";
  std::ofstream(other) << "notes";
  const std::vector<std::string> paths = {show.string(), other.string()};
  SendLaunchOpenCommands(&application.MainLoop(), paths);
  QApplication::processEvents();
  EXPECT_EQ(DocumentWin::Taken(), std::vector<std::string>{std::string(LocationFromPath(show.string()).View())});
  ASSERT_NE(FrontModule(), nullptr);
  EXPECT_EQ(FrontModule()->ComposedTitle().View(), "Switch #1");
  // A later open command adds no module and reads no preferences.
  EXPECT_EQ(Names(application), "[Switch #1;Monitor #1;]");
}

TEST_F(ApplicationStart, TheUserEquipmentMenuIsFilledAgainAfterASwitchOrAChangedEquipmentFile) {
  const fs::path folder = m_home / "data" / "quorvane" / "Addition" / "Equipments";
  fs::create_directories(folder);
  std::ofstream(folder / "a-wash.qvdef") << "x";
  CApplication& application = StartApp();
  RunMenuReadyPass(MenuCommandTarget());
  EXPECT_EQ(Titles(kUserEquipmentMenuName), "a-wash.qvdef|");
  // The library goes into the Add menu once, the user's files with it.
  const LMenu* add = LMenuBar::Main()->FindMenu(kAddModuleMenuName);
  ASSERT_NE(add, nullptr);
  auto library_count = [&] {
    uint32_t count = 0;
    for (uint32_t index = 0; index < add->Count(); ++index) {
      if (add->ItemAt(index)->Title().View() == "a-wash.qvdef") ++count;
    }
    return count;
  };
  EXPECT_EQ(library_count(), 1u);
  RunMenuReadyPass(MenuCommandTarget());
  EXPECT_EQ(library_count(), 1u);
  // No plug-ins on this system; no equipment kind offered yet: both stay
  // out of reach.
  EXPECT_EQ(Titles(kPlugInMenuName), "");
  EXPECT_EQ(IsEnabled(cAddUserEq), IsModuleKindOffered(kModuleKindEquipment));
  EXPECT_FALSE(IsEnabled(CAppCmd_AddPlugIn));

  struct Trigger {
    const char* name;
    std::function<void()> send;
  };
  const Trigger triggers[] = {
      {"switch", [&] { application.MainLoop().SetActive(!application.MainLoop().IsActive()); }},
      {"changed equipment file",
       [&] { LMessage(CPlomColorEditWin_ChangeEq, application.FlowChart(), &application).Send(); }},
  };
  int files = 1;
  for (const Trigger& trigger : triggers) {
    SCOPED_TRACE(trigger.name);
    std::ofstream(folder / ("z-spot" + std::to_string(++files) + ".qvdef")) << "x";
    RunMenuReadyPass(MenuCommandTarget());
    EXPECT_EQ(LMenuBar::Main()->FindMenu(kUserEquipmentMenuName)->Count(), static_cast<uint32_t>(files - 1));
    trigger.send();
    RunMenuReadyPass(MenuCommandTarget());
    EXPECT_EQ(LMenuBar::Main()->FindMenu(kUserEquipmentMenuName)->Count(), static_cast<uint32_t>(files));
  }
}

TEST_F(ApplicationStart, AboutShowsTheVersionUntilOkAndThePointerOutsideTheWindowsIsTheArrow) {
  CApplication& application = StartApp();
  std::string version;
  bool modal_is_about = false;
  QObject scope;  // the timer goes with the test
  QTimer::singleShot(0, &scope, [&] {
    LWindow* window = LWindow::FindByKind(LWindowSpec::kDialog);
    auto* about = window ? dynamic_cast<CAboutDialog*>(window->GetFrame()) : nullptr;
    if (!about) return;
    version = about->VersionText().Text();
    // Timers and nested steps know it as the modal window while it runs.
    modal_is_about = application.MainLoop().GetModalWindow() == about;
    about->OkButton().SendSelected();
  });
  ASSERT_NE(Choose(LStdCmd_About), nullptr);
  EXPECT_NE(version.find(LBundleInfo().Version()), std::string::npos) << version;
  EXPECT_TRUE(modal_is_about);
  EXPECT_EQ(LWindow::FindByKind(LWindowSpec::kDialog), nullptr);

  platform::SetCursorShape(platform::CursorShape::kIBeam);
  LMessage(LMouse_Cursor, LMouseState::Instance(), &application.MainLoop()).Send();
  EXPECT_EQ(platform::CurrentCursorShape(), platform::CursorShape::kArrow);
}

TEST_F(ApplicationStart, HelpSaysThatNoHelpIsInstalledUntilOk) {
  StartApp();
  std::string message;
  QObject scope;  // the timer goes with the test
  QTimer::singleShot(0, &scope, [&] {
    LWindow* window = LWindow::FindByKind(LWindowSpec::kDialog);
    auto* box = window ? dynamic_cast<CSimpleMessageDialog*>(window->GetFrame()) : nullptr;
    if (!box) return;
    message = box->Message();
    box->OkButton().SendSelected();
  });
  ASSERT_NE(Choose(LStdCmd_Help), nullptr);
  EXPECT_NE(message.find("No help is installed"), std::string::npos) << "Help > Help is never silent: " << message;
  EXPECT_NE(message.find("README"), std::string::npos) << message;
  EXPECT_EQ(LWindow::FindByKind(LWindowSpec::kDialog), nullptr);
}

TEST_F(ApplicationStart, AKeyPressReachesTheFrontModuleWindow) {
  RegisterModuleKind(kTestKind, &MakeDocumentModule);
  CApplication& application = StartApp();
  ASSERT_GE(application.CreateModule(0, kTestKind, {}, 0, nullptr), 0);
  auto* module = dynamic_cast<DocumentWin*>(application.Modules().Flow(0).chain.At(0).window.get());
  ASSERT_NE(module, nullptr);
  QWidget* widget = static_cast<platform::qt::QtWindow*>(module->Window()->Native())->Widget();
  const std::pair<int, const char*> keys[] = {{Qt::Key_G, "g"}, {Qt::Key_O, "o"}};
  for (const auto& [key, text] : keys) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString::fromLatin1(text));
    QApplication::sendEvent(widget, &press);
  }
  EXPECT_EQ(module->typed, "go");
}

// Ctrl+W closes the front module window through the menus' key equivalent.
// Offered by the text field that holds the keys, it destroys the field's
// window, and so the field, from inside the field's own event: each window
// kind goes, under ASan too, and the application goes on.
TEST_F(ApplicationStart, CtrlWClosesEachModuleWindowFromTheFieldThatHoldsTheKeys) {
  CApplication& application = StartApp();
  struct Case {
    uint32_t kind;
    // The field that takes the focus; null: the window's widget has the keys.
    LEditText* (*field)(CModuleWin& window);
  };
  const Case cases[] = {
      {CTestWin::kKind, [](CModuleWin& window) -> LEditText* {
         return &dynamic_cast<CTestWin&>(window).FieldAt(CTestWin::kChannel);
       }},
      {CRegulatorWin::kKind, [](CModuleWin& window) -> LEditText* {
         return &dynamic_cast<CRegulatorWin&>(window).FieldAt(0);
       }},
      {CDelayWin::kKind, [](CModuleWin& window) -> LEditText* { return &dynamic_cast<CDelayWin&>(window).Field(); }},
      {kModuleKindMonitor, [](CModuleWin&) -> LEditText* { return nullptr; }},
  };
  CModuleChain& chain = application.Modules().Flow(0).chain;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const int32_t position = application.CreateModule(0, c.kind, {}, 0, nullptr);
    ASSERT_GE(position, 0);
    QApplication::processEvents();
    CModuleWin* module = chain.At(static_cast<size_t>(position)).window.get();
    ASSERT_NE(module, nullptr);
    const std::string name(module->ComposedTitle().View());
    module->SelectWindow();
    QApplication::processEvents();
    QWidget* keys = static_cast<platform::qt::QtWindow*>(module->Window()->Native())->Widget();
    if (LEditText* field = c.field(*module)) {
      field->RequestFocus();
      ASSERT_NE(field->Editor(), nullptr);
      ASSERT_NE(field->Editor()->Field(), nullptr);
      keys = static_cast<platform::qt::QtTextField*>(field->Editor()->Field())->Editor();
      ASSERT_NE(keys, nullptr);
    }
    const QPointer<QWidget> widget = keys;
    const size_t before = chain.Count();
    // As Qt delivers a key: offered as a shortcut to the widget with the
    // focus, then pressed there, then released.
    for (const QEvent::Type type : {QEvent::ShortcutOverride, QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent key(type, Qt::Key_W, Qt::ControlModifier, QStringLiteral("\x17"));
      if (type == QEvent::ShortcutOverride) key.ignore();
      if (widget) QApplication::sendEvent(keys, &key);
    }
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(chain.Count(), before - 1) << name << " closed";
    EXPECT_TRUE(widget.isNull()) << "its widgets went once the event was over";
    EXPECT_EQ(Names(application).find(name + ";"), std::string::npos) << Names(application);
  }
  // Still running: the Flow chart shows and a module can be added.
  EXPECT_TRUE(application.FlowChart()->Window()->IsVisible());
  EXPECT_GE(application.CreateModule(0, CTestWin::kKind, {}, 0, nullptr), 0);
}

// A key equivalent acts on the window that received it, whichever window is
// key (automation and remote desktops send keys to a window without moving
// the focus): Ctrl+W sent to a module window behind the key one closes that
// window only, and one sent while the Flow chart is key closes the module
// window, not the Flow chart (which would quit).
TEST_F(ApplicationStart, CtrlWClosesTheWindowThatReceivedItWhicheverWindowIsKey) {
  CApplication& application = StartApp();
  ASSERT_GE(application.CreateModule(0, CTestWin::kKind, {}, 0, nullptr), 0);
  ASSERT_GE(application.CreateModule(0, CRegulatorWin::kKind, {}, 0, nullptr), 0);
  QApplication::processEvents();
  CModuleChain& chain = application.Modules().Flow(0).chain;
  const auto module = [&](std::string_view name) -> CModuleWin* {
    for (size_t position = 0; position < chain.Count(); ++position) {
      if (chain.At(position).display_name.View() == name) return chain.At(position).window.get();
    }
    return nullptr;
  };
  struct Case {
    const char* receiver;
    const char* key;  // the window in front when the key comes
  };
  const Case cases[] = {{"Test #1", "Regulator #1"}, {"Regulator #1", "Flow Chart"}, {"Monitor #1", "Monitor #1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.receiver);
    CModuleWin* receiver = module(c.receiver);
    ASSERT_NE(receiver, nullptr) << Names(application);
    LFrame* key = std::string_view(c.key) == "Flow Chart" ? static_cast<LFrame*>(application.FlowChart()) : module(c.key);
    ASSERT_NE(key, nullptr);
    key->SelectWindow();
    QApplication::processEvents();
    ASSERT_EQ(platform::SystemDesktop().KeyWindow(), key->Window()->Native());
    QWidget* widget = static_cast<platform::qt::QtWindow*>(receiver->Window()->Native())->Widget();
    const QPointer<QWidget> alive = widget;
    for (const QEvent::Type type : {QEvent::ShortcutOverride, QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent press(type, Qt::Key_W, Qt::ControlModifier, QStringLiteral("\x17"));
      if (type == QEvent::ShortcutOverride) press.ignore();
      if (alive) QApplication::sendEvent(widget, &press);
    }
    QApplication::processEvents();
    EXPECT_EQ(module(c.receiver), nullptr) << Names(application);
    const bool key_is_other_module = key != application.FlowChart() && key != receiver;
    if (key_is_other_module) {
      EXPECT_NE(module(c.key), nullptr) << Names(application);
    }
    EXPECT_TRUE(application.FlowChart()->Window()->IsVisible());
  }
  EXPECT_EQ(Names(application), "[]");
}

// The menus of a module window that is not key, opened from that window's
// own bar, are readied for it and a choice there reaches it: its items are
// not greyed, and Hold Maximum chosen in Monitor #1's bar while Monitor #2 is key
// holds #1 only.
TEST_F(ApplicationStart, AMenuOpenedFromTheBarOfAWindowThatIsNotKeyServesThatWindow) {
  CApplication& application = StartApp();
  ASSERT_GE(application.CreateModule(0, kModuleKindMonitor, {}, 0, nullptr), 0);
  QApplication::processEvents();
  const CModuleChain& chain = application.Modules().Flow(0).chain;
  ASSERT_EQ(chain.Count(), 2u);
  auto* first = dynamic_cast<CMonitorWin*>(chain.At(0).window.get());
  auto* second = dynamic_cast<CMonitorWin*>(chain.At(1).window.get());
  ASSERT_TRUE(first && second);
  second->SelectWindow();
  QApplication::processEvents();
  ASSERT_EQ(platform::SystemDesktop().KeyWindow(), second->Window()->Native());
  QWidget* widget = static_cast<platform::qt::QtWindow*>(first->Window()->Native())->Widget();
  QMenuBar* bar = widget->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  QAction* title = nullptr;
  for (QAction* action : bar->actions()) {
    if (action->text() == QStringLiteral("Monitor")) title = action;
  }
  ASSERT_TRUE(title && title->menu<QMenu*>());
  QMenu* menu = title->menu<QMenu*>();
  bar->setActiveAction(title);  // the menu opens from the bar, as a click opens it
  QApplication::processEvents();
  QAction* hold_max = nullptr;
  int enabled = 0;
  for (QAction* action : menu->actions()) {
    if (action->text() == QStringLiteral("Hold Maximum")) hold_max = action;
    enabled += action->isEnabled() && !action->isSeparator() ? 1 : 0;
  }
  ASSERT_NE(hold_max, nullptr);
  // Everything but Clear Hold, which waits for a hold to clear.
  EXPECT_EQ(enabled, 5);
  EXPECT_TRUE(hold_max->isEnabled());
  hold_max->trigger();
  menu->hide();
  QApplication::processEvents();
  EXPECT_EQ(first->Hold(), MonitorHold::kMax);
  EXPECT_EQ(second->Hold(), MonitorHold::kNone);
}

TEST_F(ApplicationStart, TheNetworkPortsLiveWithTheApplicationAndBindNothingUnused) {
  {
    CApplication& application = StartApp();
    EXPECT_EQ(CArtNetPort::Instance(), &application.ArtNetPort());
    EXPECT_EQ(g_artnet_rcv_mode, &application.ArtNetRcvMode());
    EXPECT_EQ(CSacnPortHolder::Instance(), &application.SacnPort());
    EXPECT_EQ(application.ArtNetPort().GetMode(), CNetDmxMerge::Mode::kNone);
    EXPECT_EQ(application.SacnPort().GetMode(), CNetDmxMerge::Mode::kNone);

    // The interface setting reaches the sACN port once it receives.
    application.Settings().SetString("annetifname", "lo");
    application.SacnPort().RcvMode().Hold();
    EXPECT_EQ(application.SacnPort().GetMode(), CNetDmxMerge::Mode::kProtocol);
    EXPECT_EQ(application.SacnPort().Interface().address, 0x7F000001u);
    application.SacnPort().RcvMode().Release();
    EXPECT_EQ(application.SacnPort().GetMode(), CNetDmxMerge::Mode::kNone);
    StopApp();
  }
  EXPECT_EQ(CArtNetPort::Instance(), nullptr);
  EXPECT_EQ(g_artnet_rcv_mode, nullptr);
  EXPECT_EQ(CSacnPortHolder::Instance(), nullptr);
}

}  // namespace

}  // namespace application_offscreen_test
