// A command run by sh whose output (stdout and stderr) the test reads line
// by line while it runs; the command is ended (SIGTERM) and reaped when the
// object goes.
// The test's thread only.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace child_test {

class Child {
 public:
  explicit Child(const std::string& command) {
    int fds[2];
    if (pipe(fds) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      dup2(fds[1], 1);
      dup2(fds[1], 2);
      close(fds[0]);
      close(fds[1]);
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    m_fd = fds[0];
  }
  ~Child() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
    }
    if (m_fd >= 0) close(m_fd);
  }
  // The next line; false at the end of the output or after `patience`
  // without a whole line.
  bool Next(std::string& line, std::chrono::milliseconds patience = std::chrono::seconds(10)) {
    line.clear();
    if (m_fd < 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd ready{m_fd, POLLIN, 0};
      if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
      char c = 0;
      if (read(m_fd, &c, 1) != 1) return false;
      if (c == '\n') return true;
      line += c;
    }
  }
  std::string Line(std::chrono::milliseconds patience = std::chrono::seconds(10)) {
    std::string line;
    Next(line, patience);
    return line;
  }
  // Sends `signal` to the command and reads nothing.
  void Signal(int signal) {
    if (m_pid > 0) kill(m_pid, signal);
  }
  // Asks the command to end (SIGINT: a capture tool then writes what it
  // took and says how much) and reads on to the line holding `last`; false
  // when that line does not come. A capture stopped this way holds what the
  // test waited for, however slowly the machine started the tool.
  bool Interrupt(const std::string& last, std::string& line,
                 std::chrono::milliseconds patience = std::chrono::seconds(60)) {
    if (m_pid > 0) kill(m_pid, SIGINT);
    while (Next(line, patience)) {
      if (line.find(last) != std::string::npos) return true;
    }
    return false;
  }

 private:
  pid_t m_pid = -1;
  int m_fd = -1;
};

}  // namespace child_test
