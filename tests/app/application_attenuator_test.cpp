// The Attenuator in the application, started in-process on the headless
// platform with a fresh preferences folder: File > Add Module offers it, its
// document and gains survive a restart and save again to the same bytes, and
// a document named on the command line opens in the flow's Attenuator after
// the question when its curves are modified; a curve made in its window
// (New Curve, a point clicked in the curve editor, the curve number typed
// into a selected channel's field) shapes what a Test module sends to the
// Monitor behind it.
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
#include "levels/attenuator/att_curve_editor.h"
#include "levels/attenuator/attenuator_win.h"
#include "levels/module_registry.h"
#include "levels/monitor/monitor_win.h"
#include "levels/test/test_win.h"
#include "tests/support/socket_support.h"
#include "platform/headless/headless_loop.h"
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
  static inline uint32_t answer = CSaveChangesDialog::kAnswerCancel;
  int asked = 0;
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
    app_test::RegisterForApp({RegisterLevelsModules});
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
  EXPECT_EQ(attenuator->DocName().View(), "a");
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
  EXPECT_EQ(attenuator->DocName().View(), "rig");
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

}  // namespace application_attenuator_test
