#include "foundation/prefs/pref_file.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "foundation/files/location.h"
#include "foundation/files/xdg_folders.h"
#include "foundation/log.h"
#include "foundation/prefs/pref_node.h"
#include "tests/support/file_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace pref_file_test {

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr uid_t kNobody = 65534;
constexpr int kCannotSwitchUser = 77;  // the child could not become user nobody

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

// Runs `check` as a user who has no rights over other users' files: here
// when this process has none to give up, else in a child process that
// becomes user nobody. A failure inside the child shows in its output and
// fails the test through its exit status. False when the child could not
// switch user.
bool RunUnprivileged(const std::function<void()>& check) {
  if (geteuid() != 0) {
    check();
    return true;
  }
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(kCannotSwitchUser);
    check();
    std::fflush(stdout);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotSwitchUser) return false;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the unprivileged check failed";
  return true;
}

// What the tests can tell a file by without reading it.
struct Identity {
  ino_t inode = 0;
  mode_t mode = 0;
  uid_t owner = 0;
  off_t size = 0;
  timespec changed{};
  friend bool operator==(const Identity& a, const Identity& b) {
    return a.inode == b.inode && a.mode == b.mode && a.owner == b.owner && a.size == b.size &&
           a.changed.tv_sec == b.changed.tv_sec && a.changed.tv_nsec == b.changed.tv_nsec;
  }
};

std::optional<Identity> IdentityOf(const fs::path& path) {
  struct stat item {};
  if (lstat(path.c_str(), &item) != 0) return std::nullopt;
  return Identity{item.st_ino, item.st_mode, item.st_uid, item.st_size, item.st_mtim};
}

// Everything that can stand where the preferences file should be and cannot
// be read as one. Reading never changes it and logs why, once; a save sets
// damage (and FIFOs and sockets) aside under a dated name, byte for byte,
// and starts afresh; what is not damaged, or not ours to move (a file we may
// not read, a folder), stays exactly as it was and nothing is saved.
TEST_F(PrefFileTest, FileThatCannotBeReadIsReportedOnceAndNeverLost) {
  ASSERT_EQ(Save("a", "1"), 0u);
  const Bytes sound = ReadAll(m_file);
  auto with_byte = [&sound](size_t at, uint8_t value) {
    Bytes bytes = sound;
    bytes[at] = value;
    return bytes;
  };
  auto bytes_of = [](Bytes bytes) { return [bytes](const fs::path& file) { WriteAll(file, bytes); }; };
  enum class Who { kOwner, kUnprivileged, kOtherUser };
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    const char* reason;  // in the log lines
    bool set_aside;      // else left alone, and nothing saved
    Who who;
  };
  const Case cases[] = {
      {"no header", bytes_of({'h', 'e', 'l', 'l', 'o', '\n'}), "no preferences header", true, Who::kOwner},
      // Whole files but for one header byte: only the header check finds them.
      {"magic differs", bytes_of(with_byte(3, 'G')), "no preferences header", true, Who::kOwner},
      {"zero word differs", bytes_of(with_byte(7, 1)), "no preferences header", true, Who::kOwner},
      {"no store", bytes_of({'P', 'R', 'E', 'F', 0, 0, 0, 0, 'x'}), "store is damaged", true, Who::kOwner},
      // The root node lies outside the node image.
      {"damaged store", bytes_of(with_byte(8 + 12 + 3, 99)), "store is damaged", true, Who::kOwner},
      {"FIFO", [](const fs::path& file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, "FIFO", true, Who::kOwner},
      {"socket",
       [](const fs::path& file) {
         const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         ASSERT_LT(file.native().size(), sizeof address.sun_path);
         std::memcpy(address.sun_path, file.c_str(), file.native().size());
         EXPECT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         close(sock);
       },
       "socket", true, Who::kOwner},
      {"folder", [](const fs::path& file) { fs::create_directory(file); }, "folder", false, Who::kOwner},
      {"mode 000",
       [&](const fs::path& file) {
         WriteAll(file, sound);
         ASSERT_EQ(chmod(file.c_str(), 0), 0);
       },
       "permission denied", false, Who::kUnprivileged},
      {"another user's file",
       [&](const fs::path& file) {
         WriteAll(file, sound);
         ASSERT_EQ(chmod(file.c_str(), 0600), 0);
       },
       "permission denied", false, Who::kOtherUser},
  };
  int row = 0;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    if (test.who == Who::kOtherUser && geteuid() != 0) {
      std::printf("[     NOTE ] \"%s\" needs root to make a file of another user; not run\n", test.what);
      continue;
    }
    const fs::path folder = m_folder / std::to_string(++row);
    const fs::path file = folder / kPrefFileName;
    fs::create_directory(folder);
    test.make(file);
    if (test.who != Who::kOwner && geteuid() == 0) {
      // The folder becomes user nobody's own; the file too, unless it
      // belongs to someone else.
      ASSERT_EQ(chmod(m_folder.c_str(), 0711), 0);
      ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
      if (test.who == Who::kUnprivileged) {
        ASSERT_EQ(chown(file.c_str(), kNobody, kNobody), 0);
      }
    }
    const auto before = IdentityOf(file);
    ASSERT_TRUE(before);
    const Bytes bytes = fs::is_regular_file(file) && access(file.c_str(), R_OK) == 0 ? ReadAll(file) : Bytes{};

    auto check = [&] {
      m_log.clear();
      const LStr location = LocationFromPath(folder.string());
      for (int open = 0; open < 2; ++open) {
        LPrefFile reading;
        reading.OpenIn(location, kPrefFileName, LPrefFile::Mode::kRead);
        EXPECT_NE(reading.Problem().find(test.reason), std::string::npos) << reading.Problem();
        const LPrefNode group(reading.Store(), "g");
        LStr value;
        EXPECT_FALSE(group.GetString("a", value));
        EXPECT_EQ(reading.Close(), 0u);
      }
      ASSERT_EQ(m_log.size(), 1u);  // reported at the first open only
      EXPECT_NE(m_log[0].find(file.string() + " could not be read: "), std::string::npos) << m_log[0];
      EXPECT_NE(m_log[0].find(test.reason), std::string::npos) << m_log[0];

      LPrefFile writing;
      writing.OpenIn(location, kPrefFileName, LPrefFile::Mode::kWrite);
      EXPECT_EQ(writing.BrokenPath().empty(), !test.set_aside);
      LPrefNode group(writing.Store(), "g");
      EXPECT_EQ(group.PutString("a", "fresh"), test.set_aside);
      EXPECT_EQ(writing.Close() == 0, test.set_aside);
      ASSERT_EQ(m_log.size(), 2u);
      EXPECT_NE(m_log[1].find(test.reason), std::string::npos) << m_log[1];
      EXPECT_NE(m_log[1].find(test.set_aside ? "it was kept as" : "not saved"), std::string::npos) << m_log[1];
      if (!test.set_aside) return;
      LPrefFile again;
      again.OpenIn(location, kPrefFileName, LPrefFile::Mode::kRead);
      const LPrefNode saved(again.Store(), "g");
      LStr value;
      EXPECT_TRUE(saved.GetString("a", value) && value.View() == "fresh");
      EXPECT_EQ(again.Close(), 0u);
      EXPECT_EQ(m_log.size(), 2u);
    };
    if (test.who == Who::kOwner) {
      check();
    } else if (!RunUnprivileged(check)) {
      std::printf("[     NOTE ] \"%s\": may not switch user here; not run\n", test.what);
      continue;
    }

    // What was there is still there, the same file, under its own name or
    // under the one name it was set aside as.
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(folder)) entries.push_back(entry.path().filename());
    std::sort(entries.begin(), entries.end());
    const auto now = IdentityOf(file);
    if (test.set_aside) {
      ASSERT_EQ(entries.size(), 2u);
      EXPECT_EQ(entries[0], kPrefFileName);
      EXPECT_TRUE(entries[1].string().starts_with(std::string(kPrefFileName) + ".broken-")) << entries[1];
      const fs::path aside = folder / entries[1];
      const auto kept = IdentityOf(aside);
      EXPECT_TRUE(kept && kept->inode == before->inode && kept->mode == before->mode);
      if (!bytes.empty()) {
        EXPECT_EQ(ReadAll(aside), bytes);
      }
      EXPECT_TRUE(now && S_ISREG(now->mode));
    } else {
      EXPECT_EQ(entries, std::vector<fs::path>{kPrefFileName});  // no copy left behind either
      EXPECT_TRUE(now && *now == *before);
      if (!bytes.empty()) {
        EXPECT_EQ(ReadAll(file), bytes);
      }
    }
  }
}

// $XDG_CONFIG_HOME/quorvane is a file, so there is no preferences folder: one
// log line says which folder and why, a save fails, and no settings go to a
// temporary folder where they would vanish at logout.
TEST_F(PrefFileTest, PreferencesFolderThatCannotBeMadeIsReportedAndNothingIsSavedElsewhere) {
  file_test::ScopedEnv env;
  for (const char* name : {"home", "config", "run", "tmp"}) fs::create_directory(m_folder / name);
  env.Set("HOME", (m_folder / "home").string());
  env.Set("XDG_CONFIG_HOME", (m_folder / "config").string());
  env.Set("XDG_RUNTIME_DIR", (m_folder / "run").string());
  env.Set("TMPDIR", (m_folder / "tmp").string());
  const fs::path in_the_way = m_folder / "config" / "quorvane";
  WriteAll(in_the_way, {'x'});

  EXPECT_TRUE(PreferencesFolder().IsEmpty());
  {
    const LStdFolders folders;
    EXPECT_TRUE(folders.Preferences().IsEmpty());
  }
  LPrefFile file;
  file.Open(kPrefFileName, LPrefFile::Mode::kWrite);
  LPrefNode group(file.Store(), "g");
  EXPECT_FALSE(group.PutString("a", "1"));
  EXPECT_NE(file.Close(), 0u);

  LPrefFile reading;
  reading.Open(kPrefFileName, LPrefFile::Mode::kRead);
  EXPECT_FALSE(reading.Problem().empty());
  EXPECT_EQ(reading.Close(), 0u);

  ASSERT_EQ(m_log.size(), 1u);
  EXPECT_NE(m_log[0].find(in_the_way.string() + " cannot be made (a name on its path is a file"), std::string::npos)
      << m_log[0];
  EXPECT_EQ(ReadAll(in_the_way), Bytes{'x'});
  for (const auto& entry : fs::recursive_directory_iterator(m_folder)) {
    EXPECT_NE(entry.path().filename(), kPrefFileName) << entry.path();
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

}  // namespace pref_file_test
