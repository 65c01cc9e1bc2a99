/*
 * Drives the receive mode control against a fake hub and checks which mode the hub ends up in.
 * Users and holds are counted, while the wish for the own socket is a flag that outlasts both. Any
 * hold selects the protocol mode; without one, the flag decides as long as there is a user, and
 * with neither user nor hold the mode is none.
 */
#include "engine/net/net_rcv_mode.h"

#include <gtest/gtest.h>

#include "tests/support/manual_host.h"
#include "tests/support/net_dmx_fake.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace net_rcv_mode_test {

namespace {

using Mode = CNetDmxMerge::Mode;

// Member order matters: control takes the addresses of hub and published, and its constructor
// fills in published. Declared after control, published would be reset to null by its own
// initializer.
struct Rig {
  engine_test::ManualHost host;
  net_dmx_test::FakeHub hub{&host};
  CNetRcvMode* published = nullptr;
  CNetRcvMode control{&hub, &published};
};

// Each step, then the hub's mode after it.
struct Step {
  void (*act)(CNetRcvMode&);
  Mode mode;
};

TEST(NetRcvMode, HoldWinsOverPreferOwnAndTheModeReturnsAfterTheMatchingRelease) {
  Rig rig;
  EXPECT_EQ(rig.published, &rig.control);
  EXPECT_EQ(rig.hub.GetMode(), Mode::kNone);  // construction applies nothing
  // The steps build on each other. Two holds need two releases: the first leaves one hold and the
  // mode stays kProtocol, the second brings back kOwnSocket. The preference set in the second step
  // still counts after the last user has left and a new one arrives.
  const Step steps[] = {
      {[](CNetRcvMode& c) { c.AddUser(); }, Mode::kProtocol},
      {[](CNetRcvMode& c) { c.SetPreferOwn(true); }, Mode::kOwnSocket},
      {[](CNetRcvMode& c) { c.Hold(); }, Mode::kProtocol},
      {[](CNetRcvMode& c) { c.Hold(); }, Mode::kProtocol},
      {[](CNetRcvMode& c) { c.Release(); }, Mode::kProtocol},
      {[](CNetRcvMode& c) { c.Release(); }, Mode::kOwnSocket},
      {[](CNetRcvMode& c) { c.RemoveUser(); }, Mode::kNone},  // no users: no transport
      {[](CNetRcvMode& c) { c.AddUser(); }, Mode::kOwnSocket},
      {[](CNetRcvMode& c) { c.Hold(); }, Mode::kProtocol},
      {[](CNetRcvMode& c) { c.RemoveUser(); }, Mode::kProtocol},  // the hold remains
      {[](CNetRcvMode& c) { c.Release(); }, Mode::kNone},
  };
  int index = 0;
  for (const Step& step : steps) {
    step.act(rig.control);
    EXPECT_EQ(rig.control.Mode(), step.mode) << "step " << index;
    EXPECT_EQ(rig.hub.GetMode(), step.mode) << "step " << index;
    ++index;
  }
}

TEST(NetRcvMode, ApplyRetriesAProtocolTransportThatCouldNotBeMade) {
  Rig rig;
  rig.hub.fail_creation = true;
  rig.control.AddUser();
  EXPECT_EQ(rig.hub.GetTransportState(), CNetDmxMerge::TransportState::kFailed);
  rig.hub.fail_creation = false;
  rig.control.Apply();
  EXPECT_EQ(rig.hub.GetTransportState(), CNetDmxMerge::TransportState::kReady);
  rig.control.Apply();
  // One failed attempt and one retry make two. The second Apply found the transport ready and
  // created nothing.
  EXPECT_EQ(rig.hub.creations, 2);
}

TEST(NetRcvMode, UnbalancedReleaseNeverTakesACountBelowZero) {
  Rig rig;
  // In debug builds the call dies in a child process, leaving this object's counts untouched. In
  // release builds it runs here, and the counts must still stay at zero.
  EXPECT_DEBUG_DEATH(rig.control.Release(), "Release without a matching Hold");
  EXPECT_DEBUG_DEATH(rig.control.RemoveUser(), "RemoveUser without a matching AddUser");
  EXPECT_EQ(rig.control.HoldCount(), 0);
  EXPECT_EQ(rig.control.UserCount(), 0);
  // Had the count dropped to -1, this user would only bring it back to 0 and the mode would stay
  // kNone.
  rig.control.AddUser();
  EXPECT_EQ(rig.hub.GetMode(), Mode::kProtocol);
}

}  // namespace

}  // namespace net_rcv_mode_test
