// qv-fake-mpris: a test-only music player on the D-Bus session bus. It owns
// "org.mpris.MediaPlayer2.<name>" and answers the MPRIS properties and
// methods the music source uses: one track ("/org/qv/track/1", 300 s), a
// position that runs with the monotonic clock while it plays, no track list.
// Each transport call is written to the log file as one line ("Play",
// "Pause", "SetPosition /org/qv/track/1 12000000"...).
// It prints "address <bus address>", then "ready" once it owns its name,
// and runs until it is asked to Quit, a signal ends it or it loses the bus.
// Options: --name N (default qvfake), --log FILE, --position-us N, --playing,
// --silent (takes every call, never answers), --wrong-types (answers
// Position as a string and PlaybackStatus as a number), --no-status (has
// no PlaybackStatus).
#include <dbus/dbus.h>
#include <time.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/tools/fake_dbus_service.h"

namespace {

// Microseconds on the monotonic clock, so a change of the wall clock never moves the track. The
// seconds are widened to 64 bits before the multiplication; 12 s and 345,678 ns give 12,000,345.
int64_t NowUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

constexpr char kTrack[] = "/org/qv/track/1";
constexpr int64_t kLengthUs = 300'000'000;

// The position is kept as a base and the time it was taken, not as a running counter, so nothing
// has to tick between calls. While `playing` is false, `since_us` has no effect.
struct Player {
  bool playing = false;
  int64_t position_us = 0;  // at since_us
  int64_t since_us = NowUs();
  bool wrong_types = false;
  bool no_status = false;  // PlaybackStatus left out
  FILE* log = nullptr;

  int64_t Position() const { return playing ? position_us + (NowUs() - since_us) : position_us; }
  // Moves the base up to the present without changing what Position() returns. With a base of
  // 5,000,000 taken 2 s ago while playing, the base becomes 7,000,000 taken now. Call it before
  // changing `playing`, since Position() reads that flag to decide whether the elapsed time
  // counts. The position is worked out first because it needs the old `since_us`.
  void Hold() {
    position_us = Position();
    since_us = NowUs();
  }
  void Log(const std::string& line) {
    if (!log) return;
    std::fprintf(log, "%s\n", line.c_str());
    // Flushed line by line, so a test can read the log while the player is still running.
    std::fflush(log);
  }
};

void AppendVariantInt64(DBusMessageIter* iter, int64_t value) {
  DBusMessageIter variant;
  dbus_message_iter_open_container(iter, DBUS_TYPE_VARIANT, "x", &variant);
  dbus_int64_t v = value;
  // libdbus takes the address of the value, here and for strings too, where that means the address
  // of the pointer.
  dbus_message_iter_append_basic(&variant, DBUS_TYPE_INT64, &v);
  dbus_message_iter_close_container(iter, &variant);
}

void AppendVariantString(DBusMessageIter* iter, const char* text) {
  DBusMessageIter variant;
  dbus_message_iter_open_container(iter, DBUS_TYPE_VARIANT, "s", &variant);
  dbus_message_iter_append_basic(&variant, DBUS_TYPE_STRING, &text);
  dbus_message_iter_close_container(iter, &variant);
}

void AppendVariantBool(DBusMessageIter* iter, bool value) {
  DBusMessageIter variant;
  dbus_message_iter_open_container(iter, DBUS_TYPE_VARIANT, "b", &variant);
  // D-Bus booleans are read as a 32-bit dbus_bool_t, so the address of a one-byte `bool` would not
  // do.
  dbus_bool_t v = value;
  dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &v);
  dbus_message_iter_close_container(iter, &variant);
}

// Containers are closed innermost first, and a parent iterator must not be used while a child is
// open. That is why each entry is closed before the next one opens in `dict`.
void AppendMetadata(DBusMessageIter* iter) {
  DBusMessageIter variant, dict, entry, value;
  dbus_message_iter_open_container(iter, DBUS_TYPE_VARIANT, "a{sv}", &variant);
  dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "{sv}", &dict);
  const char* key = "mpris:trackid";
  dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  // The track id goes out as an object path ("o"), the same type that SetPosition takes back.
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "o", &value);
  const char* track = kTrack;
  dbus_message_iter_append_basic(&value, DBUS_TYPE_OBJECT_PATH, &track);
  dbus_message_iter_close_container(&entry, &value);
  dbus_message_iter_close_container(&dict, &entry);
  key = "mpris:length";
  dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  AppendVariantInt64(&entry, kLengthUs);
  dbus_message_iter_close_container(&dict, &entry);
  dbus_message_iter_close_container(&variant, &dict);
  dbus_message_iter_close_container(iter, &variant);
}

// Appends the value of one property; false for an unknown one.
bool AppendProperty(const Player& player, const std::string& interface, const std::string& name,
                    DBusMessageIter* iter) {
  // Every path that returns false does so before anything is appended, so the iterator is
  // unchanged on failure.
  if (interface == "org.mpris.MediaPlayer2") {
    if (name == "HasTrackList") AppendVariantBool(iter, false);
    else if (name == "Identity") AppendVariantString(iter, "qv fake player");
    else return false;
    return true;
  }
  if (interface != "org.mpris.MediaPlayer2.Player") return false;
  if (name == "Position") {
    if (player.wrong_types) AppendVariantString(iter, "12");
    else AppendVariantInt64(iter, player.Position());
  } else if (name == "PlaybackStatus" && !player.no_status) {
    if (player.wrong_types) AppendVariantInt64(iter, 1);
    else AppendVariantString(iter, player.playing ? "Playing" : "Paused");
  } else if (name == "Metadata") {
    AppendMetadata(iter);
  } else {
    // PlaybackStatus lands here too under --no-status, so Get answers it as an unknown property.
    return false;
  }
  return true;
}

// Builds the reply to one call; the caller owns it and must unref it. Null means that no reply is
// sent, as for a call that names no interface, which D-Bus permits.
DBusMessage* Answer(Player& player, DBusMessage* call) {
  const char* interface = dbus_message_get_interface(call);
  const char* member = dbus_message_get_member(call);
  if (!interface || !member) return nullptr;
  const std::string in(interface), method(member);
  if (in == "org.freedesktop.DBus.Properties" && method == "Get") {
    const char* iface = nullptr;
    const char* name = nullptr;
    if (!dbus_message_get_args(call, nullptr, DBUS_TYPE_STRING, &iface, DBUS_TYPE_STRING, &name,
                               DBUS_TYPE_INVALID))
      return dbus_message_new_error(call, DBUS_ERROR_INVALID_ARGS, "Get wants two strings");
    DBusMessage* reply = dbus_message_new_method_return(call);
    DBusMessageIter iter;
    dbus_message_iter_init_append(reply, &iter);
    if (!AppendProperty(player, iface, name, &iter)) {
      // The half-built reply is dropped for an error. `name` points into `call`, not into the
      // reply, so it is still valid on the next line.
      dbus_message_unref(reply);
      return dbus_message_new_error(call, DBUS_ERROR_UNKNOWN_PROPERTY, name);
    }
    return reply;
  }
  if (in == "org.freedesktop.DBus.Properties" && method == "GetAll") {
    const char* iface = nullptr;
    if (!dbus_message_get_args(call, nullptr, DBUS_TYPE_STRING, &iface, DBUS_TYPE_INVALID))
      return dbus_message_new_error(call, DBUS_ERROR_INVALID_ARGS, "GetAll wants a string");
    DBusMessage* reply = dbus_message_new_method_return(call);
    DBusMessageIter iter, dict, entry;
    dbus_message_iter_init_append(reply, &iter);
    dbus_message_iter_open_container(&iter, DBUS_TYPE_ARRAY, "{sv}", &dict);
    const bool root = std::strcmp(iface, "org.mpris.MediaPlayer2") == 0;
    const bool of_player = std::strcmp(iface, "org.mpris.MediaPlayer2.Player") == 0;
    // An interface other than these two leaves the list empty, and GetAll then answers with an
    // empty dictionary instead of an error.
    std::vector<const char*> names;
    if (root) names = {"HasTrackList", "Identity"};
    if (of_player) names = {"Metadata", "Position"};
    if (of_player && !player.no_status) names.insert(names.begin(), "PlaybackStatus");
    for (const char* name : names) {
      dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
      dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &name);
      // The result can be ignored: the list holds only names that AppendProperty knows for this
      // interface, and PlaybackStatus joins it only when the player has one.
      AppendProperty(player, iface, name, &entry);
      dbus_message_iter_close_container(&dict, &entry);
    }
    dbus_message_iter_close_container(&iter, &dict);
    return reply;
  }
  if (in == "org.mpris.MediaPlayer2" && method == "Quit") {
    // This only sets a flag. The serving loop still sends this reply, then leaves and flushes the
    // connection, so the caller gets its answer.
    fake_dbus::Stop();
    return dbus_message_new_method_return(call);
  }
  if (in == "org.mpris.MediaPlayer2.Player") {
    if (method == "Play" || method == "Pause" || method == "PlayPause" || method == "Stop") {
      player.Log(method);
      // Fixes the position under the old state before the next line changes it. Pausing 3 s after
      // a start at 0 keeps 3,000,000; a Play while already playing goes on without a jump.
      player.Hold();
      player.playing = method == "Play" || (method == "PlayPause" && !player.playing);
      // After Hold(), which would otherwise put the old position back.
      if (method == "Stop") player.position_us = 0;
      return dbus_message_new_method_return(call);
    }
    if (method == "Next" || method == "Previous") {
      player.Log(method);
      return dbus_message_new_method_return(call);
    }
    if (method == "SetPosition") {
      const char* track = nullptr;
      dbus_int64_t position = 0;
      if (!dbus_message_get_args(call, nullptr, DBUS_TYPE_OBJECT_PATH, &track, DBUS_TYPE_INT64,
                                 &position, DBUS_TYPE_INVALID))
        return dbus_message_new_error(call, DBUS_ERROR_INVALID_ARGS, "SetPosition wants (o, x)");
      // Logged before the checks, so a request that is then ignored still shows in the log.
      player.Log(std::string("SetPosition ") + track + " " + std::to_string(position));
      // Another track or a position outside 0 to 300,000,000, both ends included, changes nothing,
      // yet the caller gets an ordinary reply.
      if (std::strcmp(track, kTrack) == 0 && position >= 0 && position <= kLengthUs) {
        // Restarts the clock for the new base. Without it, a seek to 12,000,000 made 4 s into
        // playing would read back as 16,000,000.
        player.Hold();
        player.position_us = position;
      }
      return dbus_message_new_method_return(call);
    }
  }
  return dbus_message_new_error(call, DBUS_ERROR_UNKNOWN_METHOD, member);
}

}  // namespace

int main(int argc, char** argv) {
  std::string name = "qvfake";
  Player player;
  bool silent = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // A value option given last, with nothing after it, falls through to the unknown-option error
    // and exit status 2.
    const bool has_value = i + 1 < argc;
    if (arg == "--name" && has_value) name = argv[++i];
    else if (arg == "--log" && has_value) player.log = std::fopen(argv[++i], "a");
    else if (arg == "--position-us" && has_value) player.position_us = std::strtoll(argv[++i], nullptr, 10);
    else if (arg == "--playing") player.playing = true;
    else if (arg == "--silent") silent = true;
    else if (arg == "--wrong-types") player.wrong_types = true;
    else if (arg == "--no-status") player.no_status = true;
    else {
      std::fprintf(stderr, "qv-fake-mpris: unknown option %s\n", arg.c_str());
      return 2;
    }
  }
  DBusConnection* connection = fake_dbus::JoinSessionBus("qv-fake-mpris");
  if (!connection) return 1;
  // Restarted here so that under --playing the time spent joining the bus is not counted, and
  // before the name is owned, so no client can ask for a position earlier.
  player.since_us = NowUs();
  if (!fake_dbus::OwnNamesAndSayReady(connection, "qv-fake-mpris", {"org.mpris.MediaPlayer2." + name})) return 1;
  fake_dbus::ServeMethodCalls(connection, [&](DBusMessage* call) {
    // A silent player still hears Quit, so the test can end it.
    if (silent && !dbus_message_is_method_call(call, "org.mpris.MediaPlayer2", "Quit")) return;
    // Sending takes a reference of its own, so the one from Answer() is released here.
    if (DBusMessage* reply = Answer(player, call)) {
      dbus_connection_send(connection, reply, nullptr);
      dbus_message_unref(reply);
    }
  });
  return 0;
}
