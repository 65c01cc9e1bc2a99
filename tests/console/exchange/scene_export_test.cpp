// Saving the scenes as exchange texts: each form lands in the file whole, a
// cue file asks for its options (Cancel writes nothing) and a USITT one for
// the Patch bay's patch, and a write that fails is reported with the old
// file left as it was.
#include "console/exchange/scene_export.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "console/dialogs/jascii_opt_dlg.h"
#include "console/exchange/cms_text.h"
#include "console/exchange/scene_table.h"
#include "console/persist/console_prefs.h"
#include "console/scenes/scene_set.h"
#include "engine/modules/patch_conv_req.h"
#include "foundation/prefs/app_settings.h"
#include "tests/support/exchange_support.h"
#include "tests/support/file_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/window_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace scene_export_test {

namespace {

// The top of the chain: answers the options dialog as the test says and
// gives a patch when asked.
class Root : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    if (in.Is(LHandler_Mode)) {
      if (auto* options = dynamic_cast<CJAsciiOptDlg*>(in.Origin())) {
        ++option_runs;
        LMessage(accept ? LDialog_Default : LDialog_Escape, options, options).Send();
        return LMessage::Empty();
      }
    }
    if (in.Is(CPatchConv_Req)) {
      CPatchConvReq& request = static_cast<CPatchConvSender*>(in.Origin())->Request();
      requests.push_back(request.mode);
      if (request.mode == CPatchConvReq::kGet) request.pairs = pairs;
      return LMessage::Empty();
    }
    return LHandler::Handle(in);
  }

  bool accept = true;
  int option_runs = 0;
  std::vector<uint32_t> requests;
  std::vector<SPatchPair> pairs;
};

class ExchangeSave : public window_support::WindowTest {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    RegisterSettingsSchemas();
    exchange_test::FillGoldenConsole(set);
    context.handler = &console;
    context.settings = &settings;
    context.modes.link = true;
    context.modes.use_wait = true;
    context.modes.separate_fade = 1;
    ConsoleLastSettings().ascii_percent = false;
  }
  std::string Saved(const std::string& name) { return file_test::ReadFile(tree.Path(name)); }

  Root root;
  LHandler console{&root};
  CAppSettings settings;
  CSceneSet set;
  SSceneExportContext context;
  file_test::TempTree tree;
};

TEST_F(ExchangeSave, EachFormIsWrittenWhole) {
  LSizedTextStream<256> cms;
  WriteSceneSetCsv(cms, set, "Show.cms");
  ASSERT_EQ(SceneExport::kWritten, SaveSceneExchangeFile(tree.Location("Show.cms"), "CMS", set, context));
  EXPECT_EQ(Saved("Show.cms"), cms.View());  // the file's name is the title

  LSizedTextStream<256> csv;
  WriteConsoleCsv(csv, set);
  ASSERT_EQ(SceneExport::kWritten, SaveSceneExchangeFile(tree.Location("Show.csv"), "csv", set, context));
  EXPECT_EQ(Saved("Show.csv"), csv.View());
  EXPECT_EQ(root.option_runs, 0);

  SAsciiSettings usitt;
  usitt.usitt = true;
  usitt.parts = 4;
  usitt.Store(settings);
  root.pairs = exchange_test::GoldenPatch().pairs;
  ASSERT_EQ(SceneExport::kWritten, SaveSceneExchangeFile(tree.Location("Show.asc"), "asc", set, context));
  EXPECT_EQ(root.option_runs, 1);
  EXPECT_EQ(root.requests, std::vector<uint32_t>{CPatchConvReq::kGet});
  EXPECT_EQ(Saved("Show.asc"), exchange_test::Fixture("usitt_style0.asc"));

  usitt.usitt = false;
  usitt.Store(settings);
  ConsoleLastSettings().ascii_percent = true;
  ASSERT_EQ(SceneExport::kWritten, SaveSceneExchangeFile(tree.Location("Show.jas"), "jas", set, context));
  EXPECT_EQ(Saved("Show.jas").rfind("JASCII 1:0\r\n", 0), 0u);
  EXPECT_NE(Saved("Show.jas").find("CHAN 1@100 5@4\r\n"), std::string::npos);
  EXPECT_EQ(root.requests.size(), 1u);  // JASCII asks for no patch
}

TEST_F(ExchangeSave, CancelledOptionsWriteNothing) {
  root.accept = false;
  tree.WriteFile("Show.asc", "old");
  EXPECT_EQ(SaveSceneExchangeFile(tree.Location("Show.asc"), "ASC", set, context), SceneExport::kCancelled);
  EXPECT_EQ(Saved("Show.asc"), "old");
  EXPECT_TRUE(root.requests.empty());
  EXPECT_EQ(SaveSceneExchangeFile(tree.Location("Show.dms"), "dms", set, context),
            SceneExport::kCancelled);  // the window's own
  EXPECT_FALSE(std::filesystem::exists(tree.Path("Show.dms")));
}

TEST_F(ExchangeSave, AWriteThatFailsAfterAHundredBytesKeepsTheOldFile) {
  const std::string old(4000, 'o');
  set.SetLevel(nullptr, 1, 400, 255);  // every form well past 100 bytes
  for (const char* type : {"cms", "csv", "asc"}) {
    SCOPED_TRACE(type);
    const std::string name = std::string("Show.") + type;
    tree.WriteFile(name, old);
    // Files may grow to 100 bytes, no further: the next write fails (EFBIG).
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    limited.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const SceneExport result = SaveSceneExchangeFile(tree.Location(name), type, set, context);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(result, SceneExport::kFailed);
    EXPECT_EQ(Saved(name), old);
  }
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(tree.Root())) left.push_back(entry.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"Show.asc", "Show.cms", "Show.csv"}));  // no temporary file stays
}

}  // namespace

}  // namespace scene_export_test
