#include "foundation/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <utility>

#include "foundation/lock.h"

namespace {

struct LogState {
  LMutex mutex;
  int file = -1;
  std::function<void(std::string_view)> sink;
};

LogState& State() {
  static LogState state;
  return state;
}

void WriteAll(int fd, const std::string& line) {
  size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

void LogLine(std::string_view text) {
  LogState& state = State();
  LMutexLock lock(state.mutex);
  if (state.sink) {
    state.sink(text);
    return;
  }
  std::string line;
  line.reserve(text.size() + 12);
  line.append("quorvane: ").append(text).push_back('\n');
  WriteAll(STDERR_FILENO, line);
  if (state.file >= 0) WriteAll(state.file, line);
}

bool SetLogFile(const char* path) {
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  LogState& state = State();
  LMutexLock lock(state.mutex);
  if (state.file >= 0) ::close(state.file);
  state.file = fd;
  return true;
}

void SetLogSinkForTesting(std::function<void(std::string_view)> sink) {
  LogState& state = State();
  LMutexLock lock(state.mutex);
  state.sink = std::move(sink);
}
