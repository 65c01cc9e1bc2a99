/*
 * Runs the open and save panels for scenes against a recording panel in place of a real dialog.
 * Each test installs a function that plays the user: it may check the request and returns
 * acceptance, path and filter. The tests then compare the panel's result, the chosen location and
 * what was or wasn't written in the temporary folder.
 */
#include "console/persist/scene_panels.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "console/persist/scene_file.h"
#include "console/scenes/scene_set.h"
#include "foundation/files/location.h"
#include "platform/headless/file_panel_headless.h"
#include "tests/support/file_support.h"
#include "tests/support/layout_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace scene_panels_test {

namespace {

using platform::FilePanelAnswer;
using platform::FilePanelRequest;
using platform::headless::RecordingFilePanel;

class ScenePanels : public testing::Test {
 protected:
  ScenePanels() {
    // The panels take texts from the application's resources, such as the check box text and the
    // file types, so these are set up before any panel runs.
    layout_support::UseAppResources();
    RegisterSceneSchemas();
    const auto n = static_cast<uint32_t>(scenes.AppendNew(nullptr));
    scenes.SetName(nullptr, n, "Open");
  }

  RecordingFilePanel panel;
  file_test::TempTree tree;
  CSceneSet scenes;
};

TEST_F(ScenePanels, OpenPanelCarriesTheMergeBox) {
  tree.WriteFile("show.dms", "x");
  struct Case {
    bool tick;
    bool accept;
    bool expected_merge;
  };
  // The third case ticks the box and then cancels: the tick is still reported, although no file is
  // chosen.
  for (const Case c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, true}}) {
    // Clears the requests of the previous pass, so that exactly one is expected below.
    panel.Reset();
    panel.SetUser([&](const FilePanelRequest& request) {
      EXPECT_EQ(request.kind, platform::FilePanelKind::kOpen);
      EXPECT_FALSE(request.check_box_text.empty());  // CONSOLEEXTRA's text
      EXPECT_NE(request.check_box, nullptr);
      // An ASSERT can't be used in a function that returns an answer, so a null pointer is guarded
      // against here after the EXPECT has reported it.
      if (request.check_box) {
        EXPECT_FALSE(*request.check_box);  // the caller's state to start with
        *request.check_box = c.tick;
      }
      return FilePanelAnswer{c.accept, c.accept ? tree.Path("show.dms") : "", 0};
    });
    bool merge = false;
    LStr chosen;
    EXPECT_EQ(RunSceneOpenPanel(tree.Location("old.dms"), merge, chosen, &panel), c.accept);
    EXPECT_EQ(merge, c.expected_merge);
    EXPECT_EQ(chosen, c.accept ? tree.Location("show.dms") : LStr());
    ASSERT_EQ(panel.Requests().size(), 1u);
    // The panel starts in the folder of the location passed in, even though old.dms itself doesn't
    // exist.
    EXPECT_EQ(panel.Requests()[0].directory, tree.Root());
    ASSERT_FALSE(panel.Requests()[0].name_filters.empty());
    EXPECT_NE(panel.Requests()[0].name_filters[0].find("*.dms"), std::string::npos);
  }
}

TEST_F(ScenePanels, SaveAsPanelLeavesTheNativeDocumentWhereTheUserSaysToTheCaller) {
  panel.SetUser([&](const FilePanelRequest& request) {
    EXPECT_EQ(request.kind, platform::FilePanelKind::kSave);
    EXPECT_EQ(request.file_name, "untitled.dms");
    EXPECT_EQ(request.selected_filter, 0);  // the native document
    return FilePanelAnswer{true, tree.Path("show.dms"), 0};
  });
  LStr chosen;
  EXPECT_EQ(RunSceneSavePanel(tree.Location("untitled.dms"), scenes, chosen, &panel), SceneSaveAs::kDocument);
  EXPECT_EQ(chosen, tree.Location("show.dms"));
  EXPECT_FALSE(std::filesystem::exists(tree.Path("show.dms"))) << "the caller writes the document";

  panel.SetUser([&](const FilePanelRequest&) { return FilePanelAnswer{false, "", 0}; });
  LStr none;
  EXPECT_EQ(RunSceneSavePanel(tree.Location("untitled.dms"), scenes, none, &panel), SceneSaveAs::kCancelled);
  EXPECT_TRUE(none.IsEmpty());
}

TEST_F(ScenePanels, SaveAsAnExchangeTypeExportsAndKeepsTheDocumentsFile) {
  const struct {
    int filter;  // in SCENEFFMT: 0 dms, 1 cms, 2 csv
    const char* name;
    const char* start;
  } cases[] = {{1, "show.cms", "0512,\r\n"}, {2, "show.csv", "2,\n3,\n2,\n"}};
  // The filter index in the answer picks the format, and the opening bytes, different for each,
  // show which writer ran.
  for (const auto& c : cases) {
    panel.SetUser([&](const FilePanelRequest&) { return FilePanelAnswer{true, tree.Path(c.name), c.filter}; });
    LStr written;
    EXPECT_EQ(RunSceneSavePanel(tree.Location("untitled.dms"), scenes, written, &panel), SceneSaveAs::kExported);
    EXPECT_EQ(written, tree.Location(c.name));
    EXPECT_EQ(file_test::ReadFile(tree.Path(c.name)).rfind(c.start, 0), 0u) << c.name;
  }
  // The folder "gone" was never made, so the export can't create its file.
  panel.SetUser([&](const FilePanelRequest&) { return FilePanelAnswer{true, tree.Path("gone/show.csv"), 2}; });
  LStr failed;
  EXPECT_EQ(RunSceneSavePanel(tree.Location("untitled.dms"), scenes, failed, &panel), SceneSaveAs::kFailed);
  EXPECT_EQ(failed, tree.Location("gone/show.csv")) << "the file the message names";
}

}  // namespace

}  // namespace scene_panels_test
