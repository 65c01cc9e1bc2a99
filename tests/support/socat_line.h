// socat's pty pair qvA/qvB behind a fake sysfs tree, so that the serial
// port list names them and a registry entry opens qvA by its tty name; the
// far side qvB is read by the test. Stopping socat hangs both lines up (like
// pulling a USB adapter), starting it again brings them back.
// The test's (or benchmark's) thread only.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/serial/serial_enum.h"
#include "tests/support/socket_support.h"

namespace serctlr_test {

class SocatLine {
 public:
  SocatLine() {
    char pattern[] = "/tmp/quorvane-serctlr-XXXXXX";
    m_folder = mkdtemp(pattern);
    for (const char* name : {"qvA", "qvB"}) {
      std::filesystem::create_directories(m_folder + "/sys/" + name + "/device");
    }
    SetSerialRootsForTesting(m_folder + "/sys", m_folder);
  }
  ~SocatLine() {
    Stop();
    SetSerialRootsForTesting("", "");
    std::filesystem::remove_all(m_folder);
  }
  SocatLine(const SocatLine&) = delete;
  SocatLine& operator=(const SocatLine&) = delete;

  std::string Folder() const { return m_folder; }
  std::string Far() const { return m_folder + "/qvB"; }
  bool Start() {
    m_pid = fork();
    if (m_pid == 0) {
      const std::string a = "pty,raw,echo=0,link=" + m_folder + "/qvA";
      const std::string b = "pty,raw,echo=0,link=" + Far();
      execlp("socat", "socat", a.c_str(), b.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return m_pid > 0 && testutil::WaitUntil([&] {
             return std::filesystem::exists(m_folder + "/qvA") && std::filesystem::exists(Far());
           });
  }
  void Stop() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    testutil::WaitChild(m_pid);
    m_pid = -1;
  }

 private:
  std::string m_folder;
  pid_t m_pid = -1;
};

inline bool HaveSocat() { return std::system("command -v socat >/dev/null 2>&1") == 0; }

// Reads the far side until `count` bytes came (a few seconds at most).
inline std::string ReadFar(int fd, size_t count) {
  std::string got;
  testutil::WaitUntil([&] {
    char buffer[256];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) got.append(buffer, static_cast<size_t>(n));
    return got.size() >= count;
  });
  return got;
}

}  // namespace serctlr_test
