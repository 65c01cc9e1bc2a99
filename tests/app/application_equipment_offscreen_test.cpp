// The Equipment module in the application, started in-process on the
// offscreen platform with a fresh home: File > Add Module offers the shipped
// fixtures (those in sub-folders too) and choosing one opens its window
// with one instrument at address 1; a Console in front and a Monitor behind
// show what the merge modes do to the levels that leave the module; the
// window's keys and the "eqp" group reach the preferences file, and the
// window comes back from them after a restart, as it does from a module
// list document. Definitions and documents whose file names are Latin-1
// are offered, added, restored and opened, and named as text.
#include "app/application.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/module_registry.h"
#include "console/window/console_win.h"
#include "engine/modules/flow_chart_win.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_mgr.h"
#include "equipment/model/eq_merge_records.h"
#include "equipment/module_registry.h"
#include "equipment/window/equipment_win.h"
#include "foundation/files/location.h"
#include "foundation/files/xdg_folders.h"
#include "foundation/prefs/pref_file.h"
#include "foundation/runtime/ext_cmd.h"
#include "foundation/threads/run_loop_thread.h"
#include "levels/module_registry.h"
#include "levels/monitor/monitor_win.h"
#include "platform/qt/desktop_qt.h"
#include "platform/qt/native_menu_qt.h"
#include "tests/support/file_support.h"
#include "tests/support/gcc_string_warnings.h"
#include "tests/support/offscreen/app_in_process.h"
#include "tests/support/offscreen/menu_actions.h"
#include "tests/support/pref_support.h"
#include "tests/support/socket_support.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace application_equipment_offscreen_test {

namespace {

namespace fs = std::filesystem;

constexpr char kSample[] = "sample-moving-head.qvdef";  // 16 channels: pan 1-2, tilt 3-4, dimmer 6
constexpr char kSampleName[] = "Sample Spot 250";  // its fixture's name
constexpr char kSpot18Name[] = "Sample Spot 18";    // the fixture of "Moving Heads/sample-spot-18.qvdef"

// The enabled item of the application's menus that adds the equipment
// `title`; null when there is none.
LMenuItem* EquipmentItem(std::string_view title) {
  LMenuItem* found = nullptr;
  LMenuBar::Main()->ForEachItem([&](LMenuItem& item) {
    if (!found && item.IsEnabled() && item.HasCommand(CAppCmd_AddEqp) && item.Title().View() == title) {
      found = &item;
    }
  });
  return found;
}

using offscreen_test::MenuAction;

// Slot 6 (the sample's dimmer) of every frame that reaches the Monitor's
// driver (on the worker).
struct DimmerLog {
  static void Arrived(void* context, CDmxFrame& frame) {
    static_cast<DimmerLog*>(context)->levels.push_back(frame.Length() > 6 ? frame[6] : 0);
  }
  std::vector<uint8_t> levels;  // under the worker's lock
};

class ApplicationEquipment : public app_test::InProcessApp {
 protected:
  void SetUp() override {
    UseFreshHome("quorvane-app-equipment-");
    app_test::RegisterForApp({RegisterEquipmentModules, RegisterConsoleModules, RegisterLevelsModules});
  }
  void TearDown() override {
    AppFixture::TearDown();
    CEquipmentWin::LastSettings() = {};
    CEquipmentWin::SavedPlace() = {};
  }

  // The Equipment windows of flow 0, in chain order.
  static std::vector<CEquipmentWin*> EquipmentWindows(CApplication& application) {
    std::vector<CEquipmentWin*> found;
    const CModuleChain& chain = application.Modules().Flow(0).chain;
    for (size_t position = 0; position < chain.Count(); ++position) {
      if (auto* window = dynamic_cast<CEquipmentWin*>(chain.At(position).window.get())) found.push_back(window);
    }
    return found;
  }
  static size_t PositionOf(CApplication& application, const CModuleWin* window) {
    const CModuleChain& chain = application.Modules().Flow(0).chain;
    for (size_t position = 0; position < chain.Count(); ++position) {
      if (chain.At(position).window.get() == window) return position;
    }
    return chain.Count();
  }
};

TEST_F(ApplicationEquipment, AddModuleOffersTheSampleFixturesAndOpensAWindowWithOneInstrument) {
  CApplication& application = StartApp();
  RunMenuReadyPass(MenuCommandTarget());
  // A fixture at the top of the shared folder and one in a sub-folder's
  // submenu, each listed by its fixture's name, not by its file's.
  ASSERT_NE(EquipmentItem(kSpot18Name), nullptr) << "the \"Moving Heads\" submenu";
  EXPECT_EQ(EquipmentItem("sample-spot-18.qvdef"), nullptr);
  EXPECT_EQ(EquipmentItem(kSample), nullptr);
  LMenuItem* item = EquipmentItem(kSampleName);
  ASSERT_NE(item, nullptr);
  LMessage(LMenuItem_Selected, item, MenuCommandTarget()).Send();
  QApplication::processEvents();

  auto* window = FindWindow<CEquipmentWin>(application);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->IsVisible());
  EXPECT_EQ(window->DefinitionName().View(), kSample) << "documents keep naming the definition's file";
  // The module is named after the fixture, as its menu item is.
  QV_GCC12_STRING_MOVE_WARNINGS_OFF
  EXPECT_EQ(window->ComposedTitle().View(), std::string(kSampleName) + " #1");
  QV_GCC12_STRING_MOVE_WARNINGS_ON
  auto* monitor = FindWindow<CMonitorWin>(application);
  ASSERT_NE(monitor, nullptr);
  EXPECT_LT(PositionOf(application, window), PositionOf(application, monitor)) << "the Monitor is behind";
  ASSERT_EQ(window->Scenes().InstrumentCount(), 1u);
  EXPECT_EQ(window->Scenes().Instrument(0)->Base(), 1);
  const CEqProfile& profile = window->Profile();
  EXPECT_EQ(window->ControlValue(0, static_cast<size_t>(profile.FindPan())), 32768u);
  EXPECT_EQ(window->ControlValue(0, static_cast<size_t>(profile.FindTilt())), 32768u);
  PumpUntil([] { return false; }, 1);
  Grab(*window, "app-equipment-added.png");
}

// Console (dimmer channel at 200) -> Equipment (dimmer at 50) -> Monitor.
TEST_F(ApplicationEquipment, TheMonitorBehindShowsTheHigherLevelOnceTheDimmerMergesByHighest) {
  CApplication& application = StartApp();
  ASSERT_TRUE(application.AddModuleFromMenu(CConsoleWin::kKind, {}));
  ASSERT_TRUE(application.AddModuleFromMenu(kModuleKindEquipment, kSample));
  auto* console = FindWindow<CConsoleWin>(application);
  auto* window = FindWindow<CEquipmentWin>(application);
  auto* monitor = FindWindow<CMonitorWin>(application);
  ASSERT_NE(console, nullptr);
  ASSERT_NE(window, nullptr);
  ASSERT_NE(monitor, nullptr);
  ASSERT_LT(PositionOf(application, console), PositionOf(application, window));
  ASSERT_LT(PositionOf(application, window), PositionOf(application, monitor));
  const int32_t dimmer = window->Profile().FindControl("Dimmer");
  ASSERT_GE(dimmer, 0);

  DimmerLog log;
  LAsyncHost& worker = application.Worker();
  {
    LHostLock lock(worker);
    ASSERT_TRUE(monitor->Driver()->AddListener({&log, &DimmerLog::Arrived}));
  }
  // The Monitor's dimmer slot once it has settled on `level`: the levels
  // travel through timers and worker turns, so the check waits for them.
  const auto settles_at = [&](uint8_t level) {
    return PumpUntil([&] {
      LHostLock lock(worker);
      return log.levels.size() > 3 && log.levels.back() == level && log.levels[log.levels.size() - 2] == level;
    });
  };
  console->ChannelList().SetLevel(0, 5, 200);
  window->SetControlValue(0, static_cast<size_t>(dimmer), 50);
  EXPECT_EQ(window->MergeMode("Dimmer"), static_cast<uint8_t>(EqMergeMode::kReplace));
  EXPECT_TRUE(settles_at(50)) << "the equipment's level replaces the Console's";

  LRec* merge = window->MergeSettings().Root();
  ASSERT_NE(merge, nullptr);
  for (uint32_t k = 0; k < merge->ItemCount(kEqmsControls); ++k) {
    LRecRef control(merge->Item(kEqmsControls, k));
    if (control->GetString(kEqmcName).View() == "Dimmer") {
      control.SetU8(nullptr, kEqmcMode, static_cast<uint8_t>(EqMergeMode::kHighest));
    }
  }
  ASSERT_EQ(window->MergeMode("Dimmer"), static_cast<uint8_t>(EqMergeMode::kHighest));
  EXPECT_TRUE(settles_at(200)) << "the Console's higher level passes";
  console->ChannelList().SetLevel(0, 5, 20);
  EXPECT_TRUE(settles_at(50)) << "the equipment's level is the higher one now";
  {
    LHostLock lock(worker);
    monitor->Driver()->RemoveListener({&log, &DimmerLog::Arrived});
  }
  Grab(*monitor, "app-equipment-monitor-highest.png");
}

// A '.dme' named at launch (the open command of a double-click or the
// command line) goes to the Equipment window, which opens it as Open does;
// a file of another kind leaves the window as it was and is named in the
// log as one no module opens.
TEST_F(ApplicationEquipment, ADocumentNamedAtLaunchOpensInTheEquipmentWindow) {
  CApplication& application = StartApp();
  ASSERT_TRUE(application.AddModuleFromMenu(kModuleKindEquipment, kSample));
  auto* window = FindWindow<CEquipmentWin>(application);
  ASSERT_NE(window, nullptr);
  CEqScnSet& set = window->Scenes();
  ASSERT_EQ(set.InsertScene(nullptr, 0, set.NewScene()), 0);
  set.SetSceneName(nullptr, 0, "Opening");
  const fs::path show = m_home / "show.dme";
  ASSERT_TRUE(window->Write(LocationFromPath(show.string())));
  set.DeleteScene(nullptr, 0);
  set.SetModified(false);
  const fs::path other = m_home / "notes.txt";
  std::ofstream(other) << "not a document";

  const std::vector<std::string> paths = {other.string(), show.string()};
  testutil::LogCapture log;
  SendLaunchOpenCommands(&application.MainLoop(), paths);
  QApplication::processEvents();
  // The file no module opens is named in the log, the one taken is not.
  std::vector<std::string> unopened;
  for (const std::string& line : log.Lines()) {
    if (line.starts_with("No module opens ")) unopened.push_back(line);
  }
  EXPECT_EQ(unopened, std::vector<std::string>{"No module opens " + other.string()});
  ASSERT_EQ(set.SceneCount(), 1u);
  EXPECT_EQ(set.Scene(0)->Name().View(), "Opening");
  EXPECT_EQ(window->DocumentPath(), LocationFromPath(show.string()));
  EXPECT_FALSE(set.Modified());
  EXPECT_EQ(window->ComposedTitle().View(), std::string(kSample) + " #1-show.dme");
}

// What the windows and the family keep across a quit, read back from the
// preferences file, from a new start and from a module list document. The
// first window has a document (its scenes and instruments come from it),
// the second none: its instruments and levels live in its keys alone.
TEST_F(ApplicationEquipment, TheWindowsComeBackFromThePreferencesAndFromAModuleListDocument) {
  const LStr document = LocationFromPath((m_home / "rig.dme").string());
  const auto check_windows = [&](CApplication& application, const char* how) {
    const std::vector<CEquipmentWin*> windows = EquipmentWindows(application);
    ASSERT_EQ(windows.size(), 2u) << how;
    CEquipmentWin* with_document = windows[0];
    EXPECT_EQ(with_document->DefinitionName().View(), kSample) << how;
    ASSERT_EQ(with_document->Scenes().InstrumentCount(), 2u) << how;
    EXPECT_EQ(with_document->Scenes().Instrument(1)->Base(), 17) << how;
    const auto dimmer = static_cast<size_t>(with_document->Profile().FindControl("Dimmer"));
    EXPECT_EQ(with_document->ControlValue(1, dimmer), 77u) << how;
    EXPECT_EQ(with_document->Levels()[17 + 5], 77) << how;
    EXPECT_TRUE(with_document->SceneMode()) << how;
    EXPECT_EQ(with_document->DocumentPath(), document) << how;
    ASSERT_EQ(with_document->Scenes().SceneCount(), 1u) << how << ": the scenes are back from the document";
    EXPECT_EQ(with_document->Scenes().Scene(0)->Name().View(), "Ballad") << how;

    CEquipmentWin* without = windows[1];
    EXPECT_TRUE(without->DocumentPath().IsEmpty()) << how;
    EXPECT_FALSE(without->SceneMode()) << how;
    ASSERT_EQ(without->Scenes().InstrumentCount(), 2u) << how;
    EXPECT_EQ(without->Scenes().Instrument(1)->Base(), 100) << how;
    EXPECT_EQ(without->ControlValue(1, dimmer), 33u) << how;
    EXPECT_EQ(without->Levels()[100 + 5], 33) << how;
  };
  {
    CApplication& application = StartApp();
    ASSERT_TRUE(application.AddModuleFromMenu(kModuleKindEquipment, kSample));
    ASSERT_TRUE(application.AddModuleFromMenu(kModuleKindEquipment, kSample));
    const std::vector<CEquipmentWin*> windows = EquipmentWindows(application);
    ASSERT_EQ(windows.size(), 2u);
    const auto dimmer = static_cast<size_t>(windows[0]->Profile().FindControl("Dimmer"));
    CEqScnSet& set = windows[0]->Scenes();
    ASSERT_EQ(set.AddInstrument(nullptr, -1, 17), 1);
    windows[0]->SetControlValue(1, dimmer, 77);
    ASSERT_EQ(set.InsertScene(nullptr, 0, set.NewScene()), 0);
    set.SetSceneName(nullptr, 0, "Ballad");
    windows[0]->SetSceneMode(true);
    ASSERT_TRUE(windows[0]->Write(document));
    windows[0]->SetDocument(document);
    ASSERT_EQ(windows[1]->Scenes().AddInstrument(nullptr, -1, 100), 1);
    windows[1]->SetControlValue(1, dimmer, 33);
    windows[1]->Scenes().SetModified(false);  // as after "Don't Save" when asked
    CEquipmentWin::LastSettings().step_fade_s = 3.5;
    CEquipmentWin::LastSettings().auto_apply_range = 4;
    PumpUntil([] { return false; }, 1);
    // Quitting: every module may close, then the preferences are written.
    ASSERT_TRUE(application.Modules().CanCloseAll());
    StopApp();
  }
  // What a new process would start with.
  CEquipmentWin::LastSettings() = {};
  CEquipmentWin::SavedPlace() = {};

  {
    LPrefFile file;
    file.Open(kPrefFileName, LPrefFile::Mode::kRead);
    ASSERT_TRUE(file.IsOpen());
    LPrefNode flows(file.Store(), "flows", LPrefOpen::kFindOnly);
    LPrefNode flow(flows, "flow0", LPrefOpen::kFindOnly);
    LPrefNode modules(flow, "modules", LPrefOpen::kFindOnly);
    LPrefNode module(modules, "module0", LPrefOpen::kFindOnly);
    ASSERT_TRUE(module.IsOpen());
    LStr text;
    EXPECT_TRUE(module.GetString("kind", text));
    EXPECT_EQ(text.View(), "Equipment");
    EXPECT_TRUE(module.GetString("subid", text));
    EXPECT_EQ(text.View(), kSample);
    LPrefNode param(module, "param", LPrefOpen::kFindOnly);
    ASSERT_TRUE(param.IsOpen());
    for (const char* key : {"monitor", "percent", "relmdf", "entmode", "scenemode", "lfoedit", "lfouse", "fxuse",
                            "vwunitno", "eqfile", "padplace", "insts", "turn", "scenediv", "scneddiv"}) {
      EXPECT_TRUE(param.GetString(key, text)) << key;
    }
    for (const char* node : {"selsuit", "merge"}) {
      EXPECT_TRUE(LPrefNode(param, node, LPrefOpen::kFindOnly).IsOpen()) << node;
    }
    EXPECT_EQ(param.GetIntArray("turn", nullptr, 0), 513) << "the whole level frame, slot 0 first";
    LPrefNode common(file.Store(), "common", LPrefOpen::kFindOnly);
    LPrefNode group(common, "eqp", LPrefOpen::kFindOnly);
    ASSERT_TRUE(group.IsOpen());
    for (const char* key : {"lastplace", "lastpct", "lastrelmdf", "lastentmode", "lastautoapprange", "lastpadplace",
                            "defdelaytime", "deffadetime"}) {
      EXPECT_TRUE(group.GetString(key, text)) << key;
    }
    file.Close();
  }

  CApplication& application = StartApp();
  check_windows(application, "after a restart");
  EXPECT_EQ(CEquipmentWin::LastSettings().step_fade_s, 3.5);
  EXPECT_EQ(CEquipmentWin::LastSettings().auto_apply_range, 4);

  std::vector<uint8_t> bytes;
  {
    LVectorStrm stream(bytes);
    application.Modules().WriteDoc(stream);
  }
  application.Modules().RemoveAllFlows();
  {
    LVectorStrm stream(bytes, 0);
    application.Modules().ReadDoc(stream);
  }
  check_windows(application, "from the module list document");
}

// The title the window shows on screen.
QString ShownTitle(CModuleWin& window) {
  return static_cast<platform::qt::QtWindow*>(window.Window()->Native())->Widget()->windowTitle();
}

// Definitions copied from an older system or a FAT stick keep Latin-1 file
// names. Each is offered in Add Module under a title that reads as text (its
// fixture's name, else its file's name as messages show it), choosing it
// adds the module, which comes back from the stored set-up at the next
// start; a set-up that names the file itself (as one from an older system
// does) finds it too. The module's name reads as text throughout: in its
// window's title and in the flow chart.
TEST_F(ApplicationEquipment, ADefinitionWhoseFileNameIsLatin1IsOfferedAddedAndRestored) {
  struct Case {
    const char* file_name;  // in the user's equipment folder
    const char* fixture;    // its fixture's name; null: none
    const char* item;       // the Add Module item that adds it; null: the set-up names the file
    const char* title;      // the window's title
  };
  const Case cases[] = {
      {"Proj\xe9ktor.qvdef", "Projektor B", "Projektor B", "Projektor B #1"},
      {"Lumi\xe8re.qvdef", nullptr, "Lumi\u00e8re.qvdef", "Lumi\u00e8re.qvdef #1"},
      {"Sc\xe8ne.qvdef", nullptr, nullptr, "Sc\u00e8ne.qvdef #1"},
  };
  const std::string sample = file_test::ReadSourceFile(std::string("resources/Equipments/") + kSample);
  const std::string sample_name = std::string("name: ") + kSampleName + ", ";
  const size_t name_at = sample.find(sample_name);
  ASSERT_NE(name_at, std::string::npos);
  const size_t name_end = sample.find('\n', name_at);
  const fs::path user_folder = *LocationToPath(GetAdditionEquipmentsFolder());
  fs::create_directories(user_folder);
  for (const Case& c : cases) {
    const std::string name_line = c.fixture ? std::string("name: ") + c.fixture + ";" : std::string();
    std::ofstream(user_folder / c.file_name, std::ios::binary)
        << sample.substr(0, name_at) << name_line << sample.substr(name_end);
  }
  const auto check_windows = [&](CApplication& application, const char* how) {
    const std::vector<CEquipmentWin*> windows = EquipmentWindows(application);
    ASSERT_EQ(windows.size(), std::size(cases)) << how;
    for (size_t i = 0; i < windows.size(); ++i) {
      SCOPED_TRACE(cases[i].file_name);
      EXPECT_EQ(windows[i]->DefinitionName().View(), cases[i].file_name) << how;
      EXPECT_EQ(ShownTitle(*windows[i]).toStdString(), cases[i].title) << how;
      ASSERT_NE(application.FlowChart()->List().CellOf(0), nullptr);
      EXPECT_EQ(application.FlowChart()->List().CellOf(0)->chain.RowText(
                    static_cast<int32_t>(PositionOf(application, windows[i]) + 1)),
                cases[i].title)
          << how << ": the flow chart's row";
    }
  };
  {
    CApplication& application = StartApp();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.file_name);
      if (!c.item) {
        ASSERT_TRUE(application.AddModuleFromMenu(kModuleKindEquipment, c.file_name));
        continue;
      }
      RunMenuReadyPass(MenuCommandTarget());
      LMenuItem* item = EquipmentItem(c.item);
      ASSERT_NE(item, nullptr) << "not offered";
      LMessage(LMenuItem_Selected, item, MenuCommandTarget()).Send();
      QApplication::processEvents();
    }
    check_windows(application, "added");
    StopApp();
  }
  check_windows(StartApp(), "after a restart");
}

// File > Open in the Equipment window: the user goes to the folder of a
// document whose name is Latin-1 (which Qt does not list), picks it in the
// panel's list of such files and opens it; the window takes the document
// and its title names it as text.
TEST_F(ApplicationEquipment, FileOpenTakesADocumentWhoseNameIsLatin1) {
  CApplication& application = StartApp();
  ASSERT_TRUE(application.AddModuleFromMenu(kModuleKindEquipment, kSample));
  auto* window = FindWindow<CEquipmentWin>(application);
  ASSERT_NE(window, nullptr);
  CEqScnSet& set = window->Scenes();
  ASSERT_EQ(set.InsertScene(nullptr, 0, set.NewScene()), 0);
  set.SetSceneName(nullptr, 0, "Opening");
  const fs::path folder = m_home / "shows";
  fs::create_directories(folder);
  const fs::path show = folder / "sc\xe8ne.dme";
  ASSERT_TRUE(window->Write(LocationFromPath(show.string())));
  set.DeleteScene(nullptr, 0);
  set.SetModified(false);
  window->SelectWindow();
  QApplication::processEvents();

  // The user's part, once the Open panel is up (the menu's command may come
  // a turn later).
  bool picked = false;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    QFileDialog* panel = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) panel = dialog;
    }
    if (!panel) return;
    look.stop();
    auto* name = panel->findChild<QLineEdit*>("fileNameEdit");
    auto* unlisted = panel->findChild<QListWidget*>("filePanelUnlisted");
    if (!name || !unlisted) {
      ADD_FAILURE() << "the panel's name field or its list of unlisted files is missing";
      panel->reject();
      return;
    }
    // The user types the folder and Return, then picks the file.
    name->setText(QString::fromStdString(folder.string()));
    QTest::keyClick(name, Qt::Key_Return);
    // Listed, and laid out where a click reaches it.
    const auto listed = [&]() -> QListWidgetItem* {
      const QList<QListWidgetItem*> items = unlisted->findItems("sc\u00e8ne.dme", Qt::MatchExactly);
      if (!unlisted->isVisible() || items.isEmpty()) return nullptr;
      const QPoint middle = unlisted->visualItemRect(items.first()).center();
      return unlisted->viewport()->rect().contains(middle) ? items.first() : nullptr;
    };
    if (!QTest::qWaitFor([&] { return listed() != nullptr; }, 20000)) {
      ADD_FAILURE() << "the document is not offered";
      panel->reject();
      return;
    }
    QTest::mouseClick(unlisted->viewport(), Qt::LeftButton, Qt::NoModifier,
                      unlisted->visualItemRect(listed()).center());
    EXPECT_EQ(name->text().toStdString(), "sc\u00e8ne.dme");
    picked = true;
    auto* buttons = panel->findChild<QDialogButtonBox*>("buttonBox");
    QPushButton* accept = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
    if (!accept || !accept->isEnabled()) {
      ADD_FAILURE() << "Open is not offered";
      panel->reject();
      return;
    }
    QTest::mouseClick(accept, Qt::LeftButton);
  });
  QAction* open = MenuAction("FILE", "Open Equipment Document\u2026");
  ASSERT_NE(open, nullptr);
  ASSERT_TRUE(open->isEnabled());
  look.start(10);
  open->trigger();
  ASSERT_TRUE(PumpUntil([&] { return !look.isActive() && !QApplication::activeModalWidget(); }));
  EXPECT_TRUE(picked);
  EXPECT_EQ(window->DocumentPath(), LocationFromPath(show.string()));
  ASSERT_EQ(set.SceneCount(), 1u);
  EXPECT_EQ(set.Scene(0)->Name().View(), "Opening");
  EXPECT_EQ(ShownTitle(*window).toStdString(), std::string(kSample) + " #1-sc\u00e8ne.dme");
}

}  // namespace

}  // namespace application_equipment_offscreen_test
