// test-labels: interop
// The Qt hot keys of a Wayland session, bound through a fake desktop portal
// (qv-fake-portal) on a private session bus.
#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "foundation/log.h"
#include "foundation/runtime/hot_keys.h"
#include "platform/input/key_event.h"
#include "platform/linux/global_shortcuts_portal.h"
#include "platform/qt/hot_keys_qt.h"
#include "platform/qt/qt_event_loop.h"
#include "tests/support/private_bus.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace hot_keys_portal_test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr char kControl[] = "org.quorvane.FakePortal";
constexpr char kInFrontLine[] = "function keys act only while Quorvane is in front";
const uint32_t kF5 = static_cast<uint32_t>(platform::FKeyToVirtualKey(4));
const uint32_t kF6 = static_cast<uint32_t>(platform::FKeyToVirtualKey(5));
const uint32_t kF7 = static_cast<uint32_t>(platform::FKeyToVirtualKey(6));

// A private session bus with the fake portal on it; the test process joins
// that bus.
class FakePortal {
 public:
  explicit FakePortal(const std::string& options) : m_bus("QUORVANE_FAKE_PORTAL", "qvportal.log", options) {}
  ~FakePortal() {
    Call("Quit", nullptr);  // ends the portal, and with it dbus-run-session and its bus
  }
  bool Up() const { return m_bus.Up(); }
  std::string Said() const { return m_bus.Said(); }
  std::vector<std::string> Log() const { return m_bus.Log(); }
  size_t Count(const std::string& line) const {
    const std::vector<std::string> lines = Log();
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
  }
  // The portal emits Activated for the shortcut `id` of its bound session.
  bool Activate(const std::string& id) { return Call("Activate", id.c_str()); }
  // The last "<key> value" line of the portal's log ("Session", "Client").
  std::string Last(const std::string& key) const {
    std::string value;
    for (const std::string& line : Log()) {
      if (line.starts_with(key + " ")) value = line.substr(key.size() + 1);
    }
    return value;
  }
  // Another client on the bus sends the Activated signal of `id` in
  // `session` straight to `client`, as if it were the portal.
  bool Spoof(const std::string& client, const std::string& session, const std::string& id) {
    return m_bus.AsClient([&](DBusConnection* connection) {
      DBusMessage* activated = dbus_message_new_signal("/org/freedesktop/portal/desktop",
                                                       "org.freedesktop.portal.GlobalShortcuts", "Activated");
      dbus_message_set_destination(activated, client.c_str());
      const char* path = session.c_str();
      const char* text = id.c_str();
      const dbus_uint64_t timestamp = 0;
      DBusMessageIter out, options;
      dbus_message_iter_init_append(activated, &out);
      dbus_message_iter_append_basic(&out, DBUS_TYPE_OBJECT_PATH, &path);
      dbus_message_iter_append_basic(&out, DBUS_TYPE_STRING, &text);
      dbus_message_iter_append_basic(&out, DBUS_TYPE_UINT64, &timestamp);
      dbus_message_iter_open_container(&out, DBUS_TYPE_ARRAY, "{sv}", &options);
      dbus_message_iter_close_container(&out, &options);
      const bool sent = dbus_connection_send(connection, activated, nullptr);
      dbus_connection_flush(connection);
      dbus_message_unref(activated);
      return sent;
    });
  }
  // The portal ends its bound session (the Closed signal).
  bool CloseSession() { return Call("CloseSession", nullptr); }

 private:
  bool Call(const char* method, const char* argument) {
    return m_bus.AsClient([&](DBusConnection* connection) {
      DBusMessage* call = dbus_message_new_method_call(kControl, "/", kControl, method);
      if (argument) dbus_message_append_args(call, DBUS_TYPE_STRING, &argument, DBUS_TYPE_INVALID);
      DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection, call, 10'000, nullptr);
      const bool ok = reply != nullptr && dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
      if (reply) dbus_message_unref(reply);
      dbus_message_unref(call);
      return ok;
    });
  }

  dbus_test::PrivateBus m_bus;
};

#define REQUIRE_PORTAL(portal)                                                                  \
  if (!std::getenv("QUORVANE_FAKE_PORTAL")) GTEST_SKIP() << "QUORVANE_FAKE_PORTAL is not set"; \
  ASSERT_TRUE((portal).Up()) << "the fake portal did not come up on a private bus; it said:\n" << (portal).Said()

// A Wayland session's hot-key table over the Qt backend, whose global
// shortcuts are the portal's on the session bus; the log lines it writes
// are kept.
struct Rig {
  Rig() {
    SetLogSinkForTesting([this](std::string_view line) { log.emplace_back(line); });
  }
  ~Rig() { SetLogSinkForTesting({}); }

  template <class F>
  bool RunUntil(F done) {
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (!done() && Clock::now() < end) loop.RunOnce(20);
    return done();
  }
  size_t InFrontLines() const {
    return static_cast<size_t>(std::count_if(log.begin(), log.end(), [](const std::string& line) {
      return line.find(kInFrontLine) != std::string::npos;
    }));
  }
  // F-key pressed while the program is in front: a key event to a window.
  void PressInFront(int qt_key) {
    QKeyEvent press(QEvent::KeyPress, qt_key, Qt::NoModifier);
    QApplication::sendEvent(&window, &press);
  }

  std::vector<std::string> log;
  QWidget window;
  platform::qt::QtEventLoop loop;
  std::unique_ptr<platform::HotKeyBackend> backend = platform::qt::NewQtHotKeyBackend(
      "wayland", [this](platform::GlobalShortcuts::Events events, std::string& error) {
        return platform::dbus::OpenPortalGlobalShortcuts(loop, std::move(events), error);
      });
  LHotKeys table{*backend};
};

struct Presses {
  int f5 = 0;
  int f6 = 0;
  int f7 = 0;
  static void Heard(void* context, uint32_t key_code, uint32_t) {
    auto* presses = static_cast<Presses*>(context);
    if (key_code == kF5) ++presses->f5;
    if (key_code == kF6) ++presses->f6;
    if (key_code == kF7) ++presses->f7;
  }
};

TEST(HotKeysPortal, BindsTheRegisteredKeysAndActivatedRunsTheirHandler) {
  // Also with a portal that ends a session in a thread of its own: the next
  // session, which has the same name, is asked for once the Close is answered.
  for (const char* options : {"", "--close-late"}) {
    SCOPED_TRACE(options);
    FakePortal portal(options);
    REQUIRE_PORTAL(portal);
    Rig rig;
    Presses presses;
    EXPECT_TRUE(rig.table.Register(kF5, 0, &Presses::Heard, &presses));
    EXPECT_TRUE(rig.table.Register(kF6, platform::kEventCommand, &Presses::Heard, &presses));
    // Registered in one go, the two keys are bound as one set of one session.
    ASSERT_TRUE(rig.RunUntil([&] { return portal.Count("BindShortcuts F5=F5 CTRL+F6=CTRL+F6") == 1; }))
        << ::testing::PrintToString(portal.Log());
    EXPECT_EQ(portal.Count("CreateSession"), 1u);

    ASSERT_TRUE(portal.Activate("F5"));
    ASSERT_TRUE(rig.RunUntil([&] { return presses.f5 == 1; }));
    ASSERT_TRUE(portal.Activate("CTRL+F6"));
    ASSERT_TRUE(rig.RunUntil([&] { return presses.f6 == 1; }));
    EXPECT_EQ(presses.f5, 1);

    // A key removed later: the session goes and the set left is bound anew.
    rig.table.Unregister(kF6, platform::kEventCommand, &Presses::Heard, &presses);
    ASSERT_TRUE(rig.RunUntil([&] { return portal.Count("BindShortcuts F5=F5") == 1; }))
        << ::testing::PrintToString(portal.Log());
    EXPECT_EQ(portal.Count("Close"), 1u);
    EXPECT_EQ(portal.Count("CreateSession"), 2u);
    // A key added later joins the set.
    EXPECT_TRUE(rig.table.Register(kF7, 0, &Presses::Heard, &presses));
    ASSERT_TRUE(rig.RunUntil([&] { return portal.Count("BindShortcuts F5=F5 F7=F7") == 1; }))
        << ::testing::PrintToString(portal.Log());
    ASSERT_TRUE(portal.Activate("F5"));
    ASSERT_TRUE(rig.RunUntil([&] { return presses.f5 == 2; }));
    ASSERT_TRUE(portal.Activate("F7"));
    ASSERT_TRUE(rig.RunUntil([&] { return presses.f7 == 1; }));
    EXPECT_EQ(presses.f6, 1);
    EXPECT_EQ(rig.InFrontLines(), 0u);
  }
}

// Older desktops register a session's shortcuts from CreateSession's
// options and answer BindShortcuts with those; a rebind keeps the keys.
TEST(HotKeysPortal, ADesktopThatTakesTheSetWithTheSessionBindsItAndEveryRebind) {
  FakePortal portal("--register-at-create");
  REQUIRE_PORTAL(portal);
  Rig rig;
  Presses presses;
  EXPECT_TRUE(rig.table.Register(kF5, 0, &Presses::Heard, &presses));
  // A key added while the session of the set before is being made: that
  // session, which came with the smaller set, gives way to one with both.
  rig.loop.RunOnce(0);
  EXPECT_TRUE(rig.table.Register(kF6, platform::kEventCommand, &Presses::Heard, &presses));
  ASSERT_TRUE(rig.RunUntil([&] { return portal.Count("BindShortcuts F5=F5 CTRL+F6=CTRL+F6") == 1; }))
      << ::testing::PrintToString(portal.Log());
  ASSERT_TRUE(portal.Activate("F5"));
  ASSERT_TRUE(portal.Activate("CTRL+F6"));
  ASSERT_TRUE(rig.RunUntil([&] { return presses.f5 == 1 && presses.f6 == 1; }));
  // A key added later: the whole set in a new session.
  EXPECT_TRUE(rig.table.Register(kF7, 0, &Presses::Heard, &presses));
  ASSERT_TRUE(rig.RunUntil([&] { return portal.Count("BindShortcuts F5=F5 CTRL+F6=CTRL+F6 F7=F7") == 1; }))
      << ::testing::PrintToString(portal.Log());
  ASSERT_TRUE(portal.Activate("F5"));
  ASSERT_TRUE(portal.Activate("CTRL+F6"));
  ASSERT_TRUE(portal.Activate("F7"));
  ASSERT_TRUE(rig.RunUntil([&] { return presses.f5 == 2 && presses.f6 == 2 && presses.f7 == 1; }));
  rig.loop.RunOnce(0);
  EXPECT_EQ(rig.InFrontLines(), 0u);
  Presses more;
  EXPECT_TRUE(rig.table.Register(kF6, platform::kEventCommand, &Presses::Heard, &more));
}

TEST(HotKeysPortal, AKeyTheDesktopLeavesOutActsInFrontAndTheOthersStayGlobal) {
  FakePortal portal("--leave-out F6");
  REQUIRE_PORTAL(portal);
  Rig rig;
  Presses presses;
  EXPECT_TRUE(rig.table.Register(kF5, 0, &Presses::Heard, &presses));
  EXPECT_TRUE(rig.table.Register(kF6, 0, &Presses::Heard, &presses));
  ASSERT_TRUE(rig.RunUntil([&] { return rig.InFrontLines() > 0; })) << ::testing::PrintToString(portal.Log());
  EXPECT_EQ(portal.Count("BindShortcuts F5=F5 F6=F6"), 1u);
  // The table now counts F6 as in front, F5 as global.
  Presses more;
  EXPECT_FALSE(rig.table.Register(kF6, 0, &Presses::Heard, &more));
  EXPECT_TRUE(rig.table.Register(kF5, 0, &Presses::Heard, &more));
  ASSERT_TRUE(portal.Activate("F5"));
  ASSERT_TRUE(rig.RunUntil([&] { return presses.f5 == 1 && more.f5 == 1; }));
  // An Activated of the key left out is not the portal's to give.
  ASSERT_TRUE(portal.Activate("F6"));
  ASSERT_TRUE(portal.Activate("F5"));
  ASSERT_TRUE(rig.RunUntil([&] { return presses.f5 == 2; }));
  EXPECT_EQ(presses.f6, 0);
  rig.PressInFront(Qt::Key_F6);
  EXPECT_EQ(presses.f6, 1);
  EXPECT_EQ(more.f6, 1);
  EXPECT_EQ(rig.InFrontLines(), 1u);
}

TEST(HotKeysPortal, OnlyThePortalSpeaksForItsSessionAndItsEndLeavesTheKeysInFront) {
  FakePortal portal("");
  REQUIRE_PORTAL(portal);
  Rig rig;
  Presses presses;
  EXPECT_TRUE(rig.table.Register(kF5, 0, &Presses::Heard, &presses));
  ASSERT_TRUE(rig.RunUntil([&] { return portal.Count("BindShortcuts F5=F5") == 1; }));
  ASSERT_TRUE(portal.Activate("F5"));
  ASSERT_TRUE(rig.RunUntil([&] { return presses.f5 == 1; }));
  // Only the portal's own connection speaks for it.
  ASSERT_FALSE(portal.Last("Session").empty());
  ASSERT_TRUE(portal.Spoof(portal.Last("Client"), portal.Last("Session"), "F5"));
  ASSERT_TRUE(portal.Activate("F5"));
  ASSERT_TRUE(rig.RunUntil([&] { return presses.f5 >= 2; }));
  rig.loop.RunOnce(0);
  EXPECT_EQ(presses.f5, 2);
  ASSERT_TRUE(portal.CloseSession());
  ASSERT_TRUE(rig.RunUntil([&] { return rig.InFrontLines() == 1; }));
  Presses more;
  EXPECT_FALSE(rig.table.Register(kF5, 0, &Presses::Heard, &more));
  EXPECT_FALSE(rig.table.Register(kF6, 0, &Presses::Heard, &more));
  rig.loop.RunOnce(0);
  EXPECT_EQ(portal.Count("CreateSession"), 1u);  // nothing more is asked of the portal
  rig.PressInFront(Qt::Key_F5);
  EXPECT_EQ(presses.f5, 3);
  EXPECT_EQ(more.f5, 1);
  EXPECT_EQ(rig.InFrontLines(), 1u);
}

TEST(HotKeysPortal, WithoutTheGlobalShortcutsTheKeysActInFrontAndOneLineSaysSo) {
  for (const char* options : {"--refuse", "--no-interface", "--absent"}) {
    SCOPED_TRACE(options);
    FakePortal portal(options);
    REQUIRE_PORTAL(portal);
    Rig rig;
    Presses presses;
    rig.table.Register(kF5, 0, &Presses::Heard, &presses);
    rig.table.Register(kF6, 0, &Presses::Heard, &presses);
    ASSERT_TRUE(rig.RunUntil([&] { return rig.InFrontLines() > 0; }));
    // A key registered after the refusal is taken in front straight away.
    EXPECT_FALSE(rig.table.Register(kF7, 0, &Presses::Heard, &presses));
    EXPECT_EQ(rig.table.EntryCount(), 3u);
    rig.loop.RunOnce(0);
    EXPECT_EQ(rig.InFrontLines(), 1u);
    EXPECT_EQ(portal.Count("CreateSession"), std::string(options) == "--refuse" ? 1u : 0u);
    EXPECT_EQ(portal.Count("BindShortcuts F5=F5 F6=F6"), 0u);

    rig.PressInFront(Qt::Key_F5);
    rig.PressInFront(Qt::Key_F7);
    EXPECT_EQ(presses.f5, 1);
    EXPECT_EQ(presses.f7, 1);
    EXPECT_EQ(presses.f6, 0);
  }
}

}  // namespace
}  // namespace hot_keys_portal_test
