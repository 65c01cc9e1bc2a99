// test-labels: interop
// Two Network modules in one application, over real sockets on 127.0.0.1
// and the application's own clock: the application, started in-process
// offscreen with a fresh home, gets two flows from its module factory,
// Test (channel 5 at 200) -> Network, and Network -> Monitor, in a network
// namespace of its own. The Network windows listen on 51200 and 51201 (the
// second finds 51200 taken when it opens); with one own password the first
// connects to the second, both show "connected" with the other's port, and
// the Test level shows in the second flow's Monitor; a disconnect from the
// first leaves both idle and the second Monitor dark. The windows' and the
// Monitor's pictures go to $QUORVANE_GRAB_DIR when set.
#include <gtest/gtest.h>

#include <string>

#include "engine/modules/module_mgr.h"
#include "levels/monitor/monitor_win.h"
#include "levels/test/test_win.h"
#include "remote/peernet/peer_net_win.h"
#include "tests/support/offscreen/app_in_process.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace peer_net_offscreen_test {

namespace {

class PeerNetTwoFlows : public app_test::InProcessApp {
 protected:
  template <typename Window>
  Window* Add(size_t flow, uint32_t kind) {
    CModuleWin* window = nullptr;
    EXPECT_GE(m_application->Modules().AddModule(flow, kind, {}, 0, &window, true), 0) << kind;
    return dynamic_cast<Window*>(window);
  }
  // The position of `window` in its flow's chain (-1 when absent).
  int PositionOf(size_t flow, const CModuleWin* window) const {
    const CModuleChain& chain = m_application->Modules().Flow(flow).chain;
    for (size_t position = 0; position < chain.Count(); ++position) {
      if (chain.At(position).window.get() == window) return static_cast<int>(position);
    }
    return -1;
  }
};

TEST_F(PeerNetTwoFlows, ATestLevelInTheFirstFlowShowsInTheSecondFlowsMonitor) {
  if (!AloneInNamespace()) return;
  CModuleMgr& modules = Start("quorvane-peernet-flows-").Modules();
  ASSERT_EQ(modules.FlowCount(), 1u);

  // Flow 1: Test -> Network.
  auto* test = Add<CTestWin>(0, CTestWin::kKind);
  auto* sender = Add<CPeerNetWin>(0, CPeerNetWin::kKind);
  ASSERT_NE(test, nullptr);
  ASSERT_NE(sender, nullptr);
  ASSERT_LT(PositionOf(0, test), PositionOf(0, sender));
  // Flow 2: Network -> Monitor.
  ASSERT_TRUE(modules.AddInterface(1));
  auto* receiver = Add<CPeerNetWin>(1, CPeerNetWin::kKind);
  ASSERT_NE(receiver, nullptr);
  CMonitorWin* monitor = nullptr;
  const CModuleChain& chain = modules.Flow(1).chain;
  for (size_t position = 0; position < chain.Count(); ++position) {
    if (auto* found = dynamic_cast<CMonitorWin*>(chain.At(position).window.get())) monitor = found;
  }
  if (!monitor) monitor = Add<CMonitorWin>(1, kModuleKindMonitor);
  ASSERT_NE(monitor, nullptr);
  ASSERT_LT(PositionOf(1, receiver), PositionOf(1, monitor));

  const uint16_t sender_port = 51200;
  const uint16_t receiver_port = 51201;
  EXPECT_EQ(sender->PortText().View(), "51200");
  EXPECT_EQ(receiver->PortText().View(), "not listening");
  receiver->ChangePort(receiver_port);
  ASSERT_TRUE(PumpUntil([&] {
    return sender->ListeningPort() == sender_port && receiver->ListeningPort() == receiver_port &&
           receiver->Peer().IsListening() && sender->Peer().IsListening();
  })) << sender->PortText().View() << " " << receiver->PortText().View();

  // The second passes on what it receives and nothing else: the levels it
  // shows come only through the connection, and go with it.
  receiver->OutputPopup().Select(1);
  LMessage(LPopupList_Changed, &receiver->OutputPopup(), receiver).Send();

  test->FieldAt(CTestWin::kChannel).SetValue(5);
  test->FieldAt(CTestWin::kLevel).SetValue(200);
  test->FieldAt(CTestWin::kRate).SetValue(10);
  test->Apply();

  CPeerNetWin::SetOwnPassword("pw");
  sender->ConnectTo({receiver_port, "127.0.0.1", "pw"});
  const std::string sender_shows = "Connected to 127.0.0.1:" + std::to_string(receiver_port);
  const std::string receiver_shows = "Connected to 127.0.0.1:" + std::to_string(sender_port);
  EXPECT_TRUE(PumpUntil([&] {
    return sender->StatusText().View() == sender_shows && receiver->StatusText().View() == receiver_shows;
  })) << sender->StatusText().View() << " / " << receiver->StatusText().View();
  EXPECT_EQ(sender->ConnectButton().GetTitle().View(), "Disconnect");
  EXPECT_EQ(receiver->ConnectButton().GetTitle().View(), "Disconnect");

  EXPECT_TRUE(PumpUntil([&] { return monitor->Bars().Level(4) == 200; })) << monitor->Bars().Level(4);
  EXPECT_EQ(monitor->Bars().Level(3), 0);
  EXPECT_EQ(monitor->Bars().Level(5), 0);
  Grab(*sender, "peernet_sender.png");
  Grab(*receiver, "peernet_receiver.png");
  Grab(*monitor, "peernet_monitor.png");

  // The first window's button disconnects: both go idle, and what the
  // second received goes with the connection.
  LMessage(LStdCtl_Selected, &sender->ConnectButton(), sender).Send();
  EXPECT_TRUE(PumpUntil([&] {
    return sender->StatusText().View() == "Idle" && receiver->StatusText().View() == "Idle";
  })) << sender->StatusText().View() << " / " << receiver->StatusText().View();
  EXPECT_TRUE(PumpUntil([&] { return monitor->Bars().Level(4) == 0; })) << monitor->Bars().Level(4);
  CPeerNetWin::SetOwnPassword("");
}

}  // namespace

}  // namespace peer_net_offscreen_test
