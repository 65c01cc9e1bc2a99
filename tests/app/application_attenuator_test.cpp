// The Attenuator in the application, started in-process on the headless
// platform with a fresh preferences folder: File > Add Module offers it, its
// document and gains survive a restart and save again to the same bytes, and
// a document named on the command line opens in the flow's Attenuator after
// the question when its curves are modified; a curve made in its window
// (New Curve, a point clicked in the curve editor, the curve number typed
// into a selected channel's field) shapes what a Test module sends to the
// Monitor behind it; a CSV import onto the selected curve undoes in one
// step; two curves copied and pasted at the first row go in there, in
// order; the faders dragged onto a Console's scene list make a scene of
// their levels.
#include "app/application.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/modules/module_kinds.h"
#include "engine/modules/module_mgr.h"
#include "foundation/files/file_save.h"
#include "foundation/files/location.h"
#include "foundation/prefs/pref_file.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/threads/run_loop_thread.h"
#include "console/module_registry.h"
#include "console/window/console_win.h"
#include "levels/attenuator/att_curve_editor.h"
#include "levels/attenuator/attenuator_win.h"
#include "levels/module_registry.h"
#include "levels/monitor/monitor_win.h"
#include "levels/test/test_win.h"
#include "tests/support/socket_support.h"
#include "platform/headless/drag_drop_headless.h"
#include "platform/headless/file_panel_headless.h"
#include "platform/headless/headless_loop.h"
#include "platform/system/clipboard.h"
#include "tests/support/app_fixture.h"
#include "ui/dialogs/save_changes_dialog.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace application_attenuator_test {

namespace {

namespace fs = std::filesystem;

// The Attenuator, answering the save-changes question as told.
class Attenuator final : public CAttenuatorWin {
 public:
  using CAttenuatorWin::CAttenuatorWin;
  uint32_t AskSaveChanges(std::string_view, uint32_t) override {
    ++asked;
    return answer;
  }
  void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
  static inline uint32_t answer = CSaveChangesDialog::kAnswerCancel;
  int asked = 0;
  std::vector<std::string> messages;
};

bool MakeAttenuator(const SModuleMakeArgs& args, SModuleParts& parts) {
  auto driver = std::make_unique<CAttDriver>(&args.manager, args.host);
  parts.window = std::make_unique<Attenuator>(&args.manager, args.window_parent, args.host, driver.get());
  parts.driver = std::move(driver);
  return true;
}

// The frames the Monitor sees, slots 1-512 (under the worker's lock).
struct FrameLog {
  static void Arrived(void* context, CDmxFrame& frame) {
    auto& log = *static_cast<FrameLog*>(context);
    std::vector<uint8_t> slots(512, 0);
    for (uint32_t slot = 1; slot < frame.Length() && slot <= 512; ++slot) slots[slot - 1] = frame[slot];
    log.frames.push_back(std::move(slots));
  }
  std::vector<std::vector<uint8_t>> frames;
};

std::string FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

class ApplicationAttenuator : public app_test::AppFixture<platform::headless::HeadlessLoop> {
 protected:
  void SetUp() override {
    UseFreshHome("quorvane-app-attenuator-");
    app_test::RegisterForApp({RegisterLevelsModules, RegisterConsoleModules});
    RegisterModuleKind(CAttenuatorWin::kKind, &MakeAttenuator);
    CAttenuatorWin::LastSettings() = {};
    Attenuator::answer = CSaveChangesDialog::kAnswerCancel;
  }
  void TearDown() override {
    AppFixture::TearDown();
    CAttenuatorWin::LastSettings() = {};
  }
  Attenuator* AddFromMenu(CApplication& application) {
    RunMenuReadyPass(&application);
    LMenuItem* add = LMenuBar::Main()->FindEnabledByCommand("CAppCmd_AddAttn");
    EXPECT_NE(add, nullptr) << "File > Add Module > Attenuator is enabled";
    if (!add) return nullptr;
    LMessage(LMenuItem_Selected, add, &application).Send();
    return FindWindow<Attenuator>(application);
  }
};

TEST_F(ApplicationAttenuator, ItsDocumentAndGainsSurviveARestartAndSaveToTheSameBytes) {
  const fs::path document = m_home / "a.dma";
  std::string saved;
  {
    CApplication& application = StartApp();
    Attenuator* attenuator = AddFromMenu(application);
    ASSERT_NE(attenuator, nullptr);
    CAttCurveSet& curves = attenuator->Curves();
    ASSERT_EQ(attenuator->NewCurve(), 0);
    curves.GetCurve(0)->AddPoint({0.5f, 1.0f});
    for (uint32_t channel = 0; channel < 20; ++channel) curves.SetChannelCurve(attenuator, channel, 1);
    curves.SetChannelGain(attenuator, 5, 300);
    curves.SetMaster(attenuator, 192);
    ASSERT_TRUE(attenuator->SaveTo(LocationFromPath(document.string())));
    attenuator->SetDocFile(LocationFromPath(document.string()));
    saved = FileBytes(document);
    ASSERT_FALSE(saved.empty());
    StopApp();
  }
  {
    LPrefFile file;
    file.Open(kPrefFileName, LPrefFile::Mode::kRead);
    ASSERT_TRUE(file.IsOpen());
    LPrefNode common(file.Store(), "common", LPrefOpen::kFindOnly);
    LPrefNode group(common, "atteuator", LPrefOpen::kFindOnly);
    EXPECT_TRUE(group.IsOpen()) << "the family group is written";
    file.Close();
  }
  CApplication& application = StartApp();
  Attenuator* attenuator = FindWindow<Attenuator>(application);
  ASSERT_NE(attenuator, nullptr);
  const CAttCurveSet& curves = attenuator->Curves();
  ASSERT_EQ(curves.CurveCount(), 1u);
  EXPECT_EQ(curves.GetCurve(0)->Table()[64], 128);
  EXPECT_EQ(curves.ChannelCurve(19), 1);
  EXPECT_EQ(curves.ChannelCurve(20), 0);
  EXPECT_EQ(curves.Gains().gain[5], 300);
  EXPECT_EQ(curves.Gains().master, 192);
  EXPECT_FALSE(curves.IsModified());
  EXPECT_EQ(attenuator->DocName().View(), "a.dma");
  ASSERT_TRUE(attenuator->SaveTo(LocationFromPath(document.string())));
  EXPECT_EQ(FileBytes(document), saved);
}

TEST_F(ApplicationAttenuator, ADocumentOfferedOpensInTheAttenuatorOfAFlow) {
  CApplication& application = StartApp();
  Attenuator* attenuator = AddFromMenu(application);
  ASSERT_NE(attenuator, nullptr);
  CAttCurveSet written(nullptr, nullptr);
  written.InsertCurve(nullptr, 0, std::make_unique<CAttCurve>());
  written.InsertCurve(nullptr, 1, std::make_unique<CAttCurve>());
  written.SetChannelCurve(nullptr, 0, 2);
  const fs::path document = m_home / "rig.dma";
  {
    LFileSave save(LocationFromPath(document.string()));
    written.WriteFile(save.Stream(), nullptr);
    ASSERT_EQ(save.Commit(), 0u);
  }

  ASSERT_EQ(attenuator->NewCurve(), 0);  // modified
  application.OpenFile(LocationFromPath(document.string()));
  EXPECT_EQ(attenuator->asked, 1);
  EXPECT_EQ(attenuator->Curves().CurveCount(), 1u) << "cancelled";

  Attenuator::answer = CSaveChangesDialog::kAnswerDontSave;
  application.OpenFile(LocationFromPath(document.string()));
  EXPECT_EQ(attenuator->Curves().CurveCount(), 2u);
  EXPECT_EQ(attenuator->Curves().ChannelCurve(0), 2);
  EXPECT_EQ(attenuator->DocName().View(), "rig.dma");
  EXPECT_FALSE(attenuator->Curves().IsModified());
}

TEST_F(ApplicationAttenuator, ACurveMadeInTheWindowDoublesLevelSixtyFourOnTheChannelsGivenIt) {
  CApplication& application = StartApp();
  ASSERT_TRUE(application.AddModuleFromMenu(CTestWin::kKind, {}));
  Attenuator* attenuator = AddFromMenu(application);
  auto* test = FindWindow<CTestWin>(application);
  auto* monitor = FindWindow<CMonitorWin>(application);
  ASSERT_TRUE(attenuator && test && monitor);
  const CModuleChain& chain = application.Modules().Flow(0).chain;
  ASSERT_EQ(chain.Count(), 3u);
  ASSERT_EQ(chain.At(0).window.get(), test);
  ASSERT_EQ(chain.At(1).window.get(), attenuator);
  ASSERT_EQ(chain.At(2).window.get(), monitor) << "the Monitor is behind the Attenuator";

  // New Curve, then (0.5, 1.0) clicked in the curve editor.
  LMenuItem create(nullptr, "", "CAppCmd_Create");
  LMessage(LMenuItem_Selected, &create, attenuator).Send();
  ASSERT_EQ(attenuator->Curves().CurveCount(), 1u);
  attenuator->CurveList().OpenEditor(0);
  ASSERT_TRUE(attenuator->CurveList().IsEditorOpen());
  CGraphEditPane& graph = attenuator->CurveList().Editor()->Graph();
  ASSERT_EQ(graph.Curve(), attenuator->Curves().GetCurve(0));
  graph.MouseDown(graph.PointToPixel({0.5f, 1.0f}), 0);
  graph.MouseUp();
  ASSERT_EQ(attenuator->Curves().GetCurve(0)->GetCount(), 3u);
  EXPECT_EQ(attenuator->Curves().GetCurve(0)->Table()[64], 128) << "the clicked point is (0.5, 1.0)";

  // Channels 1-20 selected, 1 typed into channel 5's curve field.
  CAttFaderList& faders = attenuator->FaderList();
  faders.SetSelection(CLRegion::Create(CLRect{0, 0, 20, 1}));
  {
    const CCellListPane::CellRef ref(faders, {4, 0}, false);
    auto& cell = static_cast<CAttFaderCell&>(*ref.Frame());
    cell.Curve().SetValue(1.0f);
    LMessage(CNumVol_Fix, &cell.Curve(), &faders).Send();
  }

  FrameLog log;
  LAsyncHost& worker = application.Worker();
  {
    LHostLock lock(worker);
    ASSERT_TRUE(monitor->Driver()->AddListener({&log, &FrameLog::Arrived}));
  }
  // The Test module sets one channel at a time: each channel in turn at 64.
  std::vector<int> channels;
  for (int channel = 1; channel <= 22; ++channel) channels.push_back(channel);
  channels.push_back(512);
  for (const int channel : channels) {
    size_t before = 0;
    {
      LHostLock lock(worker);
      before = log.frames.size();
    }
    test->FieldAt(CTestWin::kSlots).SetValue(512);
    test->FieldAt(CTestWin::kChannel).SetValue(static_cast<float>(channel));
    test->FieldAt(CTestWin::kLevel).SetValue(64);
    test->Apply();
    ASSERT_TRUE(testutil::WaitUntil([&] {
      LHostLock lock(worker);
      return log.frames.size() > before && log.frames.back()[static_cast<size_t>(channel - 1)] != 0;
    })) << "channel " << channel;
    LHostLock lock(worker);
    std::vector<uint8_t> want(512, 0);
    want[static_cast<size_t>(channel - 1)] = channel <= 20 ? 128 : 64;
    EXPECT_EQ(log.frames.back(), want) << "channel " << channel;
  }
  LHostLock lock(worker);
  monitor->Driver()->RemoveListener({&log, &FrameLog::Arrived});
}

TEST_F(ApplicationAttenuator, ImportedPointsReplaceTheSelectedCurveAndUndoBringsTheOldOnesBack) {
  CApplication& application = StartApp();
  Attenuator* attenuator = AddFromMenu(application);
  ASSERT_NE(attenuator, nullptr);
  const auto command = [&](const char* name) {
    LMenuItem item(nullptr, "", name);
    LMessage(LMenuItem_Selected, &item, attenuator).Send();
  };
  command("CAppCmd_Create");
  command("CAppCmd_Create");
  attenuator->SelectCurve(0);
  attenuator->Curves().GetCurve(0)->AddPoint({0.5f, 1.0f});
  CAttCurve& target = *attenuator->Curves().GetCurve(0);
  ASSERT_EQ(target.GetCount(), 3u);

  const fs::path csv = m_home / "curve.csv";
  {
    std::ofstream out(csv, std::ios::binary);
    out << "0,10\r\n\"128\",\" 64\"\r\n300,-5\r\n";  // as a spreadsheet exports it
  }
  auto& panel = platform::headless::HeadlessFilePanel();
  panel.Reset();
  panel.SetUser([&](const platform::FilePanelRequest&) { return platform::FilePanelAnswer{true, csv.string(), 0}; });
  command("cImpCrv");
  panel.Reset();
  ASSERT_EQ(target.GetCount(), 3u);
  EXPECT_EQ(target.Table()[0], 10);
  EXPECT_EQ(target.Table()[255], 0) << "(300, -5) clamps to (1.0, 0.0)";
  EXPECT_EQ(attenuator->messages, (std::vector<std::string>{"3 points imported."}));
  EXPECT_EQ(attenuator->Curves().GetCurve(1)->GetCount(), 2u) << "only the selected curve";

  command(LStdCmd_Undo);
  ASSERT_EQ(target.GetCount(), 3u);
  EXPECT_EQ(target.GetPoint(1).x, 0.5f);
  EXPECT_EQ(target.Table()[64], 128) << "the points before the import";
  EXPECT_EQ(target.Table()[0], 0);
}

TEST_F(ApplicationAttenuator, TwoCopiedCurvesPastedAtTheFirstRowGoInThereInOrder) {
  CApplication& application = StartApp();
  Attenuator* attenuator = AddFromMenu(application);
  ASSERT_NE(attenuator, nullptr);
  CAttCurveSet& set = attenuator->Curves();
  for (const char* name : {"A", "B", "C"}) {
    const int32_t index = attenuator->NewCurve();
    set.RenameCurve(nullptr, static_cast<uint32_t>(index), name);
  }
  set.GetCurve(1)->AddPoint({0.5f, 0.2f});
  CAttCurveList& list = attenuator->CurveList();
  const auto command = [&](const char* name) {
    LMenuItem item(nullptr, "", name);
    LMessage(LMenuItem_Selected, &item, &list).Send();
  };
  list.SetSelection(CLRegion::Create(CLRect{0, 1, 1, 3}));  // B and C
  command(LStdCmd_Copy);
  list.SetSelection(CLRegion::Create(CLRect{0, 0, 1, 1}));
  command(LStdCmd_Paste);
  std::vector<std::string> names;
  for (uint32_t n = 0; n < set.CurveCount(); ++n) names.emplace_back(set.GetCurve(n)->Name().View());
  EXPECT_EQ(names, (std::vector<std::string>{"B", "C", "A", "B", "C"})) << "both items, not the last twice";
  EXPECT_EQ(set.GetCurve(0)->GetCount(), 3u) << "the copy keeps its points";
  command(LStdCmd_Undo);
  EXPECT_EQ(set.CurveCount(), 3u) << "the paste is one step";
}

TEST_F(ApplicationAttenuator, FadersDroppedOnAConsolesScenesMakeASceneOfTheirLevels) {
  CApplication& application = StartApp();
  ASSERT_TRUE(application.AddModuleFromMenu(CConsoleWin::kKind, {}));
  Attenuator* attenuator = AddFromMenu(application);
  auto* console = FindWindow<CConsoleWin>(application);
  ASSERT_TRUE(attenuator && console);
  CChanGainTable gains;
  gains.gain[0] = 128;
  gains.gain[1] = 0;
  gains.gain[2] = 600;  // a boosted gain goes out at full
  attenuator->Curves().ApplyGainTable(attenuator, gains);
  const LHandle<LScrapData> payload = attenuator->FaderList().DragPayload();
  ASSERT_TRUE(payload);
  std::vector<uint8_t> scene;
  for (SSLink* link = payload->Items().First(); link && link != SSLink::End(); link = link->Next()) {
    const auto* item = static_cast<const LScrapItem*>(link);
    if (item->type_code == FourCC("FDST")) scene.assign(item->Bytes().begin(), item->Bytes().end());
  }
  ASSERT_FALSE(scene.empty());

  console->SelectWindow();
  {
    LMenuItem scenes(nullptr, "", "CCslCmd_ScnMode");  // the scene list shows
    LMessage(LMenuItem_Selected, &scenes, console).Send();
  }
  CPlomSceneList& list = console->SceneFrame().List();
  const CLPoint origin = list.GlobalToLocal({0, 0});
  const std::span<const uint8_t> view(scene);
  platform::ClipboardContent content;
  content.entries.emplace_back("application/x-quorvane-FDST",
                               platform::FrameClipboardItems(std::span<const std::span<const uint8_t>>(&view, 1)));
  const platform::MemoryDropData data(content);
  platform::DropListener* listener =
      platform::headless::SystemHeadlessDragDrop().Listener(*console->Window()->Native());
  ASSERT_NE(listener, nullptr);
  const platform::DropEvent event{{20 - origin.x, 1 - origin.y},  // the gap above the first row
                                  platform::kDragOpCopy, 0, &data};
  listener->OnDragEnter(event);
  listener->OnDragMove(event);
  ASSERT_TRUE(listener->OnDrop(event));
  ASSERT_EQ(console->Scenes().Count(), 1u);
  const auto levels = console->Scenes().Scene(0)->U8Items(kScnTurn);
  ASSERT_GE(levels.size(), 4u);
  EXPECT_EQ(levels[1], 128) << "gain 128 is level 128";
  EXPECT_EQ(levels[2], 0);
  EXPECT_EQ(levels[3], 255);
  EXPECT_EQ(levels[4], 255) << "unity";
  platform::headless::SystemHeadlessDragDrop().Reset();
}

}  // namespace application_attenuator_test
