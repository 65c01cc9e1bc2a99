// A module's patch request reaches the Patch bay right after it in its flow:
// a put hands over the pairs (making a Patch bay there when none follows
// and the request may create one), a get fills the pairs from it, and a
// request finds nothing for a module in no flow or without a Patch bay.
// The Patch bay here is the real one (answering the save-changes question as
// a test tells it); a USITT file with a patch, imported by a console stand-in
// or opened in a Console window, lands in it as one undo step of an untitled
// patch, and a patch document named on the command line opens in it.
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
#include "foundation/containers/grow_buffer.h"
#include "foundation/files/location.h"
#include "foundation/files/stream.h"
#include "foundation/runtime/main_loop.h"
#include "sequencing/patchbay/patch_bay_win.h"
#include "sequencing/patchbay/patch_doc.h"
#include "platform/headless/file_panel_headless.h"
#include "platform/headless/headless_loop.h"
#include "tests/support/app_fixture.h"
#include "tests/support/exchange_support.h"
#include "tests/support/file_support.h"
#include "tests/support/module_support.h"
#include "ui/dialogs/save_changes_dialog.h"
#include "ui/menus/menu.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace application_patch_test {

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kRequesterKind = 5;

// The Patch bay, answering the save-changes question as told.
class PatchBay final : public CPatchBayWin {
 public:
  using CPatchBayWin::CPatchBayWin;
  uint32_t AskSaveChanges(std::string_view, uint32_t) override {
    ++asked;
    return answer;
  }
  static inline uint32_t answer = CSaveChangesDialog::kAnswerCancel;
  int asked = 0;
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

bool MakePatchBay(const SModuleMakeArgs& args, SModuleParts& parts) {
  auto driver = std::make_unique<CPBayDriver>(&args.manager, args.host);
  parts.window = std::make_unique<PatchBay>(&args.manager, args.window_parent, driver.get());
  parts.driver = std::move(driver);
  return true;
}

std::vector<SPatchPair> PairsOf(const CPatchBayWin& bay) { return bay.GetPairs(); }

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
    RegisterModuleKind(kModuleKindPatch, &MakePatchBay);
    CPatchBayWin::LastSettings() = {};
    PatchBay::answer = CSaveChangesDialog::kAnswerCancel;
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
  PatchBay* At(size_t position) const {
    return dynamic_cast<PatchBay*>(modules->Flow(0).chain.At(position).window.get());
  }
  // The steps of the bay's undo queue.
  static size_t UndoSteps(PatchBay& bay) { return bay.UndoQueue().Buffer().UndoCount(); }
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
  PatchBay* bay = At(1);
  ASSERT_NE(bay, nullptr);
  EXPECT_EQ(PairsOf(*bay), (std::vector<SPatchPair>{{1, 2}}));
  EXPECT_EQ(UndoSteps(*bay), 1u);
  EXPECT_TRUE(bay->DocFile().IsEmpty());

  keep.pairs = {{3, 4}, {0, 9}};  // a pair with no input is refused
  Send(keep, console);  // now one follows: no create needed
  EXPECT_EQ(PairsOf(*bay), (std::vector<SPatchPair>{{3, 4}}));
  EXPECT_EQ(UndoSteps(*bay), 2u);
  EXPECT_EQ(Kinds().size(), 3u);

  CPatchConvReq get;
  get.requester = console;
  get.mode = CPatchConvReq::kGet;
  bay->Set().Assign(nullptr, [] {
    CPatchPairList pairs;
    pairs.AddPair({3, 4});
    pairs.AddPair({5, 0});
    return pairs;
  }());
  Send(get, console);
  EXPECT_EQ(get.pairs, (std::vector<SPatchPair>{{3, 4}, {5, 0}}));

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
  PatchBay* bay = At(1);
  ASSERT_NE(bay, nullptr);
  EXPECT_EQ(UndoSteps(*bay), 1u);
  EXPECT_TRUE(bay->DocFile().IsEmpty());
  const std::vector<SPatchPair> pairs = PairsOf(*bay);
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
  PatchBay* bay = At(1);
  ASSERT_NE(bay, nullptr);
  EXPECT_EQ(UndoSteps(*bay), 1u);
  EXPECT_TRUE(bay->DocFile().IsEmpty());
  const std::vector<SPatchPair> pairs = PairsOf(*bay);
  ASSERT_EQ(pairs.size(), kSceneChannels + 5);
  const std::vector<SPatchPair> read(pairs.begin() + kSceneChannels, pairs.end());
  EXPECT_EQ(read, (std::vector<SPatchPair>{{1, 1}, {2, 5}, {3, 0}, {4, 0}, {9, 9}}));
  ASSERT_TRUE(bay->UndoQueue().Replay(false));
  EXPECT_TRUE(PairsOf(*bay).empty()) << "one step undoes the hand-over";
}

TEST_F(ApplicationPatch, AUsittExportFromTheConsoleWindowWritesThePatchOfThePatchBayAfterIt) {
  RegisterConsoleModules();
  RegisterModuleKind(CConsoleWin::kKind, &MakeImportingConsole);
  SAsciiSettings usitt;
  usitt.usitt = true;
  usitt.Store(app->Settings());
  auto* console = dynamic_cast<ImportingConsole*>(Add(CConsoleWin::kKind));
  ASSERT_NE(console, nullptr);
  auto* bay = dynamic_cast<PatchBay*>(Add(kModuleKindPatch));
  ASSERT_NE(bay, nullptr);
  bay->PutPairs({{1, 2}, {3, 4}});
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

// A patch document named on the command line opens in the flow's Patch bay,
// after the question when its patch is modified; pair text is declined.
TEST_F(ApplicationPatch, APatchDocumentOfferedOpensInThePatchBayOfAFlow) {
  auto* bay = dynamic_cast<PatchBay*>(Add(kModuleKindPatch));
  ASSERT_NE(bay, nullptr);
  CPatchSet saved;
  saved.Assign(nullptr, [] {
    CPatchPairList pairs;
    pairs.AddPair({5, 6});
    return pairs;
  }());
  LGrowBuffer<uint8_t> bytes;
  LMemStrm stream(bytes);
  WritePatchDoc(saved, stream);
  const fs::path doc = m_home / "rig.dmp";
  std::ofstream(doc, std::ios::binary).write(reinterpret_cast<const char*>(bytes.Data()),
                                             static_cast<std::streamsize>(stream.Length()));
  const fs::path text = m_home / "pairs.txt";
  std::ofstream(text, std::ios::binary) << "1 3\n";

  app->OpenFile(LocationFromPath(text.string()));
  EXPECT_TRUE(PairsOf(*bay).empty()) << "pair text is not offered a Patch bay's document";

  bay->PutPairs({{1, 1}});  // modified
  app->OpenFile(LocationFromPath(doc.string()));
  EXPECT_EQ(bay->asked, 1);
  EXPECT_EQ(PairsOf(*bay), (std::vector<SPatchPair>{{1, 1}})) << "cancelled";

  PatchBay::answer = CSaveChangesDialog::kAnswerDontSave;
  app->OpenFile(LocationFromPath(doc.string()));
  EXPECT_EQ(PairsOf(*bay), (std::vector<SPatchPair>{{5, 6}}));
  EXPECT_EQ(bay->DocName().View(), "rig");
  EXPECT_FALSE(bay->Set().IsModified());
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
