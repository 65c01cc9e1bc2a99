// The Attenuator in the application, started in-process on the headless
// platform with a fresh preferences folder: File > Add Module offers it, its
// document and gains survive a restart and save again to the same bytes, and
// a document named on the command line opens in the flow's Attenuator after
// the question when its curves are modified.
#include "app/application.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/modules/module_kinds.h"
#include "engine/modules/module_mgr.h"
#include "foundation/files/file_save.h"
#include "foundation/files/location.h"
#include "foundation/prefs/pref_file.h"
#include "foundation/prefs/pref_node.h"
#include "levels/attenuator/attenuator_win.h"
#include "levels/module_registry.h"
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

}  // namespace application_attenuator_test
