// A module's patch request reaches the Patch bay right after it in its flow:
// a put hands over the pairs (making a Patch bay there when none follows
// and the request may create one), a get fills the pairs from it, and a
// request finds nothing for a module in no flow or without a Patch bay.
// The Patch bay here is a stand-in of kind 4 that records what it is given;
// a USITT file with a patch, imported by a console stand-in or opened in a
// Console window, lands in it.
#include "app/application.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "console/dialogs/jascii_opt_dlg.h"
#include "console/dialogs/uascii_load_opt_dlg.h"
#include "console/exchange/ascii_settings.h"
#include "console/exchange/scene_import.h"
#include "console/module_registry.h"
#include "console/scenes/scene_set.h"
#include "console/window/console_win.h"
#include "engine/modules/module_mgr.h"
#include "engine/modules/patch_conv_req.h"
#include "foundation/runtime/ext_cmd.h"
#include "foundation/runtime/main_loop.h"
#include "platform/headless/file_panel_headless.h"
#include "platform/headless/headless_loop.h"
#include "tests/support/app_fixture.h"
#include "tests/support/exchange_support.h"
#include "tests/support/file_support.h"
#include "tests/support/module_support.h"
#include "ui/menus/menu.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace application_patch_test {

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kRequesterKind = 5;

class FakePatchBayWin final : public CModuleWin, public CPatchPairTarget {
 public:
  FakePatchBayWin(LHandler* manager, LPane* window_parent)
      : CModuleWin(manager, window_parent,
                   LWindowSpec(LWindowSpec::kModule, LWindowStyle(platform::kWindowTitled, 0)), nullptr) {
    PlaceWindow(module_test::TestModuleWin::kPlace);
  }
  void PutPairs(const std::vector<SPatchPair>& pairs) override { put.push_back(pairs); }
  std::vector<SPatchPair> GetPairs() const override { return patch; }

  std::vector<std::vector<SPatchPair>> put;
  std::vector<SPatchPair> patch;
};

// A console as far as an import goes: it answers the load dialog with the
// patch box checked.
class ConsoleStandIn final : public CModuleWin {
 public:
  ConsoleStandIn(LHandler* manager, LPane* window_parent)
      : CModuleWin(manager, window_parent,
                   LWindowSpec(LWindowSpec::kModule, LWindowStyle(platform::kWindowTitled, 0)), nullptr) {
    PlaceWindow(module_test::TestModuleWin::kPlace);
  }
  LMessage Handle(const LMessage& in) override {
    if (auto* dialog = dynamic_cast<CUAsciiLoadOptDlg*>(in.Origin()); dialog && in.Is(LHandler_Mode)) {
      patch_offered = dialog->PatchBox().IsEnabled();
      dialog->PatchBox().SetChecked(true);
      LMessage(LDialog_Default, dialog, dialog).Send();
      return LMessage::Empty();
    }
    return CModuleWin::Handle(in);
  }
  bool patch_offered = false;
};

bool MakeConsoleStandIn(const SModuleMakeArgs& args, SModuleParts& parts) {
  parts.driver = std::make_unique<CMonDriver>(&args.manager, args.host);
  parts.window = std::make_unique<ConsoleStandIn>(&args.manager, args.window_parent);
  return true;
}

bool MakeFakePatchBay(const SModuleMakeArgs& args, SModuleParts& parts) {
  parts.driver = std::make_unique<CMonDriver>(&args.manager, args.host);
  parts.window = std::make_unique<FakePatchBayWin>(&args.manager, args.window_parent);
  return true;
}

// The Console itself, answering the load dialog the same way and the
// export options with OK.
class ImportingConsole final : public CConsoleWin {
 public:
  using CConsoleWin::CConsoleWin;
  LMessage Handle(const LMessage& in) override {
    if (auto* dialog = dynamic_cast<CUAsciiLoadOptDlg*>(in.Origin()); dialog && in.Is(LHandler_Mode)) {
      dialog->PatchBox().SetChecked(true);
      LMessage(LDialog_Default, dialog, dialog).Send();
      return LMessage::Empty();
    }
    if (auto* options = dynamic_cast<CJAsciiOptDlg*>(in.Origin()); options && in.Is(LHandler_Mode)) {
      LMessage(LDialog_Default, options, options).Send();
      return LMessage::Empty();
    }
    return CConsoleWin::Handle(in);
  }
};

bool MakeImportingConsole(const SModuleMakeArgs& args, SModuleParts& parts) {
  auto driver = std::make_unique<CCslDriver>(&args.manager, args.host);
  parts.window = std::make_unique<ImportingConsole>(&args.manager, args.window_parent, args.host, driver.get());
  parts.driver = std::move(driver);
  return true;
}

class ApplicationPatch : public app_test::AppFixture<platform::headless::HeadlessLoop> {
 protected:
  void SetUp() override {
    UseFreshHome("quorvane-app-patch-");
    app_test::RegisterForApp({});
    RegisterModuleKind(kModuleKindPatch, &MakeFakePatchBay);
    RegisterModuleKind(kRequesterKind, &MakeConsoleStandIn);
    CApplication& application = StartApp();
    app = &application;
    modules = &application.Modules();
    if (modules->FlowCount() == 0) {
      ASSERT_TRUE(modules->AddInterface(0));
    }
  }
  CModuleWin* Add(uint32_t kind) {
    CModuleWin* window = nullptr;
    EXPECT_GE(modules->AddModule(0, kind, {}, 0, &window, false), 0);
    return window;
  }
  // The key names of flow 0's modules, in order.
  std::vector<std::string> Kinds() const {
    std::vector<std::string> kinds;
    const CModuleChain& chain = modules->Flow(0).chain;
    for (size_t i = 0; i < chain.Count(); ++i) kinds.emplace_back(chain.At(i).key_name.View());
    return kinds;
  }
  FakePatchBayWin* At(size_t position) const {
    return dynamic_cast<FakePatchBayWin*>(modules->Flow(0).chain.At(position).window.get());
  }
  void Send(CPatchConvReq& request, CModuleWin* from) { SendPatchConvReq(request, from->Parent()); }

  CApplication* app = nullptr;
  CModuleMgr* modules = nullptr;
};

TEST_F(ApplicationPatch, APutThatMayCreateMakesThePatchBayRightAfterTheRequester) {
  CModuleWin* console = Add(kRequesterKind);
  CModuleWin* other = Add(kRequesterKind);
  ASSERT_TRUE(console && other);
  const std::string requester(ModuleTypeName(kRequesterKind));
  ASSERT_EQ(Kinds(), (std::vector<std::string>{requester, requester}));

  CPatchConvReq keep;
  keep.requester = console;
  keep.pairs = {{1, 2}};
  Send(keep, console);  // may not create: nothing happens
  EXPECT_EQ(Kinds().size(), 2u);

  CPatchConvReq reset = keep;
  reset.create = true;
  Send(reset, console);
  ASSERT_EQ(Kinds(), (std::vector<std::string>{requester, "Patch", requester}));
  FakePatchBayWin* bay = At(1);
  ASSERT_NE(bay, nullptr);
  EXPECT_EQ(bay->put, (std::vector<std::vector<SPatchPair>>{{{1, 2}}}));

  Send(keep, console);  // now one follows: no create needed
  EXPECT_EQ(bay->put.size(), 2u);
  EXPECT_EQ(Kinds().size(), 3u);

  CPatchConvReq get;
  get.requester = console;
  get.mode = CPatchConvReq::kGet;
  bay->patch = {{3, 4}, {5, 0}};
  Send(get, console);
  EXPECT_EQ(get.pairs, bay->patch);

  CPatchConvReq from_other;  // the module after `other` is none
  from_other.requester = other;
  from_other.mode = CPatchConvReq::kGet;
  Send(from_other, other);
  EXPECT_TRUE(from_other.pairs.empty());
}

// fixtures/patch.asc: written by hand; CLEAR ALL resets the patch, then
// PATCH lines give channel<dimmer@level triples.
TEST_F(ApplicationPatch, AUsittPatchImportedInAConsoleLandsInANewPatchBayAfterIt) {
  auto* console = dynamic_cast<ConsoleStandIn*>(Add(kRequesterKind));
  ASSERT_NE(console, nullptr);
  RegisterSceneSchemas();
  CSceneSet scenes;
  ASSERT_EQ(ReadUAsciiSceneText(exchange_test::Fixture("patch.asc"), scenes, console), 2);
  EXPECT_TRUE(console->patch_offered);
  ASSERT_EQ(Kinds().size(), 2u);
  FakePatchBayWin* bay = At(1);
  ASSERT_NE(bay, nullptr);
  ASSERT_EQ(bay->put.size(), 1u);
  const std::vector<SPatchPair>& pairs = bay->put[0];
  ASSERT_EQ(pairs.size(), kSceneChannels + 5);
  EXPECT_EQ(pairs[0], (SPatchPair{1, 0}));  // the reset first
  const std::vector<SPatchPair> read(pairs.begin() + kSceneChannels, pairs.end());
  EXPECT_EQ(read, (std::vector<SPatchPair>{{1, 1}, {2, 5}, {3, 0}, {4, 0}, {9, 9}}));
}

TEST_F(ApplicationPatch, AUsittFileOpenedInTheConsoleWindowHandsItsPatchToAPatchBayAfterIt) {
  RegisterConsoleModules();
  RegisterModuleKind(CConsoleWin::kKind, &MakeImportingConsole);
  auto* console = dynamic_cast<ImportingConsole*>(Add(CConsoleWin::kKind));
  ASSERT_NE(console, nullptr);
  LRecRef(console->State().Root()).SetU8(nullptr, kCslSceneDisplay, 1);
  const fs::path file = m_home / "patch.asc";
  std::ofstream(file, std::ios::binary) << exchange_test::Fixture("patch.asc");
  platform::headless::RecordingFilePanel& panel = platform::headless::HeadlessFilePanel();
  panel.SetUser([&](const platform::FilePanelRequest&) { return platform::FilePanelAnswer{true, file.string(), 0}; });
  LMenuItem open(nullptr, "", LStdCmd_Open);
  LMessage(LMenuItem_Selected, &open, console).Send();
  EXPECT_EQ(panel.Requests().size(), 1u);
  panel.Reset();
  EXPECT_GT(console->Scenes().Count(), 0u);
  EXPECT_TRUE(console->SceneFile().IsEmpty()) << "converted: the next save asks for a name";
  ASSERT_EQ(Kinds().size(), 2u);
  FakePatchBayWin* bay = At(1);
  ASSERT_NE(bay, nullptr);
  ASSERT_EQ(bay->put.size(), 1u);
  const std::vector<SPatchPair> read(bay->put[0].begin() + kSceneChannels, bay->put[0].end());
  EXPECT_EQ(read, (std::vector<SPatchPair>{{1, 1}, {2, 5}, {3, 0}, {4, 0}, {9, 9}}));
}

TEST_F(ApplicationPatch, AUsittExportFromTheConsoleWindowWritesThePatchOfThePatchBayAfterIt) {
  RegisterConsoleModules();
  RegisterModuleKind(CConsoleWin::kKind, &MakeImportingConsole);
  SAsciiSettings usitt;
  usitt.usitt = true;
  usitt.Store(app->Settings());
  auto* console = dynamic_cast<ImportingConsole*>(Add(CConsoleWin::kKind));
  ASSERT_NE(console, nullptr);
  FakePatchBayWin* bay = dynamic_cast<FakePatchBayWin*>(Add(kModuleKindPatch));
  ASSERT_NE(bay, nullptr);
  bay->patch = {{1, 2}, {3, 4}};
  LRecRef(console->State().Root()).SetU8(nullptr, kCslSceneDisplay, 1);
  console->Scenes().AppendNew(nullptr);
  const fs::path file = m_home / "show.asc";
  platform::headless::RecordingFilePanel& panel = platform::headless::HeadlessFilePanel();
  panel.SetUser([&](const platform::FilePanelRequest&) { return platform::FilePanelAnswer{true, file.string(), 3}; });
  LMenuItem save_as(nullptr, "", LStdCmd_SaveAs);
  LMessage(LMenuItem_Selected, &save_as, console).Send();
  panel.Reset();
  const std::string text = file_test::ReadFile(file.string());
  EXPECT_EQ(text.rfind("IDENT 3:0", 0), 0u) << text;
  EXPECT_NE(text.find("PATCH 1 1<2@"), std::string::npos) << text;
  EXPECT_NE(text.find("3<4@"), std::string::npos) << text;
}

TEST_F(ApplicationPatch, AModuleInNoFlowFindsNothing) {
  module_test::TestModuleWin loose(modules, nullptr);
  CPatchConvReq request;
  request.requester = &loose;
  request.create = true;
  request.pairs = {{1, 1}};
  SendPatchConvReq(request, app);
  EXPECT_TRUE(Kinds().empty());
}

}  // namespace

}  // namespace application_patch_test
