// ALSA configuration of a test's own: a private HOME holding an .asoundrc, so
// that capture devices can be defined without a sound card (a "file" PCM
// reads its samples from a file the test wrote; its "null" slave gives the
// timing). ALSA reads the configuration again when the helper is made and
// when it goes. Main thread of the test, before any device is opened.
#pragma once

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace engine_test {

class PrivateAlsa {
 public:
  explicit PrivateAlsa(const std::string& pcms) {
    m_dir = std::filesystem::path(::testing::TempDir()) / ("alsa_" + std::to_string(getpid()));
    std::filesystem::create_directories(m_dir);
    std::ofstream(m_dir / ".asoundrc") << pcms;
    const char* home = std::getenv("HOME");
    m_saved_home = home ? home : "";
    setenv("HOME", m_dir.c_str(), 1);
    snd_config_update_free_global();  // read again, with our file
  }
  ~PrivateAlsa() {
    setenv("HOME", m_saved_home.c_str(), 1);
    snd_config_update_free_global();
    std::filesystem::remove_all(m_dir);
  }
  PrivateAlsa(const PrivateAlsa&) = delete;
  PrivateAlsa& operator=(const PrivateAlsa&) = delete;
  std::filesystem::path Path(const char* name) const { return m_dir / name; }

  // A capture PCM `name` reading raw samples (16-bit signed little-endian
  // mono at 48 kHz, the format asked for) from `infile`.
  static std::string FilePcm(const std::string& name, const std::filesystem::path& infile) {
    return "pcm." + name + " {\n type file\n slave.pcm \"null\"\n file \"/dev/null\"\n infile \"" + infile.string() +
           "\"\n format \"raw\"\n hint { show on description \"Timecode file\" }\n}\n";
  }

 private:
  std::filesystem::path m_dir;
  std::string m_saved_home;
};

}  // namespace engine_test
