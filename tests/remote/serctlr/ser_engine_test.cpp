// The serial controller engine: what opening each kind of output reports,
// the line settings a serial port gets, the run queue (links, insertions,
// names), the OSC port, a registry change, and a line that goes away in the
// middle of a scene and comes back (socat pty pair behind a fake sysfs tree).
#include "remote/serctlr/ser_engine.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/serial/line_rate.h"
#include "engine/serial/serial_enum.h"
#include "engine/serial/serial_port.h"
#include "remote/serctlr/ser_port_reg.h"
#include "remote/serctlr/ser_scene_doc.h"
#include "tests/support/osc_support.h"
#include "tests/support/serctlr_support.h"
#include "tests/support/socket_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace ser_engine_test {

namespace {

namespace fs = std::filesystem;
using serctlr_test::Pty;

class Window : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    if (in.Is(CSerEngine_Changed)) rows.push_back(engine->RunningRow());
    return LMessage::Empty();
  }
  CSerEngine* engine = nullptr;
  std::vector<int32_t> rows;  // the running row at each change
};

struct SerEngine : ::testing::Test {
  void SetUp() override { window.engine = &engine; }
  void TearDown() override { CSerPortReg::Shared() = CSerPortReg(); }
  void AddEntry(const char* name, const std::string& device, uint32_t bps) {
    CSerPortReg& reg = CSerPortReg::Shared();
    *reg.At(static_cast<uint32_t>(reg.Add())) = CSerPortEntry{LStr(name), LStr(device), bps};
  }
  void AddScene(const char* name, const char* command, float hold, bool link) {
    CSerScene scene;
    scene.name = LStr(name);
    scene.command = LStr(command);
    scene.hold = hold;
    scene.link = link;
    doc.SetScene(static_cast<uint32_t>(doc.InsertNew(doc.Count())), scene);
  }
  serctlr_test::Rig rig;
  CSerScnDoc doc;
  Window window;
  CSerEngine engine{&window, &rig.host, doc, nullptr};
};

TEST_F(SerEngine, OpeningReportsWhatTheOutputDid) {
  Pty pty;
  AddEntry("Beamer", pty.path, 9600);
  AddEntry("Empty", "", 9600);
  AddEntry("Gone", "/nonexistent/ttyQV", 9600);
  AddEntry("Slow", pty.path, 10);  // below 50: refused
  struct Case {
    const char* port;
    uint32_t status;
  };
  for (const Case c : {Case{"", 0}, Case{"Nobody", 2}, Case{"beamer", 2}, Case{"Empty", 2}, Case{"Gone", 4},
                       Case{"Slow", 3}, Case{"OSC", 1}, Case{"Script", 1}, Case{"Beamer", 1}}) {
    doc.SetPort(c.port);
    EXPECT_EQ(engine.GetStatus(), c.status) << c.port;
  }
  // The line as the port set it, read back through its own descriptor (a
  // pty keeps the settings it is given).
  ASSERT_TRUE(engine.Port().IsOpen());
  termios line{};
  ASSERT_EQ(tcgetattr(engine.Port().Descriptor(), &line), 0);
  EXPECT_TRUE(line.c_cflag & CSTOPB);
  EXPECT_FALSE(line.c_cflag & PARENB);
  EXPECT_FALSE(line.c_cflag & CRTSCTS);
  EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(LineRate(engine.Port().Descriptor()), 9600u);
  EXPECT_EQ(engine.Baud(), 9600u);

  // A second window on the same line finds it busy.
  CSerScnDoc other_doc;
  CSerEngine other{&window, &rig.host, other_doc, nullptr};
  other_doc.SetPort("Beamer");
  EXPECT_EQ(other.GetStatus(), 5u);
  doc.SetPort("");
  EXPECT_EQ(engine.GetStatus(), 0u);
  EXPECT_FALSE(engine.Port().IsOpen());
}

TEST_F(SerEngine, LinkedScenesRunBeforeLaterOnesAndAnInsertionStopsTheQueue) {
  Pty pty;
  AddEntry("Line", pty.path, 230400);
  AddScene("a", "a", 0.0f, true);
  AddScene("b", "b", 0.0f, true);
  AddScene("c", "c", 0.0f, false);
  AddScene("d", "d1\nd2", 0.1f, false);
  doc.SetPort("Line");
  window.rows.clear();
  engine.Enqueue(3);
  engine.Enqueue(0);
  engine.Enqueue(3);
  rig.Advance(600);
  EXPECT_EQ(pty.Expect(18), "d1\rd2\ra\rb\rc\rd1\rd2\r");
  EXPECT_EQ(window.rows, (std::vector<int32_t>{3, 0, 1, 2, 3, -1}));
  EXPECT_TRUE(engine.IsIdle());

  engine.Enqueue(3);
  engine.Enqueue(0);
  rig.Advance(2);
  EXPECT_EQ(pty.Expect(3), "d1\r");
  doc.InsertNew(0);  // stops after the line under way, and the queue is gone
  EXPECT_EQ(engine.QueueLength(), 0u);
  EXPECT_EQ(engine.RunningRow(), -1);
  rig.Advance(300);
  EXPECT_EQ(pty.Quiet(), "");
  EXPECT_TRUE(engine.IsIdle());
}

TEST_F(SerEngine, RunByNameTakesTheFirstSceneOfThatName) {
  Pty pty;
  AddEntry("Line", pty.path, 230400);
  AddScene("On", "first", 0.0f, false);
  AddScene("On", "second", 0.0f, false);
  doc.SetPort("Line");
  EXPECT_EQ(engine.RunByName("on"), -1);
  EXPECT_EQ(engine.RunByName("On"), 0);
  rig.Advance(10);
  EXPECT_EQ(pty.Expect(6), "first\r");
  EXPECT_EQ(pty.Quiet(), "");
}

TEST_F(SerEngine, OscLinesGoToTheWindowsOscPort) {
  osc_test::FakeSender fake{rig.host};
  ASSERT_EQ(fake.sender->Open(), 0);
  CSerScnDoc osc_doc;
  CSerEngine osc{&window, &rig.host, osc_doc, fake.sender.get()};
  osc_doc.SetPort("OSC");
  osc.SetOscPort(9100);
  CSerScene scene;
  scene.command = LStr("/go");
  osc_doc.SetScene(static_cast<uint32_t>(osc_doc.InsertNew(0)), scene);
  osc.Enqueue(0);
  ASSERT_EQ(fake.port->sent.size(), 1u);
  EXPECT_TRUE(fake.port->last_destination.Equals(CNetAddr::IPv4(0x7F000001, 9100)));
}

TEST_F(SerEngine, WithoutItsRegistryEntryAWindowShowsNoEntry) {
  Pty pty;
  AddEntry("Line", pty.path, 9600);
  doc.SetPort("Line");
  ASSERT_EQ(engine.GetStatus(), 1u);
  CloseAllSerOutputs();
  EXPECT_FALSE(engine.Port().IsOpen());
  CSerPortReg::Shared() = CSerPortReg();
  OpenAllSerOutputs();
  EXPECT_EQ(engine.GetStatus(), 2u);
}

using serctlr_test::HaveSocat;
using serctlr_test::ReadFar;
using serctlr_test::SocatLine;

TEST_F(SerEngine, ALineLostMidSceneStopsTheQueueAndComesBack) {
  if (!HaveSocat()) GTEST_SKIP() << "socat is not installed";
  SocatLine line;
  ASSERT_TRUE(line.Start());
  std::unique_ptr<CSerialEnum> ports = NewSerialPortEnum();
  ASSERT_TRUE(ports->Next());
  EXPECT_EQ(ports->Name(), "qvA");
  AddEntry("Beamer", "qvA", 9600);
  AddScene("On", "one\ntwo\nthree", 0.2f, false);
  AddScene("Next", "next", 0.0f, false);
  doc.SetPort("Beamer");
  ASSERT_EQ(engine.GetStatus(), 1u);
  engine.Port().SetReopenIntervalForTesting(10);
  int far = open(line.Far().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(far, 0);
  engine.Enqueue(0);
  engine.Enqueue(1);
  rig.Advance(2);
  EXPECT_EQ(ReadFar(far, 4), "one\r");
  close(far);

  line.Stop();  // the adapter is pulled
  ASSERT_TRUE(testutil::WaitUntil([&] {
    rig.Settle();
    return engine.Port().HasFailed();
  }));
  rig.Advance(250);
  EXPECT_EQ(engine.GetStatus(), 4u);
  EXPECT_EQ(engine.QueueLength(), 0u);
  EXPECT_EQ(engine.RunningRow(), -1);

  ASSERT_TRUE(line.Start());  // and plugged back in
  ASSERT_TRUE(testutil::WaitUntil([&] {
    rig.Settle();
    return !engine.Port().HasFailed();
  }));
  far = open(line.Far().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(far, 0);
  rig.Advance(5);
  ReadFar(far, 0);  // whatever was left of the interrupted line
  engine.Enqueue(1);
  EXPECT_EQ(engine.GetStatus(), 1u);
  rig.Advance(5);
  const std::string got = ReadFar(far, 5);
  EXPECT_EQ(got.substr(got.size() >= 5 ? got.size() - 5 : 0), "next\r");
  close(far);
}

}  // namespace

}  // namespace ser_engine_test
