/*
 * Tests the route from a folder tree of resource files to a packed container, and the same tree
 * read directly as a source at run time. The first tests cover the rules for text files, folder
 * names and file names. Later ones pack whole trees and compare the container with the folder,
 * entry by entry. The last puts an override folder behind the container in a chain, which depends
 * on an environment variable that the test sets and puts back.
 */
#include "foundation/res/res_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/files/location.h"
#include "foundation/res/res_file.h"
#include "foundation/res/str_list_res.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace res_folder_test {

namespace {

namespace fs = std::filesystem;

// Without the variable the paths built from this start at the file system root, so the tests that
// pack the fixture or source tree need it set.
std::string SourceDir() {
  const char* dir = std::getenv("QUORVANE_SOURCE_DIR");
  return dir ? dir : "";
}

// The fixture tree beside this test.
std::string FixtureTree() { return SourceDir() + "/tests/foundation/res/res_tree"; }

// Owns a new folder under /tmp and deletes it with all its contents when the object goes out of
// scope, also when an assertion ends the test early.
class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/res-folder-test-XXXXXX";
    m_path = mkdtemp(pattern) ? pattern : "";
  }
  ~TempFolder() { fs::remove_all(m_path); }
  const std::string& Path() const { return m_path; }
  void Write(const std::string& relative, std::string_view bytes) const {
    const fs::path path = fs::path(m_path) / relative;
    fs::create_directories(path.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete when Write() returns.
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

 private:
  std::string m_path;
};

// Copies the strings out, since the list lives only as long as this call. A missing resource gives
// an empty vector.
std::vector<std::string> Strings(LResSource& source, const LResKey& key, uint32_t type) {
  LStrListRes list(key, &source, type);
  std::vector<std::string> strings;
  for (uint32_t i = 0; i < list.Count(); ++i) strings.push_back(list.GetString(i).ToString());
  return strings;
}

TEST(ResFolder, StringListTextsSplitAtLineEndsAndUnescape) {
  struct Case {
    std::string_view text;
    std::vector<std::string> strings;
  };
  // A line end closes a string instead of starting another, so "one\n\n" gives "one" and one empty
  // string. CR is dropped only in front of LF. Escapes are read once from left to right: in the
  // file text lines\\n the two backslashes pair up into one and the n stays a letter, where
  // separate replacement passes would make a line break. Other escapes, and a lone backslash at
  // the end, stay as they are.
  const Case cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\ntwo\n", {"one", "two"}},
      {"one\n\n", {"one", ""}},
      {"\n", {""}},
      {"a\r\nb\rc\r\n", {"a", "b\rc"}},
      {"two\\nlines\\\\n \\t \\", {"two\nlines\\n \\t \\"}},
      {"\xEF\xBB\xBFmarked\n", {"marked"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseStrListText(c.text), c.strings);
  }
}

TEST(ResFolder, FolderAndFileNamesGiveTypesAndKeys) {
  EXPECT_EQ(ResTypeFromFolderName("CST#"), FourCC("CST#"));
  EXPECT_EQ(ResTypeFromFolderName("TPNG"), FourCC("TPNG"));
  // A type folder has exactly four characters, but that is not enough: "udev" is refused, and so
  // is "LA O" with its space.
  for (const char* other : {"udev", "Equipments", "LAY", "LAYOU", "LA O", ""}) {
    EXPECT_FALSE(ResTypeFromFolderName(other)) << other;
  }
  struct Case {
    const char* file_name;
    const char* name;  // null: by id
    int16_t id;
  };
  // Only the last extension is cut off, so "a.b.txt" gives "a.b". A leading # makes the rest a
  // signed 16-bit id, for which 32767 is the largest value.
  const Case keys[] = {
      {"DLG.txt", "DLG", 0},      {"WFSIN.png", "WFSIN", 0},  {"a.b.txt", "a.b", 0},
      {"NOEXT", "NOEXT", 0},      {"#128.txt", nullptr, 128}, {"#-5.txt", nullptr, -5},
      {"#32767", nullptr, 32767},
  };
  for (const Case& c : keys) {
    SCOPED_TRACE(c.file_name);
    const std::optional<LResKey> key = ResKeyFromFileName(c.file_name);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->ByName(), c.name != nullptr);
    if (c.name) {
      EXPECT_EQ(key->name.View(), c.name);
    } else {
      EXPECT_EQ(key->id, c.id);
    }
  }
  // The number must have digits, run to the end of the stem and fit 16 bits: 32768 is one too
  // many. It never falls back to being a name.
  for (const char* refused : {".DLG.txt", "", "#32768.txt", "#12a.txt", "#.txt", "#-.txt"}) {
    EXPECT_FALSE(ResKeyFromFileName(refused)) << refused;
  }
}

TEST(ResFolder, PackedTreeMatchesTheFolderItCameFrom) {
  std::vector<uint8_t> container;
  std::string error;
  ASSERT_TRUE(PackResourceFolder(FixtureTree(), container, error)) << error;
  LResFile file(container);
  ASSERT_TRUE(file.IsOpen());

  // Type folders in name order, files in name order; other folders, hidden
  // files and loose files are left out.
  std::vector<std::string> listed;
  for (const LResFile::Entry& entry : file.Entries()) {
    listed.push_back(
        FourCCToText(entry.type).ToString() + " " +
        (entry.name.empty() ? "#" + std::to_string(entry.id) : std::string(entry.name)));
  }
  // "#128" comes before "DLG" because # sorts before letters.
  EXPECT_EQ(listed, (std::vector<std::string>{"BNMT MAIN", "CST# #128", "CST# DLG", "LAYO DLG",
                                              "TPNG DOT", "UNMT EDIT"}));

  EXPECT_EQ(Strings(file, "DLG", kResTypeStrings),
            (std::vector<std::string>{"OK", "Cancel", "Two\nlines", "back\\slash"}));
  EXPECT_EQ(Strings(file, LResKey(int16_t{128}), kResTypeStrings),
            std::vector<std::string>{"by id"});
  EXPECT_EQ(Strings(file, "EDIT", FourCC("UNMT")),
            (std::vector<std::string>{"EDIT\nEdit", "LStdCmd_Undo\nUndo\nZ\n", "\n\n\n"}));
  LHandle<LResData> png = file.GetResource(FourCC("TPNG"), "DOT");
  ASSERT_TRUE(png);
  // Has to stop the test on shorter data, or begin() + 8 below would run past the end.
  ASSERT_GE(png->Bytes().size(), 8u);
  // The PNG signature contains CR LF and a lone LF, so it would change if image bytes went through
  // the text conversion.
  EXPECT_EQ(std::string(png->Bytes().begin(), png->Bytes().begin() + 8), "\x89PNG\r\n\x1a\n");

  // The folder itself, read at run time, gives the same bytes.
  LResFolderSource folder(LocationFromPath(FixtureTree()));
  for (const LResFile::Entry& entry : file.Entries()) {
    SCOPED_TRACE(std::string(entry.name));
    // An entry without a name was packed by id, so its key has to be built from the id.
    const LResKey key = entry.name.empty() ? LResKey(entry.id) : LResKey(LStr(entry.name));
    LHandle<LResData> from_folder = folder.GetResource(entry.type, key);
    ASSERT_TRUE(from_folder);
    // With both ends given, std::equal also fails when the lengths differ.
    EXPECT_TRUE(std::equal(from_folder->Bytes().begin(), from_folder->Bytes().end(),
                           entry.data.begin(), entry.data.end()));
  }
  EXPECT_FALSE(folder.GetResource(kResTypeStrings, "MISSING"));
  EXPECT_FALSE(folder.GetResource(kResTypeStrings, LResKey(int16_t{129})));
  EXPECT_FALSE(folder.GetResource(FourCC("udev"), "60-skipped"));
  // LAYO/DLG exists in the fixture, so a name used unchecked as a path would find it. A key must
  // not lead out of its type folder.
  EXPECT_FALSE(folder.GetResource(kResTypeStrings, "../LAYO/DLG"));
}

TEST(ResFolder, TreesThatCannotBePackedAreRefused) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> files;
    std::string error_part;
  };
  // The first two cases clash because the key leaves out the extension. A NUL ends a string in the
  // packed list, so a text can't contain one, and the explicit length 3 keeps std::string from
  // stopping there. 70000 does not fit a 16-bit id, and 70000 line ends make as many empty
  // strings, above the limit of 65535.
  const Case cases[] = {
      {{{"CST#/DLG.txt", "a\n"}, {"CST#/DLG.bin", "b"}}, "DLG is also given by"},
      {{{"CST#/#7.txt", "a\n"}, {"CST#/#7.bin", "b"}}, "#7 is also given by"},
      {{{"CST#/NUL.txt", std::string("a\0b", 3)}}, "NUL.txt: a string list with a NUL byte"},
      {{{"CST#/#70000.txt", "a\n"}}, "#70000.txt: the name gives no resource key"},
      {{{"CST#/BIG.txt", std::string(70000, '\n')}},
       "BIG.txt: a string list with a NUL byte or more than 65535"},
  };
  for (const Case& c : cases) {
    TempFolder tree;
    for (const auto& [path, bytes] : c.files) tree.Write(path, bytes);
    std::vector<uint8_t> container;
    std::string error;
    EXPECT_FALSE(PackResourceFolder(tree.Path(), container, error));
    // Checks the message too, so a tree refused for another reason doesn't pass.
    EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
  }
  std::vector<uint8_t> container;
  std::string error;
  EXPECT_FALSE(PackResourceFolder("/nonexistent/resources", container, error));
}

// Every file authored under resources/ must pack: the build step runs the
// same code.
TEST(ResFolder, TheSourceTreePacks) {
  std::vector<uint8_t> container;
  std::string error;
  EXPECT_TRUE(PackResourceFolder(SourceDir() + "/resources", container, error)) << error;
  EXPECT_TRUE(LResFile(container).IsOpen());
}

TEST(ResFolder, OverrideFolderWinsOverTheContainer) {
  TempFolder data_home;
  data_home.Write("quorvane/resources/CST#/DLG.txt", "Okay\n");
  const char* old_data_home = std::getenv("XDG_DATA_HOME");
  // Copied because setenv() may invalidate the text that getenv() returned. After this the old
  // pointer only tells whether the variable was set.
  const std::string saved = old_data_home ? old_data_home : "";
  setenv("XDG_DATA_HOME", data_home.Path().c_str(), 1);
  EXPECT_EQ(ResOverrideFolderLocation(),
            LocationFromPath(data_home.Path() + "/quorvane/resources"));

  LResChain chain;
  std::vector<uint8_t> container;
  std::string error;
  ASSERT_TRUE(PackResourceFolder(FixtureTree(), container, error)) << error;
  chain.Add(std::make_unique<LResFile>(container));
  // Added after the container, because a chain asks its latest source first.
  chain.Add(std::make_unique<LResFolderSource>(ResOverrideFolderLocation()));
  EXPECT_EQ(Strings(chain, "DLG", kResTypeStrings), std::vector<std::string>{"Okay"});
  EXPECT_EQ(Strings(chain, "DLG", kResTypeLayout).size(), 3u);  // only the container has it
  // A FIFO under the layout's name (no writer: opening it to read would
  // wait for ever) is no file to read; the container's layout stands.
  fs::create_directories(data_home.Path() + "/quorvane/resources/LAYO");
  ASSERT_EQ(mkfifo((data_home.Path() + "/quorvane/resources/LAYO/DLG.txt").c_str(), 0600), 0);
  EXPECT_EQ(Strings(chain, "DLG", kResTypeLayout).size(), 3u);

  // The application's own chain: the container the build packed, then the
  // same override folder.
  LResChain app_chain;
  // Reads the environment set above, so it has to run before the variable is put back.
  AddAppResourceSources(app_chain);
  EXPECT_EQ(Strings(app_chain, "DLG", kResTypeStrings), std::vector<std::string>{"Okay"});
  const LStr app_file = AppResourceFileLocation();
  ASSERT_FALSE(app_file.IsEmpty());
  EXPECT_TRUE(LResFile(app_file).IsOpen());

  // An unset variable is removed again instead of being left set to an empty text.
  if (old_data_home) {
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
}

}  // namespace

}  // namespace res_folder_test
