// qv-fake-portal: a test-only desktop portal on the D-Bus session bus that
// offers global shortcuts. It owns "org.freedesktop.portal.Desktop" and
// answers the GlobalShortcuts calls the hot keys make, each with a request
// object and its Response signal: CreateSession makes a session named by
// the caller's token, BindShortcuts binds every shortcut it is given.
// Each call is written to the log file as one line: "CreateSession",
// "BindShortcuts F5=F5 CTRL+F6=CTRL+F6" (each id with its preferred
// trigger) followed by "Session <its session's path>" and "Client <the
// caller's unique name>", "Close" (a session closed).
// Like a desktop, it keeps the keys it gave under the session's last path
// element (its token) for as long as it runs: a trigger belongs to the
// first token that registered it, and a press of it goes only to a session
// of that token, none to a session of another token.
// It also owns "org.quorvane.FakePortal", where a test calls Activate(s id)
// (the Activated signal of that shortcut in the session bound last; an
// error reply, and no signal, where its trigger belongs to another token),
// CloseSession (the Closed signal of that session, as a desktop that ends
// it) and Quit.
// It prints "address <bus address>", then "ready" once it owns its names,
// and runs until it is asked to Quit, a signal ends it or it loses the bus.
// Options: --log FILE, --refuse (answers CreateSession with response 2, the
// user's refusal), --leave-out ID (binds every shortcut but that one, as a
// user who turns one down in the portal's dialog), --no-interface (owns the portal's name but offers no
// GlobalShortcuts), --absent (owns only its own name), --register-at-create
// (as older desktops: registers the shortcuts given in CreateSession's
// "shortcuts" option, and BindShortcuts answers with those, whatever it is
// given), --close-late (as a portal that ends a session in a thread of its
// own: a Close is carried out, and answered, only after 50 ms without a
// call, and a CreateSession for a session still being closed is refused).
#include <dbus/dbus.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/tools/fake_dbus_service.h"

namespace {

constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kShortcuts[] = "org.freedesktop.portal.GlobalShortcuts";
constexpr char kControl[] = "org.quorvane.FakePortal";

// Shortcuts as (id, preferred trigger).
using Shortcuts = std::vector<std::pair<std::string, std::string>>;

struct Portal {
  DBusConnection* connection = nullptr;
  FILE* log = nullptr;
  bool refuse = false;
  std::string left_out;  // the id BindShortcuts does not bind
  bool no_interface = false;
  bool register_at_create = false;
  std::string session;       // the session bound last
  Shortcuts registered;      // that session's shortcuts
  std::map<std::string, Shortcuts> created;   // --register-at-create: by session path
  std::map<std::string, std::string> owner;  // trigger -> the token that holds it
  bool close_late = false;
  std::vector<DBusMessage*> closing;  // --close-late: Close calls not carried out yet

  // The session `path` registers `shortcuts`: free triggers go to its token.
  void Register(const std::string& path, const Shortcuts& shortcuts) {
    const std::string token = path.substr(path.rfind('/') + 1);
    for (const auto& [id, trigger] : shortcuts) owner.emplace(trigger, token);
  }

  void Log(const std::string& line) {
    if (!log) return;
    std::fprintf(log, "%s\n", line.c_str());
    std::fflush(log);
  }
};

// The value of `key` in an a{sv} of options.
bool Option(DBusMessageIter* iter, const char* key, DBusMessageIter* value) {
  if (dbus_message_iter_get_arg_type(iter) != DBUS_TYPE_ARRAY) return false;
  DBusMessageIter items;
  dbus_message_iter_recurse(iter, &items);
  for (; dbus_message_iter_get_arg_type(&items) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&items)) {
    DBusMessageIter pair;
    dbus_message_iter_recurse(&items, &pair);
    const char* name = nullptr;
    dbus_message_iter_get_basic(&pair, &name);
    dbus_message_iter_next(&pair);
    if (std::strcmp(name, key) == 0) {
      dbus_message_iter_recurse(&pair, value);
      return true;
    }
  }
  return false;
}

// The text of `key` in an a{sv} of options, or `fallback`.
std::string Token(DBusMessageIter* iter, const char* key, const std::string& fallback) {
  DBusMessageIter value;
  if (!Option(iter, key, &value) || dbus_message_iter_get_arg_type(&value) != DBUS_TYPE_STRING) return fallback;
  const char* text = nullptr;
  dbus_message_iter_get_basic(&value, &text);
  return text;
}

// The shortcuts of an a(sa{sv}).
Shortcuts ReadShortcuts(DBusMessageIter* iter) {
  Shortcuts shortcuts;
  if (dbus_message_iter_get_arg_type(iter) != DBUS_TYPE_ARRAY) return shortcuts;
  DBusMessageIter list;
  dbus_message_iter_recurse(iter, &list);
  for (; dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_STRUCT; dbus_message_iter_next(&list)) {
    DBusMessageIter item;
    dbus_message_iter_recurse(&list, &item);
    const char* id = nullptr;
    dbus_message_iter_get_basic(&item, &id);
    dbus_message_iter_next(&item);
    shortcuts.emplace_back(id, Token(&item, "preferred_trigger", ""));
  }
  return shortcuts;
}

std::string SenderPart(DBusMessage* message) {
  std::string sender = dbus_message_get_sender(message);
  if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
  for (char& c : sender) {
    if (c == '.') c = '_';
  }
  return sender;
}

void AppendEntry(DBusMessageIter* dict, const char* key, int type, const void* value) {
  DBusMessageIter entry, variant;
  const char signature[2] = {static_cast<char>(type), 0};
  dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant);
  dbus_message_iter_append_basic(&variant, type, value);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(dict, &entry);
}

void Send(Portal& portal, DBusMessage* message) {
  dbus_connection_send(portal.connection, message, nullptr);
  dbus_message_unref(message);
}

void ReplyPath(Portal& portal, DBusMessage* call, const std::string& path) {
  DBusMessage* reply = dbus_message_new_method_return(call);
  const char* text = path.c_str();
  dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &text, DBUS_TYPE_INVALID);
  Send(portal, reply);
}

void CreateSession(Portal& portal, DBusMessage* call) {
  portal.Log("CreateSession");
  DBusMessageIter args;
  dbus_message_iter_init(call, &args);
  const std::string sender = SenderPart(call);
  const std::string request = std::string(kPortalPath) + "/request/" + sender + "/" + Token(&args, "handle_token", "t");
  const std::string session =
      std::string(kPortalPath) + "/session/" + sender + "/" + Token(&args, "session_handle_token", "s");
  const bool still_closing = std::any_of(portal.closing.begin(), portal.closing.end(),
                                         [&](DBusMessage* close) { return session == dbus_message_get_path(close); });
  const bool refused = portal.refuse || still_closing;
  if (portal.register_at_create && !refused) {
    DBusMessageIter value;
    Shortcuts shortcuts;
    if (Option(&args, "shortcuts", &value)) shortcuts = ReadShortcuts(&value);
    portal.Register(session, shortcuts);
    portal.created[session] = shortcuts;
  }
  ReplyPath(portal, call, request);
  DBusMessage* response = dbus_message_new_signal(request.c_str(), "org.freedesktop.portal.Request", "Response");
  DBusMessageIter out, results;
  dbus_message_iter_init_append(response, &out);
  const dbus_uint32_t code = refused ? 2 : 0;
  dbus_message_iter_append_basic(&out, DBUS_TYPE_UINT32, &code);
  dbus_message_iter_open_container(&out, DBUS_TYPE_ARRAY, "{sv}", &results);
  const char* handle = session.c_str();
  if (!refused) AppendEntry(&results, "session_handle", DBUS_TYPE_STRING, &handle);
  dbus_message_iter_close_container(&out, &results);
  Send(portal, response);
}

void BindShortcuts(Portal& portal, DBusMessage* call) {
  DBusMessageIter args;
  dbus_message_iter_init(call, &args);
  const char* session = nullptr;
  dbus_message_iter_get_basic(&args, &session);
  dbus_message_iter_next(&args);
  std::string line = "BindShortcuts";
  const Shortcuts given = ReadShortcuts(&args);
  for (const auto& [id, trigger] : given) line += " " + id + "=" + trigger;
  // An older desktop binds what came with the session, nothing given here.
  if (portal.register_at_create) {
    portal.registered = portal.created[session];
  } else {
    portal.registered = given;
    portal.Register(session, given);
  }
  dbus_message_iter_next(&args);
  dbus_message_iter_next(&args);
  const std::string request = std::string(kPortalPath) + "/request/" + SenderPart(call) + "/" +
                              Token(&args, "handle_token", "b");
  portal.Log(line);
  portal.Log(std::string("Session ") + session);
  portal.Log(std::string("Client ") + dbus_message_get_sender(call));
  portal.session = session;
  ReplyPath(portal, call, request);
  DBusMessage* response = dbus_message_new_signal(request.c_str(), "org.freedesktop.portal.Request", "Response");
  DBusMessageIter out, results, entry, variant, bound;
  dbus_message_iter_init_append(response, &out);
  const dbus_uint32_t code = 0;
  dbus_message_iter_append_basic(&out, DBUS_TYPE_UINT32, &code);
  dbus_message_iter_open_container(&out, DBUS_TYPE_ARRAY, "{sv}", &results);
  dbus_message_iter_open_container(&results, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  const char* key = "shortcuts";
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "a(sa{sv})", &variant);
  dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "(sa{sv})", &bound);
  for (const auto& [id, trigger] : portal.registered) {
    if (id == portal.left_out) continue;
    DBusMessageIter item, properties;
    const char* text = id.c_str();
    const char* described = trigger.c_str();
    dbus_message_iter_open_container(&bound, DBUS_TYPE_STRUCT, nullptr, &item);
    dbus_message_iter_append_basic(&item, DBUS_TYPE_STRING, &text);
    dbus_message_iter_open_container(&item, DBUS_TYPE_ARRAY, "{sv}", &properties);
    AppendEntry(&properties, "trigger_description", DBUS_TYPE_STRING, &described);
    dbus_message_iter_close_container(&item, &properties);
    dbus_message_iter_close_container(&bound, &item);
  }
  dbus_message_iter_close_container(&variant, &bound);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(&results, &entry);
  dbus_message_iter_close_container(&out, &results);
  Send(portal, response);
}

void Activate(Portal& portal, DBusMessage* call) {
  const char* id = nullptr;
  if (portal.session.empty() ||
      !dbus_message_get_args(call, nullptr, DBUS_TYPE_STRING, &id, DBUS_TYPE_INVALID)) {
    Send(portal, dbus_message_new_error(call, "org.quorvane.FakePortal.NoSession", "nothing is bound"));
    return;
  }
  // The key goes to the token that holds its trigger.
  const std::string token = portal.session.substr(portal.session.rfind('/') + 1);
  const auto shortcut = std::find_if(portal.registered.begin(), portal.registered.end(),
                                     [&](const auto& registered) { return registered.first == id; });
  if (shortcut != portal.registered.end()) {
    const auto held = portal.owner.find(shortcut->second);
    if (held == portal.owner.end() || held->second != token) {
      Send(portal, dbus_message_new_error(call, "org.quorvane.FakePortal.HeldElsewhere",
                                          "the key belongs to the shortcuts of another session"));
      return;
    }
  }
  DBusMessage* activated = dbus_message_new_signal(kPortalPath, kShortcuts, "Activated");
  const char* session = portal.session.c_str();
  const dbus_uint64_t timestamp = 0;
  DBusMessageIter out, options;
  dbus_message_iter_init_append(activated, &out);
  dbus_message_iter_append_basic(&out, DBUS_TYPE_OBJECT_PATH, &session);
  dbus_message_iter_append_basic(&out, DBUS_TYPE_STRING, &id);
  dbus_message_iter_append_basic(&out, DBUS_TYPE_UINT64, &timestamp);
  dbus_message_iter_open_container(&out, DBUS_TYPE_ARRAY, "{sv}", &options);
  dbus_message_iter_close_container(&out, &options);
  Send(portal, activated);
  Send(portal, dbus_message_new_method_return(call));
}

// Carries out a Close: the session goes, and the caller hears so if it asked.
void Close(Portal& portal, DBusMessage* call) {
  if (portal.session == dbus_message_get_path(call)) {
    portal.session.clear();
    portal.registered.clear();
  }
  if (!dbus_message_get_no_reply(call)) Send(portal, dbus_message_new_method_return(call));
}

// --close-late: the Close calls waiting are carried out.
void FinishCloses(Portal& portal) {
  for (DBusMessage* call : portal.closing) {
    Close(portal, call);
    dbus_message_unref(call);
  }
  portal.closing.clear();
}

void Answer(Portal& portal, DBusMessage* call) {
  const bool portal_calls = !portal.no_interface;
  if (portal_calls && dbus_message_is_method_call(call, kShortcuts, "CreateSession")) {
    CreateSession(portal, call);
  } else if (portal_calls && dbus_message_is_method_call(call, kShortcuts, "BindShortcuts")) {
    BindShortcuts(portal, call);
  } else if (portal_calls && dbus_message_is_method_call(call, "org.freedesktop.portal.Session", "Close")) {
    portal.Log("Close");
    if (portal.close_late) {
      portal.closing.push_back(dbus_message_ref(call));
    } else {
      Close(portal, call);
    }
  } else if (dbus_message_is_method_call(call, kControl, "Activate")) {
    Activate(portal, call);
  } else if (dbus_message_is_method_call(call, kControl, "CloseSession") && !portal.session.empty()) {
    DBusMessage* closed = dbus_message_new_signal(portal.session.c_str(), "org.freedesktop.portal.Session", "Closed");
    DBusMessageIter out, details;
    dbus_message_iter_init_append(closed, &out);
    dbus_message_iter_open_container(&out, DBUS_TYPE_ARRAY, "{sv}", &details);
    dbus_message_iter_close_container(&out, &details);
    Send(portal, closed);
    portal.session.clear();
    portal.registered.clear();
    Send(portal, dbus_message_new_method_return(call));
  } else if (dbus_message_is_method_call(call, kControl, "Quit")) {
    fake_dbus::Stop();
    Send(portal, dbus_message_new_method_return(call));
  } else if (!dbus_message_get_no_reply(call)) {
    Send(portal, dbus_message_new_error(call, DBUS_ERROR_UNKNOWN_METHOD, "no such method here"));
  }
}

}  // namespace

int main(int argc, char** argv) {
  Portal portal;
  bool absent = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--log" && i + 1 < argc) portal.log = std::fopen(argv[++i], "a");
    else if (arg == "--refuse") portal.refuse = true;
    else if (arg == "--leave-out" && i + 1 < argc) portal.left_out = argv[++i];
    else if (arg == "--no-interface") portal.no_interface = true;
    else if (arg == "--absent") absent = true;
    else if (arg == "--register-at-create") portal.register_at_create = true;
    else if (arg == "--close-late") portal.close_late = true;
    else {
      std::fprintf(stderr, "qv-fake-portal: unknown option %s\n", arg.c_str());
      return 2;
    }
  }
  portal.connection = fake_dbus::JoinSessionBus("qv-fake-portal");
  if (!portal.connection) return 1;
  std::vector<std::string> names = {kControl};
  if (!absent) names.push_back("org.freedesktop.portal.Desktop");
  if (!fake_dbus::OwnNamesAndSayReady(portal.connection, "qv-fake-portal", names)) return 1;
  fake_dbus::ServeMethodCalls(
      portal.connection, [&portal](DBusMessage* call) { Answer(portal, call); },
      [&portal] { FinishCloses(portal); });
  return 0;
}
