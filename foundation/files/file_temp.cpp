/*
 * Finds or makes the folders for runtime, temporary and cache data and opens the files that live
 * in them. Environment variables name the parent folders and count only when they begin with "/";
 * otherwise a fixed fallback is used. A named file splits its work between two classes: LTempFile
 * creates the file and holds the descriptor, while the base class deletes by location. Scratch
 * files are just a descriptor, opened in a folder first and in memory second. Threads share one
 * piece of state, the mkdtemp folder of the process, which a mutex guards.
 */
#include "foundation/files/file_temp.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <vector>

#include "foundation/files/file_ops.h"
#include "foundation/files/location.h"
#include "platform/system/clock.h"

namespace {

// Makes `path` a folder only we may enter: created 0700, or an existing one
// that is a real folder (not a link) owned by us, tightened to 0700.
bool EnsurePrivateFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat folder {};
  // lstat looks at the name itself, so a link to a folder fails S_ISDIR. The test has to come
  // before chmod, which would follow the link.
  if (lstat(path.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode) || folder.st_uid != geteuid()) return false;
  if ((folder.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0) return false;
  return true;
}

// Makes `path` and the folders above it (each new one 0700); true when it is
// a folder in the end.
bool MakeScratchFolders(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  // Walks the growing prefixes: "/a/b" gives "/a", then the whole path once no slash is left.
  // Starting at 1 skips the root slash.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  // EEXIST above may also have meant a plain file, so the end result is checked here. stat follows
  // links, so a link to a folder is accepted.
  struct stat folder {};
  return stat(path.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode);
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
      // mkdtemp overwrites the X's in the buffer, so `pattern` then holds the real name. After a
      // failure m_path stays empty and the next call tries again.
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

std::optional<std::string> UserRuntimeFolderPath() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') return std::string(runtime);
  const uid_t uid = geteuid();
  std::string user = std::to_string(uid);
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // The name becomes part of a path, so an empty one or one with a "/" is passed over and the
  // decimal user id stays.
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name &&
      found->pw_name[0] != '\0' && std::string_view(found->pw_name).find('/') == std::string_view::npos) {
    user = found->pw_name;
  }
  const char* tmpdir = std::getenv("TMPDIR");
  std::string folder = tmpdir && tmpdir[0] == '/' ? tmpdir : "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  folder += "/runtime-" + user;
  if (!EnsurePrivateFolder(folder)) return std::nullopt;
  return folder;
}

std::optional<std::string> PrivateTempFolderPath() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
    std::string folder = runtime;
    folder += "/quorvane";
    if (EnsurePrivateFolder(folder)) return folder;
  }
  return ProcessTempFolder().Get();
}

std::optional<std::string> CacheFolderPath() {
  std::string base;
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/') {
    base = cache;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    base = std::string(home) + "/.cache";
  } else {
    return std::nullopt;
  }
  std::string folder = base + "/quorvane";
  // The parents may be links or belong to others; the last folder alone must be private.
  if (!MakeScratchFolders(base) || !EnsurePrivateFolder(folder)) return std::nullopt;
  return folder;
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
  // The name may have changed when the first choice was taken, so the location is read back before
  // it is used for deletion.
  m_location = made.Location();
  m_delete_on_close = true;
}

LTempFile::~LTempFile() {
  // Runs before the base destructor, so the descriptor is closed before the file is deleted.
  if (m_descriptor >= 0) close(m_descriptor);
}

// ---- Scratch storage ----

LScratchFile::LScratchFile(std::string_view purpose) { Open(purpose, PrivateTempFolderPath()); }

LScratchFile::LScratchFile(std::string_view purpose, std::string_view folder_path) {
  std::string folder(folder_path);
  Open(purpose, !folder.empty() && MakeScratchFolders(folder) ? std::optional<std::string>(folder) : std::nullopt);
}

void LScratchFile::Open(std::string_view purpose, const std::optional<std::string>& folder_path) {
  if (folder_path) m_descriptor = open(folder_path->c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // Reached both when no folder was given and when the open in it failed.
  if (m_descriptor < 0) {
    const std::string name = "quorvane " + std::string(purpose);
    m_descriptor = memfd_create(name.c_str(), MFD_CLOEXEC);
    m_in_memory = m_descriptor >= 0;
  }
}

LScratchFile::~LScratchFile() {
  if (m_descriptor >= 0) close(m_descriptor);
}
