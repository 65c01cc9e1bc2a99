#include "foundation/prefs/pref_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/files/location.h"
#include "foundation/log.h"
#include "foundation/prefs/pref_node.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class PrefFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/prefs-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_folder = pattern;
    m_file = m_folder / kPrefFileName;
    SetLogSinkForTesting([this](std::string_view line) { m_log.emplace_back(line); });
  }
  void TearDown() override {
    SetLogSinkForTesting({});
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
  }

  LStr Folder() const { return LocationFromPath(m_folder.string()); }

  // Writes name = value in group "g" and saves.
  uint32_t Save(const char* name, const char* value) {
    LPrefFile file;
    file.OpenIn(Folder(), kPrefFileName, LPrefFile::Mode::kWrite);
    LPrefNode group(file.Store(), "g");
    group.PutString(name, value);
    return file.Close();
  }

  std::string Load(const char* name) {
    LPrefFile file;
    file.OpenIn(Folder(), kPrefFileName, LPrefFile::Mode::kRead);
    const LPrefNode group(file.Store(), "g");
    LStr value;
    const std::string result = group.GetString(name, value) ? value.ToString() : "<absent>";
    EXPECT_EQ(file.Close(), 0u);
    return result;
  }

  std::vector<fs::path> FolderEntries() const {
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(m_folder)) entries.push_back(entry.path().filename());
    std::sort(entries.begin(), entries.end());
    return entries;
  }

  fs::path m_folder;
  fs::path m_file;
  std::vector<std::string> m_log;
};

TEST_F(PrefFileTest, MissingFileOpenedForWritingGetsHeadersAndTheRootRecord) {
  LPrefFile file;
  file.OpenIn(Folder(), kPrefFileName, LPrefFile::Mode::kWrite);
  ASSERT_EQ(file.Close(), 0u);
  const Bytes bytes = ReadAll(m_file);
  ASSERT_EQ(bytes.size(), 8u + 24u + 512u);
  const Bytes head = {'P', 'R', 'E', 'F', 0, 0, 0, 0,  // file header
                      'B', 'T', 'X', 'S', 0, 0, 0, 5,  // store magic, key size 5
                      0, 0, 2, 0x18,                   // end 536
                      0, 0, 0, 1,                      // root node 1
                      0, 0, 0, 24,                     // image at 24
                      0, 0, 2, 0};                     // one 512-byte node
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 32), head);
  const Bytes root_entry = {0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 0, 0};
  EXPECT_EQ(bytes[32 + 4], 1);  // one entry: the root record, 4 zero bytes
  EXPECT_EQ(Bytes(bytes.begin() + 32 + 5, bytes.begin() + 32 + 5 + 17), root_entry);
  EXPECT_EQ(FolderEntries(), std::vector<fs::path>{kPrefFileName});  // no temporary file left
  EXPECT_TRUE(m_log.empty());
}

TEST_F(PrefFileTest, SettingsSurviveAndReadingChangesNothing) {
  ASSERT_EQ(Save("annetifname", "eth0"), 0u);
  ASSERT_EQ(Save("other", "x"), 0u);
  const Bytes before = ReadAll(m_file);
  struct stat old {};
  ASSERT_EQ(stat(m_file.c_str(), &old), 0);
  EXPECT_EQ(Load("annetifname"), "eth0");
  EXPECT_EQ(Load("other"), "x");
  EXPECT_EQ(Load("missing"), "<absent>");
  EXPECT_EQ(ReadAll(m_file), before);
  struct stat now {};
  ASSERT_EQ(stat(m_file.c_str(), &now), 0);
  EXPECT_EQ(now.st_ino, old.st_ino);  // not replaced either
}

TEST_F(PrefFileTest, MissingFileOpenedForReadingReadsNothing) {
  EXPECT_EQ(Load("anything"), "<absent>");
  EXPECT_FALSE(fs::exists(m_file));
}

TEST_F(PrefFileTest, SaveKeepsPermissionBitsAndSymbolicLinks) {
  ASSERT_EQ(Save("a", "1"), 0u);
  const fs::path target = m_folder / "real.bin";
  fs::rename(m_file, target);
  fs::create_symlink(target, m_file);
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  ASSERT_EQ(Save("b", "2"), 0u);
  EXPECT_TRUE(fs::is_symlink(m_file));
  struct stat bits {};
  ASSERT_EQ(stat(target.c_str(), &bits), 0);
  EXPECT_EQ(bits.st_mode & 0777, 0640u);
  EXPECT_EQ(Load("a"), "1");
  EXPECT_EQ(Load("b"), "2");
}

// Files that are no preferences file, or whose store is damaged.
TEST_F(PrefFileTest, UnreadableFileIsSetAsideAndANewOneStarted) {
  ASSERT_EQ(Save("a", "1"), 0u);
  const Bytes sound = ReadAll(m_file);
  Bytes bad_store = sound;
  bad_store[8 + 12 + 3] = 99;  // root node outside the image
  const std::pair<const char*, Bytes> cases[] = {
      {"no header", {'h', 'e', 'l', 'l', 'o', '\n'}},
      {"wrong header", Bytes{'P', 'R', 'E', 'F', 0, 0, 0, 1}},
      {"no store", Bytes{'P', 'R', 'E', 'F', 0, 0, 0, 0, 'x'}},
      {"damaged store", bad_store},
  };
  for (const auto& [what, bytes] : cases) {
    WriteAll(m_file, bytes);
    m_log.clear();

    // Reading it finds nothing and changes nothing.
    EXPECT_EQ(Load("a"), "<absent>") << what;
    EXPECT_EQ(ReadAll(m_file), bytes) << what;
    EXPECT_TRUE(m_log.empty()) << what;

    LPrefFile file;
    file.OpenIn(Folder(), kPrefFileName, LPrefFile::Mode::kWrite);
    ASSERT_FALSE(file.BrokenPath().empty()) << what;
    EXPECT_EQ(ReadAll(file.BrokenPath()), bytes) << what;
    EXPECT_NE(file.BrokenPath().find("prefs.bin.broken-"), std::string::npos);
    EXPECT_EQ(m_log.size(), 1u) << what;
    LPrefNode group(file.Store(), "g");
    LStr value;
    EXPECT_FALSE(group.GetString("a", value)) << what;
    group.PutString("a", "fresh");
    ASSERT_EQ(file.Close(), 0u) << what;
    EXPECT_EQ(Load("a"), "fresh") << what;
    fs::remove(file.BrokenPath());
  }
}

TEST_F(PrefFileTest, BrokenFilesOfTheSameDayGetNumberedNames) {
  WriteAll(m_file, {'x'});
  std::string first;
  {
    LPrefFile file;
    file.OpenIn(Folder(), kPrefFileName, LPrefFile::Mode::kWrite);
    first = file.BrokenPath();
    ASSERT_EQ(file.Close(), 0u);
  }
  WriteAll(m_file, {'y'});
  LPrefFile file;
  file.OpenIn(Folder(), kPrefFileName, LPrefFile::Mode::kWrite);
  EXPECT_EQ(file.BrokenPath(), first + "-2");
  EXPECT_EQ(ReadAll(first), Bytes{'x'});
  ASSERT_EQ(file.Close(), 0u);
}

// Every name the unreadable file could be kept under is taken: it stays
// where it is, nothing is written over it, and Close says nothing was saved.
TEST_F(PrefFileTest, UnreadableFileThatCannotBeSetAsideIsNeitherReplacedNorReportedSaved) {
  const Bytes junk = {'j', 'u', 'n', 'k'};
  WriteAll(m_file, junk);
  auto today = [] {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[16] = {};
    localtime_r(&now, &local);
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return std::string(text);
  };
  const std::string date = today();
  const std::string base = m_file.string() + ".broken-" + date;
  WriteAll(base, {});
  for (int n = 2; n <= 100; ++n) WriteAll(base + "-" + std::to_string(n), {});

  LPrefFile file;
  file.OpenIn(Folder(), kPrefFileName, LPrefFile::Mode::kWrite);
  if (today() != date) GTEST_SKIP() << "the date changed while the test ran";
  EXPECT_TRUE(file.BrokenPath().empty());
  EXPECT_EQ(m_log.size(), 1u);
  LPrefNode group(file.Store(), "g");
  EXPECT_FALSE(group.PutString("a", "1"));
  EXPECT_NE(file.Close(), 0u);
  EXPECT_EQ(ReadAll(m_file), junk);
}

// A full disk (here a file size limit) while the store is written at close.
TEST_F(PrefFileTest, WriteFailureAtCloseLeavesTheOldFile) {
  ASSERT_EQ(Save("a", "1"), 0u);
  const Bytes before = ReadAll(m_file);

  LPrefFile file;
  file.OpenIn(Folder(), kPrefFileName, LPrefFile::Mode::kWrite);
  LPrefNode group(file.Store(), "g");
  ASSERT_TRUE(group.PutString("b", "22"));  // fits its entry: nothing written yet

  struct rlimit old_limit {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old_limit;
  small.rlim_cur = before.size();
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const uint32_t error = file.Close();
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_NE(error, 0u);
  EXPECT_EQ(ReadAll(m_file), before);
  EXPECT_EQ(FolderEntries(), std::vector<fs::path>{kPrefFileName});
  EXPECT_EQ(Load("a"), "1");
  EXPECT_EQ(Load("b"), "<absent>");
}

}  // namespace
