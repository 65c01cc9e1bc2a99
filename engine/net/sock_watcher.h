// The socket readiness watcher: one process-wide thread that waits in poll()
// until registered non-blocking descriptors become readable or writable, and
// then calls the owner's callback once for each readiness the owner asked for.
// The local UDP multiplexer's server sockets use it, and so do the
// multicast-capable UDP socket and the multiplexer's client connection when
// their host has no poll loop of its own; on the worker they are sources of
// its own poll (async.h).
// Registering a descriptor makes two entries, readable (kind 0) and writable
// (kind 1); Arm asks for one callback of that kind, so an owner arms again
// after each operation that would block. POLLERR, POLLHUP and POLLNVAL count as
// readiness of every armed kind, so the owner meets the error on its next call
// instead of the watcher spinning. There is no limit on descriptor numbers.
// The watcher thread exists while at least one descriptor is registered.
// Threads: Register, Arm and Unregister from any thread. Callbacks run on the
// watcher thread while it holds the watcher's (recursive) mutex, so they may
// call Arm and Unregister, and once Unregister returns no callback of that
// descriptor runs. Callbacks must be short: they hand the real work to their
// own thread (set an event, post a signal).
#pragma once

#include <cstdint>

class CSockWatcher {
 public:
  static constexpr uint32_t kReadable = 0;
  static constexpr uint32_t kWritable = 1;
  using Callback = void (*)(void* context, uint32_t kind);

  // Makes `fd` non-blocking and registers its two entries, idle. Registering
  // a descriptor again replaces its earlier registration.
  static void Register(int fd, void* context, Callback callback);
  // Watches the entry until it is ready once; an entry already armed stays as
  // it is. Ignored for a descriptor that is not registered.
  static void Arm(int fd, uint32_t kind);
  // Removes both entries and makes `fd` blocking again. The last Unregister
  // stops the thread (from another thread: waits for it to end).
  static void Unregister(int fd);

  // Tests: whether the thread runs, and how many times one was started.
  static bool IsRunningForTesting();
  static uint64_t ThreadStartsForTesting();
};
