/*
 * Runs the open, save and folder dialogs without a screen, over a panel that records each request
 * and answers as a scripted user, or as a cancel when no user is set. A test builds a temporary
 * folder tree and often a type list, sets up a dialog, calls Run, and then checks both what the
 * panel was asked and what the dialog answers. The panel has to be given to the dialog before Run.
 * Requests pile up within a test, so a second run is found at index 1. The last test compares file
 * types by value and needs no panel.
 */
#include "ui/files/file_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

#include "foundation/files/location.h"
#include "foundation/res/res_chain.h"
#include "platform/headless/file_panel_headless.h"
#include "tests/support/file_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace file_dialog_test {

namespace {

using platform::FilePanelAnswer;
using platform::FilePanelKind;
using platform::FilePanelRequest;
using platform::headless::RecordingFilePanel;

class FileDialogTest : public testing::Test {
 protected:
  // Packs the strings into a string list resource, opens it from the source again and reads the
  // types from that, so the tests go the way of real resources. The resource name is fixed, and
  // each test here calls this at most once.
  CFileTypeList Types(std::initializer_list<std::string_view> strings) {
    m_source.Add(kResTypeStrings, "TESTFFLT", MakeStrListBytes(std::vector<std::string_view>(strings)));
    LStrListResRef list;
    list.Open("TESTFFLT", &m_source, kResTypeStrings);
    return CFileTypeList(list);
  }

  LResMemSource m_source;
  RecordingFilePanel m_panel;
  file_test::TempTree m_tree;
};

TEST_F(FileDialogTest, ADefaultPathInADeletedFolderOpensInTheNearestExistingParent) {
  // Writing the file creates the folders above it. Removing the inner one then leaves Shows as the
  // deepest folder of the path that still exists.
  m_tree.WriteFile("Shows/Bühne/Scene.dms", "x");
  std::filesystem::remove_all(m_tree.Path("Shows/Bühne"));
  LOpenDialog dialog;
  dialog.SetPanel(&m_panel);
  dialog.SetDefaultPath(m_tree.Location("Shows/Bühne/Gone/Scene.dms"));
  // The search climbs from the file: Gone is missing, Bühne is missing, Shows exists and is taken.
  EXPECT_EQ(dialog.Directory().View(), m_tree.Location("Shows").View());
  EXPECT_TRUE(dialog.DefaultFile().IsEmpty()) << "a file whose folder is gone is not proposed";
  dialog.Run();
  ASSERT_EQ(m_panel.Requests().size(), 1u);
  EXPECT_EQ(m_panel.Requests()[0].kind, FilePanelKind::kOpen);
  EXPECT_EQ(m_panel.Requests()[0].directory, m_tree.Path("Shows"));
  EXPECT_EQ(m_panel.Requests()[0].file_name, "");
  EXPECT_FALSE(dialog.WasAccepted()) << "no user: cancelled";
  EXPECT_TRUE(dialog.GetPath().IsEmpty());

  // Its own folder exists: the panel starts on the file, and the file's
  // extension (any case) picks the type.
  const CFileTypeList types = Types({"QVxx\nTEXT\ntxt\nPlain text", "QVxx\nQVSC\ndms\nScene"});
  LOpenDialog again;
  again.SetPanel(&m_panel);
  // The types are given before the path, so its extension has a list to be matched against.
  again.SetTypes(&types);
  again.SetDefaultPath(m_tree.Location("Shows/Stage.DMS"));
  EXPECT_EQ(again.Directory().View(), m_tree.Location("Shows").View());
  // No Stage.DMS was ever written: a file is proposed as soon as its folder exists, whether or not
  // the file does.
  EXPECT_EQ(again.DefaultFile().View(), m_tree.Location("Shows/Stage.DMS").View());
  EXPECT_EQ(again.GetSelectedType().type, FourCC("QVSC"));
  again.Run();
  EXPECT_EQ(m_panel.Requests()[1].file_name, "Stage.DMS");
  EXPECT_EQ(m_panel.Requests()[1].selected_filter, 1) << "the panel starts on the selected type";
}

TEST_F(FileDialogTest, ASavePanelProposesTheLastSegmentEvenWhenItsFolderIsGone) {
  LSaveDialog dialog;
  dialog.SetPanel(&m_panel);
  dialog.SetDefaultPath(m_tree.Location("Missing/Deeper/Patch 1.dmp"));
  dialog.Run();
  ASSERT_EQ(m_panel.Requests().size(), 1u);
  EXPECT_EQ(m_panel.Requests()[0].kind, FilePanelKind::kSave);
  // Neither Missing nor Deeper exists, so the panel opens in the root of the tree. An open dialog
  // would drop the name in this case; a save dialog keeps it, since the file need not exist yet.
  EXPECT_EQ(m_panel.Requests()[0].directory, m_tree.Root());
  EXPECT_EQ(m_panel.Requests()[0].file_name, "Patch 1.dmp");
}

TEST_F(FileDialogTest, ARememberedFolderIsWhereThePanelOpens) {
  m_tree.WriteFile("Shows/Stage.dms", "x");
  LOpenDialog open;
  open.SetPanel(&m_panel);
  // The path names an existing folder, so it is the place to open in. Treating its last segment as
  // a file would open the parent and propose Shows as a name.
  open.SetDefaultPath(m_tree.Location("Shows"));
  EXPECT_TRUE(open.DefaultFile().IsEmpty()) << "the folder is no file to start on";
  open.Run();
  LSaveDialog save;
  save.SetPanel(&m_panel);
  save.SetDefaultPath(m_tree.Location("Shows"));
  save.SetProposedName(LStr("untitled"));
  save.Run();
  ASSERT_EQ(m_panel.Requests().size(), 2u);
  for (const FilePanelRequest& request : m_panel.Requests()) {
    EXPECT_EQ(request.directory, m_tree.Path("Shows")) << "not its parent";
    EXPECT_NE(request.file_name, "Shows");
  }
  EXPECT_EQ(m_panel.Requests()[1].file_name, "untitled");
}

TEST_F(FileDialogTest, ATypeOfAnyFileRestrictsNothing) {
  // The creator and type lines are empty and the extension is a star.
  const CFileTypeList types = Types({"\n\n*\nAny file"});
  LOpenDialog dialog;
  dialog.SetPanel(&m_panel);
  dialog.SetTypes(&types);
  EXPECT_EQ(dialog.FindTypeIndex("txt"), 0) << "\"*\" matches every extension";
  dialog.ApplySelectedType(0);
  // An empty list means that any name is allowed, so the star does not appear in it as an
  // extension.
  EXPECT_TRUE(dialog.AllowedExtensions().empty());
  dialog.Run();
  ASSERT_EQ(m_panel.Requests().size(), 1u);
  EXPECT_EQ(m_panel.Requests()[0].name_filters, std::vector<std::string>{"Any file (*)"});
  EXPECT_TRUE(dialog.AllowedExtensions().empty());

  // No list at all: no filters, no restriction, no type found.
  LOpenDialog bare;
  bare.SetPanel(&m_panel);
  bare.Run();
  EXPECT_TRUE(m_panel.Requests()[1].name_filters.empty());
  EXPECT_TRUE(bare.AllowedExtensions().empty());
  // Without a list the search gives -1, and the selected type is the one that stands for any file.
  EXPECT_EQ(bare.FindTypeIndex("txt"), -1);
  EXPECT_TRUE(bare.GetSelectedType().any);
}

// A type without an extension allows any name: its type code is no extension.
TEST_F(FileDialogTest, ChoosingTheSecondFilterSelectsThatTypeAndAllowsOnlyItsExtension) {
  const CFileTypeList types = Types({"QVxx\nTEXT\ntxt\nPlain text", "QVxx\nQVSL\n\nSelection set", "\n\n*\nAny file"});
  LSaveDialog dialog;
  dialog.SetPanel(&m_panel);
  dialog.SetTypesAndSelectFirst(&types);
  // Before the panel runs, the list has one entry for each type, with a star for a type without an
  // extension. Once a filter is applied it narrows to that type's own, as the first reading below
  // shows with txt alone.
  EXPECT_EQ(dialog.AllowedExtensions(), (std::vector<std::string>{"txt", "*", "*"}));
  EXPECT_EQ(dialog.GetSaveType().extension.View(), "txt");

  std::vector<std::vector<std::string>> allowed_while_running;
  // The user function runs inside Run. Its call to filter_changed goes straight back into the
  // dialog, so the two readings on either side show the list before and after the pick.
  m_panel.SetUser([&](const FilePanelRequest& request) {
    allowed_while_running.push_back(dialog.AllowedExtensions());
    request.filter_changed(1);  // the user picks the second filter
    allowed_while_running.push_back(dialog.AllowedExtensions());
    // The answer names the same filter again by its index, and the dialog takes its final type
    // from the second entry.
    return FilePanelAnswer{true, m_tree.Path("Front.QVSL"), 1};
  });
  dialog.Run();
  ASSERT_EQ(m_panel.Requests().size(), 1u);
  EXPECT_EQ(m_panel.Requests()[0].name_filters,
            (std::vector<std::string>{"Plain text (*.txt)", "Selection set (*)", "Any file (*)"}));
  EXPECT_EQ(m_panel.Requests()[0].selected_filter, 0);
  ASSERT_EQ(allowed_while_running.size(), 2u);
  EXPECT_EQ(allowed_while_running[0], std::vector<std::string>{"txt"});
  EXPECT_EQ(allowed_while_running[1], std::vector<std::string>{}) << "no extension is added";

  EXPECT_TRUE(dialog.WasAccepted());
  EXPECT_EQ(dialog.GetPath().View(), m_tree.Location("Front.QVSL").View());
  // The fields are the any flag, extension, type code and creator code. The extension stays empty
  // although the chosen path ends in QVSL, because the type comes from the list and not from the
  // name.
  const LFileType expected{false, "", FourCC("QVSL"), FourCC("QVxx")};
  EXPECT_TRUE(dialog.GetSelectedType().Equals(expected));
  EXPECT_TRUE(dialog.GetSaveType().Equals(expected));
}

TEST_F(FileDialogTest, CancelOrAPathThatIsNoLocationLeavesNoPath) {
  LFolderDialog dialog;
  dialog.SetPanel(&m_panel);
  dialog.SetDirectory(m_tree.Location());
  // The cancelled answer carries a real path on purpose, to show that the flag is looked at first.
  m_panel.SetUser([&](const FilePanelRequest&) { return FilePanelAnswer{false, m_tree.Root(), -1}; });
  dialog.Run();
  EXPECT_EQ(m_panel.Requests()[0].kind, FilePanelKind::kFolder);
  EXPECT_EQ(m_panel.Requests()[0].directory, m_tree.Root());
  EXPECT_FALSE(dialog.WasAccepted());
  EXPECT_TRUE(dialog.GetPath().IsEmpty()) << "a cancelled panel's path is not read";

  LFolderDialog relative;
  relative.SetPanel(&m_panel);
  m_panel.SetUser([](const FilePanelRequest&) { return FilePanelAnswer{true, "Shows", -1}; });
  relative.Run();
  // A relative path cannot become a location. The dialog then counts as accepted with an empty
  // path, so a caller has to check the path as well as the flag.
  EXPECT_TRUE(relative.WasAccepted());
  EXPECT_TRUE(relative.GetPath().IsEmpty());
}

// A default file type is the one for any file. It equals another of its kind but no concrete type,
// in either order, and two concrete types must agree in extension, type code and creator code.
TEST(FileType, AnyTypesEqualOnlyEachOtherAndExtensionsIgnoreCase) {
  const LFileType any;
  const LFileType text{false, "txt", FourCC("TEXT"), FourCC("QVxx")};
  struct Case {
    LFileType a;
    LFileType b;
    bool equal;
  };
  // The last two rows differ from text in one code each, so both codes are shown to matter on
  // their own.
  const Case cases[] = {
      {any, LFileType{}, true},
      {any, text, false},
      {text, any, false},
      {text, LFileType{false, "TXT", FourCC("TEXT"), FourCC("QVxx")}, true},
      {text, LFileType{false, "txt", FourCC("TEXT"), FourCC("QVyy")}, false},
      {text, LFileType{false, "txt", FourCC("QVSL"), FourCC("QVxx")}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.a.Equals(c.b), c.equal) << c.a.extension.View() << "/" << c.b.extension.View();
}

}  // namespace

}  // namespace file_dialog_test
