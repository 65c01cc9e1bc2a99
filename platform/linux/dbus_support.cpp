#include "platform/linux/dbus_support.h"

#include <sys/stat.h>

#include <cstdlib>

namespace platform::dbus {

DBusConnection* OpenSessionBus(std::string& error) {
  if (!dbus_threads_init_default()) {
    error = "no session bus: D-Bus threads could not be set up";
    return nullptr;
  }
  // The address is read at each opening (libdbus keeps the first one it
  // read for its own look-up). Without one, the user's bus socket in the
  // runtime folder; nothing is autolaunched.
  std::string address;
  if (const char* given = std::getenv("DBUS_SESSION_BUS_ADDRESS"); given && *given) {
    address = given;
  } else if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    const std::string socket_path = std::string(runtime) + "/bus";
    struct stat info {};
    if (stat(socket_path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) {
      if (char* escaped = dbus_address_escape_value(socket_path.c_str())) {
        address = std::string("unix:path=") + escaped;
        dbus_free(escaped);
      }
    }
  }
  if (address.empty()) {
    error = "no session bus: DBUS_SESSION_BUS_ADDRESS is not set and there is no $XDG_RUNTIME_DIR/bus";
    return nullptr;
  }
  DBusError bus_error;
  dbus_error_init(&bus_error);
  DBusConnection* connection = dbus_connection_open_private(address.c_str(), &bus_error);
  if (connection && !dbus_bus_register(connection, &bus_error)) {
    CloseSessionBus(connection);
    connection = nullptr;
  }
  if (!connection) {
    error = std::string("no session bus: ") + (bus_error.message ? bus_error.message : "unknown error");
    dbus_error_free(&bus_error);
    return nullptr;
  }
  dbus_connection_set_exit_on_disconnect(connection, false);
  return connection;
}

void CloseSessionBus(DBusConnection* connection) {
  if (!connection) return;
  dbus_connection_close(connection);
  dbus_connection_unref(connection);
}

bool IsBusName(const std::string& name) {
  return !name.empty() && dbus_validate_bus_name(name.c_str(), nullptr);
}

bool EnterVariant(DBusMessageIter* iter, DBusMessageIter* value) {
  if (dbus_message_iter_get_arg_type(iter) != DBUS_TYPE_VARIANT) return false;
  dbus_message_iter_recurse(iter, value);
  return true;
}

std::optional<int64_t> ReadInt64(DBusMessageIter* iter) {
  if (dbus_message_iter_get_arg_type(iter) != DBUS_TYPE_INT64) return std::nullopt;
  dbus_int64_t value = 0;
  dbus_message_iter_get_basic(iter, &value);
  return value;
}

std::optional<uint32_t> ReadUint32(DBusMessageIter* iter) {
  if (dbus_message_iter_get_arg_type(iter) != DBUS_TYPE_UINT32) return std::nullopt;
  dbus_uint32_t value = 0;
  dbus_message_iter_get_basic(iter, &value);
  return value;
}

std::optional<std::string> ReadText(DBusMessageIter* iter, bool path_allowed) {
  const int type = dbus_message_iter_get_arg_type(iter);
  if (type != DBUS_TYPE_STRING && !(path_allowed && type == DBUS_TYPE_OBJECT_PATH)) return std::nullopt;
  const char* text = nullptr;
  dbus_message_iter_get_basic(iter, &text);
  return std::string(text ? text : "");
}

bool AppendTextEntry(DBusMessageIter* dict, const char* key, const std::string& value) {
  DBusMessageIter entry, variant;
  const char* text = value.c_str();
  return dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry) &&
         dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key) &&
         dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, DBUS_TYPE_STRING_AS_STRING, &variant) &&
         dbus_message_iter_append_basic(&variant, DBUS_TYPE_STRING, &text) &&
         dbus_message_iter_close_container(&entry, &variant) && dbus_message_iter_close_container(dict, &entry);
}

}  // namespace platform::dbus
