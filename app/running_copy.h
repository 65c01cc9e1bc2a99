// One running copy of the application per user and display: a later start
// hands the documents named on its command line to the copy that runs and
// ends.
// The copy that runs holds an exclusive flock on
// "<runtime folder>/quorvane-<display>.lock" (the kernel lets go of it when
// its holder ends, however it ends, so a copy that died never blocks the next
// start) and listens on the Unix stream socket "quorvane-<display>.sock"
// beside it, replacing one that a dead copy left. <display> is the session's
// display ($WAYLAND_DISPLAY, else $DISPLAY without its screen number),
// percent-encoded, so that each display keeps its own copy; the runtime
// folder is the user's own (mode 0700), and the running copy also refuses a
// peer of another uid (SO_PEERCRED).
// A request is the text "QVOPEN1" and a NUL, then each document's absolute
// path and a NUL; the sender then shuts its side down and waits for the one
// byte kAnswerOk. A start whose lock is taken but whose socket does not answer
// yet (the other copy is starting or ending) tries again until
// kHandOverWaitMs have passed.
// A start waiting on the running copy also watches a stop descriptor (the
// stop signals' signalfd) and gives up at once when it turns readable.
// The running copy accepts and reads requests on the main loop without ever
// blocking it (non-blocking descriptors, at most kMaxRequestBytes a request
// and kMaxConnections at once), answers as soon as a request is whole, also
// while a modal dialog runs its steps, and passes the paths on. A request
// still not whole kRequestWaitMs after its connection came is dropped, so a
// peer that connects and never finishes holds no place for long.
// The runtime folder is the user's (UserRuntimeFolderPath, file_temp.h):
// $XDG_RUNTIME_DIR, or without it a private folder of the user's under the
// temporary folder, so that the rule holds there too.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/event_loop.h"

class CRunningCopy {
 public:
  static constexpr size_t kMaxRequestBytes = 1 << 20;  // far beyond any command line a desktop builds
  static constexpr size_t kMaxConnections = 16;        // requests read at once; more are turned away
  static constexpr uint32_t kHandOverWaitMs = 60000;   // a loaded running copy answers within this
  static constexpr uint32_t kRequestWaitMs = 5000;     // a start sends its whole request well within this
  static constexpr uint8_t kAnswerOk = 1;

  enum class Start {
    kRunHere,     // this start is the running copy (or runs alone: no runtime folder)
    kHandedOver,  // the running copy took the documents: end with status 0
    kFailed,      // a copy holds the lock but never answered (see the error)
    kStopped,     // the stop descriptor turned readable while waiting: end at once
  };

  // Called with the absolute paths of one request (empty: a start without
  // documents).
  using RequestCallback = std::function<void(std::vector<std::string> paths)>;

  CRunningCopy() = default;
  // Stops serving; then lets the lock go.
  ~CRunningCopy();
  CRunningCopy(const CRunningCopy&) = delete;
  CRunningCopy& operator=(const CRunningCopy&) = delete;

  // Takes the lock for `display` in `runtime_folder` and listens, or hands
  // `paths` (each made absolute from the current folder) to the copy holding
  // it. An empty `runtime_folder`, or one whose names do not fit a socket
  // address, runs here without a lock. While it waits for the copy to
  // answer, `stop_fd` (when not negative) turning readable ends the wait
  // with kStopped; it is not read.
  Start Claim(std::string_view runtime_folder, std::string_view display, std::span<const std::string> paths,
              std::string& error, int stop_fd = -1);
  bool IsServing() const noexcept { return m_listen_fd >= 0; }

  // Serves requests on `loop` (which must outlive the serving), calling
  // `on_request` for each whole one. Nothing without a listening socket.
  void Serve(platform::EventLoop& loop, RequestCallback on_request);
  // Closes every connection and the listening socket and removes its name,
  // so that a later start waits for the lock to go instead; the lock stays
  // held until the object goes.
  void StopServing();

  // The session's display as the names use it (see the header comment).
  static std::string CurrentDisplay();
  // The file names for `display`: "quorvane-<encoded display>" plus ".lock"
  // or ".sock".
  static std::string BaseName(std::string_view display);
  // A request's bytes for `paths` (already absolute), and the paths read
  // back from such bytes (false: not a request); a path that is empty or not
  // absolute is left out.
  static std::string EncodeRequest(std::span<const std::string> paths);
  static bool DecodeRequest(std::string_view bytes, std::vector<std::string>& paths);

 private:
  struct Connection {
    int fd = -1;
    platform::EventLoop::WatchId watch = 0;
    std::string received;
    uint64_t accepted_ms = 0;  // platform::MonotonicMs() when it came
  };

  void Accept();
  void Read(int fd);
  void Drop(int fd);
  // Drops the connections older than kRequestWaitMs; arms for the next.
  void DropExpired();

  int m_lock_fd = -1;
  int m_listen_fd = -1;
  std::string m_socket_path;
  platform::EventLoop* m_loop = nullptr;
  platform::EventLoop::WatchId m_listen_watch = 0;
  std::unique_ptr<platform::WakeTimer> m_expiry;
  RequestCallback m_on_request;
  std::vector<Connection> m_connections;
};
