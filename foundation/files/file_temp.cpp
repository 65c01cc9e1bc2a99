#include "foundation/files/file_temp.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "foundation/files/file_ops.h"
#include "foundation/files/location.h"
#include "platform/system/clock.h"

namespace {

// Makes `path` a folder only we may enter: created 0700, or an existing one
// that is a real folder (not a link) owned by us, tightened to 0700.
bool EnsurePrivateFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat folder {};
  if (lstat(path.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode) || folder.st_uid != geteuid()) return false;
  if ((folder.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0) return false;
  return true;
}

// The mkdtemp folder of this process, removed at exit when it is empty.
class LProcessTempFolder {
 public:
  std::optional<std::string> Get() {
    std::lock_guard lock(m_mutex);
    if (m_path.empty()) {
      const char* tmpdir = std::getenv("TMPDIR");
      std::string pattern = tmpdir && tmpdir[0] == '/' ? tmpdir : "/tmp";
      pattern += "/quorvane-XXXXXX";
      if (mkdtemp(pattern.data())) m_path = pattern;
    }
    if (m_path.empty()) return std::nullopt;
    return m_path;
  }
  ~LProcessTempFolder() {
    if (!m_path.empty()) rmdir(m_path.c_str());
  }

 private:
  std::mutex m_mutex;
  std::string m_path;
};

LProcessTempFolder& ProcessTempFolder() {
  static LProcessTempFolder folder;
  return folder;
}

}  // namespace

std::optional<std::string> PrivateTempFolderPath() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
    std::string folder = runtime;
    folder += "/quorvane";
    if (EnsurePrivateFolder(folder)) return folder;
  }
  return ProcessTempFolder().Get();
}

LStr PrivateTempFolder() {
  const auto path = PrivateTempFolderPath();
  return path ? LocationFromPath(*path) : LStr();
}

// ---- Named files ----

LFileObject::LFileObject(std::string_view name, const LStr& folder)
    : m_location(JoinPath(folder.IsEmpty() ? PrivateTempFolder() : folder, name)) {}

LFileObject::~LFileObject() {
  if (m_delete_on_close) LFileDelete delete_file(m_location);
}

LTempFile::LTempFile(std::string_view name, const LStr& folder) : LFileObject(name, folder) {
  LStr location = m_location;
  MakeNumberedFileName(location, static_cast<uint32_t>(platform::MonotonicMs()));
  const LFileOp made = CreateFileWithMode(location, 2, 0600, m_descriptor);
  if (made.Result() != kFileOpDone) {
    m_error = 1;
    return;
  }
  m_location = made.Location();
  m_delete_on_close = true;
}

LTempFile::~LTempFile() {
  if (m_descriptor >= 0) close(m_descriptor);
}

// ---- Scratch storage ----

LScratchFile::LScratchFile(std::string_view purpose) {
  if (const auto folder = PrivateTempFolderPath()) {
    m_descriptor = open(folder->c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  }
  if (m_descriptor < 0) {
    const std::string name = "quorvane " + std::string(purpose);
    m_descriptor = memfd_create(name.c_str(), MFD_CLOEXEC);
  }
}

LScratchFile::~LScratchFile() {
  if (m_descriptor >= 0) close(m_descriptor);
}
