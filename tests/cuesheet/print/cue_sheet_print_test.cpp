// test-labels: interop
// The cue sheet's print-out: the whole page against a golden file, the
// columns and settings rows each view gives, the time texts, and the page
// as the desktop gets it: a private file that xmllint accepts and headless
// Chromium draws with a markup-like cue name shown as text.
// tests/cuesheet/print/cue_sheet_print.htm was written by hand from the
// page's rules for the sheet that Fill builds and the view GoldenView gives.
#include "cuesheet/print/cue_sheet_print.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "cuesheet/model/cue_sheet_doc.h"
#include "engine/cuesheet/cue_sheet_op.h"
#include "foundation/files/file_temp.h"
#include "foundation/files/location.h"
#include "foundation/text/text_stream.h"
#include "platform/headless/url_opener_headless.h"
#include "tests/support/file_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace cue_sheet_print_test {

namespace {

struct SOp {
  const char* kind;
  const char* module;
  int32_t number;
  const char* command;
};

void AddCue(CCueSheetDoc& doc, int32_t time, const char* number, const char* name, const char* key,
            std::initializer_list<SOp> ops) {
  LRecPtr cue = CCueSheetDoc::NewCue();
  cue->SetSlotRaw(kCueTime, static_cast<uint32_t>(time));
  cue->SetStringRaw(kCueNumber, number);
  cue->SetStringRaw(kCueName, name);
  cue->SetStringRaw(kCueKey, key);
  const int32_t index = doc.InsertCue(nullptr, doc.CueCount(), std::move(cue), false);
  ASSERT_GE(index, 0);
  for (const SOp& op : ops) {
    ASSERT_GE(doc.InsertOperation(nullptr, doc.CueAt(index), 99,
                                  CCueSheetDoc::NewOperation(op.kind, op.module, op.number, op.command)),
              0);
  }
}

// Three cues on two targets: the first with a name that looks like markup
// and two commands for the Console, the second with every text empty, the
// third with a command-less operation (left out of its cell).
void Fill(CCueSheetDoc& doc) {
  AddCue(doc, 0, "1", "<b>&\"x", "Q", {{"Console", "", 0, "Go 1"}, {"Console", "", 0, "Go 2"}});
  AddCue(doc, 10'000, "", "", "", {{"Monitor", "Front", 1, "<script>"}});
  AddCue(doc, 83'456, "2.5", "Finale", "C#4", {{"Console", "", 0, ""}});
}

SCueSheetPrintView GoldenView() {
  SCueSheetPrintView view;
  view.title = "show <1>.dmq";
  view.time_mode = true;
  view.numbers = true;
  view.sync_text = "Internal";
  view.loop_text = "Loop range";
  view.loop_start_text = "00:00:05:00";
  view.loop_end_text = "00:01:00:15";
  return view;
}

std::string Page(const CCueSheetDoc& doc, const SCueSheetPrintView& view) {
  LInlineTextStream out;
  WriteCueSheetHtml(out, doc, view);
  return std::string(out.View());
}

std::string SourceFile(const std::string& relative) {
  const char* root = std::getenv("QUORVANE_SOURCE_DIR");
  return std::string(root ? root : ".") + "/" + relative;
}

class CueSheetPrint : public testing::Test {
 protected:
  CueSheetPrint() { Fill(doc); }
  CCueSheetDoc doc;
};

TEST_F(CueSheetPrint, ThePageMatchesTheGoldenFile) {
  const std::string golden = file_test::ReadFile(SourceFile("tests/cuesheet/print/cue_sheet_print.htm"));
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(Page(doc, GoldenView()), golden);
}

TEST_F(CueSheetPrint, ColumnsAndSettingsFollowTheView) {
  struct Case {
    const char* what;
    SCueSheetPrintView view;
    const char* settings;  // the settings table, or null for none
    const char* header;
    const char* first_row;
  };
  SCueSheetPrintView outside = GoldenView();
  outside.outside_sync = true;
  outside.sync_text = "MIDI timecode";
  outside.delay_text = "-00:00:01:00";
  SCueSheetPrintView plain;
  plain.title = "plain";
  const Case cases[] = {
      {"outside source",
       outside,
       "<table rules=\"all\">\n<tr><th>Sync Source<td>MIDI timecode\n<tr><th>Delay<td>-00:00:01:00\n</table>\n<br>\n",
       "<tr valign=\"top\"><th>Key<th>Time<th>Number<th>Name",
       "<tr valign=\"top\"><td>Q<td>00:00:00:00<td>1<td>&lt;b&gt;&amp;&quot;x<td>Go 1<br>\nGo 2"},
      {"no time mode, no numbers", plain, nullptr, "<tr valign=\"top\"><th>Key<th>Name<th>",
       "<tr valign=\"top\"><td>Q<td>&lt;b&gt;&amp;&quot;x<td>Go 1<br>\nGo 2<td><br>\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string page = Page(doc, c.view);
    EXPECT_EQ(page.find("<table rules=\"all\">\n<tr><th>Sync Source") != std::string::npos, c.settings != nullptr);
    if (c.settings) {
      EXPECT_NE(page.find(c.settings), std::string::npos) << page;
    }
    EXPECT_NE(page.find(c.header), std::string::npos) << page;
    EXPECT_NE(page.find(c.first_row), std::string::npos) << page;
    EXPECT_EQ(page.find("<b>"), std::string::npos) << "no name reaches the page as markup";
    EXPECT_EQ(page.find("<script>"), std::string::npos);
  }
}

TEST_F(CueSheetPrint, TheViewComesFromTheDocument) {
  doc.SetParam(nullptr, kCsTimeMode, 1);
  doc.SetParam(nullptr, kCsUseNumbers, 1);
  doc.SetParam(nullptr, kCsSyncSource, 2);
  doc.SetParam(nullptr, kCsDelay, -1500);
  doc.SetParam(nullptr, kCsLoopFrom, 5'000);
  doc.SetParam(nullptr, kCsLoopTo, 3'599'967);
  const SCueSheetPrintView view = CueSheetPrintView(doc, "show.dmq", "Audio timecode", "No loop");
  EXPECT_EQ(view.title, "show.dmq");
  EXPECT_TRUE(view.time_mode && view.numbers && view.outside_sync);
  EXPECT_EQ(view.sync_text, "Audio timecode");
  EXPECT_EQ(view.loop_text, "No loop");
  EXPECT_EQ(view.delay_text, "-00:00:01:15");
  EXPECT_EQ(view.loop_start_text, "00:00:05:00");
  EXPECT_EQ(view.loop_end_text, "00:59:59:29");
  doc.SetParam(nullptr, kCsSyncSource, 0);
  EXPECT_FALSE(CueSheetPrintView(doc, "", "", "").outside_sync);
}

std::string Shell(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "popen failed";
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  const int status = pclose(pipe);
  if (status != 0) output += "\n(exit status " + std::to_string(status) + ")";
  return output;
}

// The page as the desktop, an HTML checker and a browser get it; the page
// and the browser's picture stay in the working folder
// (cue_sheet_print_page.htm, cue_sheet_print_page.png).
TEST_F(CueSheetPrint, PrintsToAPrivateFileThatBrowsersRead) {
  platform::headless::RecordingUrlOpener& opener = platform::headless::HeadlessUrlOpener();
  opener.Reset();
  const LStr location = PrintCueSheet(doc, GoldenView());
  ASSERT_FALSE(location.IsEmpty());
  const std::string path = LocationToPath(location).value_or("");
  const std::string folder = PrivateTempFolderPath().value_or("?");
  EXPECT_EQ(path.rfind(folder + "/", 0), 0u) << path;
  struct stat info {};
  ASSERT_EQ(lstat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(opener.OpenedUrls().size(), 1u);
  EXPECT_EQ(opener.OpenedUrls()[0].rfind("file://", 0), 0u);
  EXPECT_EQ(file_test::ReadFile(path), Page(doc, GoldenView()));
  const LStr second = PrintCueSheet(doc, GoldenView());
  EXPECT_NE(second, location) << "each print is a file of its own";
  opener.Reset();

  EXPECT_EQ(Shell("xmllint --html --noout '" + path + "' 2>&1"), "");
  // A copy stays beside the test's output for a look in a browser (the
  // printed file goes when the program ends).
  Shell("cp '" + path + "' cue_sheet_print_page.htm");

  if (Shell("command -v chromium").empty()) GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh)";
  file_test::TempTree profile;
  const std::string chromium =
      "timeout 60 chromium --headless --no-sandbox --disable-gpu --user-data-dir='" + profile.Root() + "' ";
  const std::string dom = Shell(chromium + "--dump-dom 'file://" + path + "' 2>/dev/null");
  EXPECT_NE(dom.find("<td>&lt;b&gt;&amp;\"x</td>"), std::string::npos) << dom;
  EXPECT_EQ(dom.find("<b>"), std::string::npos);
  EXPECT_NE(dom.find("<th>Console #1<br></th>"), std::string::npos) << dom;
  const std::string grab = "cue_sheet_print_page.png";
  std::remove(grab.c_str());
  Shell(chromium + "--window-size=800,600 --screenshot='" + grab + "' 'file://" + path + "' 2>/dev/null");
  EXPECT_EQ(stat(grab.c_str(), &info), 0) << "no grab at " << grab;
  EXPECT_GT(info.st_size, 1000);
}

}  // namespace

}  // namespace cue_sheet_print_test
