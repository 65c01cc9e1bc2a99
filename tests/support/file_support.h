// Scratch files and folders for the file tests: a temporary tree or file
// below /tmp that goes away with its owner, readers for what a test left on
// disk, and environment variables set for one test only.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "foundation/files/location.h"
#include "foundation/text/lstr.h"

namespace file_test {

// A fresh folder below /tmp, removed with everything in it afterwards.
class TempTree {
 public:
  TempTree() {
    char pattern[] = "/tmp/files-test-XXXXXX";
    if (mkdtemp(pattern)) m_root = pattern;
  }
  ~TempTree() {
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }
  const std::string& Root() const { return m_root; }
  std::string Path(const std::string& relative) const { return m_root + "/" + relative; }
  LStr Location(const std::string& relative = "") const {
    return LocationFromPath(relative.empty() ? m_root : Path(relative));
  }
  void WriteFile(const std::string& relative, const std::string& contents) const {
    std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
    std::ofstream(Path(relative), std::ios::binary) << contents;
  }

 private:
  std::string m_root;
};

// A fresh file below /tmp holding `contents`, removed afterwards.
class TempFile {
 public:
  explicit TempFile(const std::string& contents = "") {
    char pattern[] = "/tmp/streams-test-XXXXXX";
    const int fd = mkstemp(pattern);
    m_path = pattern;
    if (fd >= 0) {
      if (!contents.empty() && write(fd, contents.data(), contents.size()) < 0) m_path.clear();
      close(fd);
    }
  }
  ~TempFile() { unlink(m_path.c_str()); }
  const std::string& Path() const { return m_path; }
  LStr Location() const { return LocationFromPath(m_path); }
  std::string Contents() const {
    std::ifstream in(m_path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::string m_path;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A path in the source tree ($QUORVANE_SOURCE_DIR, which CTest sets), from
// the tree's root: "resources/Effects/Circle".
inline std::string SourcePath(const std::string& relative) {
  const char* const root = std::getenv("QUORVANE_SOURCE_DIR");
  return (std::filesystem::path(root ? root : ".") / relative).string();
}

// The bytes of a file of the source tree; a test failure when it cannot
// be read.
inline std::string ReadSourceFile(const std::string& relative) {
  std::ifstream in(SourcePath(relative), std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << relative << " (QUORVANE_SOURCE_DIR names the source tree)";
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in a folder, without its path.
inline std::set<std::string> Listing(const std::string& folder) {
  std::set<std::string> names;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    names.insert(entry.path().filename());
  }
  return names;
}

// A fresh home for an application run: <tmp>/<prefix><pid>, emptied, with
// HOME, XDG_CONFIG_HOME (its folder made) and XDG_DATA_HOME pointing into it.
inline std::filesystem::path MakeFreshHome(const std::string& prefix) {
  const std::filesystem::path home = std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()));
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(home / "config");
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  return home;
}

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
 public:
  void Set(const char* name, const std::string& value) {
    Remember(name);
    setenv(name, value.c_str(), 1);
  }
  void Unset(const char* name) {
    Remember(name);
    unsetenv(name);
  }
  ~ScopedEnv() {
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
      if (it->second) {
        setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        unsetenv(it->first.c_str());
      }
    }
  }

 private:
  void Remember(const char* name) {
    const char* old = std::getenv(name);
    m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

}  // namespace file_test
