/*
 * Checks how a document picks the locations it offers for opening and saving. Documents of one
 * kind share a memory string: each chosen or proposed location is written there, and a later
 * document starts from it.
 */
#include "foundation/files/file_doc.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/files/location.h"
#include "foundation/files/xdg_folders.h"
#include "tests/support/file_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace file_doc_test {

namespace {

namespace fs = std::filesystem;
using file_test::ScopedEnv;
using file_test::TempTree;

TEST(DocFile, ProposesTheDocumentsFolderAndRemembersTheLastFile) {
  TempTree tree;
  ScopedEnv env;
  // Both variables point into the temporary tree before LStdFolders is built, so the user's own
  // folders play no part.
  env.Set("HOME", tree.Path("home"));
  env.Set("XDG_CONFIG_HOME", tree.Path("config"));
  fs::create_directories(tree.Path("home"));
  const LStdFolders folders;

  LStr memory;
  LDocFile doc("Untitled Show", &memory);
  EXPECT_EQ(doc.GetTitle(), "Untitled Show");
  const LStr proposed = doc.GetSaveSpec();
  EXPECT_EQ(LocationToPath(proposed).value_or(""), tree.Path("home/Documents/Untitled Show"));
  // Merely asking for a proposal already updates the shared memory.
  EXPECT_EQ(memory.View(), proposed.View());

  doc.SetSpec(tree.Location("shows/Gala.dms"));
  EXPECT_EQ(doc.GetTitle(), "Gala.dms");
  EXPECT_EQ(doc.GetSaveSpec().View(), tree.Location("shows/Gala.dms").View());
  EXPECT_EQ(memory.View(), tree.Location("shows/Gala.dms").View());

  LDocFile next("Untitled Show", &memory);  // a second window of the same kind
  // Opening offers the remembered file itself; saving takes only its folder and adds the new
  // document's own title.
  EXPECT_EQ(next.GetOpenSpec().View(), tree.Location("shows/Gala.dms").View());
  EXPECT_EQ(next.GetSaveSpec().View(), tree.Location("shows/Untitled Show").View());
}

}  // namespace

}  // namespace file_doc_test
