#include "platform/linux/global_shortcuts_portal.h"

#include <dbus/dbus.h>
#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/linux/dbus_support.h"

namespace platform::dbus {
namespace {

constexpr char kPortalName[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kShortcutsInterface[] = "org.freedesktop.portal.GlobalShortcuts";
constexpr char kRequestInterface[] = "org.freedesktop.portal.Request";
constexpr char kSessionInterface[] = "org.freedesktop.portal.Session";
// The signals we hear, from the portal's name only.
constexpr const char* kSignalRules[] = {
    "type='signal',sender='org.freedesktop.portal.Desktop',interface='org.freedesktop.portal.Request',"
    "member='Response'",
    "type='signal',sender='org.freedesktop.portal.Desktop',interface='org.freedesktop.portal.GlobalShortcuts'",
    "type='signal',sender='org.freedesktop.portal.Desktop',interface='org.freedesktop.portal.Session',"
    "member='Closed'",
};
// Every session of ours has the same last path element. A desktop may keep
// the keys of a program without an application id under it: with one name
// the keys it gave (or the user chose) go on to the next session, where a
// name of its own would leave them held by a session that is gone.
constexpr char kSessionToken[] = "quorvane_hot_keys";
constexpr size_t kMaxShortcuts = 256;  // more in an answer is not an answer to our set

}  // namespace

class PortalGlobalShortcuts;

// The portals an installation opened, closed when it goes.
struct PortalShortcutsInstallation::Link {
  EventLoop& loop;
  std::set<PortalGlobalShortcuts*> portals;
};

class PortalGlobalShortcuts final : public GlobalShortcuts {
 public:
  PortalGlobalShortcuts(EventLoop& loop, DBusConnection* connection, Events events,
                        std::weak_ptr<PortalShortcutsInstallation::Link> link = {})
      : m_loop(loop), m_connection(connection), m_events(std::move(events)), m_link(std::move(link)) {
    if (const auto installation = m_link.lock()) installation->portals.insert(this);
    dbus_connection_add_filter(m_connection, &PortalGlobalShortcuts::Filter, this, nullptr);
    // Sent without waiting for the bus's answer: the main thread never waits.
    for (const char* rule : kSignalRules) dbus_bus_add_match(m_connection, rule, nullptr);
    dbus_connection_flush(m_connection);
    // Messages libdbus read while it registered wait in its queue: the
    // timer hands them over on a turn of their own.
    m_pump = m_loop.CreateWakeTimer([this] { Pump(); });
    int fd = -1;
    if (dbus_connection_get_unix_fd(m_connection, &fd)) {
      m_watch = m_loop.WatchFd(fd, POLLIN, [this](short) { Read(); });
    }
    m_pump->Arm(0);
  }

  ~PortalGlobalShortcuts() override {
    if (const auto installation = m_link.lock()) installation->portals.erase(this);
    Detach();
  }

  // Closes the session and the connection; nothing more is sent or called.
  void Detach() {
    if (!m_connection) return;
    CloseSession();
    if (m_watch) m_loop.UnwatchFd(m_watch);
    m_watch = 0;
    m_pump.reset();
    dbus_connection_remove_filter(m_connection, &PortalGlobalShortcuts::Filter, this);
    CloseSessionBus(m_connection);
    m_connection = nullptr;
    m_failed = true;
  }

  void Bind(std::vector<Shortcut> shortcuts) override {
    if (!m_connection) return;
    m_wanted = std::move(shortcuts);
    m_changed = true;
    // Sets given on one turn (keys registered one after the other) go to
    // the portal as one, on the next turn: a desktop may take the set with
    // the session, so a set that grows while it is made needs a new one.
    if (m_step == Step::kIdle) m_pump->Arm(0);
  }

 private:
  enum class Step : uint8_t { kIdle, kClosing, kCreating, kBinding };

  // Closes the session of the set bound before and asks for one for the set
  // wanted now. The new session has the old one's name, which the portal
  // may still hold while it ends the old one: it is asked for once the
  // portal has answered the Close.
  void Start() {
    if (m_failed || !m_changed) return;
    if (!m_session.empty()) return CloseForNext();
    m_changed = false;
    m_asked = m_wanted;
    if (m_asked.empty()) return;
    const std::string token = NextToken();
    MessageRef call(dbus_message_new_method_call(kPortalName, kPortalPath, kShortcutsInterface, "CreateSession"));
    DBusMessageIter args, options;
    if (!call.message) return Fail("no global shortcuts: out of memory");
    dbus_message_iter_init_append(call.message, &args);
    // The set goes with the session as well: some desktops register a
    // session's shortcuts from these options only, and BindShortcuts then
    // answers with what they registered.
    DBusMessageIter entry, variant;
    const char* shortcuts_key = "shortcuts";
    if (!dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &options) ||
        !AppendTextEntry(&options, "handle_token", token) ||
        !AppendTextEntry(&options, "session_handle_token", kSessionToken) ||
        !dbus_message_iter_open_container(&options, DBUS_TYPE_DICT_ENTRY, nullptr, &entry) ||
        !dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &shortcuts_key) ||
        !dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "a(sa{sv})", &variant) ||
        !AppendShortcuts(&variant, m_asked) || !dbus_message_iter_close_container(&entry, &variant) ||
        !dbus_message_iter_close_container(&options, &entry) || !dbus_message_iter_close_container(&args, &options))
      return Fail("no global shortcuts: out of memory");
    Send(call, token, Step::kCreating);
  }

  void BindAsked() {
    const std::string token = NextToken();
    MessageRef call(dbus_message_new_method_call(kPortalName, kPortalPath, kShortcutsInterface, "BindShortcuts"));
    if (!call.message) return Fail("no global shortcuts: out of memory");
    DBusMessageIter args, options;
    dbus_message_iter_init_append(call.message, &args);
    const char* session = m_session.c_str();
    const char* parent_window = "";
    const bool ok = dbus_message_iter_append_basic(&args, DBUS_TYPE_OBJECT_PATH, &session) &&
         AppendShortcuts(&args, m_asked) &&
         dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &parent_window) &&
         dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &options) &&
         AppendTextEntry(&options, "handle_token", token) && dbus_message_iter_close_container(&args, &options);
    if (!ok) return Fail("no global shortcuts: out of memory");
    Send(call, token, Step::kBinding);
  }

  // Appends `shortcuts` as the portal's a(sa{sv}): each id with its
  // description and preferred trigger.
  static bool AppendShortcuts(DBusMessageIter* iter, const std::vector<Shortcut>& shortcuts) {
    DBusMessageIter list;
    if (!dbus_message_iter_open_container(iter, DBUS_TYPE_ARRAY, "(sa{sv})", &list)) return false;
    for (const Shortcut& shortcut : shortcuts) {
      DBusMessageIter item, properties;
      const char* id = shortcut.id.c_str();
      if (!dbus_message_iter_open_container(&list, DBUS_TYPE_STRUCT, nullptr, &item) ||
          !dbus_message_iter_append_basic(&item, DBUS_TYPE_STRING, &id) ||
          !dbus_message_iter_open_container(&item, DBUS_TYPE_ARRAY, "{sv}", &properties) ||
          !AppendTextEntry(&properties, "description", shortcut.description) ||
          !AppendTextEntry(&properties, "preferred_trigger", shortcut.trigger) ||
          !dbus_message_iter_close_container(&item, &properties) || !dbus_message_iter_close_container(&list, &item))
        return false;
    }
    return dbus_message_iter_close_container(iter, &list);
  }

  // Sends a portal call whose Response will come on the request object
  // named by `token`.
  void Send(const MessageRef& call, const std::string& token, Step step) {
    dbus_uint32_t serial = 0;
    if (!dbus_connection_send(m_connection, call.message, &serial)) {
      return Fail("no global shortcuts: the session bus went away");
    }
    dbus_connection_flush(m_connection);
    m_call_serial = serial;
    m_request_path = token.empty() ? std::string() : RequestPath(token);
    m_step = step;
  }

  // Where the portal puts the request object of a call made with
  // `token`: our unique name without its ':', each '.' as '_'.
  std::string RequestPath(const std::string& token) const {
    std::string sender = dbus_bus_get_unique_name(m_connection) ? dbus_bus_get_unique_name(m_connection) : "";
    if (sender.starts_with(':')) sender.erase(0, 1);
    std::replace(sender.begin(), sender.end(), '.', '_');
    return std::string(kPortalPath) + "/request/" + sender + "/" + token;
  }

  std::string NextToken() { return "quorvane" + std::to_string(++m_tokens); }

  void CloseForNext() {
    MessageRef close(dbus_message_new_method_call(kPortalName, m_session.c_str(), kSessionInterface, "Close"));
    m_session.clear();
    m_bound.clear();
    if (!close.message) return Fail("no global shortcuts: out of memory");
    Send(close, "", Step::kClosing);
  }

  // Closes the session without waiting for the portal (we are going away).
  void CloseSession() {
    if (m_session.empty()) return;
    MessageRef close(dbus_message_new_method_call(kPortalName, m_session.c_str(), kSessionInterface, "Close"));
    if (close.message) {
      dbus_message_set_no_reply(close.message, true);
      dbus_connection_send(m_connection, close.message, nullptr);
      dbus_connection_flush(m_connection);
    }
    m_session.clear();
    m_bound.clear();
  }

  void Fail(const std::string& why) {
    if (m_failed) return;
    m_failed = true;
    m_step = Step::kIdle;
    m_bound.clear();
    if (m_events.failed) m_events.failed(why);
  }

  void Read() {
    if (!m_connection) return;
    const bool open = dbus_connection_read_write(m_connection, 0);
    Pump();
    if (!open && m_watch) {
      m_loop.UnwatchFd(m_watch);  // a closed socket would stay readable
      m_watch = 0;
      Fail("no global shortcuts: the session bus went away");
    }
  }

  void Pump() {
    if (!m_connection) return;
    while (dbus_connection_dispatch(m_connection) == DBUS_DISPATCH_DATA_REMAINS) {
    }
    if (m_step == Step::kIdle) Start();
  }

  static DBusHandlerResult Filter(DBusConnection*, DBusMessage* message, void* self) {
    static_cast<PortalGlobalShortcuts*>(self)->Handle(message);
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  }

  void Handle(DBusMessage* message) {
    if (m_failed) return;
    const int type = dbus_message_get_type(message);
    const bool ours = m_step != Step::kIdle && dbus_message_get_reply_serial(message) == m_call_serial;
    if (ours && m_step == Step::kClosing &&
        (type == DBUS_MESSAGE_TYPE_METHOD_RETURN || type == DBUS_MESSAGE_TYPE_ERROR)) {
      // Whatever the answer, the old session is gone: on to the next one.
      m_step = Step::kIdle;
      return Start();
    }
    if (type == DBUS_MESSAGE_TYPE_ERROR && ours) {
      DBusError error;
      dbus_error_init(&error);
      dbus_set_error_from_message(&error, message);
      std::string why = std::string("no global shortcuts from the desktop portal: ") +
                        (error.name ? error.name : "error") + (error.message ? std::string(": ") + error.message : "");
      dbus_error_free(&error);
      std::replace(why.begin(), why.end(), '\n', ' ');
      return Fail(why);
    }
    if (type == DBUS_MESSAGE_TYPE_METHOD_RETURN && ours) {
      // The portal's own connection: only its signals are believed.
      if (const char* sender = dbus_message_get_sender(message)) m_portal_owner = sender;
      // The request object the portal made; an older portal may name
      // another than the token asks for.
      DBusMessageIter iter;
      if (dbus_message_iter_init(message, &iter)) {
        if (std::optional<std::string> path = ReadText(&iter, true)) m_request_path = *path;
      }
      return;
    }
    if (type != DBUS_MESSAGE_TYPE_SIGNAL) return;
    // Any client may send a signal to us: it must come from the connection
    // that answered our call.
    const char* sender = dbus_message_get_sender(message);
    if (m_portal_owner.empty() || !sender || m_portal_owner != sender) return;
    const char* path = dbus_message_get_path(message);
    if (dbus_message_is_signal(message, kRequestInterface, "Response")) {
      if (m_step != Step::kIdle && path && m_request_path == path) Responded(message);
    } else if (dbus_message_is_signal(message, kShortcutsInterface, "Activated")) {
      Activated(message);
    } else if (dbus_message_is_signal(message, kSessionInterface, "Closed")) {
      if (path && !m_session.empty() && m_session == path) {
        m_session.clear();
        Fail("no global shortcuts: the desktop portal closed the session");
      }
    }
  }

  void Responded(DBusMessage* message) {
    DBusMessageIter iter;
    std::optional<uint32_t> code;
    if (dbus_message_iter_init(message, &iter)) code = ReadUint32(&iter);
    const Step step = m_step;
    m_step = Step::kIdle;
    if (!code) return Fail("no global shortcuts: the desktop portal's answer is malformed");
    if (*code != 0) {
      return Fail(std::string("no global shortcuts: the desktop portal refused ") +
                  (step == Step::kCreating ? "a session" : "the shortcuts") + " (response " +
                  std::to_string(*code) + ")");
    }
    dbus_message_iter_next(&iter);
    if (step == Step::kCreating) {
      std::optional<std::string> session;
      ForEachEntry(&iter, [&](const std::string& key, DBusMessageIter* value) {
        if (key == "session_handle") session = ReadText(value, true);
        return true;
      });
      // libdbus aborts on an invalid object path: check the portal's text.
      if (!session || !dbus_validate_path(session->c_str(), nullptr)) {
        return Fail("no global shortcuts: the desktop portal named no session");
      }
      m_session = *session;
      // The session came with the set asked for then: a set asked for
      // since gets a session of its own.
      if (m_changed) return Start();
      return BindAsked();
    }
    std::vector<std::string> ids;
    bool listed = ForEachEntry(&iter, [&](const std::string& key, DBusMessageIter* value) {
      if (key != "shortcuts") return true;
      return ReadBound(value, ids);
    });
    if (!listed) return Fail("no global shortcuts: the desktop portal's answer is malformed");
    m_bound = ids;
    // A set asked for while this one was bound is bound next; only its
    // answer says which of the keys wanted now are global.
    if (m_changed) return Start();
    if (m_events.bound) m_events.bound(ids);
  }

  // The ids of an a(sa{sv}) that we asked for.
  bool ReadBound(DBusMessageIter* value, std::vector<std::string>& ids) const {
    if (dbus_message_iter_get_arg_type(value) != DBUS_TYPE_ARRAY ||
        dbus_message_iter_get_element_type(value) != DBUS_TYPE_STRUCT)
      return false;
    DBusMessageIter item;
    dbus_message_iter_recurse(value, &item);
    for (; dbus_message_iter_get_arg_type(&item) == DBUS_TYPE_STRUCT; dbus_message_iter_next(&item)) {
      if (ids.size() == kMaxShortcuts) return false;
      DBusMessageIter fields;
      dbus_message_iter_recurse(&item, &fields);
      std::optional<std::string> id = ReadText(&fields, false);
      if (!id) return false;
      const bool asked = std::any_of(m_asked.begin(), m_asked.end(), [&](const Shortcut& s) { return s.id == *id; });
      if (asked && std::find(ids.begin(), ids.end(), *id) == ids.end()) ids.push_back(*id);
    }
    return true;
  }

  void Activated(DBusMessage* message) {
    DBusMessageIter iter;
    if (m_session.empty() || !dbus_message_iter_init(message, &iter)) return;
    const std::optional<std::string> session = ReadText(&iter, true);
    if (!session || *session != m_session || !dbus_message_iter_next(&iter)) return;
    const std::optional<std::string> id = ReadText(&iter, false);
    if (!id || std::find(m_bound.begin(), m_bound.end(), *id) == m_bound.end()) return;
    if (m_events.activated) m_events.activated(*id);
  }

  EventLoop& m_loop;
  DBusConnection* m_connection;  // null once detached
  const Events m_events;
  std::weak_ptr<PortalShortcutsInstallation::Link> m_link;
  EventLoop::WatchId m_watch = 0;
  std::unique_ptr<WakeTimer> m_pump;
  std::vector<Shortcut> m_wanted;  // the set last given to Bind
  std::vector<Shortcut> m_asked;   // the set of the session being made or bound
  std::vector<std::string> m_bound;  // the ids the current session bound
  bool m_changed = false;            // m_wanted differs from m_asked
  Step m_step = Step::kIdle;
  dbus_uint32_t m_call_serial = 0;
  std::string m_request_path;
  std::string m_portal_owner;  // the unique name that answered our calls
  std::string m_session;
  uint32_t m_tokens = 0;
  bool m_failed = false;
};

std::unique_ptr<GlobalShortcuts> OpenPortalGlobalShortcuts(EventLoop& loop, GlobalShortcuts::Events events,
                                                          std::string& error) {
  DBusConnection* connection = OpenSessionBus(error);
  if (!connection) return nullptr;
  return std::make_unique<PortalGlobalShortcuts>(loop, connection, std::move(events));
}

PortalShortcutsInstallation::PortalShortcutsInstallation(EventLoop& loop)
    : m_link(std::make_shared<Link>(Link{loop, {}})) {
  SetGlobalShortcutsOpener([link = std::weak_ptr<Link>(m_link)](GlobalShortcuts::Events events,
                                                                std::string& error) -> std::unique_ptr<GlobalShortcuts> {
    const std::shared_ptr<Link> installation = link.lock();
    if (!installation) {
      error = "no global shortcuts: the desktop portal is no longer installed";
      return nullptr;
    }
    DBusConnection* connection = OpenSessionBus(error);
    if (!connection) return nullptr;
    return std::make_unique<PortalGlobalShortcuts>(installation->loop, connection, std::move(events), link);
  });
}

PortalShortcutsInstallation::~PortalShortcutsInstallation() {
  SetGlobalShortcutsOpener({});
  const std::set<PortalGlobalShortcuts*> portals = m_link->portals;
  for (PortalGlobalShortcuts* portal : portals) portal->Detach();
}

}  // namespace platform::dbus
