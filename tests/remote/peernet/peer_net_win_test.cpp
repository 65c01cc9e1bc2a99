// The Network module's window over the fake network: two windows connect
// and pass frames (what was received goes with the connection), the address
// rules, the port change with its 250 ms settling and its error, the
// 'NETW'/'NETC' chunks and a document that says active, the keys and the
// family group, and the Network menu with this machine's addresses.
#include "remote/peernet/peer_net_win.h"

#include <gtest/gtest.h>
#include <net/if.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/prefs/pref_node.h"
#include "foundation/records/chunk_format.h"
#include "remote/peernet/net_dialogs.h"
#include "tests/remote/peernet/peer_net_support.h"
#include "tests/support/chunk_support.h"
#include "tests/support/engine_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/pref_support.h"
#include "tests/support/window_support.h"
#include "ui/dialogs/message_dialog.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace peer_net_win_test {

namespace {

using namespace peer_test;
using Bytes = std::vector<uint8_t>;

// One Network window on the fake network, with a source and a sink around
// its driver.
struct Station {
  Station(FakeNet& net, engine_test::ManualHost& host, LHandler* manager, uint32_t address)
      : driver(nullptr, &host), chain(host, driver) {
    auto fake = std::make_unique<NetPort>(&net, address);
    port = fake.get();
    net.Attach(fake.get());
    auto peer = std::make_unique<CPlomNetPeer>(nullptr, &host, std::move(fake));
    peer->SetOwnAddressTest([](uint32_t a) { return (a >> 24) == 127; });
    window = std::make_unique<CPeerNetWin>(manager, nullptr, &host, &driver, std::move(peer));
  }
  CNetDriver driver;
  engine_test::Chain chain;
  NetPort* port = nullptr;
  std::unique_ptr<CPeerNetWin> window;
};

class PeerNetWin : public window_support::WindowTest {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    CPeerNetWin::SetOwnPassword("");
    CPeerNetWin::Recent().clear();
    CPeerNetWin::SetDialogRunnerForTesting([this](LModalDialog& dialog) { return Answer(dialog); });
  }
  void TearDown() override {
    stations.clear();
    Run(300);  // retired peers say goodbye and close
    CPeerNetWin::SetDialogRunnerForTesting(nullptr);
    window_support::WindowTest::TearDown();
  }
  Station& Add(uint32_t address) {
    stations.push_back(std::make_unique<Station>(net, host, &manager, address));
    return *stations.back();
  }
  void Run(uint32_t ms) { peer_test::Run(host, net, ms); }
  uint32_t Answer(LModalDialog& dialog) {
    if (auto* message = dynamic_cast<CSimpleMessageDialog*>(&dialog)) {
      dialogs.push_back("message");
      messages.push_back(message->Message());
      return 1;
    }
    if (auto* connect_dialog = dynamic_cast<CNetConnectDlg*>(&dialog)) {
      dialogs.push_back("connect");
      if (typed_addresses.empty()) return LModalDialog::kResultEscape;
      connect_dialog->AddressField().SetText(typed_addresses.front());
      typed_addresses.erase(typed_addresses.begin());
      return LModalDialog::kResultDefault;
    }
    if (auto* port_dialog = dynamic_cast<CNetPortDlg*>(&dialog)) {
      dialogs.push_back("port");
      if (next_port == 0) return LModalDialog::kResultEscape;
      port_dialog->SetPort(next_port);
      next_port = 0;
      return LModalDialog::kResultDefault;
    }
    dialogs.push_back("other");
    return LModalDialog::kResultEscape;
  }
  void ReadChunks(CPeerNetWin& win, const Bytes& inner) {
    Bytes bytes = chunk_test::InParentChunk(inner);
    LVectorStrm stream(bytes, 0);
    LChunkReader parent(stream);
    win.ReadChunk(parent);
  }

  window_support::WindowOwner manager;
  engine_test::ManualHost host;
  FakeNet net{host};
  std::vector<std::unique_ptr<Station>> stations;
  std::vector<std::string> dialogs;
  std::vector<std::string> messages;
  std::vector<std::string> typed_addresses;  // OK in the connection dialog with each, then Cancel
  uint32_t next_port = 0;
};

TEST_F(PeerNetWin, TwoWindowsConnectAndFramesCrossBothWays) {
  Station& a = Add(kAddrA);
  Station& b = Add(kAddrB);
  CPeerNetWin::SetOwnPassword("pw");
  EXPECT_EQ(a.window->StatusText().View(), "Idle");
  EXPECT_EQ(a.window->PortText().View(), "51200");
  a.window->ConnectTo({51200, "10.0.0.2", "pw"});
  Run(249);
  EXPECT_EQ(a.window->Peer().GetState(), CPlomNetPeer::kIdle);  // still settling
  Run(5);
  EXPECT_EQ(a.window->StatusText().View(), "Connected to 10.0.0.2:51200");
  EXPECT_EQ(b.window->StatusText().View(), "Connected to 10.0.0.1:51200");
  EXPECT_EQ(a.window->ConnectButton().GetTitle().View(), "Disconnect");
  ASSERT_EQ(CPeerNetWin::Recent().size(), 1u);
  EXPECT_EQ(CPeerNetWin::Recent()[0].address, "10.0.0.2");

  {
    LHostLock lock(host);
    a.chain.source.Send({10, 20, 30});
  }
  Run(50);
  ASSERT_FALSE(b.chain.sink.Arrivals().empty());
  EXPECT_EQ(b.chain.sink.Arrivals().back().slots, (Bytes{10, 20, 30}));
  {
    LHostLock lock(host);
    b.chain.source.Send({7});
  }
  Run(50);
  ASSERT_FALSE(a.chain.sink.Arrivals().empty());
  EXPECT_EQ(a.chain.sink.Arrivals().back().slots, (Bytes{7}));

  // The button disconnects: both sides go idle, nobody asks again.
  LMessage(LStdCtl_Selected, &a.window->ConnectButton(), a.window.get()).Send();
  Run(4000);
  EXPECT_EQ(a.window->StatusText().View(), "Idle");
  EXPECT_EQ(b.window->StatusText().View(), "Idle");
  EXPECT_FALSE(a.window->IsActive());
  // What b received went with the connection: merging its input with what
  // it received, only its input is left.
  b.window->OutputPopup().Select(3);
  LMessage(LPopupList_Changed, &b.window->OutputPopup(), b.window.get()).Send();
  const size_t before = b.chain.sink.Arrivals().size();
  {
    LHostLock lock(host);
    b.chain.source.Send({7});
  }
  Run(50);
  ASSERT_GT(b.chain.sink.Arrivals().size(), before);
  EXPECT_EQ(b.chain.sink.Arrivals().back().slots, Bytes{7});
}

TEST_F(PeerNetWin, LoopbackAddressesConnectToThisMachine) {
  Station& a = Add(kAddrA);
  for (const char* typed : {"127.9.9.9", "", "255.255.255.255"}) {
    a.window->ConnectTo({51200, typed, ""});
    Run(260);
    EXPECT_EQ(a.window->Peer().RemoteAddress().IPv4Address(), 0x7F000001u) << typed;
    // This very window, on its own port: busy.
    EXPECT_EQ(a.window->Peer().GetState(), CPlomNetPeer::kBusy) << typed;
  }
}

TEST_F(PeerNetWin, TheConnectionDialogRefusesAnAddressThatDoesNotReadAndNamesTheField) {
  Station& a = Add(kAddrA);
  Add(kAddrB);
  // Each refused text brings a message and the dialog back; the first
  // readable one connects.
  typed_addresses = {"999.999.1.1", "", "10.0.0", "10.0.0.2"};
  LMessage(LStdCtl_Selected, &a.window->ConnectButton(), a.window.get()).Send();
  EXPECT_EQ(dialogs, (std::vector<std::string>{"connect", "message", "connect", "message", "connect", "message",
                                               "connect"}));
  ASSERT_EQ(messages.size(), 3u);
  for (const std::string& message : messages) EXPECT_EQ(message.rfind("Address", 0), 0u) << message;
  EXPECT_NE(messages[0].find("999.999.1.1"), std::string::npos) << messages[0];
  EXPECT_NE(messages[2].find("10.0.0"), std::string::npos) << messages[2];
  Run(260);
  EXPECT_EQ(a.window->StatusText().View(), "Connected to 10.0.0.2:51200");
  ASSERT_EQ(CPeerNetWin::Recent().size(), 1u);  // no refused text joined the recent list
  EXPECT_EQ(CPeerNetWin::Recent()[0].address, "10.0.0.2");

  // Cancel after a refusal connects nowhere.
  LMessage(LStdCtl_Selected, &a.window->ConnectButton(), a.window.get()).Send();  // disconnects
  Run(4000);
  ASSERT_EQ(a.window->Peer().GetState(), CPlomNetPeer::kIdle);
  dialogs.clear();
  typed_addresses = {"nowhere"};
  LMessage(LStdCtl_Selected, &a.window->ConnectButton(), a.window.get()).Send();
  EXPECT_EQ(dialogs, (std::vector<std::string>{"connect", "message", "connect"}));
  Run(300);
  EXPECT_EQ(a.window->Peer().GetState(), CPlomNetPeer::kIdle);
}

TEST_F(PeerNetWin, TheWholeStatusShowsEvenItsLongestText) {
  Station& a = Add(kAddrA);
  // This very window: busy, the longest status text.
  a.window->ConnectTo({51200, "127.0.0.1", ""});
  Run(260);
  ASSERT_EQ(a.window->Peer().GetState(), CPlomNetPeer::kBusy);
  LTextPane& status = a.window->StatusPane();
  const CLRect frame = status.Frame();
  EXPECT_GE(frame.right - frame.left, status.PrefWidth(LTextPane::kHintNaturalWidth)) << status.Text();
  EXPECT_LE(frame.right, a.window->Frame().right);
}

TEST_F(PeerNetWin, PortChangeWaitsThenListensAndReportsAPortInUse) {
  Station& a = Add(kAddrA);
  Station& b = Add(kAddrB);
  a.window->ConnectTo({51200, "10.0.0.2", ""});
  Run(260);
  ASSERT_EQ(b.window->Peer().GetState(), CPlomNetPeer::kConnected);
  a.window->ChangePort(51300);
  Run(2);
  EXPECT_EQ(b.window->Peer().GetState(), CPlomNetPeer::kIdle);  // the goodbye left first
  EXPECT_EQ(a.window->PortText().View(), "51200");
  Run(250);
  EXPECT_EQ(a.window->PortText().View(), "51300");
  EXPECT_EQ(a.window->ListeningPort(), 51300u);

  // Another program holds 51400 on the same address: the message, then the
  // port dialog again (cancelled here); the window keeps its port.
  Station& other = Add(kAddrA);
  other.window->ChangePort(51400);
  Run(260);
  a.window->ChangePort(51400);
  Run(260);
  EXPECT_EQ(dialogs, (std::vector<std::string>{"message", "port"}));
  EXPECT_EQ(a.window->ListeningPort(), 51300u);
  EXPECT_EQ(a.window->PortText().View(), "51300");
  // The dialog's range holds what is typed.
  dialogs.clear();
  next_port = 70000;
  a.window->ChangePort(51400);
  Run(260);
  Run(260);
  EXPECT_EQ(a.window->ListeningPort(), kNetMaxPort);
}

TEST_F(PeerNetWin, ChunksAreExactAndAnActiveDocumentReconnects) {
  Station& a = Add(kAddrA);
  Station& b = Add(kAddrB);
  CPeerNetWin::SetOwnPassword("pw");
  a.window->ConnectTo({51200, "10.0.0.2", "pw"});
  Run(260);
  Bytes written;
  LVectorStrm out(written);
  {
    LChunkWriter parent(out, 0x4D445549);  // 'MDUI'
    a.window->WriteChunk(parent);
  }
  const Bytes expected = {
      'N', 'E', 'T', 'W', 0, 0, 0, 6,          //
      0xC8, 0x00,                              // listening port 51200
      0x00, 0x02,                              // output: received, else input
      0x00, 0x01,                              // active
      'N', 'E', 'T', 'C', 0, 0, 0, 15,         //
      0xC8, 0x00,                              // connection port
      '1', '0', '.', '0', '.', '0', '.', '2', 0,
      0x00, 0x02, 0xDD, 0x21,                  // "pw", scrambled
      0,                                       // pad
  };
  ASSERT_GT(written.size(), 8 + expected.size());
  EXPECT_EQ(Bytes(written.begin() + 8, written.begin() + 8 + static_cast<long>(expected.size())), expected);

  // A third window reads the document: it listens on the port and, being
  // active, connects by itself (b is busy with a, so it keeps asking).
  Station& c = Add(kAddrC);
  ReadChunks(*c.window, Bytes(written.begin() + 8, written.end()));
  Run(5);
  EXPECT_TRUE(c.window->IsActive());
  EXPECT_EQ(c.window->Connection().password, "pw");
  EXPECT_EQ(c.window->Peer().GetState(), CPlomNetPeer::kBusy);
  a.window->ConnectTo({51200, "10.0.0.3", "pw"});  // a leaves b
  Run(3300);
  EXPECT_EQ(c.window->Peer().GetState(), CPlomNetPeer::kConnected);
  EXPECT_EQ(b.window->Peer().GetState(), CPlomNetPeer::kConnected);

  // A port out of range in a document is held to the dialog's range.
  ReadChunks(*c.window, Bytes{'N', 'E', 'T', 'W', 0, 0, 0, 2, 0x00, 0x50});
  EXPECT_EQ(c.window->ListeningPort(), kNetMinPort);
}

TEST_F(PeerNetWin, KeysAndFamilyGroupRoundTrip) {
  Station& a = Add(kAddrA);
  CPeerNetWin::SetOwnPassword("secret");
  a.window->ConnectTo({51201, "10.0.0.9", "theirs"});
  Run(260);
  Bytes bytes;
  LVectorStrm stream(bytes);
  LPrefStore store(stream);
  {
    LPrefNode node(store, "net1");
    a.window->WriteKeys(node);
    EXPECT_EQ(node.GetInt("port", 0), 51200);
    EXPECT_EQ(node.GetInt("active", 0), 1);
    LPrefNode group(store, "net");
    CPeerNetWin::SaveLastSettings(group);
  }
  Station& b = Add(kAddrB);
  {
    LPrefNode node(store, "net1");
    node.PutInt("port", 5);  // damaged: held to the range
    b.window->ReadKeys(node);
  }
  EXPECT_EQ(b.window->ListeningPort(), kNetMinPort);
  EXPECT_EQ(b.window->Connection().address, "10.0.0.9");
  EXPECT_EQ(b.window->Connection().port, 51201u);
  EXPECT_EQ(b.window->Connection().password, "theirs");
  EXPECT_TRUE(b.window->IsActive());

  CPeerNetWin::SetOwnPassword("");
  CPeerNetWin::Recent().clear();
  LPrefNode group(store, "net");
  LStr raw;
  ASSERT_TRUE(group.GetString("tel", raw));
  EXPECT_EQ(raw.View().find("secret"), std::string_view::npos);
  CPeerNetWin::LoadLastSettings(group);
  EXPECT_EQ(CPeerNetWin::OwnPassword(), "secret");
  ASSERT_EQ(CPeerNetWin::Recent().size(), 1u);
  EXPECT_EQ(CPeerNetWin::Recent()[0].password, "theirs");
}

// An interface with one IPv4 address, as getifaddrs lists it.
SIfAddr Iface(const char* name, uint32_t address, uint32_t flags = IFF_UP | IFF_RUNNING | IFF_BROADCAST) {
  SIfAddr entry;
  entry.name = name;
  entry.flags = flags;
  entry.has_ipv4 = true;
  entry.address = address;
  return entry;
}

TEST_F(PeerNetWin, TheNetworkMenuShowsThisMachinesAddressesAndFollowsTheirChanges) {
  Station& a = Add(kAddrA);
  std::vector<SIfAddr> machine = {
      Iface("lo", 0x7F000001, IFF_UP | IFF_RUNNING | IFF_LOOPBACK),  // never listed
      Iface("eth0", 0x0A000001),
      Iface("wlan0", 0xC0A80105),
      Iface("tun0", 0x0A080001, IFF_UP | IFF_RUNNING | IFF_POINTOPOINT),  // never listed
  };
  CPeerNetWin::SetInterfacesForTesting(&machine);
  LMenuBar bar{nullptr, LResKey("QVNETWIN")};
  LMenu* menu = bar.FindMenu("QVNETCMD");
  ASSERT_NE(menu, nullptr);
  auto ready = [&] {
    bar.ResetStates();
    LMessage(LMenuBar_Ready, &bar, a.window.get()).Send();
    std::vector<std::string> shown;
    for (uint32_t i = CPeerNetWin::kFirstAddressItem; i < menu->Count(); ++i) {
      shown.emplace_back(menu->ItemAt(i)->Title().View());
      EXPECT_FALSE(menu->ItemAt(i)->IsEnabled()) << shown.back();  // shown, not chosen
    }
    return shown;
  };
  EXPECT_EQ(ready(), (std::vector<std::string>{"10.0.0.1", "192.168.1.5"}));
  EXPECT_TRUE(menu->ItemAt(0)->IsEnabled());
  EXPECT_TRUE(menu->ItemAt(1)->IsEnabled());
  EXPECT_EQ(ready(), (std::vector<std::string>{"10.0.0.1", "192.168.1.5"}));  // not added twice

  // eth0 gets another address, a USB adapter comes and brings a second
  // address of wlan0's: the stale one goes, the others stay in place and
  // the new ones follow, each address once.
  machine[1].address = 0x0A000007;
  machine.push_back(Iface("usb0", 0xAC100002));
  machine.push_back(Iface("usb0", 0xC0A80105));
  EXPECT_EQ(ready(), (std::vector<std::string>{"192.168.1.5", "10.0.0.7", "172.16.0.2"}));
  // Every interface down: only the fixed items stay.
  for (SIfAddr& entry : machine) entry.flags &= ~static_cast<uint32_t>(IFF_RUNNING);
  EXPECT_EQ(ready(), std::vector<std::string>{});
  EXPECT_EQ(menu->Count(), CPeerNetWin::kFirstAddressItem);
  CPeerNetWin::SetInterfacesForTesting(nullptr);

  // The port item still runs the port dialog.
  LMessage(LMenuItem_Selected, menu->ItemAt(0), a.window.get()).Send();
  EXPECT_EQ(dialogs, std::vector<std::string>{"port"});
}

}  // namespace

}  // namespace peer_net_win_test
