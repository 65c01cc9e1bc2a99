/*
 * Decides at start-up whether this process becomes the serving copy or passes its documents to the
 * one that holds the lock, then takes documents from later starts. Claim tries the flock in a
 * loop: the winner binds the socket and keeps it in m_listen_fd, a loser goes through SendRequest
 * until it gets an answer, a stop or the deadline. Serve needs that descriptor, so it does nothing
 * before a Claim that listens. From then on the event loop calls Accept, Read and DropExpired,
 * which share m_connections. EncodeRequest and DecodeRequest are two ends of one format and must
 * change together.
 */
#include "app/running_copy.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "foundation/files/location.h"
#include "platform/system/clock.h"

namespace {

constexpr std::string_view kRequestMagic = "QVOPEN1";
constexpr int kRetryMs = 20;  // between tries while the other copy starts or ends

using Clock = std::chrono::steady_clock;

// Closes a descriptor when it goes, unless released.
class OwnedFd {
 public:
  explicit OwnedFd(int fd) noexcept : m_fd(fd) {}
  ~OwnedFd() {
    if (m_fd >= 0) close(m_fd);
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  int Get() const noexcept { return m_fd; }
  // Leaves -1 behind, so the destructor closes nothing and the caller owns the descriptor.
  int Release() noexcept { return std::exchange(m_fd, -1); }

 private:
  int m_fd;
};

// Milliseconds left for poll, cut to 0 once the deadline has passed, because poll takes a negative
// timeout as "wait forever". The cast drops fractions, so 0.9 ms left already counts as 0.
int MsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60 * 60 * 1000));
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  // Equal length is refused too: one byte must remain for the terminating zero that the cleared
  // address supplies.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

enum class Wait { kReady, kTimedOut, kStopped };

// Waits until `fd` is ready for `events` (no descriptor: only waits), the
// deadline passes, or `stop_fd` turns readable, which wins.
Wait WaitFor(int fd, short events, Clock::time_point deadline, int stop_fd) {
  for (;;) {
    // poll skips a negative descriptor and leaves its revents at 0, so either entry may be -1.
    pollfd fds[2] = {{fd, events, 0}, {stop_fd, POLLIN, 0}};
    const int ready = poll(fds, 2, MsUntil(deadline));
    // A signal restarts the wait with the timeout worked out afresh, so interruptions do not
    // extend the deadline.
    if (ready < 0 && errno == EINTR) continue;
    if (fds[1].revents != 0) return Wait::kStopped;
    // An error or hang-up on fd counts as ready too; the caller's next send or recv then reports
    // it. A poll failure other than EINTR ends as kTimedOut.
    return ready > 0 ? Wait::kReady : Wait::kTimedOut;
  }
}

enum class Answer { kTaken, kNone, kStopped };

// kTaken when the copy at `socket_path` answered kAnswerOk to `request`;
// kNone when there is nobody to ask yet, the answer did not come before
// `deadline`, or the copy closed without one (it is ending); kStopped as
// soon as `stop_fd` turns readable.
Answer SendRequest(const std::string& socket_path, const std::string& request, Clock::time_point deadline,
                   int stop_fd) {
  sockaddr_un address{};
  if (!FillAddress(socket_path, address)) return Answer::kNone;
  // Non-blocking: a copy that stopped with its backlog full does not hold
  // the connect.
  OwnedFd socket_fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (socket_fd.Get() < 0) return Answer::kNone;
  // Fails at once when the socket file is missing or nobody listens on it; Claim treats that as a
  // copy still starting or ending and tries again.
  if (connect(socket_fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return Answer::kNone;
  size_t sent = 0;
  while (sent < request.size()) {
    const Wait writable = WaitFor(socket_fd.Get(), POLLOUT, deadline, stop_fd);
    if (writable == Wait::kStopped) return Answer::kStopped;
    if (writable == Wait::kTimedOut) return Answer::kNone;
    // MSG_NOSIGNAL turns a peer that closed into an EPIPE error; without it SIGPIPE could end this
    // process. A partial send only advances the offset.
    const ssize_t n = send(socket_fd.Get(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return Answer::kNone;
    sent += static_cast<size_t>(n);
  }
  // The end of stream marks the request as complete: Read decodes nothing until its recv returns
  // 0, so without this both sides would wait.
  shutdown(socket_fd.Get(), SHUT_WR);
  for (;;) {
    const Wait readable = WaitFor(socket_fd.Get(), POLLIN, deadline, stop_fd);
    if (readable == Wait::kStopped) return Answer::kStopped;
    if (readable == Wait::kTimedOut) return Answer::kNone;
    uint8_t answer = 0;
    const ssize_t n = recv(socket_fd.Get(), &answer, 1, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return n == 1 && answer == CRunningCopy::kAnswerOk ? Answer::kTaken : Answer::kNone;
  }
}

// `path` made absolute against the current folder; empty when it cannot be.
std::string Absolute(const std::string& path) {
  std::optional<std::string> made = LocationToPath(LocationFromPath(path));
  return made ? std::move(*made) : std::string();
}

}  // namespace

CRunningCopy::~CRunningCopy() {
  StopServing();
  // Closing the descriptor drops the flock. The lock file stays on disk, so that later starts lock
  // the same file.
  if (m_lock_fd >= 0) close(m_lock_fd);
}

std::string CRunningCopy::CurrentDisplay() {
  if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); wayland && *wayland) return wayland;
  const char* x = std::getenv("DISPLAY");
  if (!x || !*x) return {};
  std::string display = x;
  // ":0.0" and ":0" are one display: its screens share a copy.
  const size_t colon = display.rfind(':');
  // Only a dot after the last colon can start a screen number, so dots in a host name stay:
  // "box.lan:10.0" becomes "box.lan:10".
  const size_t dot = colon == std::string::npos ? std::string::npos : display.find('.', colon);
  if (dot != std::string::npos && dot + 1 < display.size() &&
      std::all_of(display.begin() + static_cast<std::ptrdiff_t>(dot) + 1, display.end(),
                  [](char c) { return c >= '0' && c <= '9'; })) {
    display.erase(dot);
  }
  return display;
}

std::string CRunningCopy::BaseName(std::string_view display) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string name = "quorvane";
  if (display.empty()) return name;
  name += '-';
  for (const char c : display) {
    // Unsigned, so that byte >> 4 stays within 0 to 15 as an index for bytes above 0x7F as well.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
        byte == '.' || byte == '_' || byte == '-') {
      name += c;
    } else {
      // ":0" gives "quorvane-%3A0". Encoding '/' keeps the name a single path component, and
      // encoding '%' itself keeps two different displays from sharing a name.
      name += '%';
      name += kHex[byte >> 4];
      name += kHex[byte & 0xf];
    }
  }
  return name;
}

std::string CRunningCopy::EncodeRequest(std::span<const std::string> paths) {
  std::string request(kRequestMagic);
  request += '\0';
  for (const std::string& path : paths) {
    // A NUL inside a path would read back as two entries, so such a path is left out as well. With
    // no paths left the request is still valid: the magic and its NUL, 8 bytes.
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) continue;
    request += path;
    request += '\0';
  }
  return request;
}

bool CRunningCopy::DecodeRequest(std::string_view bytes, std::vector<std::string>& paths) {
  paths.clear();
  // The <= makes sure the byte after the magic exists before it is read.
  if (bytes.size() <= kRequestMagic.size() || bytes.substr(0, kRequestMagic.size()) != kRequestMagic ||
      bytes[kRequestMagic.size()] != '\0')
    return false;
  std::string_view rest = bytes.substr(kRequestMagic.size() + 1);
  // The loop below relies on this check: with a NUL at the end, find always succeeds. Otherwise
  // end + 1 would wrap to 0 and the loop would never advance.
  if (!rest.empty() && rest.back() != '\0') return false;  // cut short
  while (!rest.empty()) {
    const size_t end = rest.find('\0');
    const std::string_view path = rest.substr(0, end);
    if (!path.empty() && path.front() == '/') paths.emplace_back(path);
    rest.remove_prefix(end + 1);
  }
  return true;
}

CRunningCopy::Start CRunningCopy::Claim(std::string_view runtime_folder, std::string_view display,
                                        std::span<const std::string> paths, std::string& error, int stop_fd) {
  // An object that already holds the lock keeps it; a second call changes nothing.
  if (runtime_folder.empty() || m_lock_fd >= 0) return Start::kRunHere;
  const std::string base = std::string(runtime_folder) + "/" + BaseName(display);
  const std::string lock_path = base + ".lock";
  const std::string socket_path = base + ".sock";
  sockaddr_un address{};
  if (!FillAddress(socket_path, address)) return Start::kRunHere;

  std::vector<std::string> absolute;
  for (const std::string& path : paths) {
    std::string made = Absolute(path);
    if (!made.empty()) absolute.push_back(std::move(made));
  }
  const std::string request = EncodeRequest(absolute);

  // One deadline covers all the tries, including the sending and the wait for an answer inside
  // each.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kHandOverWaitMs);
  for (;;) {
    OwnedFd lock_fd(open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (lock_fd.Get() < 0) {
      error = "Cannot open " + lock_path + ": " + std::strerror(errno) + "; this copy runs without it";
      return Start::kRunHere;
    }
    if (flock(lock_fd.Get(), LOCK_EX | LOCK_NB) == 0) {
      // The member takes the lock before the socket is set up, so this copy keeps it even when
      // listening fails. IsServing is then false although the result is kRunHere.
      m_lock_fd = lock_fd.Release();
      // A socket left by a copy that died goes: the lock says none runs.
      unlink(socket_path.c_str());
      OwnedFd listen_fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
      if (listen_fd.Get() < 0 || bind(listen_fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
          listen(listen_fd.Get(), SOMAXCONN) != 0) {
        error = "Cannot listen on " + socket_path + ": " + std::strerror(errno) +
                "; a later start cannot hand its documents to this copy";
        return Start::kRunHere;
      }
      m_listen_fd = listen_fd.Release();
      m_socket_path = socket_path;
      return Start::kRunHere;
    }
    // EWOULDBLOCK means that another copy holds the lock; any other error means locking does not
    // work here, so waiting would not help.
    if (errno != EWOULDBLOCK) {
      error = "Cannot lock " + lock_path + ": " + std::strerror(errno) + "; this copy runs without it";
      return Start::kRunHere;
    }
    const Answer answer = SendRequest(socket_path, request, deadline, stop_fd);
    if (answer == Answer::kTaken) return Start::kHandedOver;
    if (answer == Answer::kStopped) return Start::kStopped;
    // Checked after the try, so at least one request is attempted.
    if (MsUntil(deadline) == 0) {
      error = "Quorvane runs already on this display but does not answer (" + socket_path + ")";
      return Start::kFailed;
    }
    const Clock::time_point retry = std::min(deadline, Clock::now() + std::chrono::milliseconds(kRetryMs));
    if (WaitFor(-1, 0, retry, stop_fd) == Wait::kStopped) return Start::kStopped;
  }
}

void CRunningCopy::Serve(platform::EventLoop& loop, RequestCallback on_request) {
  // Does nothing when already serving, so the first loop and callback stay in force.
  if (m_listen_fd < 0 || m_loop) return;
  m_loop = &loop;
  m_on_request = std::move(on_request);
  m_listen_watch = loop.WatchFd(m_listen_fd, POLLIN, [this](short) { Accept(); });
  m_expiry = loop.CreateWakeTimer([this] { DropExpired(); });
}

void CRunningCopy::StopServing() {
  for (Connection& connection : m_connections) {
    // The watch goes before the descriptor closes, since the system may give the same number to a
    // new descriptor.
    if (m_loop) m_loop->UnwatchFd(connection.watch);
    close(connection.fd);
  }
  m_connections.clear();
  m_expiry.reset();
  if (m_loop) m_loop->UnwatchFd(m_listen_watch);
  m_listen_watch = 0;
  m_loop = nullptr;
  // Read calls a copy of this function, so a callback may stop the serving without destroying
  // itself while it runs.
  m_on_request = nullptr;
  if (m_listen_fd >= 0) {
    // The name goes while the lock is still held: a start from now on waits
    // for the lock instead of handing its documents to a copy that ends.
    unlink(m_socket_path.c_str());
    close(m_listen_fd);
    m_listen_fd = -1;
  }
}

// Takes connections until accept4 fails with anything but an interruption or an aborted
// connection, normally because the queue is empty.
void CRunningCopy::Accept() {
  for (;;) {
    const int fd = accept4(m_listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    ucred peer{};
    socklen_t size = sizeof peer;
    const bool own_user =
        getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer && peer.uid == geteuid();
    // A sender turned away sees its connection close without an answer, and its Claim tries again
    // until its own deadline.
    if (!own_user || m_connections.size() >= kMaxConnections) {
      close(fd);
      continue;
    }
    Connection connection;
    connection.fd = fd;
    connection.accepted_ms = platform::MonotonicMs();
    // Captures the descriptor, not the element: m_connections moves its elements when it grows or
    // erases.
    connection.watch = m_loop->WatchFd(fd, POLLIN, [this, fd](short) { Read(fd); });
    m_connections.push_back(std::move(connection));
    // A timer already armed is due for an older connection, and all get the same wait, so it must
    // not be pushed back.
    if (m_expiry && !m_expiry->IsArmed()) m_expiry->Arm(kRequestWaitMs);
  }
}

void CRunningCopy::DropExpired() {
  const uint64_t now = platform::MonotonicMs();
  // Collected first, because Drop erases from the vector being walked. With connections from 1000
  // and 3000 and now at 6000, the first is dropped and the timer is armed for 2000 ms.
  std::vector<int> expired;
  uint64_t next_due = 0;
  for (const Connection& connection : m_connections) {
    const uint64_t due = connection.accepted_ms + kRequestWaitMs;
    if (due <= now) {
      expired.push_back(connection.fd);
    } else if (next_due == 0 || due < next_due) {
      next_due = due;
    }
  }
  for (const int fd : expired) Drop(fd);
  if (next_due != 0 && m_expiry) m_expiry->Arm(static_cast<uint32_t>(next_due - now));
}

// Runs whenever the descriptor is readable and gathers bytes in the connection, so a request may
// arrive over several calls. Only the end of the stream or an error leads on to decoding.
void CRunningCopy::Read(int fd) {
  auto found = std::find_if(m_connections.begin(), m_connections.end(),
                            [fd](const Connection& connection) { return connection.fd == fd; });
  if (found == m_connections.end()) return;
  char buffer[4096];
  for (;;) {
    const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      found->received.append(buffer, static_cast<size_t>(n));
      if (found->received.size() > kMaxRequestBytes) {
        Drop(fd);
        return;
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    break;  // the whole request (end of stream), or an error
  }
  std::vector<std::string> paths;
  const bool whole = DecodeRequest(found->received, paths);
  if (whole) {
    // Sent before the callback runs: it tells the sender that the paths were received, not that
    // the documents are open.
    const uint8_t answer = kAnswerOk;
    send(fd, &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  }
  // Invalidates found, so only the locals are used from here on. The connection is gone before the
  // callback can stop the serving.
  Drop(fd);
  if (!whole || !m_on_request) return;
  const RequestCallback callback = m_on_request;  // may stop the serving
  callback(std::move(paths));
}

void CRunningCopy::Drop(int fd) {
  auto found = std::find_if(m_connections.begin(), m_connections.end(),
                            [fd](const Connection& connection) { return connection.fd == fd; });
  if (found == m_connections.end()) return;
  if (m_loop) m_loop->UnwatchFd(found->watch);
  close(found->fd);
  m_connections.erase(found);
}
