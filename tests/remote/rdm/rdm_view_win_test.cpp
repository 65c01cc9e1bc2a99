// The RDM view: capture on and off, rows per log entry, and the CSV export
// (its exact first line, fields Python's csv module reads, a failure that
// reports and leaves no file, the remembered path), Save As offered only
// while the log has entries, the list's Up and Down keys, and the window's
// smallest size, which still shows a whole RDM row.
#include "remote/rdm/rdm_view_win.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/files/location.h"
#include "foundation/prefs/app_settings.h"
#include "tests/support/engine_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/module_support.h"
#include "tests/support/pref_support.h"
#include "tests/support/window_support.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"
#include "ui/panes/key_state.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace rdm_view_win_test {

namespace {

using Bytes = std::vector<uint8_t>;

// GET DEVICE_INFO, slots after the start code 0xCC.
const Bytes kGetSlots = {0x01, 0x18, 0x4A, 0x50, 0x00, 0x00, 0x12, 0xAB, 0x7A, 0x70, 0x00, 0x00, 0x00,
                         0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x20, 0x00, 0x60, 0x00, 0x03, 0xA9};

int g_errors = 0;

class RdmViewWin : public window_support::WindowTest {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    g_errors = 0;
    CRdmViewWin::SetErrorReporterForTesting([](LHandler*) { ++g_errors; });
    window = std::make_unique<CRdmViewWin>(&manager, nullptr, &host, &driver);
    char folder[] = "/tmp/rdmviewXXXXXX";
    dir = mkdtemp(folder);
  }
  void TearDown() override {
    window.reset();
    CRdmViewWin::SetErrorReporterForTesting(nullptr);
    std::system(("rm -rf " + dir).c_str());
    window_support::WindowTest::TearDown();
  }
  void Capture(bool on) {
    window->CaptureBox().SetChecked(on);
    LMessage(LStdCheck_Change, &window->CaptureBox(), window.get()).Send();
  }
  void Frame(const Bytes& slots, uint8_t start_code) {
    {
      LHostLock lock(host);
      chain.source.Send(slots, start_code);
    }
    host.Advance(1);
    host.DeliverEvents();
    module_test::RunDueTimers();
  }
  LStr Location(const std::string& name) { return LocationFromPath(dir + "/" + name); }

  window_support::WindowOwner manager;
  engine_test::ManualHost host;
  CMonDriver driver{nullptr, &host};
  engine_test::Chain chain{host, driver};
  CAppSettings settings;
  std::unique_ptr<CRdmViewWin> window;
  std::string dir;
};

TEST_F(RdmViewWin, CapturesEveryStartCodeIntoRowsAndPassesFramesOn) {
  Frame(kGetSlots, 0xCC);
  EXPECT_EQ(window->Log().Count(), 0u);  // capture is off at creation
  Capture(true);
  Frame(kGetSlots, 0xCC);
  for (int i = 0; i < 3; ++i) Frame({1, 2, 3}, 0x00);
  Frame(kGetSlots, 0xCC);
  Frame({7, 7}, 0x17);
  EXPECT_EQ(window->Log().Count(), 4u);
  EXPECT_EQ(window->List().Rows(), 4);
  EXPECT_EQ(window->Log().Get(1).size + 1, 3u);
  // Every frame went on unchanged.
  ASSERT_GE(chain.sink.Arrivals().size(), 6u);
  EXPECT_EQ(chain.sink.Arrivals().back().start_code, 0x17);

  // Off keeps the log; on again empties it.
  Capture(false);
  Frame({1}, 0x00);
  EXPECT_EQ(window->List().Rows(), 4);
  Capture(true);
  EXPECT_EQ(window->Log().Count(), 0u);
  EXPECT_EQ(window->List().Rows(), 0);
}

TEST_F(RdmViewWin, SaveAsIsOfferedOnlyWhileTheLogHasEntries) {
  LMenuBar bar(nullptr, LResKey("RDMVIEW"));
  bar.AddMenu(std::make_unique<LMenu>(nullptr, LResKey("FILE"), nullptr));
  const auto save_as = [&] {
    bar.ResetStates();
    window->Handle(LMessage(LMenuBar_Ready, &bar, window.get()));
    bar.ApplyStates();
    return bar.FindEnabledByCommand(LStdCmd_SaveAs);
  };
  EXPECT_EQ(save_as(), nullptr);
  Capture(true);
  EXPECT_EQ(save_as(), nullptr);
  Frame(kGetSlots, 0xCC);
  const LMenuItem* item = save_as();
  ASSERT_NE(item, nullptr);
  EXPECT_FALSE(item->Title().View().empty());
  Capture(true);  // turning capture on empties the log
  EXPECT_EQ(save_as(), nullptr);
}

TEST_F(RdmViewWin, UpAndDownScrollOneRowWithinTheLog) {
  window->List().SetFrame({0, 0, 300, 200});
  Capture(true);
  for (int i = 0; i < 60; ++i) Frame({7}, 0x17);
  CRdmViewList& list = window->List();
  ASSERT_EQ(list.Rows(), 60);
  const int32_t last = list.MaxScrollRow();
  ASSERT_GT(last, 1);
  LKeyState keys;
  const auto press = [&](const char* key) {
    platform::KeyEvent event;
    event.characters = key;
    event.characters_ignoring_modifiers = key;
    keys.Update(std::move(event));
    list.Handle(LMessage(LKeyboard_Down, &keys, &list));
    return list.FirstRow();
  };
  const char* const up = "\xEF\x9C\x80";    // U+F700
  const char* const down = "\xEF\x9C\x81";  // U+F701
  EXPECT_EQ(press(up), 0);  // not above the first row
  EXPECT_EQ(press(down), 1);
  EXPECT_EQ(press(down), 2);
  EXPECT_EQ(press(up), 1);
  for (int32_t i = 0; i < last + 5; ++i) press(down);
  EXPECT_EQ(list.FirstRow(), last);  // no further than the last full page
  EXPECT_EQ(press(up), last - 1);
}

TEST_F(RdmViewWin, ExportWritesCsvThatPythonReads) {
  Capture(true);
  Frame(kGetSlots, 0xCC);
  Frame({1, 2}, 0x00);
  ASSERT_TRUE(window->ExportTo(Location("log.csv")));
  std::ifstream in(dir + "/log.csv", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.substr(0, text.find('\n') + 1),
            "Time,SC,Slots,Msg Len,Dst UID,Src UID,TN,Port/Resp,Msg Cnt,Sub Dev,CC,PID,PDL,PD,Check,Extra\n");
  const std::string command =
      "/usr/bin/python3 -c \"import csv,sys; rows=list(csv.reader(open(sys.argv[1], newline='')));"
      " print(len(rows[1]), repr(rows[1][-1]), rows[1][1], rows[1][10], rows[2][1], rows[2][2])\" " + dir +
      "/log.csv";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[256] = {};
  ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
  pclose(pipe);
  EXPECT_EQ(std::string(line), "17 '' 0xCC (1) 0x20 GET 0x00 1\n");
  EXPECT_EQ(settings.GetString("RdmViewExportSpec").View(), Location("log.csv").View());
}

TEST_F(RdmViewWin, FailedExportReportsAndLeavesNoFile) {
  Capture(true);
  Frame(kGetSlots, 0xCC);
  // A folder that does not exist: nothing can be written.
  EXPECT_FALSE(window->ExportTo(Location("missing/log.csv")));
  EXPECT_EQ(g_errors, 1);
  struct stat info {};
  EXPECT_NE(stat((dir + "/missing/log.csv").c_str(), &info), 0);
  EXPECT_TRUE(settings.GetString("RdmViewExportSpec").IsEmpty());

  // A full disk: the stream fails part way and the writer says so.
  Bytes bytes;
  LVectorStrm full(bytes, LStrm::kReadWrite, 100);
  EXPECT_FALSE(RdmWriteCsv(window->Log(), full));

  // A file that may not grow past 64 bytes, as on a full disk: the old file
  // stays as it was and no temporary file is left.
  { std::ofstream(dir + "/old.csv") << "kept"; }
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 64;
  setrlimit(RLIMIT_FSIZE, &small);
  const bool exported = window->ExportTo(Location("old.csv"));
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(exported);
  EXPECT_EQ(g_errors, 2);
  std::ifstream old(dir + "/old.csv");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>()), "kept");
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 1u);
}

TEST_F(RdmViewWin, TheWindowShrinksNoFurtherThanAWholeRdmRowAndGrowsFreely) {
  platform::headless::HeadlessWindow& native = window_support::Headless(*window);
  const platform::Rect start = native.ContentRect();
  const int32_t min_width = start.right - start.left;
  const int32_t min_height = start.bottom - start.top;
  ASSERT_GT(min_width, 0);
  // A drag far below the layout's size stops at it, on each side alone too.
  for (const platform::Size proposed : {platform::Size{200, 80}, platform::Size{200, min_height + 50},
                                        platform::Size{min_width + 50, 80}}) {
    native.DragSize(proposed);
    const platform::Rect shown = native.ContentRect();
    EXPECT_EQ(shown.right - shown.left, std::max(proposed.width, min_width)) << proposed.width;
    EXPECT_EQ(shown.bottom - shown.top, std::max(proposed.height, min_height)) << proposed.height;
  }
  // Larger is granted, and the rows follow the list's width.
  native.DragSize({min_width + 300, min_height + 200});
  EXPECT_EQ(native.ContentRect().right - native.ContentRect().left, min_width + 300);
  EXPECT_EQ(window->List().CellWidth(), window->List().Frame().right - window->List().Frame().left);

  // At the smallest size every field of a full RDM message, labels and
  // values, lies inside the window.
  native.DragSize({200, 80});
  window->SelectWindow();
  Capture(true);
  Frame(kGetSlots, 0xCC);
  native.Surface().ClearCalls();
  native.InvalRect({0, 0, min_width, min_height});
  native.UpdateNow();
  int32_t texts = 0;
  bool saw_pid = false;
  for (const platform::headless::DrawCall& call : native.Surface().Calls()) {
    if (call.kind != platform::headless::DrawCall::Kind::kText || call.text.empty()) continue;
    ++texts;
    saw_pid |= call.text == "0x0060 DEVICE_INFO";
    EXPECT_LE(call.rect.right, min_width) << call.text;
    EXPECT_LE(call.rect.bottom, min_height) << call.text;
  }
  EXPECT_GT(texts, 20);
  EXPECT_TRUE(saw_pid);
}

}  // namespace

}  // namespace rdm_view_win_test
