// The scene-selection send dialog: it shows the owner's keys (or their
// defaults), OK stores the port, the address and "send" on and opens the
// sender (a sender that cannot open beeps), Cancel stores "send" off; a
// selection goes out as "<address> s <name>" to 127.0.0.1.
#include "remote/osc/scene_send_dlg.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/prefs/pref_node.h"
#include "platform/headless/system_services_headless.h"
#include "remote/osc/osc_sender.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/osc_support.h"
#include "tests/support/pref_support.h"
#include "tests/support/window_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace scene_send_dlg_test {

namespace {

class SceneSendDlg : public window_support::WindowTest {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    platform::headless::ResetBeepCount();
  }
  window_support::WindowOwner owner;
  engine_test::ManualHost host;
  osc_test::FakeSender fake{host};
  osc_test::FakePort* const port = fake.port;
  COSCSender_UDP* const sender = fake.sender.get();
  std::vector<uint8_t> prefs;
  LVectorStrm stream{prefs};
  LPrefStore store{stream};
  LPrefNode keys{store, "cuesheet"};
};

TEST_F(SceneSendDlg, OkStoresTheFieldsAndOpensTheSenderCancelTurnsSendingOff) {
  CScnSelSendDlg dialog(&owner, nullptr);
  dialog.Load(keys);
  EXPECT_EQ(dialog.PortField().GetValue(), 51000.0f);
  EXPECT_EQ(dialog.AddressField().GetText(), "/scene");
  dialog.PortField().SetValue(9002);
  dialog.AddressField().SetText("/cue");
  dialog.Store(keys, true, sender);
  EXPECT_EQ(keys.GetInt("oscport", 0), 9002);
  LStr address;
  keys.GetString("oscaddr", address);
  EXPECT_EQ(address.View(), "/cue");
  EXPECT_EQ(keys.GetInt("send", -1), 1);
  EXPECT_TRUE(sender->IsOpen());
  EXPECT_EQ(platform::headless::BeepCount(), 0);

  CScnSelSendDlg again(&owner, nullptr);
  again.Load(keys);
  EXPECT_EQ(again.PortField().GetValue(), 9002.0f);
  EXPECT_EQ(again.AddressField().GetText(), "/cue");
  again.Store(keys, false, sender);
  EXPECT_EQ(keys.GetInt("send", -1), 0);
  EXPECT_EQ(keys.GetInt("oscport", 0), 9002);  // kept

  // A sender that cannot open beeps.
  sender->PortForTesting().Close();
  port->open_result = 2;
  again.Store(keys, true, sender);
  EXPECT_EQ(platform::headless::BeepCount(), 1);
}

TEST_F(SceneSendDlg, ASelectionGoesOutAsOneTextMessage) {
  ASSERT_EQ(sender->Open(), 0);
  SendSceneSelection(*sender, 9002, "/scene", "Intro", false);
  ASSERT_EQ(port->sent.size(), 1u);
  EXPECT_EQ(port->sent[0], (std::vector<uint8_t>{'/', 's', 'c', 'e', 'n', 'e', 0, 0, ',', 's', 0, 0,
                                                 'I', 'n', 't', 'r', 'o', 0, 0, 0}));
  EXPECT_TRUE(port->last_destination.Equals(CNetAddr::IPv4(0x7F000001, 9002)));
}

}  // namespace

}  // namespace scene_send_dlg_test
