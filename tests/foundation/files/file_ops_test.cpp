/*
 * Checks creating, deleting, searching and listing files inside temporary trees. Creation and
 * deletion happen in constructors, and the objects then only report a result and, for creation,
 * the location really used. Searches and scans have to pass over hidden entries and come to an end
 * even when links lead back to the top. The folder iterator is checked last, both on a folder's
 * entries and on a plain file.
 */
#include "foundation/files/file_ops.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "foundation/files/location.h"
#include "tests/support/file_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace file_ops_test {

namespace {

namespace fs = std::filesystem;
using file_test::ReadFile;
using file_test::TempTree;

TEST(FileCreate, ATakenNameIsHandledByTheMode) {
  TempTree tree;
  tree.WriteFile("Show", "old");
  tree.WriteFile("Show2", "old");
  tree.WriteFile("Scene.dms", "scene");
  fs::create_directory(tree.Path("Folder"));

  // Mode 2 counts up from 2 until a name is free: Show and Show2 are taken, so the file becomes
  // Show3.
  const LFileCreate numbered(tree.Location("Show"), 2);
  EXPECT_EQ(numbered.Result(), kFileOpDone);
  EXPECT_EQ(numbered.Location().View(), tree.Location("Show3").View());
  EXPECT_TRUE(fs::is_regular_file(tree.Path("Show3")));

  const LFileCreate numbered_extension(tree.Location("Scene.dms"), 2);
  // The number goes in front of the extension, not after it.
  EXPECT_EQ(numbered_extension.Location().View(), tree.Location("Scene2.dms").View());

  struct Case {
    const char* name;
    // 0 accepts an existing file, 1 refuses a taken name, and 2, tried above, picks a numbered
    // one.
    uint32_t mode;
    uint32_t result;
  };
  const Case cases[] = {
      {"Folder", 0, kFileOpExists},  // a folder where a file is wanted
      {"Show", 0, kFileOpDone},      // the existing file is used as it is
      {"Show", 1, kFileOpExists},
      {"New", 1, kFileOpDone},
      {"Missing/New", 0, kFileOpMissing},
  };
  for (const Case& c : cases) EXPECT_EQ(LFileCreate(tree.Location(c.name), c.mode).Result(), c.result) << c.name;
  // Accepting the existing file in mode 0 must not have emptied it.
  EXPECT_EQ(ReadFile(tree.Path("Show")), "old");

  EXPECT_EQ(LFileCreate(LStr("file:///Root/tmp/%2E%2E/etc/x"), 0).Result(), kFileOpMissing);
  EXPECT_EQ(LFileCreate(LStr(), 0).Result(), kFileOpMissing);
  // With a trailing slash no file name is left, so nothing is created although the folder exists.
  EXPECT_EQ(LFileCreate(LStr(std::string(tree.Location().View()) + "/"), 0).Result(), kFileOpMissing);
}

TEST(FolderCreate, ATakenNameIsHandledByTheMode) {
  TempTree tree;
  tree.WriteFile("File", "x");
  fs::create_directory(tree.Path("Folder"));
  // The modes mean the same as for files, with the roles swapped: an existing folder is accepted
  // and a file in its place is not.
  EXPECT_EQ(LFolderCreate(tree.Location("Folder"), 0).Result(), kFileOpDone);
  EXPECT_EQ(LFolderCreate(tree.Location("File"), 0).Result(), kFileOpExists);
  EXPECT_EQ(LFolderCreate(tree.Location("Folder"), 1).Result(), kFileOpExists);
  const LFolderCreate numbered(tree.Location("Folder"), 2);
  EXPECT_EQ(numbered.Location().View(), tree.Location("Folder2").View());
  EXPECT_TRUE(fs::is_directory(tree.Path("Folder2")));
  // Only the last folder of a path is created; a missing parent is an error.
  EXPECT_EQ(LFolderCreate(tree.Location("a/b"), 0).Result(), kFileOpMissing);
}

TEST(FileDelete, FilesGoFoldersStay) {
  TempTree tree;
  tree.WriteFile("File", "x");
  fs::create_directory(tree.Path("Folder"));
  fs::create_symlink(tree.Path("Folder"), tree.Path("Link"));
  // A folder is reported as failed rather than missing, so callers can tell the two apart.
  EXPECT_EQ(LFileDelete(tree.Location("Folder")).Result(), kFileOpFailed);
  EXPECT_TRUE(fs::is_directory(tree.Path("Folder")));
  EXPECT_EQ(LFileDelete(tree.Location("Missing")).Result(), kFileOpMissing);
  EXPECT_EQ(LFileDelete(tree.Location("File")).Result(), kFileOpDone);
  EXPECT_FALSE(fs::exists(tree.Path("File")));
  EXPECT_EQ(LFileDelete(tree.Location("Link")).Result(), kFileOpDone);  // the link goes, not the folder
  EXPECT_TRUE(fs::is_directory(tree.Path("Folder")));
}

TEST(FolderSearch, FindsANameIgnoringCaseAndSkipsHiddenEntries) {
  TempTree tree;
  // This file and the next are decoys: one lies in a hidden folder, the other is hidden itself.
  // Only the match in a/b may be found.
  tree.WriteFile(".hidden/led par.txt", "hidden");
  tree.WriteFile("a/.led par.txt", "hidden file");
  tree.WriteFile("a/b/LED PAR.TXT", "found");
  tree.WriteFile("c/other.txt", "");
  fs::create_directory_symlink(tree.Root(), tree.Path("c/loop"));  // a loop back to the top

  LStr found;
  ASSERT_TRUE(FindFileInTree(tree.Location(), "led par.txt", found));
  EXPECT_EQ(LocationToPath(found).value_or(""), tree.Path("a/b/LED PAR.TXT"));
  // With no match to stop at, the search has to go through the whole tree, so this also shows that
  // the loop does not trap it.
  EXPECT_FALSE(FindFileInTree(tree.Location(), "nothing.txt", found));
  EXPECT_FALSE(FindFileInTree(tree.Location("missing"), "led par.txt", found));
}

// The tree as text: one line per node, indented by depth, folders marked
// with a trailing "/".
void Outline(const LFolderNode& node, int depth, std::string& out) {
  // Writes a folder's line before those of its children, so the text shows nesting and sibling
  // order together.
  for (const auto& child : node.children) {
    out += std::string(2 * depth, ' ') + child->name.ToString() + (child->IsFolder() ? "/" : "") + "\n";
    Outline(*child, depth + 1, out);
  }
}

TEST(FolderTree, TwoFoldersMergeIntoOneSortedTreeAndLoopsEnd) {
  TempTree shared;
  shared.WriteFile("Moving heads/Spot 575.qvdef", "");
  shared.WriteFile("Dimmers/Pack 6.qvdef", "");
  shared.WriteFile(".hidden/x.qvdef", "");
  shared.WriteFile("LED/.draft.qvdef", "");
  fs::create_directory_symlink(shared.Root(), shared.Path("LED/loop"));  // back to the top
  TempTree user;
  user.WriteFile("Moving heads/Beam 7R.qvdef", "");
  user.WriteFile("Mine.qvdef", "");

  LFolderNode root;
  ScanFolderTree(shared.Location(), root);
  // Scans into the same root again: Moving heads stays one node and gets the files of both trees.
  ScanFolderTree(user.Location(), root);
  // A folder that does not exist adds nothing and leaves the merged tree as it was.
  ScanFolderTree(shared.Location("missing"), root);
  std::string outline;
  Outline(root, 0, outline);
  // Folders and files are sorted together by name, so Mine.qvdef stands between two folders, and
  // the user's Beam comes before the shared Spot.
  EXPECT_EQ(outline,
            "Dimmers/\n"
            "  Pack 6.qvdef\n"
            "LED/\n"
            "  loop/\n"  // listed, but the folder it leads back to is not entered again
            "Mine.qvdef\n"
            "Moving heads/\n"
            "  Beam 7R.qvdef\n"
            "  Spot 575.qvdef\n");
}

TEST(FolderTree, AVeryDeepTreeStopsListingEntriesSixteenLevelsDown) {
  TempTree tree;
  std::string path;
  for (int level = 0; level < 20; ++level) path += "d/";
  tree.WriteFile(path + "deep.qvdef", "");
  LFolderNode root;
  ScanFolderTree(tree.Location(), root);
  int depth = 0;
  const LFolderNode* node = &root;
  // Each folder holds a single entry, so following the first child walks the whole chain.
  while (!node->children.empty()) {
    node = node->children.front().get();
    ++depth;
  }
  // Entries directly in the scanned folder are level 0 and the last ones listed are level 16,
  // which makes 17 steps. The last node is a folder whose own contents were left out.
  EXPECT_EQ(depth, 17);
  EXPECT_TRUE(node->IsFolder());
}

TEST(FolderIteration, EntriesComeOneAtATime) {
  TempTree tree;
  tree.WriteFile("one", "");
  tree.WriteFile("sub/two", "");
  // A set, because the order of the entries is not part of the check.
  std::set<std::string> names;
  LDirIter folder(tree.Location(), true);
  // The constructor already stands on the first entry, so the status is tested before Next is
  // called; calling Next first would skip an entry.
  for (bool more = folder.Status() == LDirIter::kOk; more; more = folder.Next()) {
    names.insert(folder.GetName());
    EXPECT_EQ(LocationToPath(folder.GetSpec()).value_or(""), tree.Path(folder.GetName()));
    if (folder.GetName() == "sub") {
      // Opens the folder that the outer iterator stands on, without disturbing the outer walk.
      LDirIter inner(folder, true);
      EXPECT_EQ(inner.GetName(), "two");
    }
  }
  EXPECT_EQ(names, (std::set<std::string>{"one", "sub"}));
  EXPECT_EQ(folder.Status(), LDirIter::kEnd);
  EXPECT_EQ(LDirIter(tree.Location("one"), true).Status(), LDirIter::kEnd);  // not a folder
  // With false the location itself is the entry, so a plain file is accepted.
  EXPECT_EQ(LDirIter(tree.Location("one"), false).Status(), LDirIter::kOk);
}

}  // namespace

}  // namespace file_ops_test
