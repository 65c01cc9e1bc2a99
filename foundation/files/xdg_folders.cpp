#include "foundation/files/xdg_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>

#include "foundation/files/file_temp.h"
#include "foundation/files/location.h"
#include "foundation/files/whole_file.h"
#include "foundation/log.h"
#include "build_paths.h"


namespace {

constexpr size_t kUserDirsLimit = 64u << 10;  // a user-dirs.dirs larger than this is not read

std::atomic<const LStdFolders*> g_instance{nullptr};

std::optional<std::string> AbsoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  if (!value || value[0] != '/') return std::nullopt;
  return std::string(value);
}

std::string HomePath() {
  if (auto home = AbsoluteEnv("HOME")) return *home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::string buffer(size > 0 ? static_cast<size_t>(size) : 16384u, '\0');
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/') {
    return found->pw_dir;
  }
  return "/";
}

std::string ConfigHome() { return AbsoluteEnv("XDG_CONFIG_HOME").value_or(HomePath() + "/.config"); }
std::string DataHome() { return AbsoluteEnv("XDG_DATA_HOME").value_or(HomePath() + "/.local/share"); }

bool IsFolder(const std::string& path) {
  struct stat item {};
  return stat(path.c_str(), &item) == 0 && S_ISDIR(item.st_mode);
}

// mkdir -p with 0700 for every folder it makes: 0, or the error that
// stopped it (ENOTDIR when a name on the way is no folder).
int MakeFolderPath(const std::string& path) {
  if (IsFolder(path)) return 0;
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    if (!prefix.empty() && mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    if (slash == std::string::npos) break;
  }
  return IsFolder(path) ? 0 : ENOTDIR;
}

bool MakeFolders(const std::string& path) { return MakeFolderPath(path) == 0; }

// The preferences folder, made when missing; the null location when it
// cannot be had, logged once for each folder and reason. Never a temporary
// stand-in: settings saved there would vanish at logout without a word.
LStr MakePreferencesFolder() {
  const std::string path = ConfigHome() + "/quorvane";
  const int error = MakeFolderPath(path);
  if (error == 0) return LocationFromPath(path);
  const std::string why = error == ENOTDIR ? "a name on its path is a file, not a folder"
                          : error == EACCES || error == EPERM ? "permission denied"
                                                              : std::generic_category().message(error);
  const std::string line = "Preferences cannot be saved: the folder " + path + " cannot be made (" + why +
                           "); the settings are kept in memory only";
  static std::mutex reported_mutex;
  static std::set<std::string> reported;
  std::lock_guard lock(reported_mutex);
  if (reported.insert(line).second) LogLine(line);
  return LStr();
}

std::string ReadSmallFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text;
  if (!in) return text;
  text.resize(kUserDirsLimit);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  // An editor's byte-order mark is no part of the first line.
  return TextFromFileBytes({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

std::string UserDir(const char* key, const char* default_name) {
  const std::string home = HomePath();
  std::string dir = ParseUserDirs(ReadSmallFile(ConfigHome() + "/user-dirs.dirs"), key, home);
  if (dir.empty()) dir = home + "/" + default_name;
  return dir;
}

std::string FolderPath(LStdFolder which, bool create) {
  auto made = [create](std::string path) -> std::string {
    if (create && !MakeFolders(path)) return {};
    return IsFolder(path) ? path : std::string();
  };
  switch (which) {
    case LStdFolder::kDesktop:
      return made(UserDir("XDG_DESKTOP_DIR", "Desktop"));
    case LStdFolder::kTemporary:
      return PrivateTempFolderPath().value_or("");
    case LStdFolder::kSystem:
      return "/";
    case LStdFolder::kApplications:
      return made("/usr/share/applications");
    case LStdFolder::kHome:
      return made(HomePath());
    case LStdFolder::kDocuments:
      return made(UserDir("XDG_DOCUMENTS_DIR", "Documents"));
    case LStdFolder::kApplicationSupport:
      return made(DataHome() + "/quorvane");
    case LStdFolder::kTrash: {
      const std::string trash = DataHome() + "/Trash/files";
      return IsFolder(trash) ? trash : std::string();
    }
  }
  return {};
}

bool IsCreatedWhenMissing(LStdFolder which) {
  return which == LStdFolder::kDesktop || which == LStdFolder::kDocuments ||
         which == LStdFolder::kApplicationSupport;
}

std::string ExecutablePath() {
  std::string buffer(4096, '\0');
  const ssize_t got = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (got <= 0 || static_cast<size_t>(got) >= buffer.size()) return {};
  buffer.resize(static_cast<size_t>(got));
  return buffer;
}

}  // namespace

std::string ParseUserDirs(std::string_view text, std::string_view key, std::string_view home) {
  size_t line_start = 0;
  while (line_start < text.size()) {
    size_t line_end = text.find('\n', line_start);
    if (line_end == std::string_view::npos) line_end = text.size();
    std::string_view line = text.substr(line_start, line_end - line_start);
    line_start = line_end + 1;

    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (!line.starts_with(key) || line.substr(key.size()).find('=') != 0) continue;
    std::string_view value = line.substr(key.size() + 1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r')) {
      value.remove_suffix(1);
    }
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
    value = value.substr(1, value.size() - 2);

    std::string path;
    if (value == "$HOME") return std::string(home);
    if (value.starts_with("$HOME/")) {
      path = home;
      value.remove_prefix(5);
    } else if (!value.starts_with('/')) {
      continue;
    }
    for (size_t i = 0; i < value.size(); ++i) {
      if (value[i] == '\\' && i + 1 < value.size()) ++i;
      path += value[i];
    }
    return path;
  }
  return {};
}

LStdFolders::LStdFolders(const LStr& fallback) {
  const LStr fallback_location = fallback.IsEmpty() ? PrivateTempFolder() : fallback;
  for (size_t i = 0; i < kStdFolderCount; ++i) {
    const auto which = static_cast<LStdFolder>(i);
    const std::string path = FolderPath(which, IsCreatedWhenMissing(which));
    if (!path.empty()) {
      m_folders[i] = LocationFromPath(path);
    } else if (which != LStdFolder::kTrash) {
      m_folders[i] = fallback_location;
    }
  }
  m_preferences = MakePreferencesFolder();

  const LStdFolders* none = nullptr;
  g_instance.compare_exchange_strong(none, this);
}

LStdFolders::~LStdFolders() {
  const LStdFolders* self = this;
  g_instance.compare_exchange_strong(self, nullptr);
}

const LStdFolders* LStdFolders::Instance() noexcept { return g_instance.load(); }

LStr StdFolder(LStdFolder which) {
  if (const LStdFolders* folders = LStdFolders::Instance()) return folders->Get(which);
  const std::string path = FolderPath(which, IsCreatedWhenMissing(which));
  return path.empty() ? PrivateTempFolder() : LocationFromPath(path);
}

LStr PreferencesFolder() {
  if (const LStdFolders* folders = LStdFolders::Instance()) return folders->Preferences();
  return MakePreferencesFolder();
}

LStr GetSharedSupportPath(std::string_view name) {
  const std::string executable = ExecutablePath();
  std::string folder;
  if (!executable.empty()) {
    const std::string exe_folder = executable.substr(0, executable.rfind('/'));
    const std::string installed = exe_folder + "/../share/quorvane";
    const std::string build_dir = QUORVANE_BINARY_DIR;
    if (IsFolder(installed)) {
      folder = installed;
    } else if (!build_dir.empty() && executable.starts_with(build_dir + "/")) {
      folder = std::string(QUORVANE_SOURCE_DIR) + "/resources";
    } else {
      folder = installed;
    }
  } else {
    folder = "/usr/share/quorvane";
  }
  LStr location = LocationFromPath(folder);
  return name.empty() ? location : JoinPath(location, name);
}

LStr GetSharedEquipmentsFolder() { return JoinPath(StdFolder(LStdFolder::kDocuments), "Quorvane Equipments"); }

LStr GetAdditionEquipmentsFolder() {
  const LStr support = StdFolder(LStdFolder::kApplicationSupport);
  if (support.IsEmpty()) return LStr();
  return JoinPath(JoinPath(support, "Addition"), "Equipments");
}

std::string LBundleInfo::Version() const { return QUORVANE_VERSION; }
