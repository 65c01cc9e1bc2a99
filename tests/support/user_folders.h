// Every test program runs with a home, configuration, data, cache, state and
// runtime folder of its own, inside the suite's temporary folder
// ($TEST_TMPDIR, else $TMPDIR or /tmp): whatever the code under test writes
// to the user's folders (preferences, equipment, recordings' scratch files,
// the running copy's socket) stays there, and two programs running at once
// never meet in them. The folder is removed when the program ends. A test
// that needs other folders sets them itself (ScopedEnv, MakeFreshHome).
// Called first in main, before any thread or QApplication reads them.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace testutil {

class PrivateUserFolders {
 public:
  PrivateUserFolders() {
    // A child the test started as another user may not write to the run's
    // folder: it takes its own in the system's temporary folder.
    std::string made;
    const char* const candidates[] = {std::getenv("TEST_TMPDIR"), std::getenv("TMPDIR"), "/tmp"};
    for (const char* candidate : candidates) {
      if (!candidate || candidate[0] != '/') continue;
      std::string pattern = std::string(candidate) + "/qv-user-XXXXXX";
      if (mkdtemp(pattern.data())) {
        made = pattern;
        break;
      }
    }
    if (made.empty()) {
      std::perror("cannot make the test's user folders");
      std::exit(1);
    }
    m_root = made;
    const struct {
      const char* variable;
      const char* folder;
    } kFolders[] = {
        {"HOME", "home"},           {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},
        {"XDG_CACHE_HOME", "cache"}, {"XDG_STATE_HOME", "state"},   {"XDG_RUNTIME_DIR", "runtime"},
    };
    for (const auto& [variable, folder] : kFolders) {
      const std::filesystem::path path = m_root / folder;
      std::error_code error;
      std::filesystem::create_directory(path, error);
      // The runtime folder is private, as the desktop's own is.
      if (error || ::chmod(path.c_str(), 0700) != 0) {
        std::fprintf(stderr, "cannot make %s\n", path.c_str());
        std::exit(1);
      }
      setenv(variable, path.c_str(), 1);
    }
  }
  ~PrivateUserFolders() {
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }
  PrivateUserFolders(const PrivateUserFolders&) = delete;
  PrivateUserFolders& operator=(const PrivateUserFolders&) = delete;

 private:
  std::filesystem::path m_root;
};

}  // namespace testutil
