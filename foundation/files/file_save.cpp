#include "foundation/files/file_save.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "foundation/files/location.h"

namespace {

constexpr int kMaxLinkHops = 40;     // as the kernel's own limit on a path's links
constexpr int kMaxNameAttempts = 100;

// Follows symbolic links until a non-link (or a missing name, for a new
// file); empty for a link loop or an unreadable link.
std::string ResolveLinks(std::string path) {
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat item {};
    if (lstat(path.c_str(), &item) != 0 || !S_ISLNK(item.st_mode)) return path;
    std::string target(4096, '\0');
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<size_t>(length) >= target.size()) return {};
    target.resize(static_cast<size_t>(length));
    if (!target.starts_with('/')) target = path.substr(0, path.rfind('/') + 1) + target;
    path = std::move(target);
  }
  return {};
}

// "<name>.tmp-XXXXXX" beside the target; the name part is cut so that the
// temporary name stays within the file system's limit even when the
// target's own name is close to it.
std::string TempPathFor(const std::string& target, const std::string& suffix) {
  constexpr size_t kNameLimit = NAME_MAX;
  const size_t slash = target.rfind('/');
  const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  const std::string tail = ".tmp-" + suffix;
  const size_t kept = std::min(target.size() - name_start, kNameLimit - tail.size());
  return target.substr(0, name_start + kept) + tail;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string RandomSuffix() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char noise[6] = {};
  if (getrandom(noise, sizeof noise, 0) != static_cast<ssize_t>(sizeof noise)) {
    const auto fallback = static_cast<unsigned>(getpid()) ^ static_cast<unsigned>(reinterpret_cast<uintptr_t>(&noise));
    for (size_t i = 0; i < sizeof noise; ++i) noise[i] = static_cast<unsigned char>(fallback >> (i * 5));
  }
  std::string suffix;
  for (const unsigned char byte : noise) suffix += kLetters[byte % (sizeof kLetters - 1)];
  return suffix;
}

enum class Swap { kFailed, kExchanged, kRenamed };

// Puts the temporary file in the target's place. An old regular file is
// exchanged with it, so the old file stays whole under the temporary name
// until the save is known to have reached the disk; where the file system
// cannot exchange, or there is no old file, a plain rename. A target that
// exists but is no regular file (a folder, FIFO, socket or device) is never
// replaced.
Swap SwapIn(const std::string& temp, const std::string& target) {
  struct stat old {};
  if (lstat(target.c_str(), &old) == 0) {
    if (!S_ISREG(old.st_mode)) return Swap::kFailed;
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
      return Swap::kExchanged;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return Swap::kFailed;
  } else if (errno != ENOENT) {
    return Swap::kFailed;
  }
  return rename(temp.c_str(), target.c_str()) == 0 ? Swap::kRenamed : Swap::kFailed;
}

// Makes a rename in the folder durable. False when the folder's sync fails;
// a folder that cannot be opened or a file system that cannot sync folders
// counts as done.
bool SyncFolder(const std::string& folder_path) {
  const int folder = open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return true;
  const bool synced =
      fsync(folder) == 0 || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP;
  close(folder);
  return synced;
}

}  // namespace

LFileSave::LFileSave(const LStr& location) {
  if (const auto path = LocationToPath(location); path && !path->ends_with('/')) m_target = ResolveLinks(*path);
  if (!m_target.empty()) {
    for (int attempt = 0; attempt < kMaxNameAttempts && m_descriptor < 0; ++attempt) {
      m_temp_path = TempPathFor(m_target, RandomSuffix());
      m_descriptor = open(m_temp_path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (m_descriptor < 0 && errno != EEXIST) break;
    }
    if (m_descriptor < 0) {
      m_temp_path.clear();
    } else if (struct stat old {}; stat(m_target.c_str(), &old) == 0) {
      // The owner keeps the right to read what is saved: a file nobody can
      // read back would lose everything in it at the next open.
      fchmod(m_descriptor, (old.st_mode & 07777) | S_IRUSR);
    }
  }
  m_stream = std::make_unique<LBufForkStrm>(m_descriptor, LStrm::kReadWrite);
}

LFileSave::~LFileSave() { Discard(); }

void LFileSave::Discard() {
  if (m_stream) m_stream->Close();
  if (m_descriptor >= 0) {
    close(m_descriptor);
    m_descriptor = -1;
  }
  if (!m_temp_path.empty()) {
    unlink(m_temp_path.c_str());
    m_temp_path.clear();
  }
}

uint32_t LFileSave::Commit() {
  uint32_t error = m_stream->Close();
  if (error == 0 && m_descriptor < 0) error = LStrm::kOpenFailed;
  if (error == 0 && fsync(m_descriptor) != 0) error = LStrm::kWriteFailed;
  if (m_descriptor >= 0) {
    if (close(m_descriptor) != 0 && error == 0 && errno != EINTR) error = LStrm::kWriteFailed;
    m_descriptor = -1;
  }
  const Swap swap = error == 0 ? SwapIn(m_temp_path, m_target) : Swap::kFailed;
  if (swap == Swap::kFailed) {
    Discard();
    return error != 0 ? error : LStrm::kWriteFailed;
  }
  if (swap == Swap::kRenamed) m_temp_path.clear();
  if (!SyncFolder(FolderOf(m_target))) {
    // The new name may not be on disk: put the old file back, so that a
    // failed save leaves it as it was.
    if (swap == Swap::kExchanged &&
        renameat2(AT_FDCWD, m_temp_path.c_str(), AT_FDCWD, m_target.c_str(),
                  RENAME_EXCHANGE) != 0) {
      m_temp_path.clear();  // the old file lives on under the temporary name: keep it
    }
    Discard();
    return LStrm::kWriteFailed;
  }
  // The old file, now under the temporary name, has served its turn.
  if (swap == Swap::kExchanged) unlink(m_temp_path.c_str());
  m_temp_path.clear();
  return 0;
}
