// test-labels: interop
#include "console/persist/print_page.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/persist/console_controls.h"
#include "console/scenes/scene_set.h"
#include "console/state/console_state.h"
#include "console/window/console_context.h"
#include "foundation/files/file_temp.h"
#include "foundation/files/location.h"
#include "foundation/text/text_stream.h"
#include "platform/headless/url_opener_headless.h"
#include "tests/support/file_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace print_page_test {

namespace {

// Scene "1" "Open" with channels 1..3 at 255 and 5 at 128, up fade 3, link 1;
// scene "<b>x" with no levels; channel 2 named "Front & <Side>".
void FillScenes(CSceneSet& set) {
  const auto a = static_cast<uint32_t>(set.AppendNew(nullptr));
  set.SetNumber(nullptr, a, "1");
  set.SetName(nullptr, a, "Open");
  // Level slots count from 1, because slot 0 of a frame holds the start code. Slots 1 to 3 share
  // 255 so that the page has to fold them into the run "1-3", while slot 5 stands apart behind the
  // gap at 4.
  for (const uint32_t slot : {1u, 2u, 3u}) set.SetLevel(nullptr, a, slot, 255);
  set.SetLevel(nullptr, a, 5, 128);
  // The up and down fades differ so that a page showing the wrong one is noticed: a single Fade
  // column must read 3.0, and the split columns 3.0 and 2.5.
  set.SetUpFade(nullptr, a, 3.0f);
  set.SetDownFade(nullptr, a, 2.5f);
  set.SetLink(nullptr, a, 1);
  const auto b = static_cast<uint32_t>(set.AppendNew(nullptr));
  set.SetName(nullptr, b, "<b>x");
  // Channel names count from 0, unlike level slots, so index 1 is printed as channel 2.
  set.SetChanName(nullptr, 1, "Front & <Side>");
}

// Renders to memory, so the tests can compare the markup without making a print file; the printed
// file is later held against this same text.
std::string Page(const CSceneSet& set, const SConsolePrintView& view) {
  LInlineTextStream out;
  WriteHtml(out, set, view);
  return std::string(out.View());
}

class PrintPage : public testing::Test {
 protected:
  PrintPage() {
    // Registration comes before FillScenes adds the first records. The empty set already exists by
    // then, since members are built before the constructor body runs.
    RegisterSceneSchemas();
    FillScenes(scenes);
  }
  CSceneSet scenes;
};

TEST_F(PrintPage, WritesChannelsAndScenesAsHtml) {
  // value_kind keeps its default here, which prints raw levels under "0-255". The channel table
  // lists channel 2 alone, because no other channel has a name.
  SConsolePrintView view;
  // The quotes have to come out as &quot; in both places that show the title, the head and the
  // table's caption.
  view.title = "show \"A\".dms";
  view.names_shown = true;
  view.simple_times = true;
  // Written by hand from the page's rules.
  EXPECT_EQ(Page(scenes, view),
            "<html>\n<head>\n<meta http-equiv=\"Content-type\" content=\"text/html; charset=UTF-8\">\n"
            "<title>Console : show &quot;A&quot;.dms</title>\n</head>\n<body>\n"
            "<table frame=\"box\" rules=\"all\">\n<tr><th>Channel<th>Name\n"
            "<tr><td>2<td>Front &amp; &lt;Side&gt;\n"
            "</table>\n<br>\n"
            "Channel Value : 0-255<br>"
            "<table frame=\"box\" rules=\"all\">\n<caption>show &quot;A&quot;.dms</caption>\n"
            "<tr><th>Name<th>Fade\n"
            "<tr><td>Open<td>3.0\n"
            "<tr><td colspan=2>\n1-3/<b>255</b>, 5/<b>128</b> <br><tr><td colspan=2>\n"
            "<tr><td>&lt;b&gt;x<td>0.0\n"
            "<tr><td colspan=2>\n <br><tr><td colspan=2>\n"
            "</table>\n</body>\n</html>\n");
}

TEST_F(PrintPage, ColumnsFollowTheConsoleSettings) {
  // Scene 0 gets one channel with times of its own, up 4.0 and down 6.0. The Separate column then
  // reads 6.0 for separate_fade 1 and 4.0 for 2, so mixing up the two settings fails a case.
  CSceneHandle(scenes.Scene(0)).GetOrAddChanTiming(nullptr, 3);
  LRecRef(CSceneHandle(scenes.Scene(0)).FindChanTiming(3)).SetFloat(nullptr, kSctUpFade, 4.0f);
  LRecRef(CSceneHandle(scenes.Scene(0)).FindChanTiming(3)).SetFloat(nullptr, kSctDownFade, 6.0f);
  struct Case {
    SConsolePrintView view;
    const char* header;
    const char* first_row;
    const char* levels;  // the first scene's level row, or null for none
  };
  // The colspan of a level row has to equal the number of columns: Number, Name and four times
  // make 6 in the first case, and Name, Fade, Separate and Link make 4 in the last. With
  // value_kind 2 the levels are percentages, so 255 becomes 100 and 128 (50.2) becomes 50.
  const Case cases[] = {
      {{.number_mode = true, .value_kind = 2},
       "<tr><th>Number<th>Name<th>+Delay<th>Delay-<th>+Fade<th>Fade-\n",
       "<tr><td>1<td>Open<td>0.0<td>0.0<td>3.0<td>2.5\n",
       "<tr><td colspan=6>\n1-3/<b>100</b>, 5/<b>50</b> <br>"},
      {{.simple_times = true, .separate_fade = 1, .link = true, .use_wait = true, .value_kind = 0},
       "<tr><th>Name<th>Fade<th>Separate<th>Wait<th>Link\n",
       "<tr><td>Open<td>3.0<td>6.0<td>10.0<td>1\n",
       nullptr},
      {{.simple_times = true, .separate_fade = 2, .link = true},
       "<tr><th>Name<th>Fade<th>Separate<th>Link\n",
       "<tr><td>Open<td>3.0<td>4.0<td>1\n",
       "<tr><td colspan=4>\n1-3/<b>255</b>, 5/<b>128</b> <br>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    const std::string page = Page(scenes, c.view);
    // Caption end, header and first row are searched as one string, so an extra column or a row
    // between them fails the test.
    EXPECT_NE(page.find(std::string("</caption>\n") + c.header + c.first_row), std::string::npos) << page;
    EXPECT_EQ(page.find("<th>Channel"), std::string::npos);  // names not shown: no channel table
    EXPECT_EQ(page.find("Channel Value") != std::string::npos, c.view.value_kind != 0);
    if (c.levels) {
      EXPECT_NE(page.find(c.levels), std::string::npos) << page;
    } else {
      // The level rows are what carries a colspan, so its absence from the whole page shows that
      // no scene wrote one.
      EXPECT_EQ(page.find("colspan"), std::string::npos);
    }
    // The scene without per-channel times shows an empty Separate cell.
    if (c.view.separate_fade != 0) {
      // The empty cell holds a <br>, and the <td> after it shows that the next column, Wait or
      // Link, still follows in its place.
      EXPECT_NE(page.find("<tr><td>&lt;b&gt;x<td>0.0<td><br><td>"), std::string::npos);
    }
  }
}

// The view is gathered from three sources: the state record gives names, separate fade and wait,
// the controls give number mode and link, and the title and value kind are passed in. simple_times
// is set in none of them and has to stay false.
TEST_F(PrintPage, TheViewFollowsTheConsole) {
  RegisterConsoleStateSchemas();
  CCslState state;
  LRecRef(state.Root()).SetU8(nullptr, kCslShowNames, 1);
  LRecRef(state.Root()).SetU8(nullptr, kCslSeparateFade, 2);
  LRecRef(state.Root()).SetU8(nullptr, kCslUseWait, 1);
  CConsoleContext context;
  context.state = &state;
  context.scenes = &scenes;
  SCslControls controls;
  controls.number_mode = true;
  controls.link = true;
  const SConsolePrintView view = ConsolePrintView(context, controls, "show.dms", 2);
  EXPECT_EQ(view.title, "show.dms");
  EXPECT_TRUE(view.names_shown && view.number_mode && view.link && view.use_wait);
  EXPECT_FALSE(view.simple_times);
  EXPECT_EQ(view.separate_fade, 2);
  EXPECT_EQ(view.value_kind, 2u);
}

// Returns what the command writes to its standard output; error output is included only if the
// command redirects it. A non-zero status is appended, so an empty result means success without a
// word. The number is the raw value from pclose, where an exit code of 1 usually shows as 256.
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

// Print files stay while the program runs (the viewer reads them late) and
// go when it ends.
TEST_F(PrintPage, PrintFilesGoWhenTheProgramEnds) {
  file_test::TempTree tree;
  // The death test runs its statement in a child process, whose variables never reach the parent.
  // The child therefore leaves the print file's path in this note on disk.
  const std::string note = tree.Path("printed.txt");
  EXPECT_EXIT(
      {
        const LStr location = PrintConsolePage(scenes, SConsolePrintView());
        const std::string path = LocationToPath(location).value_or("");
        struct stat info {};
        if (path.empty() || stat(path.c_str(), &info) != 0) std::_Exit(2);
        tree.WriteFile("printed.txt", path);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  const std::string printed = file_test::ReadFile(note);
  // Without this check an empty path would make the stat below fail and the test pass for the
  // wrong reason.
  ASSERT_FALSE(printed.empty());
  struct stat info {};
  EXPECT_NE(stat(printed.c_str(), &info), 0) << printed << " is still there";
  platform::headless::HeadlessUrlOpener().Reset();
}

// The page as a browser and an HTML checker see it: the private temporary
// file handed to the desktop, valid for xmllint, drawn by headless Chromium
// with a script-like scene name shown as text.
TEST_F(PrintPage, PrintsToAPrivateFileThatBrowsersRead) {
  scenes.SetName(nullptr, 1, "<script>alert(1)</script>");
  platform::headless::RecordingUrlOpener& opener = platform::headless::HeadlessUrlOpener();
  // The opener is shared by the whole program, so it is emptied first; otherwise the count of
  // exactly one opened URL could include earlier prints.
  opener.Reset();
  SConsolePrintView view;
  view.names_shown = true;
  view.number_mode = true;
  view.link = true;
  const LStr location = PrintConsolePage(scenes, view);
  ASSERT_FALSE(location.IsEmpty());
  const std::string path = LocationToPath(location).value_or("");
  // The fallback "?" makes a missing folder fail the prefix check. An empty string would leave
  // just "/", which every absolute path starts with.
  const std::string folder = PrivateTempFolderPath().value_or("?");
  EXPECT_EQ(path.rfind(folder + "/", 0), 0u) << path;
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // The mask drops the file type bits; 0600 lets the owner read and write and gives nobody else
  // access.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(opener.OpenedUrls().size(), 1u);
  EXPECT_EQ(opener.OpenedUrls()[0].rfind("file://", 0), 0u);
  EXPECT_EQ(file_test::ReadFile(path), Page(scenes, view));
  // A second print is a file of its own; the first stays for its viewer.
  const LStr second = PrintConsolePage(scenes, view);
  EXPECT_NE(second, location);
  EXPECT_EQ(stat(path.c_str(), &info), 0);
  opener.Reset();

  // xmllint reports on its error output, so that is joined to the standard output and a single
  // warning breaks the comparison.
  EXPECT_EQ(Shell("xmllint --html --noout '" + path + "' 2>&1"), "");

  if (Shell("command -v chromium").empty()) GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh)";
  file_test::TempTree profile;
  // A throwaway profile keeps the run apart from the user's own browser data and is given to both
  // Chromium calls below.
  const std::string chromium =
      "timeout 60 chromium --headless --no-sandbox --disable-gpu --user-data-dir='" + profile.Root() + "' ";
  // The dump is written out from the parsed document. A name taken as markup would appear as a
  // real <script> element, while plain text is escaped again.
  const std::string dom = Shell(chromium + "--dump-dom 'file://" + path + "' 2>/dev/null");
  EXPECT_NE(dom.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos) << dom;
  EXPECT_EQ(dom.find("<script>"), std::string::npos);
  EXPECT_NE(dom.find("1-3/<b>255</b>, 5/<b>128</b>"), std::string::npos);
  // The grab stays beside the test's output for a look.
  const std::string grab = "console_print_page.png";
  // An old picture from an earlier run would satisfy the stat below even if no new one were drawn.
  std::remove(grab.c_str());
  Shell(chromium + "--window-size=800,600 --screenshot='" + grab + "' 'file://" + path + "' 2>/dev/null");
  EXPECT_EQ(stat(grab.c_str(), &info), 0) << "no grab at " << grab;
  EXPECT_GT(info.st_size, 1000);
}

}  // namespace

}  // namespace print_page_test
