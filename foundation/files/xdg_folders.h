// The user's standard folders and the program's own data folders, following
// the XDG base directory rules:
//   desktop, documents   XDG_DESKTOP_DIR / XDG_DOCUMENTS_DIR from
//                        $XDG_CONFIG_HOME/user-dirs.dirs ($HOME/Desktop,
//                        $HOME/Documents when absent)
//   temporary items      the private temporary folder (file_temp.h)
//   system, applications "/", /usr/share/applications
//   home                 $HOME
//   application support  $XDG_DATA_HOME/quorvane ($HOME/.local/share)
//   trash                $XDG_DATA_HOME/Trash/files, when it exists
//   preferences          $XDG_CONFIG_HOME/quorvane ($HOME/.config)
// Missing desktop, documents, support, temporary and preferences folders are
// created (0700, parents included); a folder that cannot be had takes the
// fallback location given at construction, else the temporary folder. The
// preferences folder has no stand-in: when it cannot be had it is the null
// location, and one log line says which folder and why (settings saved in a
// temporary folder would vanish at logout).
// Shared data lives in <prefix>/share/quorvane, found from /proc/self/exe,
// or in the source tree's resources/ when the program runs from its build
// tree.
// LStdFolders is built once at start-up on the main thread; reading it is
// safe from any thread afterwards.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "foundation/text/lstr.h"

enum class LStdFolder : size_t {
  kDesktop,
  kTemporary,
  kSystem,
  kApplications,
  kHome,
  kDocuments,
  kApplicationSupport,
  kTrash,
};
inline constexpr size_t kStdFolderCount = 8;

class LStdFolders {
 public:
  // The first one made becomes the application's instance.
  explicit LStdFolders(const LStr& fallback = LStr());
  ~LStdFolders();
  LStdFolders(const LStdFolders&) = delete;
  LStdFolders& operator=(const LStdFolders&) = delete;

  const LStr& Get(LStdFolder which) const noexcept { return m_folders[static_cast<size_t>(which)]; }
  const LStr& Preferences() const noexcept { return m_preferences; }

  // The application's instance, or null before start-up.
  static const LStdFolders* Instance() noexcept;

 private:
  std::array<LStr, kStdFolderCount> m_folders;
  LStr m_preferences;
};

// The folder of the application's instance, or looked up now (and created
// when missing) when there is no instance. PreferencesFolder is the null
// location when the folder cannot be had.
LStr StdFolder(LStdFolder which);
LStr PreferencesFolder();

// The value of one XDG_*_DIR line of a user-dirs.dirs text ("$HOME/" is
// replaced by `home`); empty when the key is absent or the value is not a
// path.
std::string ParseUserDirs(std::string_view text, std::string_view key, std::string_view home);

// <prefix>/share/quorvane (or the source tree's resources) joined with `name`.
LStr GetSharedSupportPath(std::string_view name);
// The documents folder joined with "Quorvane Equipments".
LStr GetSharedEquipmentsFolder();
// $XDG_DATA_HOME/quorvane/Addition/Equipments; the null location when it
// cannot be named.
LStr GetAdditionEquipmentsFolder();

// The version text of the running program, from the build.
class LBundleInfo {
 public:
  LBundleInfo() = default;
  std::string Version() const;
};
