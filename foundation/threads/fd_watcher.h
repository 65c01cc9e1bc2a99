// The descriptor watcher: one thread that waits for sockets and serial ports
// to become readable or writable and hands their readiness to the worker.
// Each registered descriptor has two entries, readable and writable. Arming
// an entry puts it in the watched set; when poll() reports it (readiness, or
// POLLERR, POLLHUP or POLLNVAL, so that the owner meets the error on its next
// read or write) it leaves the set, moves to the ready list, and the
// watcher's signal is posted to the host. On the host thread the callbacks of
// the ready entries run in order, the direction armed last first. One Arm
// gives at most one callback; a callback that wants more arms again. There is
// no limit on descriptor numbers.
// Threads: the watcher thread only polls, under nothing but its own mutex.
// AddFd, Arm and RemoveFd may be called from any thread; callbacks run on the
// host thread under the work lock and outside the watcher mutex, so they may
// call Arm and RemoveFd. Call RemoveFd on the host thread or under the host's
// work lock: once it returns, no callback for the descriptor runs. A callback
// may even drop the watcher's last owner; the callbacks still waiting are
// then dropped.
// Lock order: the host's work mutex, then the watcher mutex.
#pragma once

#include <poll.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "foundation/threads/async.h"
#include "foundation/containers/link_list.h"
#include "foundation/lock.h"
#include "foundation/threads/thread.h"

enum class LFdDirection : uint32_t { kReadable = 0, kWritable = 1 };

class LFdWatcher final : public LHandler {
 public:
  using Callback = std::function<void(LFdDirection direction)>;

  // The shared watcher: the first user creates it with its host (in practice
  // the worker thread). Each user holds what Acquire returns; when the last
  // one lets go the watcher is destroyed, even from inside one of its own
  // callbacks. Any thread.
  static std::shared_ptr<LFdWatcher> Acquire(LAsyncHost* host);

  // A watcher of one's own (tests; the shared one is the rule).
  explicit LFdWatcher(LAsyncHost* host);
  ~LFdWatcher() override;

  bool IsRunning() const noexcept { return m_thread.IsRunning(); }

  // Registers `fd` (and makes it non-blocking) with one callback for both
  // directions; registering it again replaces the earlier registration.
  void AddFd(int fd, Callback callback);
  // Watches `fd` in `direction` until it is ready once. Ignored when the entry
  // is already armed or ready, or `fd` is not registered.
  void Arm(int fd, LFdDirection direction);
  // Ends both entries in whatever state they are and makes `fd` blocking
  // again. A watcher polling `fd` is woken, so that it lets go of the open
  // file and closing `fd` next really closes it (a socket's peer sees the
  // end, a listening port is free again).
  void RemoveFd(int fd);
  // How many entries are ready and wait for their callbacks.
  size_t PendingCallbacks();

  LMessage Handle(const LMessage& in) override;

 private:
  struct Entry : SSLink {
    enum class State { kIdle, kArmed, kReady };
    int fd = -1;
    LFdDirection direction = LFdDirection::kReadable;
    State state = State::kIdle;
  };
  struct Registration {
    Entry entries[2];
    std::shared_ptr<const Callback> callback;
  };

  void Run();
  void RunReadyCallbacks();
  void RebuildPollSet();
  void Unlist(Entry& entry);

  LAsyncHost* const m_host;
  LAsyncSignal m_signal;
  std::atomic<bool> m_stop{false};
  const int m_wake_fd;

  LMutex m_mutex;  // guards everything below except the watcher thread's own set
  std::unordered_map<int, std::unique_ptr<Registration>> m_registered;
  SSLinkList m_armed;  // the entry armed last first
  SSLinkList m_ready;  // in the order they will be called back
  bool m_armed_changed = false;

  // Host thread, under the work lock: raised by the destructor when a callback
  // ends the watcher (its last user closing from inside its own callback).
  bool* m_ended_in_callback = nullptr;

  // Watcher thread only.
  std::vector<pollfd> m_polled;

  LThread m_thread;
};
