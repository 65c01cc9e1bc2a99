/*
 * Exercises the file layer on real files: creating, deleting, searching and listing, the standard
 * folders, temporary files, replacing saves and the file a document remembers. The tests work
 * mostly in a fresh TempTree, converting between plain paths and locations to compare results.
 * Where folders come from the environment, a ScopedEnv is declared after the tree and set before
 * the code under test is called. Destruction runs the other way, so the variables are restored
 * before the tree they point into is removed.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/files/file_doc.h"
#include "foundation/files/file_ops.h"
#include "foundation/files/file_save.h"
#include "foundation/files/file_temp.h"
#include "foundation/files/location.h"
#include "foundation/files/stream.h"
#include "foundation/files/xdg_folders.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder below /tmp, removed with everything in it afterwards.
class TempTree {
 public:
  TempTree() {
    // mkdtemp writes the final name over the six X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/files-test-XXXXXX";
    if (mkdtemp(pattern)) m_root = pattern;
  }
  ~TempTree() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing. Links are removed themselves and
    // not followed, so a link back to the root is harmless here.
    fs::remove_all(m_root, ignored);
  }
  const std::string& Root() const { return m_root; }
  std::string Path(const std::string& relative) const { return m_root + "/" + relative; }
  // An empty name gives the root without the trailing slash that Path("") would leave.
  LStr Location(const std::string& relative = "") const {
    return LocationFromPath(relative.empty() ? m_root : Path(relative));
  }
  // Makes missing parent folders, so "a/b/LED PAR.TXT" needs no setup, and overwrites a file
  // already there. The temporary stream closes at the end of its statement, so the contents can be
  // read back on the next line.
  void WriteFile(const std::string& relative, const std::string& contents) const {
    fs::create_directories(fs::path(Path(relative)).parent_path());
    std::ofstream(Path(relative), std::ios::binary) << contents;
  }

 private:
  std::string m_root;
};

// A missing file reads as an empty string, so a comparison with non-empty contents also shows that
// the file exists.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Lists one level only, dot files included, so a forgotten temporary file would show up. A folder
// that cannot be opened gives an empty set.
std::set<std::string> Listing(const std::string& folder) {
  std::set<std::string> names;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored)) names.insert(entry.path().filename());
  return names;
}

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
 public:
  void Set(const char* name, const std::string& value) {
    // Must come before setenv, while the old value can still be read.
    Remember(name);
    setenv(name, value.c_str(), 1);
  }
  void Unset(const char* name) {
    Remember(name);
    unsetenv(name);
  }
  ~ScopedEnv() {
    // Goes backwards so that the oldest value wins when a variable was changed twice. If A was
    // unset and then set to "1" and "2", the list holds (A, none) and (A, "1"); the loop sets "1"
    // first and then unsets A.
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
      if (it->second) {
        setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        unsetenv(it->first.c_str());
      }
    }
  }

 private:
  void Remember(const char* name) {
    const char* old = std::getenv(name);
    // Copies the text, since the pointer from getenv may not survive the next setenv. An unset
    // variable is kept as nullopt, apart from one set to an empty value.
    m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// Mode 0 accepts an existing regular file, mode 1 refuses a taken name and mode 2 looks for a free
// numbered one.
TEST(FileCreate, ATakenNameIsHandledByTheMode) {
  TempTree tree;
  tree.WriteFile("Show", "old");
  tree.WriteFile("Show2", "old");
  tree.WriteFile("Scene.dms", "scene");
  fs::create_directory(tree.Path("Folder"));

  // "Show" and "Show2" are both taken, so the count goes on to "Show3".
  const LFileCreate numbered(tree.Location("Show"), 2);
  EXPECT_EQ(numbered.Result(), kFileOpDone);
  EXPECT_EQ(numbered.Location().View(), tree.Location("Show3").View());
  EXPECT_TRUE(fs::is_regular_file(tree.Path("Show3")));

  // The number goes before the extension, so the file keeps its type.
  const LFileCreate numbered_extension(tree.Location("Scene.dms"), 2);
  EXPECT_EQ(numbered_extension.Location().View(), tree.Location("Scene2.dms").View());

  struct Case {
    const char* name;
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
  // The rows run in order on one tree; "New" is free when its row is reached, while "Missing/New"
  // fails because parent folders are not created.
  for (const Case& c : cases) EXPECT_EQ(LFileCreate(tree.Location(c.name), c.mode).Result(), c.result) << c.name;
  // Using an existing file in mode 0 must not truncate it.
  EXPECT_EQ(ReadFile(tree.Path("Show")), "old");

  // Three locations that name no file: one with a percent-encoded ".." step, an empty one, and one
  // ending in a slash. Each is reported as missing.
  EXPECT_EQ(LFileCreate(LStr("file:///Root/tmp/%2E%2E/etc/x"), 0).Result(), kFileOpMissing);
  EXPECT_EQ(LFileCreate(LStr(), 0).Result(), kFileOpMissing);
  EXPECT_EQ(LFileCreate(LStr(std::string(tree.Location().View()) + "/"), 0).Result(), kFileOpMissing);
}

// The modes work as for files, except that mode 0 accepts an existing folder and refuses a file of
// that name.
TEST(FolderCreate, ATakenNameIsHandledByTheMode) {
  TempTree tree;
  tree.WriteFile("File", "x");
  fs::create_directory(tree.Path("Folder"));
  EXPECT_EQ(LFolderCreate(tree.Location("Folder"), 0).Result(), kFileOpDone);
  EXPECT_EQ(LFolderCreate(tree.Location("File"), 0).Result(), kFileOpExists);
  EXPECT_EQ(LFolderCreate(tree.Location("Folder"), 1).Result(), kFileOpExists);
  const LFolderCreate numbered(tree.Location("Folder"), 2);
  EXPECT_EQ(numbered.Location().View(), tree.Location("Folder2").View());
  EXPECT_TRUE(fs::is_directory(tree.Path("Folder2")));
  // Only the last step is created: "a" does not exist, so "a/b" is refused.
  EXPECT_EQ(LFolderCreate(tree.Location("a/b"), 0).Result(), kFileOpMissing);
}

TEST(FileDelete, FilesGoFoldersStay) {
  TempTree tree;
  tree.WriteFile("File", "x");
  fs::create_directory(tree.Path("Folder"));
  fs::create_symlink(tree.Path("Folder"), tree.Path("Link"));
  // Even an empty folder is refused, so a wrong location cannot remove one.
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
  // The first two files match by name but lie in a hidden folder or are hidden themselves; a
  // search that looked at them could return the wrong one.
  tree.WriteFile(".hidden/led par.txt", "hidden");
  tree.WriteFile("a/.led par.txt", "hidden file");
  tree.WriteFile("a/b/LED PAR.TXT", "found");
  tree.WriteFile("c/other.txt", "");
  // A search that kept following this link would never come to an end on the failing lookup below.
  fs::create_directory_symlink(tree.Root(), tree.Path("c/loop"));  // a loop back to the top

  LStr found;
  ASSERT_TRUE(FindFileInTree(tree.Location(), "led par.txt", found));
  // The result carries the name as it is on disk, not as it was asked for.
  EXPECT_EQ(LocationToPath(found).value_or(""), tree.Path("a/b/LED PAR.TXT"));
  EXPECT_FALSE(FindFileInTree(tree.Location(), "nothing.txt", found));
  EXPECT_FALSE(FindFileInTree(tree.Location("missing"), "led par.txt", found));
}

TEST(FolderIteration, EntriesComeOneAtATime) {
  TempTree tree;
  tree.WriteFile("one", "");
  tree.WriteFile("sub/two", "");
  std::set<std::string> names;
  LDirIter folder(tree.Location(), true);
  // A new iterator already stands on its first entry, so the status is checked before the first
  // Next; calling Next at once would skip an entry.
  for (bool more = folder.Status() == LDirIter::kOk; more; more = folder.Next()) {
    names.insert(folder.GetName());
    EXPECT_EQ(LocationToPath(folder.GetSpec()).value_or(""), tree.Path(folder.GetName()));
    if (folder.GetName() == "sub") {
      // Built from the outer iterator, the inner one opens the entry the outer one stands on, here
      // "sub", and leaves the outer position alone.
      LDirIter inner(folder, true);
      EXPECT_EQ(inner.GetName(), "two");
    }
  }
  // Compared as a set because the file system gives no fixed order; "two" is absent since the
  // iteration stays on one level.
  EXPECT_EQ(names, (std::set<std::string>{"one", "sub"}));
  EXPECT_EQ(folder.Status(), LDirIter::kEnd);
  EXPECT_EQ(LDirIter(tree.Location("one"), true).Status(), LDirIter::kEnd);  // not a folder
  // For a plain file the flag decides: true ends at once, false still gives a usable iterator.
  EXPECT_EQ(LDirIter(tree.Location("one"), false).Status(), LDirIter::kOk);
}

TEST(StdFolders, XdgFoldersAreFoundAndCreated) {
  TempTree tree;
  ScopedEnv env;
  // Every base folder is moved into the tree, so the folders created on lookup never touch the
  // user's own.
  env.Set("HOME", tree.Path("home"));
  env.Set("XDG_CONFIG_HOME", tree.Path("config"));
  env.Set("XDG_DATA_HOME", tree.Path("data"));
  env.Set("XDG_RUNTIME_DIR", tree.Path("run"));
  fs::create_directories(tree.Path("home"));
  fs::create_directories(tree.Path("run"));
  // The file is read from the configuration folder set above. One entry starts with $HOME and the
  // other is absolute; its leading slash is in the literal, so substr(1) drops the one from the
  // path.
  tree.WriteFile("config/user-dirs.dirs",
                 "# written by xdg-user-dirs-update\n"
                 "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                 "XDG_DOCUMENTS_DIR=\"/" + tree.Path("docs").substr(1) + "\"\n");

  const LStdFolders folders;
  auto path_of = [&](LStdFolder which) { return LocationToPath(folders.Get(which)).value_or("<none>"); };
  EXPECT_EQ(path_of(LStdFolder::kDesktop), tree.Path("home/Schreibtisch"));
  EXPECT_EQ(path_of(LStdFolder::kDocuments), tree.Path("docs"));
  EXPECT_EQ(path_of(LStdFolder::kHome), tree.Path("home"));
  EXPECT_EQ(path_of(LStdFolder::kApplicationSupport), tree.Path("data/quorvane"));
  EXPECT_EQ(path_of(LStdFolder::kTemporary), tree.Path("run/quorvane"));
  EXPECT_EQ(path_of(LStdFolder::kSystem), "/");
  EXPECT_TRUE(folders.Get(LStdFolder::kTrash).IsEmpty());  // no trash folder exists
  EXPECT_EQ(LocationToPath(folders.Preferences()).value_or(""), tree.Path("config/quorvane"));
  // The test made none of these five itself, so finding them shows that the lookups created them.
  for (const char* made : {"home/Schreibtisch", "docs", "data/quorvane", "run/quorvane", "config/quorvane"}) {
    EXPECT_TRUE(fs::is_directory(tree.Path(made))) << made;
  }
  EXPECT_EQ(fs::status(tree.Path("run/quorvane")).permissions() & fs::perms::all, fs::perms::owner_all);

  EXPECT_EQ(LocationToPath(GetAdditionEquipmentsFolder()).value_or(""),
            tree.Path("data/quorvane/Addition/Equipments"));
  EXPECT_EQ(LocationToPath(GetSharedEquipmentsFolder()).value_or(""), tree.Path("docs/Quorvane Equipments"));

  // The trash is found but not created: it appears only after its folder exists and a new
  // LStdFolders is built.
  fs::create_directories(tree.Path("data/Trash/files"));
  const LStdFolders with_trash;
  EXPECT_EQ(LocationToPath(with_trash.Get(LStdFolder::kTrash)).value_or(""), tree.Path("data/Trash/files"));
}

TEST(StdFolders, UserDirsLinesAreRead) {
  // Covers $HOME with a path and alone, a space inside a name, leading blanks, and relative values
  // with and without quotes.
  const char kText[] =
      "XDG_DESKTOP_DIR=\"$HOME/Desk top\"\n"
      "  XDG_MUSIC_DIR=\"/srv/music\"\n"
      "XDG_VIDEOS_DIR=\"$HOME\"\n"
      "XDG_PICTURES_DIR=relative\n"
      "XDG_TEMPLATES_DIR=\"Templates\"\n";
  EXPECT_EQ(ParseUserDirs(kText, "XDG_DESKTOP_DIR", "/home/ann"), "/home/ann/Desk top");
  EXPECT_EQ(ParseUserDirs(kText, "XDG_MUSIC_DIR", "/home/ann"), "/srv/music");
  EXPECT_EQ(ParseUserDirs(kText, "XDG_VIDEOS_DIR", "/home/ann"), "/home/ann");
  // Values that are neither absolute nor based on $HOME give an empty string, quoted or not.
  EXPECT_EQ(ParseUserDirs(kText, "XDG_PICTURES_DIR", "/home/ann"), "");
  EXPECT_EQ(ParseUserDirs(kText, "XDG_TEMPLATES_DIR", "/home/ann"), "");
  // The key must match in full: "XDG_DESKTOP" is only the beginning of "XDG_DESKTOP_DIR".
  EXPECT_EQ(ParseUserDirs(kText, "XDG_DESKTOP", "/home/ann"), "");
}

TEST(StdFolders, SharedSupportComesFromTheSourceTreeInABuild) {
  const char* source = std::getenv("QUORVANE_SOURCE_DIR");
  // The variable is expected from the test runner, so a program started by hand skips instead of
  // failing.
  if (!source) GTEST_SKIP() << "run through ctest";
  // The expected path is normalised as text, so a source folder spelled with ".." steps still
  // compares equal.
  EXPECT_EQ(LocationToPath(GetSharedSupportPath("Localizers")).value_or(""),
            fs::path(std::string(source) + "/resources/Localizers").lexically_normal().string());
  EXPECT_FALSE(LBundleInfo().Version().empty());
}

TEST(TempFiles, PrivateFolderRefusesALinkPlantedInItsPlace) {
  TempTree tree;
  ScopedEnv env;
  env.Set("XDG_RUNTIME_DIR", tree.Root());
  fs::create_directories(tree.Path("elsewhere"));
  fs::create_directory_symlink(tree.Path("elsewhere"), tree.Path("quorvane"));
  // A refused name must not mean no folder at all: another path has to come back, and it must be a
  // real folder open to its owner only.
  const auto folder = PrivateTempFolderPath();
  ASSERT_TRUE(folder.has_value());
  EXPECT_NE(*folder, tree.Path("quorvane"));
  struct stat item {};
  ASSERT_EQ(lstat(folder->c_str(), &item), 0);
  EXPECT_TRUE(S_ISDIR(item.st_mode));
  EXPECT_EQ(item.st_mode & 0777, 0700u);
}

TEST(TempFiles, NamedTempFilesCarryTheTickAndGoAway) {
  TempTree tree;
  ScopedEnv env;
  env.Set("XDG_RUNTIME_DIR", tree.Root());
  std::string path;
  {
    const LTempFile first("export.html");
    // Both objects are alive and ask for the same name, so the second must get a path of its own.
    const LTempFile second("export.html");
    ASSERT_EQ(first.Error(), 0u);
    ASSERT_EQ(second.Error(), 0u);
    EXPECT_NE(first.Location().View(), second.Location().View());
    path = LocationToPath(first.Location()).value_or("");
    // The requested name survives as a prefix and extension, which lets other programs recognise
    // the type.
    EXPECT_EQ(fs::path(path).parent_path(), tree.Path("quorvane"));
    EXPECT_TRUE(fs::path(path).filename().string().starts_with("export"));
    EXPECT_EQ(fs::path(path).extension(), ".html");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(write(first.Descriptor(), "x", 1), 1);
  }
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(Listing(tree.Path("quorvane")).empty());
}

TEST(TempFiles, ScratchFilesLeaveNothingAfterTheProcessIsKilled) {
  TempTree tree;
  ScopedEnv env;
  env.Set("XDG_RUNTIME_DIR", tree.Root());
  ASSERT_TRUE(PrivateTempFolderPath().has_value());
  const std::string folder = tree.Path("quorvane");
  const auto before = Listing(folder);

  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    LScratchFile scratch("undo ring");
    // The conditional covers the whole && expression: 'y' is sent only if the file opened and all
    // nine bytes were written.
    char byte = scratch.IsOpen() && write(scratch.Descriptor(), "undo data", 9) == 9 ? 'y' : 'n';
    if (write(ready[1], &byte, 1) != 1) _exit(2);
    pause();
    _exit(0);
  }
  close(ready[1]);
  char byte = 0;
  // Blocks until the child reports, so the listing below cannot run too early.
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  EXPECT_EQ(byte, 'y');
  EXPECT_EQ(Listing(folder), before);  // nothing named while it lives
  kill(child, SIGKILL);
  int status = 0;
  // Reaping the child ensures that its descriptors are closed before the folder is listed again.
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(Listing(folder), before);

  LScratchFile scratch("b-tree nodes");
  ASSERT_TRUE(scratch.IsOpen());
  LBufForkStrm stream(scratch.Descriptor(), LStrm::kReadWrite);
  stream.WriteText("node image");
  // Writing left the position at the end; going back to 0 makes the read return the first four of
  // the ten bytes, "node".
  stream.SetPos(0);
  uint8_t back[4] = {};
  EXPECT_EQ(stream.Read(back), 4u);
  EXPECT_EQ(std::string(back, back + 4), "node");
  EXPECT_EQ(stream.Close(), 0u);
}

TEST(SafeSave, ReplacesTheFileAndKeepsItsPermissionBits) {
  TempTree tree;
  tree.WriteFile("Show.dms", "old contents");
  // 0640 differs from the 0600 usual for temporary files, so a save that forgot to copy the bits
  // would be noticed.
  chmod(tree.Path("Show.dms").c_str(), 0640);
  {
    LFileSave save(tree.Location("Show.dms"));
    save.Stream().WriteText("new");
    EXPECT_EQ(ReadFile(tree.Path("Show.dms")), "old contents");  // untouched until the commit
    EXPECT_EQ(save.Commit(), 0u);
  }
  EXPECT_EQ(ReadFile(tree.Path("Show.dms")), "new");
  EXPECT_EQ(fs::status(tree.Path("Show.dms")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Only the target may remain; a temporary file left beside it would appear here.
  EXPECT_EQ(Listing(tree.Root()), (std::set<std::string>{"Show.dms"}));

  // The same steps work when there is no old file to replace.
  LFileSave fresh(tree.Location("New.dms"));
  fresh.Stream().WriteText("brand new");
  EXPECT_EQ(fresh.Commit(), 0u);
  EXPECT_EQ(ReadFile(tree.Path("New.dms")), "brand new");
}

TEST(SafeSave, ALinkKeepsPointingAtTheSavedFile) {
  TempTree tree;
  tree.WriteFile("real/Show.dms", "old");
  // The link's target is relative to the folder of the link, and TargetPath must give it resolved.
  fs::create_symlink("real/Show.dms", tree.Path("Link.dms"));
  LFileSave save(tree.Location("Link.dms"));
  EXPECT_EQ(save.TargetPath(), tree.Path("real/Show.dms"));
  save.Stream().WriteText("new");
  ASSERT_EQ(save.Commit(), 0u);
  // Replacing the link's own name would have left a plain file here and the old contents in
  // "real".
  EXPECT_TRUE(fs::is_symlink(tree.Path("Link.dms")));
  EXPECT_EQ(ReadFile(tree.Path("real/Show.dms")), "new");
}

TEST(SafeSave, ANameAsLongAsTheFileSystemAllowsCanBeSaved) {
  TempTree tree;
  // A temporary name made by adding even two characters to this one would pass the 255-byte limit,
  // so the save must not build it that way.
  const std::string name = std::string(250, 'n') + ".dms";  // 254 bytes: one short of the limit
  tree.WriteFile(name, "old");
  LFileSave save(tree.Location(name));
  save.Stream().WriteText("new");
  ASSERT_EQ(save.Commit(), 0u);
  EXPECT_EQ(ReadFile(tree.Path(name)), "new");
  EXPECT_EQ(Listing(tree.Root()), (std::set<std::string>{name}));
}

TEST(SafeSave, AFailedOrAbandonedSaveLeavesTheOldFile) {
  TempTree tree;
  tree.WriteFile("Show.dms", "old contents");
  {
    LFileSave save(tree.Location("Show.dms"));
    save.Stream().WriteText("half");
    // The error stays with the stream and Commit returns it instead of replacing the target.
    save.Stream().SetError(LStrm::kWriteFailed);  // as a full disk would
    EXPECT_EQ(save.Commit(), LStrm::kWriteFailed);
  }
  {
    // Destroying a save without a commit discards what was written.
    LFileSave abandoned(tree.Location("Show.dms"));
    abandoned.Stream().WriteText("never committed");
  }
  EXPECT_EQ(ReadFile(tree.Path("Show.dms")), "old contents");
  EXPECT_EQ(Listing(tree.Root()), (std::set<std::string>{"Show.dms"}));

  // The constructor does not report the missing folder; the caller learns of it from Commit.
  LFileSave nowhere(tree.Location("missing/Show.dms"));
  nowhere.Stream().WriteText("x");
  EXPECT_EQ(nowhere.Commit(), LStrm::kOpenFailed);
}

TEST(DocFile, ProposesTheDocumentsFolderAndRemembersTheLastFile) {
  TempTree tree;
  ScopedEnv env;
  env.Set("HOME", tree.Path("home"));
  env.Set("XDG_CONFIG_HOME", tree.Path("config"));
  fs::create_directories(tree.Path("home"));
  const LStdFolders folders;

  // Owned by the caller and shared by address, so it is declared first and outlives both
  // documents.
  LStr memory;
  LDocFile doc("Untitled Show", &memory);
  EXPECT_EQ(doc.GetTitle(), "Untitled Show");
  const LStr proposed = doc.GetSaveSpec();
  // With no user-dirs.dirs in the configuration folder, the default "Documents" below HOME is
  // used, joined with the title.
  EXPECT_EQ(LocationToPath(proposed).value_or(""), tree.Path("home/Documents/Untitled Show"));
  EXPECT_EQ(memory.View(), proposed.View());

  // The file is never created: a document takes its title and location from the name alone.
  doc.SetSpec(tree.Location("shows/Gala.dms"));
  EXPECT_EQ(doc.GetTitle(), "Gala.dms");
  EXPECT_EQ(doc.GetSaveSpec().View(), tree.Location("shows/Gala.dms").View());
  EXPECT_EQ(memory.View(), tree.Location("shows/Gala.dms").View());

  LDocFile next("Untitled Show", &memory);  // a second window of the same kind
  // Opening proposes the remembered file itself, while saving takes only its folder and adds the
  // new document's own title, so the proposal does not point at Gala.dms.
  EXPECT_EQ(next.GetOpenSpec().View(), tree.Location("shows/Gala.dms").View());
  EXPECT_EQ(next.GetSaveSpec().View(), tree.Location("shows/Untitled Show").View());
}

}  // namespace
