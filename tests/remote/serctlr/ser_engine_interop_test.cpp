// test-labels: interop
// The serial controller engine against real peers, in real time: a reader
// on the far side of socat's pty pair sees a scene's exact bytes and the
// pause after each line (lower bounds only: these machines lose the CPU for
// tens of milliseconds), and oscdump shows the OSC lines as messages.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/threads/run_loop_thread.h"
#include "remote/osc/osc_sender.h"
#include "remote/serctlr/ser_engine.h"
#include "remote/serctlr/ser_port_reg.h"
#include "remote/serctlr/ser_scene_doc.h"
#include "tests/support/child_support.h"
#include "tests/support/module_support.h"
#include "tests/support/osc_support.h"
#include "tests/support/serctlr_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace ser_engine_interop_test {

namespace {

using Clock = std::chrono::steady_clock;

struct Arrival {
  char byte;
  Clock::time_point at;
};

std::string Shown(const std::vector<Arrival>& got) {
  std::string text;
  for (const Arrival& a : got) {
    if (!text.empty()) text += ' ';
    text += a.byte == '\r' ? "\\r" : a.byte == '\n' ? "\\n" : std::string(1, a.byte);
  }
  return text;
}

// Runs the main thread's share (events from the worker, due timers) while
// `done` is false, for at most `seconds`.
template <class Done>
void Pump(LRunLoopThread& worker, Done done, int seconds = 10) {
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  while (!done() && Clock::now() < deadline) {
    worker.DeliverEvents();
    module_test::RunDueTimers();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Waits (at most `seconds`) until a UDP socket of this namespace is bound to
// `port`, IPv4 or IPv6: a program just started may take seconds to get there
// on a loaded machine, and what is sent before is lost.
bool WaitUdpBound(uint16_t port, int seconds = 30) {
  char wanted[8];
  std::snprintf(wanted, sizeof wanted, ":%04X", port);
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  do {
    for (const char* table : {"/proc/net/udp", "/proc/net/udp6"}) {
      std::ifstream in(table);
      std::string line;
      std::getline(in, line);  // the heading
      while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local;
        fields >> slot >> local;
        if (local.size() > 5 && local.compare(local.size() - 5, 5, wanted) == 0) return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (Clock::now() < deadline);
  return false;
}

CSerScene SceneOf(const char* command, float hold) {
  CSerScene scene;
  scene.command = LStr(command);
  scene.hold = hold;
  return scene;
}

TEST(SerEngineInterop, AReaderOnThePtyPairGetsTheBytesAndThePause) {
  if (!serctlr_test::HaveSocat()) GTEST_SKIP() << "socat is not installed";
  serctlr_test::SocatLine line;
  ASSERT_TRUE(line.Start());
  CSerPortReg::Shared() = CSerPortReg();
  *CSerPortReg::Shared().At(static_cast<uint32_t>(CSerPortReg::Shared().Add())) =
      CSerPortEntry{LStr("Beamer"), LStr("qvA"), 9600};
  LRunLoopThread worker;
  LHandler window;
  CSerScnDoc doc;
  CSerEngine engine(&window, &worker, doc, nullptr);
  doc.SetEol(kSerEolCrLf);
  doc.SetScene(static_cast<uint32_t>(doc.InsertNew(0)), SceneOf("AB\r\nC", 0.5f));
  doc.SetPort("Beamer");
  ASSERT_EQ(engine.GetStatus(), 1u);
  const int far = open(line.Far().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(far, 0);

  std::vector<Arrival> got;
  const Clock::time_point queued = Clock::now();
  engine.Enqueue(0);
  Pump(worker, [&] {
    char buffer[64];
    const ssize_t n = read(far, buffer, sizeof buffer);
    for (ssize_t i = 0; i < n; ++i) got.push_back({buffer[i], Clock::now()});
    return got.size() >= 7 && engine.IsIdle();
  });
  close(far);
  ASSERT_EQ(got.size(), 7u) << Shown(got);
  const auto ms = [](Clock::duration d) {
    return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
  };
  // The first line's 505 ms (500 ms hold, 4 bytes at 9600 bit/s) run from
  // its first byte's write, which follows the queueing: nothing on the way
  // can make "C" arrive sooner than that after it (the worker's tick is
  // whole milliseconds, so a timer may end up to 1 ms short of them).
  const long long since_queued = ms(got[4].at - queued);
  // Between the lines the pause shows, less whatever socat's relay or this
  // reader lost on the line end: these machines lose the CPU for up to about
  // 80 ms.
  const long long gap = ms(got[4].at - got[3].at);
  std::printf("reader on qvB got: %s\n\"C\" after the queueing: %lld ms (at least 504)\n"
              "gap after the first CR LF: %lld ms (at least 425)\n",
              Shown(got).c_str(), since_queued, gap);
  EXPECT_EQ(Shown(got), "A B \\r \\n C \\r \\n");
  EXPECT_GE(since_queued, 504);
  EXPECT_GE(gap, 425);
  doc.SetPort("");
  CSerPortReg::Shared() = CSerPortReg();
}

TEST(SerEngineInterop, OscdumpShowsTheOscLines) {
  const uint16_t dump_port = osc_test::FreePort();
  ASSERT_NE(dump_port, 0);
  child_test::Child dump("exec stdbuf -oL oscdump -L " + std::to_string(dump_port));
  ASSERT_TRUE(WaitUdpBound(dump_port)) << "oscdump did not bind " << dump_port;
  LRunLoopThread worker;
  COSCSender_UDP sender(nullptr, &worker);
  ASSERT_EQ(sender.Open(), 0);
  LHandler window;
  CSerScnDoc doc;
  CSerEngine engine(&window, &worker, doc, &sender);
  engine.SetOscPort(dump_port);
  doc.SetScene(static_cast<uint32_t>(doc.InsertNew(0)),
               SceneOf("/light/1,if,3,0.5\n/say,,\"big, hall\",2", 0.05f));
  doc.SetPort("OSC");
  engine.Enqueue(0);
  Pump(worker, [&] { return engine.IsIdle(); });
  const std::string first = dump.Line();
  const std::string second = dump.Line();
  std::printf("oscdump: %s\noscdump: %s\n", first.c_str(), second.c_str());
  EXPECT_NE(first.find("/light/1 if 3 0.500000"), std::string::npos) << first;
  EXPECT_NE(second.find("/say si \"big, hall\" 2"), std::string::npos) << second;
}

}  // namespace

}  // namespace ser_engine_interop_test
