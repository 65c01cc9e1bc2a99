#include "foundation/prefs/pref_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <map>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "foundation/files/file_save.h"
#include "foundation/files/location.h"
#include "foundation/log.h"
#include "foundation/text/numbers.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/files/stream.h"
#include "foundation/files/xdg_folders.h"

namespace {

constexpr uint32_t kFileCopyPiece = 64 * 1024;
constexpr int kMaxAsideAttempts = 100;

// What stands at the preferences file's path.
enum class LOldFile {
  kMissing,
  kReadable,     // a regular file, open for reading
  kFifoOrSocket, // no preferences file: set aside like a damaged one
  kNotAFile,     // a folder or a device: left alone
  kUnopenable,   // there, but it cannot be opened (permission denied, ...)
};

// The file found at a path; owns the descriptor it opened.
class LFoundFile {
 public:
  explicit LFoundFile(const std::string& path);
  ~LFoundFile() {
    if (m_descriptor >= 0) close(m_descriptor);
  }
  LFoundFile(const LFoundFile&) = delete;
  LFoundFile& operator=(const LFoundFile&) = delete;

  LOldFile Kind() const noexcept { return m_kind; }
  uint64_t Size() const noexcept { return m_size; }
  int Descriptor() const noexcept { return m_descriptor; }
  int Release() noexcept { return std::exchange(m_descriptor, -1); }
  // Why it cannot be read; empty for a missing or readable file.
  const std::string& Problem() const noexcept { return m_problem; }

 private:
  void Classify(mode_t mode);

  LOldFile m_kind = LOldFile::kMissing;
  uint64_t m_size = 0;
  int m_descriptor = -1;
  std::string m_problem;
};

std::string ErrorText(int error) {
  if (error == EACCES || error == EPERM) return "permission denied";
  return std::generic_category().message(error);
}

LFoundFile::LFoundFile(const std::string& path) {
  if (path.empty()) return;
  struct stat item {};
  if (stat(path.c_str(), &item) != 0) {
    if (errno == ENOENT) return;
    m_kind = LOldFile::kUnopenable;
    m_problem = ErrorText(errno);
    return;
  }
  Classify(item.st_mode);
  if (m_kind != LOldFile::kReadable) return;
  // O_NONBLOCK: a FIFO put there since the stat must not block the open.
  m_descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (m_descriptor < 0) {
    m_kind = LOldFile::kUnopenable;
    m_problem = ErrorText(errno);
    return;
  }
  if (fstat(m_descriptor, &item) != 0) {
    m_kind = LOldFile::kUnopenable;
    m_problem = ErrorText(errno);
    return;
  }
  Classify(item.st_mode);
  m_size = static_cast<uint64_t>(item.st_size);
}

void LFoundFile::Classify(mode_t mode) {
  if (S_ISREG(mode)) {
    m_kind = LOldFile::kReadable;
  } else if (S_ISFIFO(mode) || S_ISSOCK(mode)) {
    m_kind = LOldFile::kFifoOrSocket;
    m_problem = S_ISFIFO(mode) ? "it is a FIFO, not a regular file" : "it is a socket, not a regular file";
  } else {
    m_kind = LOldFile::kNotAFile;
    m_problem = S_ISDIR(mode) ? "it is a folder, not a regular file" : "it is a device, not a regular file";
  }
}

// The bytes of an open file appended to `out`; false when the file could not
// be read to its end.
bool CopyFile(int descriptor, LStrm& out) {
  LForkStrm in(descriptor, 0);
  std::vector<uint8_t> piece(kFileCopyPiece);
  for (;;) {
    const uint64_t got = in.Read(piece);
    if (got == 0) break;
    out.Write({piece.data(), static_cast<size_t>(got)});
    if (out.Error() != 0) return true;  // the caller sees the write error
  }
  return in.Error() == 0;
}

// Renames without replacing an existing file.
bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag: check, then rename.
  struct stat taken {};
  if (lstat(to.c_str(), &taken) == 0 || errno != ENOENT) return false;
  return rename(from.c_str(), to.c_str()) == 0;
}

std::string TodayText() {
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  char text[16] = "undated";
  if (localtime_r(&now, &local)) std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

// The head every line about an unreadable file starts with.
std::string ProblemLine(const std::string& path, const std::string& problem) {
  return "Preferences file " + path + " could not be read: " + problem;
}

// The lines already logged about each file: a file that stays unreadable is
// reported once, not at every open, until it is read or replaced again.
std::map<std::string, std::set<std::string>>& ReportedLines() {
  static std::map<std::string, std::set<std::string>> reported;
  return reported;
}

void LogOnce(const std::string& path, const std::string& line) {
  if (ReportedLines()[path].insert(line).second) LogLine(line);
}

void ForgetReports(const std::string& path) { ReportedLines().erase(path); }

}  // namespace

bool ReadPrefHeader(LStrm& stream) {
  uint8_t header[LPrefFile::kHeaderSize] = {};
  if (stream.Read(header) != sizeof header) return false;
  return header[0] == 'P' && header[1] == 'R' && header[2] == 'E' && header[3] == 'F' && header[4] == 0 &&
         header[5] == 0 && header[6] == 0 && header[7] == 0;
}

void WritePrefHeader(LStrm& stream) {
  static constexpr uint8_t kHeader[LPrefFile::kHeaderSize] = {'P', 'R', 'E', 'F', 0, 0, 0, 0};
  stream.Write(kHeader);
}

LPrefFile::LPrefFile() = default;

LPrefFile::~LPrefFile() { Close(); }

void LPrefFile::Open(std::string_view file_name, Mode mode) {
  OpenIn(PreferencesFolder(), file_name, mode);
}

void LPrefFile::OpenIn(const LStr& folder, std::string_view file_name, Mode mode) {
  Close();
  m_broken_path.clear();
  m_problem.clear();
  if (folder.IsEmpty()) {
    // No preferences folder could be had; its lookup logged where and why.
    m_problem = "there is no preferences folder";
    if (mode == Mode::kWrite) {
      Refuse();
    } else {
      m_stream = std::make_unique<LMemStrm>(std::span<const uint8_t>{});
      m_store = std::make_unique<LPrefStore>(*m_stream);
    }
    return;
  }
  const LStr location = JoinPath(folder, file_name);
  if (mode == Mode::kWrite) {
    OpenForWriting(location);
  } else {
    OpenForReading(location);
  }
}

void LPrefFile::OpenForReading(const LStr& location) {
  const std::string path = LocationToPath(location).value_or("");
  LFoundFile found(path);
  m_problem = found.Problem();
  if (found.Kind() == LOldFile::kReadable) {
    m_descriptor = found.Release();
    auto file = std::make_unique<LBufForkStrm>(m_descriptor, 0);
    if (ReadPrefHeader(*file)) {
      m_stream = std::move(file);
      m_store = std::make_unique<LPrefStore>(*m_stream);
      if (m_store->Error() != 0 || !m_store->FoundStore()) m_problem = "its store is damaged";
    } else if (found.Size() != 0) {
      m_problem = "it has no preferences header";  // an empty file holds nothing to lose
    }
  }
  if (!m_store) {
    // No file, or none that can be read: a store over nothing, whose reads
    // find nothing.
    m_stream = std::make_unique<LMemStrm>(std::span<const uint8_t>{});
    m_store = std::make_unique<LPrefStore>(*m_stream);
  }
  if (m_problem.empty()) {
    ForgetReports(path);
  } else {
    LogOnce(path, ProblemLine(path, m_problem) + "; the settings start from their defaults");
  }
}

void LPrefFile::OpenForWriting(const LStr& location) {
  m_save = std::make_unique<LFileSave>(location);
  LStrm& out = m_save->Stream();
  const std::string& path = m_save->TargetPath();
  if (out.Error() != 0) {
    // No copy could be made: a store in error, never saved.
    m_store = std::make_unique<LPrefStore>(out);
    return;
  }
  LFoundFile found(path);
  m_problem = found.Problem();
  switch (found.Kind()) {
    case LOldFile::kMissing:
      break;
    case LOldFile::kUnopenable:
    case LOldFile::kNotAFile:
      // No damage: whoever can read it still finds every setting.
      LogOnce(path, ProblemLine(path, m_problem) + "; it is left as it is and the settings are not saved");
      Refuse();
      return;
    case LOldFile::kFifoOrSocket:
      SetAside(path);
      if (m_broken_path.empty()) {
        Refuse();
        return;
      }
      break;
    case LOldFile::kReadable: {
      if (found.Size() == 0) break;  // nothing to keep
      const bool read_whole = CopyFile(found.Descriptor(), out);
      // Going back to the start writes out what the copy still buffers: a
      // full disk shows here, after the last block, or not before reading.
      out.SetPos(0);
      if (out.Error() != 0) {
        // The copy could not be written: a store in error, never saved, and
        // the old file stays as it is (it is not to blame).
        m_problem.clear();
        m_store = std::make_unique<LPrefStore>(out);
        return;
      }
      if (!read_whole) {
        m_problem = "a read failed";
      } else if (!ReadPrefHeader(out)) {
        m_problem = "it has no preferences header";
      } else {
        m_store = std::make_unique<LPrefStore>(out);
        if (m_store->Error() == 0 && m_store->FoundStore()) {
          ForgetReports(path);
          return;
        }
        if (out.Error() != 0) return;  // our copy failed, not the file
        m_store.reset();
        m_problem = "its store is damaged";
      }
      SetAside(path);
      if (m_broken_path.empty()) {
        // The unreadable file must not be replaced while it cannot be kept.
        Refuse();
        return;
      }
      out.SetPos(0);
      out.SetEOF();
      break;
    }
  }
  if (m_problem.empty()) ForgetReports(path);
  WritePrefHeader(out);
  m_store = std::make_unique<LPrefStore>(out);
}

void LPrefFile::Refuse() {
  m_save.reset();  // an uncommitted save removes its temporary file
  m_stream = std::make_unique<LMemStrm>(std::span<const uint8_t>{});
  m_store = std::make_unique<LPrefStore>(*m_stream);
  m_refused = true;
}

void LPrefFile::SetAside(const std::string& path) {
  const std::string base = path + ".broken-" + TodayText();
  for (int attempt = 1; attempt <= kMaxAsideAttempts; ++attempt) {
    std::string aside = base;
    if (attempt > 1) {
      aside += '-';
      aside += FormatLong(attempt).View();
    }
    if (RenameNoReplace(path, aside)) {
      m_broken_path = aside;
      ForgetReports(path);
      LogLine(ProblemLine(path, m_problem) + "; it was kept as " + aside + " and new preferences were started");
      return;
    }
    if (errno != EEXIST) break;
  }
  LogOnce(path, ProblemLine(path, m_problem) +
                    ", and it could not be set aside; it is left as it is and the settings are not saved");
}

uint32_t LPrefFile::Close() {
  if (!m_store) return 0;
  uint32_t error = m_store->Close();
  m_store.reset();
  if (m_save) {
    if (error == 0) error = m_save->Commit();
    m_save.reset();  // an uncommitted save removes its temporary file
  } else {
    // Reading has nothing to lose at close; a missing or unreadable file
    // showed as the store's error and Problem() while it was open.
    error = 0;
  }
  if (m_stream) {
    m_stream->Close();
    m_stream.reset();
  }
  if (m_descriptor >= 0) {
    close(m_descriptor);
    m_descriptor = -1;
  }
  if (m_refused) {
    // A refused write had only an empty store: nothing was saved.
    m_refused = false;
    error = LStrm::kOpenFailed;
  }
  return error;
}
