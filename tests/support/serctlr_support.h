// Serial controller test helpers: a pseudo-terminal whose far side the test
// reads (the port opens the near side by its path), and a rig that moves the
// manual clock one millisecond at a time, running the worker's turn, the
// events noted for the main thread and the main thread's due timers, as the
// application would; and socat's pty pair qvA/qvB behind a fake sysfs tree,
// so that the serial port list names them.
// The test's thread only.
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/serial/serial_enum.h"
#include "tests/support/manual_host.h"
#include "tests/support/module_support.h"
#include "tests/support/socket_support.h"

namespace serctlr_test {

struct Pty {
  int master = -1;
  std::string path;
  Pty() {
    int slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
    path = name;
    close(slave);  // only the port holds the near side
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  }
  ~Pty() {
    if (master >= 0) close(master);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  // What has arrived on the far side so far.
  std::string Drain() {
    std::string got;
    char buffer[4096];
    ssize_t n;
    while ((n = read(master, buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<size_t>(n));
    return got;
  }
  // Waits (real time, at most two seconds) until `count` bytes have arrived
  // in all; the line discipline hands bytes over a moment after the write.
  std::string Expect(size_t count) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
      got += Drain();
      if (got.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return got;
  }
  // What arrives within a short real-time moment (nothing, when the test
  // expects silence).
  std::string Quiet() {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return Drain();
  }
};

struct Rig {
  engine_test::ManualHost host;
  // ms of the worker and the main thread together.
  void Advance(uint32_t ms) {
    for (uint32_t i = 0; i < ms; ++i) {
      host.Advance(1);
      Settle();
    }
  }
  // What is due now, without time passing.
  void Settle() {
    host.RunTurn();
    host.DeliverEvents();
    module_test::RunDueTimers();
  }
};

namespace fs = std::filesystem;

// socat's pty pair behind a fake sysfs tree: the registry names the port by
// its tty name, as a user picks it from the list.
class SocatLine {
 public:
  SocatLine() {
    char pattern[] = "/tmp/quorvane-serctlr-XXXXXX";
    m_folder = mkdtemp(pattern);
    for (const char* name : {"qvA", "qvB"}) {
      fs::create_directories(m_folder + "/sys/" + name + "/device");
    }
    SetSerialRootsForTesting(m_folder + "/sys", m_folder);
  }
  ~SocatLine() {
    Stop();
    SetSerialRootsForTesting("", "");
    fs::remove_all(m_folder);
  }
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
    return m_pid > 0 && testutil::WaitUntil([&] { return fs::exists(m_folder + "/qvA") && fs::exists(Far()); });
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

// Reads the far side until `count` bytes came (two seconds at most).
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
