// The D-Bus plumbing the Linux backend's session-bus clients share (the
// music players over MPRIS, the desktop portal's global shortcuts): opening
// a private connection to the session bus, an owning message handle, and
// readers that check each value's type before they take it, because replies
// and signals come from other processes.
// Threads: whatever thread owns the connection; the readers work on the
// caller's message only.
#pragma once

#include <dbus/dbus.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace platform::dbus {

// Owns one reference to a message.
struct MessageRef {
  DBusMessage* message = nullptr;
  MessageRef() = default;
  explicit MessageRef(DBusMessage* m) : message(m) {}
  ~MessageRef() {
    if (message) dbus_message_unref(message);
  }
  MessageRef(const MessageRef&) = delete;
  MessageRef& operator=(const MessageRef&) = delete;
  MessageRef(MessageRef&& other) noexcept : message(std::exchange(other.message, nullptr)) {}
};

// A private connection to the session bus, registered on it, that does not
// end the process when the bus goes; null with one line in `error` saying
// why. The bus is the one DBUS_SESSION_BUS_ADDRESS names, else the socket
// at $XDG_RUNTIME_DIR/bus; none is launched. libdbus's threads are set up
// first.
DBusConnection* OpenSessionBus(std::string& error);
// Closes and releases a connection from OpenSessionBus; null is ignored.
void CloseSessionBus(DBusConnection* connection);

bool IsBusName(const std::string& name);

// The variant's value, entered; false when `iter` is not at a variant.
bool EnterVariant(DBusMessageIter* iter, DBusMessageIter* value);
std::optional<int64_t> ReadInt64(DBusMessageIter* iter);
std::optional<uint32_t> ReadUint32(DBusMessageIter* iter);
// A string (or, with `path_allowed`, an object path) at `iter`.
std::optional<std::string> ReadText(DBusMessageIter* iter, bool path_allowed);

// Walks an a{sv} at `iter`, calling `entry` with each key and its value
// (entered from the variant); false when the shape differs or `entry` refuses.
template <class F>
bool ForEachEntry(DBusMessageIter* iter, F entry) {
  if (dbus_message_iter_get_arg_type(iter) != DBUS_TYPE_ARRAY ||
      dbus_message_iter_get_element_type(iter) != DBUS_TYPE_DICT_ENTRY)
    return false;
  DBusMessageIter items;
  dbus_message_iter_recurse(iter, &items);
  for (; dbus_message_iter_get_arg_type(&items) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&items)) {
    DBusMessageIter pair;
    dbus_message_iter_recurse(&items, &pair);
    std::optional<std::string> key = ReadText(&pair, false);
    if (!key || !dbus_message_iter_next(&pair)) return false;
    DBusMessageIter value;
    if (!EnterVariant(&pair, &value)) return false;
    if (!entry(*key, &value)) return false;
  }
  return true;
}

// Appends one dictionary entry with a string value to an open a{sv}.
bool AppendTextEntry(DBusMessageIter* dict, const char* key, const std::string& value);

}  // namespace platform::dbus
