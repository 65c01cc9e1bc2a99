/*
 * Creates and deletes a real veth link with the ip tool and checks that the watcher calls its
 * listeners after both changes. Listeners are pairs of a context and a static function that count
 * their calls; one of them also removes another in the middle of a round. The test runs the
 * headless loop itself, in short steps, until the last listener's count moves.
 */
#include "engine/net/net_if_watcher.h"

#include <gtest/gtest.h>
#include <net/if.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "engine/net/net_interfaces.h"
#include "platform/headless/headless_loop.h"
#include "tests/support/socket_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace net_if_watcher_test {

namespace {

struct Counter {
  int calls = 0;
  static void Call(void* context) { ++static_cast<Counter*>(context)->calls; }
};

// Removes the counter next to it while the listeners are being called.
struct Remover {
  CNetIfWatcher* watcher = nullptr;
  Counter* victim = nullptr;
  int calls = 0;
  static void Call(void* context) {
    auto* self = static_cast<Remover*>(context);
    ++self->calls;
    // The same context and function given to AddListener identify the entry. Later rounds repeat
    // this removal when the entry is already gone.
    self->watcher->RemoveListener(self->victim, &Counter::Call);
  }
};

bool RunCommand(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(NetIfWatcher, NewAndRemovedInterfacesReachEveryListener) {
  if (!testutil::InTestNamespace()) GTEST_SKIP() << "needs the private network namespace";
  platform::headless::HeadlessLoop loop;
  CNetIfWatcher watcher(loop);
  ASSERT_TRUE(watcher.IsListening());
  Counter first;
  Counter removed;
  Counter last;
  Remover remover{&watcher, &removed};
  ASSERT_TRUE(watcher.AddListener(&first, &Counter::Call));
  ASSERT_TRUE(watcher.AddListener(&remover, &Remover::Call));
  ASSERT_TRUE(watcher.AddListener(&removed, &Counter::Call));
  ASSERT_TRUE(watcher.AddListener(&last, &Counter::Call));

  // Keeps concurrent runs apart. At most five digits remain, so process 1234567 gives qvw34567,
  // well inside Linux's limit of 15 characters.
  const std::string id = std::to_string(getpid() % 100000);
  const std::string name = "qvw" + id;
  if (!RunCommand("ip link add " + name + " type veth peer name qvx" + id))
    GTEST_SKIP() << "may not add links here";
  struct Cleanup {
    std::string name;
    ~Cleanup() {
      // Also covers an early return from a failed ASSERT. After the normal deletion the index is 0
      // and no command runs.
      if (if_nametoindex(name.c_str()) != 0) RunCommand("ip link del " + name);
    }
  } cleanup{name};
  const auto pump_until = [&](const std::function<bool()>& done) {
    return testutil::WaitUntil([&] {
      loop.RunOnce(10);
      return done();
    });
  };
  EXPECT_TRUE(pump_until([&] { return last.calls >= 1; }));
  EXPECT_GE(first.calls, 1);
  EXPECT_EQ(removed.calls, 0);  // removed before its turn, and no one skipped

  // One link change may cause several calls, so the deletion is measured against the count reached
  // so far.
  const int before = last.calls;
  ASSERT_TRUE(RunCommand("ip link del " + name));
  EXPECT_TRUE(pump_until([&] { return last.calls > before; }));
  EXPECT_EQ(if_nametoindex(name.c_str()), 0u);
}

}  // namespace

}  // namespace net_if_watcher_test
