// Tells the network modules when the machine's interfaces change, so that
// they can refresh their interface lists and find their remembered interface
// again.
// It listens to the kernel's routing messages (rtnetlink: links and IPv4 and
// IPv6 addresses coming and going) on the main thread's event loop; each burst
// of messages gives one call of every listener, in the order they were added.
// Messages that do not come from the kernel are ignored. A listener may remove
// itself or another during the call without any other being skipped.
// Main thread only.
#pragma once

#include <cstdint>

#include "foundation/containers/array.h"
#include "platform/system/event_loop.h"

class CNetIfWatcher {
 public:
  using Listener = void (*)(void* context);

  // Starts listening on `loop`; without a routing socket (logged once) it
  // stays silent.
  explicit CNetIfWatcher(platform::EventLoop& loop);
  ~CNetIfWatcher();
  CNetIfWatcher(const CNetIfWatcher&) = delete;
  CNetIfWatcher& operator=(const CNetIfWatcher&) = delete;

  bool IsListening() const noexcept { return m_fd >= 0; }
  bool AddListener(void* context, Listener listener) { return m_listeners.Add(context, listener); }
  bool RemoveListener(void* context, Listener listener) {
    return m_listeners.Remove(context, listener);
  }

 private:
  void OnReadable();
  // Reads every waiting message; true when one told of an interface change.
  bool DrainChanges();

  platform::EventLoop& m_loop;
  int m_fd = -1;
  platform::EventLoop::WatchId m_watch = 0;
  LListenerArray<Listener> m_listeners;
};
