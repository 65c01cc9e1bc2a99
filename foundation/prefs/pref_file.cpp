#include "foundation/prefs/pref_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <vector>

#include "foundation/files/file_save.h"
#include "foundation/files/location.h"
#include "foundation/log.h"
#include "foundation/text/numbers.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/files/stream.h"
#include "foundation/files/xdg_folders.h"

namespace {

constexpr uint32_t kCopyPiece = 64 * 1024;
constexpr int kMaxAsideAttempts = 100;

// The bytes of `location` appended to `out`; false when the file could not
// be read to its end.
bool CopyFile(const LStr& location, LStrm& out) {
  LForkStrm in(location, 0, 0);
  std::vector<uint8_t> piece(kCopyPiece);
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
  const LStr location = JoinPath(folder, file_name);
  if (mode == Mode::kWrite) {
    OpenForWriting(location);
  } else {
    OpenForReading(location);
  }
}

void LPrefFile::OpenForReading(const LStr& location) {
  auto file = std::make_unique<LBufForkStrm>(location, 0);
  if (ReadPrefHeader(*file)) {
    m_stream = std::move(file);
  } else {
    // No file or no header: a store over nothing, whose reads find nothing.
    m_stream = std::make_unique<LMemStrm>(std::span<const uint8_t>{});
  }
  m_store = std::make_unique<LPrefStore>(*m_stream);
}

void LPrefFile::OpenForWriting(const LStr& location) {
  m_save = std::make_unique<LFileSave>(location);
  LStrm& out = m_save->Stream();
  const std::string& path = m_save->TargetPath();
  struct stat old {};
  const bool existed = out.Error() == 0 && !path.empty() && stat(path.c_str(), &old) == 0 &&
                       S_ISREG(old.st_mode) && old.st_size > 0;
  if (existed) {
    const bool readable = CopyFile(LocationFromPath(path), out);
    if (out.Error() != 0) {
      // The copy could not be written: a store in error, never saved.
      m_store = std::make_unique<LPrefStore>(out);
      return;
    }
    if (readable) {
      out.SetPos(0);
      if (ReadPrefHeader(out)) {
        m_store = std::make_unique<LPrefStore>(out);
        if (m_store->Error() == 0 && m_store->FoundStore()) return;
        if (out.Error() != 0) return;  // our copy failed, not the file
        m_store.reset();
      }
    }
    SetAside(path);
    if (m_broken_path.empty()) {
      // The unreadable file must not be replaced while it cannot be kept.
      m_stream = std::make_unique<LMemStrm>(std::span<const uint8_t>{});
      m_store = std::make_unique<LPrefStore>(*m_stream);
      return;
    }
    out.SetPos(0);
    out.SetEOF();
  }
  WritePrefHeader(out);
  m_store = std::make_unique<LPrefStore>(out);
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
      LogLine("Preferences file " + path + " could not be read; it was kept as " + aside +
              " and new preferences were started");
      return;
    }
    if (errno != EEXIST) break;
  }
  LogLine("Preferences file " + path + " could not be read and could not be set aside; it is left as it is");
}

uint32_t LPrefFile::Close() {
  if (!m_store) return 0;
  uint32_t error = m_store->Close();
  m_store.reset();
  const bool writing = m_save != nullptr;
  if (m_save) {
    // A file opened for writing whose unreadable old file could not be set
    // aside had only an empty read-only store: its error says nothing was
    // saved.
    if (error == 0) error = m_save->Commit();
    m_save.reset();  // an uncommitted save removes its temporary file
  }
  if (m_stream) {
    m_stream->Close();
    m_stream.reset();
    // Reading has nothing to lose at close; a missing or unreadable file
    // showed as the store's error while it was open.
    if (!writing) error = 0;
  }
  return error;
}
