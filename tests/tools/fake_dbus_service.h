// What the test-only D-Bus services (qv-fake-mpris, qv-fake-portal) share:
// joining the session bus, owning their names and serving method calls.
// A service prints "address <bus address>" once it starts and "ready" once
// it owns its names, and serves until Stop(), a signal or the loss of the
// bus ends it.
// The service's one thread; Stop() from a signal handler too.
#pragma once

#include <dbus/dbus.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fake_dbus {

inline volatile sig_atomic_t g_stop = 0;

inline void Stop() { g_stop = 1; }

// The session bus, after SIGTERM and SIGINT are set to stop the service and
// the address is printed; null, after a line on stderr, when there is none.
inline DBusConnection* JoinSessionBus(const char* program) {
  signal(SIGTERM, [](int) { Stop(); });
  signal(SIGINT, [](int) { Stop(); });
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  std::printf("address %s\n", address ? address : "");
  std::fflush(stdout);
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* connection = dbus_bus_get(DBUS_BUS_SESSION, &error);
  if (!connection) {
    std::fprintf(stderr, "%s: no session bus: %s\n", program, error.message);
    dbus_error_free(&error);
    return nullptr;
  }
  dbus_connection_set_exit_on_disconnect(connection, false);
  return connection;
}

// Owns each of `names` (none queued behind another owner), then prints
// "ready"; false, after a line on stderr, when a name is taken.
inline bool OwnNamesAndSayReady(DBusConnection* connection, const char* program,
                                const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (dbus_bus_request_name(connection, name.c_str(), DBUS_NAME_FLAG_DO_NOT_QUEUE, nullptr) !=
        DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
      std::fprintf(stderr, "%s: cannot own %s\n", program, name.c_str());
      return false;
    }
  }
  std::printf("ready\n");
  std::fflush(stdout);
  return true;
}

// Hands every method call to `answer` until the service stops, then lets
// the connection go; `quiet` runs whenever 50 ms went by without a message.
template <class F, class Q>
void ServeMethodCalls(DBusConnection* connection, F answer, Q quiet) {
  while (!g_stop && dbus_connection_read_write(connection, 50)) {
    bool any = false;
    while (DBusMessage* message = dbus_connection_pop_message(connection)) {
      any = true;
      if (dbus_message_get_type(message) == DBUS_MESSAGE_TYPE_METHOD_CALL) answer(message);
      dbus_message_unref(message);
    }
    if (!any) quiet();
  }
  dbus_connection_flush(connection);
  dbus_connection_unref(connection);
}

template <class F>
void ServeMethodCalls(DBusConnection* connection, F answer) {
  ServeMethodCalls(connection, answer, [] {});
}

}  // namespace fake_dbus
