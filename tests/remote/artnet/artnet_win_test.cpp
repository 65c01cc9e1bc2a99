// The Art-Net module window on a fake hub and the manual clock: the universe
// word from the three fields, what a sent frame becomes, what the receive
// paths hand the driver and when (the hold timer across the tick wrap), the
// controller's holds and users, the universe detection, the 'NETW' and
// 'CHMG' chunks and the keys.
#include "remote/artnet/artnet_win.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/four_cc.h"
#include "foundation/prefs/pref_node.h"
#include "remote/artnet/an_if_mgr.h"
#include "remote/artnet/art_dmx.h"
#include "platform/headless/headless_loop.h"
#include "foundation/rec_registry.h"
#include <net/if.h>
#include "remote/netmodule/merge_win.h"
#include "tests/support/layout_support.h"
#include "tests/support/net_module_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace artnet_win_test {

namespace {

using net_module_test::Bytes;
using net_module_test::Choose;
using net_module_test::Command;
using net_module_test::ReadChunks;
using net_module_test::WrittenChunks;

constexpr uint32_t kSenderA = 0x02000002;  // 2.0.0.2
constexpr uint32_t kSenderB = 0x02000003;

Bytes ArtDmx(uint16_t universe, std::vector<uint8_t> slots) {
  ArtDmxDatagram packet;
  BuildArtDmx(packet, universe, slots);
  return Bytes(packet.begin(), packet.end());
}

class ArtNetWin : public window_support::WindowTest {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    rig = std::make_unique<net_module_test::Rig>();
    window = Make();
  }
  void TearDown() override {
    window.reset();
    rig.reset();
    CArtNetWin::AnyPort() = false;
    window_support::WindowTest::TearDown();
  }
  std::unique_ptr<CArtNetWin> Make() {
    return std::make_unique<CArtNetWin>(&rig->owner, nullptr, &rig->host, &rig->driver, rig->Links());
  }
  void Fields(CArtNetWin& win, int net, int subnet, int universe) {
    win.NetField().SetValue(static_cast<float>(net));
    win.SubNetField().SetValue(static_cast<float>(subnet));
    win.UniverseField().SetValue(static_cast<float>(universe));
    LMessage(CNumVol_Fix, &win.UniverseField(), &win).Send();
  }
  // Receive mode with the driver passing what is received.
  void Receive() {
    Choose(*window, window->OutputPopup(), 1);
    Choose(*window, window->ModePopup(), CNetBaseWin::kModeReceive);
  }
  std::vector<uint8_t> LastOut() const { return rig->chain.sink.Last().slots; }

  std::unique_ptr<net_module_test::Rig> rig;
  std::unique_ptr<CArtNetWin> window;
};

TEST_F(ArtNetWin, FieldsMakeTheUniverseWordAndTheClientFollowsThem) {
  struct Case {
    int net, subnet, universe;
    uint32_t word;
  };
  const Case cases[] = {{1, 2, 3, 0x123}, {0, 0, 0, 0}, {127, 15, 15, 0x7FFF}, {200, 20, 99, 0x7FFF}};
  for (const Case& c : cases) {
    Fields(*window, c.net, c.subnet, c.universe);
    EXPECT_EQ(window->GetUniverse(), c.word) << c.net << "/" << c.subnet << "/" << c.universe;
    ASSERT_NE(window->Client()->Universe(), nullptr);
    EXPECT_EQ(window->Client()->Universe()->Number(), c.word);
  }
  window->SetUniverse(0x8123);  // Net past 127 is held to it
  EXPECT_EQ(window->GetUniverse(), 0x7F23u);
}

TEST_F(ArtNetWin, SendingPadsAnOddSlotCountAndGoesToTheBroadcastAddress) {
  Fields(*window, 0, 0, 1);
  Choose(*window, window->ModePopup(), CNetBaseWin::kModeSend);
  EXPECT_EQ(window->GetStatus(), CNetBaseWin::kStatusActive);
  rig->host.Advance(1);
  const uint8_t slots[] = {10, 20, 30};
  rig->Frame(slots);
  rig->host.Advance(1);
  ASSERT_NE(rig->hub.Fake(), nullptr);
  ASSERT_GE(rig->hub.Fake()->sent_count, 1u);
  const net_dmx_test::SentPacket sent = net_dmx_test::Decode(rig->hub.Fake()->sent[0], 0);
  EXPECT_EQ(sent.universe, 1u);
  EXPECT_EQ(sent.slots, (Bytes{10, 20, 30, 0}));
  EXPECT_EQ(rig->hub.Universes()[0]->Destination().IPv4Address(), window->Destination());
  EXPECT_EQ(rig->hub.Universes()[0]->Destination().port, kArtNetUdpPort);

  // Off: frames no longer reach the hub.
  Choose(*window, window->ModePopup(), CNetBaseWin::kModeOff);
  const size_t before = rig->hub.Fake() ? rig->hub.Fake()->sent_count : 0;
  const uint8_t other[] = {1, 2};
  rig->Frame(other);
  rig->host.Advance(30);
  EXPECT_EQ(rig->hub.Fake() ? rig->hub.Fake()->sent_count : 0, before);
}

TEST_F(ArtNetWin, ModesTakeAndGiveBackHoldsAndUsersAndTheOutputModeFollows) {
  struct Step {
    int mode;
    int holds, users;
    CNetDmxMerge::Mode hub_mode;
  };
  const Step steps[] = {
      {CNetBaseWin::kModeSend, 0, 1, CNetDmxMerge::Mode::kProtocol},
      {CNetBaseWin::kModeReceive, 1, 0, CNetDmxMerge::Mode::kProtocol},
      {CNetBaseWin::kModeOff, 0, 0, CNetDmxMerge::Mode::kNone},
      {CNetBaseWin::kModeReceive, 1, 0, CNetDmxMerge::Mode::kProtocol},
      {CNetBaseWin::kModeSend, 0, 1, CNetDmxMerge::Mode::kProtocol},
      {CNetBaseWin::kModeOff, 0, 0, CNetDmxMerge::Mode::kNone},
  };
  for (const Step& step : steps) {
    Choose(*window, window->ModePopup(), step.mode);
    EXPECT_EQ(rig->rcv_mode.HoldCount(), step.holds) << step.mode;
    EXPECT_EQ(rig->rcv_mode.UserCount(), step.users) << step.mode;
    EXPECT_EQ(rig->hub.GetMode(), step.hub_mode) << step.mode;
    EXPECT_EQ(window->SourceButton().IsVisible(), step.mode == CNetBaseWin::kModeReceive);
    EXPECT_EQ(window->DetectCheck().IsVisible(), step.mode == CNetBaseWin::kModeReceive);
  }
  // A second window sending while this one receives: the hub keeps the
  // protocol's transport; the any-port flag moves it to its own socket once
  // nobody receives.
  CArtNetWin::AnyPort() = true;
  Choose(*window, window->ModePopup(), CNetBaseWin::kModeReceive);
  CNetDriver other_driver{nullptr, &rig->host};
  auto sender = std::make_unique<CArtNetWin>(&rig->owner, nullptr, &rig->host, &other_driver, rig->Links());
  Choose(*sender, sender->ModePopup(), CNetBaseWin::kModeSend);
  EXPECT_EQ(rig->hub.GetMode(), CNetDmxMerge::Mode::kProtocol);
  Choose(*window, window->ModePopup(), CNetBaseWin::kModeOff);
  EXPECT_EQ(rig->hub.GetMode(), CNetDmxMerge::Mode::kOwnSocket);
  Command(*sender, "cAnAnyPortSend");
  EXPECT_FALSE(CArtNetWin::AnyPort());
  EXPECT_EQ(rig->hub.GetMode(), CNetDmxMerge::Mode::kProtocol);
  // Closing a sending window gives back its user.
  sender.reset();
  EXPECT_EQ(rig->rcv_mode.UserCount(), 0);
  EXPECT_EQ(rig->hub.GetMode(), CNetDmxMerge::Mode::kNone);
}

TEST_F(ArtNetWin, StatusTellsOffNoTransportAndActive) {
  EXPECT_EQ(window->GetStatus(), CNetBaseWin::kStatusOff);
  EXPECT_EQ(window->StatusText().View(), "Off");
  rig->hub.fail_creation = true;
  Choose(*window, window->ModePopup(), CNetBaseWin::kModeReceive);
  EXPECT_EQ(window->GetStatus(), CNetBaseWin::kStatusNoTransport);
  EXPECT_EQ(window->StatusText().View(), "No network connection");
  rig->hub.fail_creation = false;
  Choose(*window, window->ModePopup(), CNetBaseWin::kModeReceive);  // the same mode makes it again
  EXPECT_EQ(window->GetStatus(), CNetBaseWin::kStatusActive);
  EXPECT_EQ(window->StatusText().View(), "Active");
}

TEST_F(ArtNetWin, OutputSelectionTwoRunsTheDriverLocallyWhileSending) {
  // Selection 2 while sending: the input passes even though data arrives.
  Choose(*window, window->OutputPopup(), 2);
  Choose(*window, window->ModePopup(), CNetBaseWin::kModeSend);
  {
    LHostLock lock(rig->host);
    const uint8_t received[] = {0, 99};
    rig->driver.PutReceived(received);
  }
  const uint8_t local[] = {7};
  rig->Frame(local);
  rig->host.Advance(30);
  ASSERT_GT(rig->chain.sink.Count(), 0u);
  EXPECT_EQ(LastOut(), (Bytes{7}));
}

TEST_F(ArtNetWin, ReceivedDataReachesTheDriverAtOnceIsRepeatedAndStopsAfterTheSenderTimeout) {
  // Output "received, else input": received data counts for 1.5 s only, so
  // it stays on the output while the window hands it again every 500 ms.
  Choose(*window, window->OutputPopup(), 2);
  Choose(*window, window->ModePopup(), CNetBaseWin::kModeReceive);
  ASSERT_GT(rig->host.Now(), 0xFFFFF000u);  // the clock wraps during the test
  const uint8_t local[] = {9};
  rig->Frame(local);
  const uint8_t levels[] = {1, 2, 3};
  rig->ArriveMerged(kSenderA, 0, levels);
  rig->host.Advance(25);
  ASSERT_GT(rig->chain.sink.Count(), 0u);
  EXPECT_EQ(LastOut(), (Bytes{1, 2, 3}));
  auto run = [&](uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += 100) {
      rig->Frame(local);
      rig->host.Advance(100);
    }
  };
  run(9800);
  EXPECT_TRUE(window->HoldsData());
  EXPECT_EQ(LastOut(), (Bytes{1, 2, 3}));
  // The sender's ten seconds end: the held data goes, the input comes back.
  run(300);
  EXPECT_FALSE(window->HoldsData());
  run(1600);
  EXPECT_EQ(LastOut(), (Bytes{9}));
}

TEST_F(ArtNetWin, DataHeldAfterMoreThan23msOfSilenceReachesTheDriverAtOnce) {
  // Two senders merged: the second arrival of a burst waits for 23 ms after
  // the first; after a silence longer than that it goes at once (a negative
  // delay is no delay, not a wait of 49 days).
  Receive();
  const uint8_t a[] = {10, 0};
  const uint8_t b[] = {0, 20};
  rig->ArriveMerged(kSenderA, 0, a);
  rig->ArriveMerged(kSenderB, 0, b);  // two senders merged from here on
  rig->host.Advance(40);
  ASSERT_GT(rig->chain.sink.Count(), 0u);
  EXPECT_EQ(LastOut(), (Bytes{10, 20}));
  // The clock passes the wrap in silence (the worker lost the CPU), then a
  // change arrives from A.
  rig->host.Stall(300);
  const uint8_t a2[] = {30, 0};
  const size_t before = rig->chain.sink.Count();
  rig->ArriveMerged(kSenderA, 0, a2);  // this turn delivers
  rig->host.Advance(23);  // the driver's spacing
  ASSERT_GT(rig->chain.sink.Count(), before);
  EXPECT_EQ(LastOut(), (Bytes{30, 20}));
}

TEST_F(ArtNetWin, ASteadyStreamFromTwoSendersKeepsReachingTheDriver) {
  // Arrivals every 10 ms: each would put the delivery 23 ms after the one
  // before; a delivery already due is kept, so data still flows.
  Receive();
  for (int i = 0; i < 30; ++i) {
    const uint8_t level = static_cast<uint8_t>(i + 1);
    const uint8_t a[] = {level, 0};
    const uint8_t b[] = {0, level};
    rig->ArriveMerged(i % 2 == 0 ? kSenderA : kSenderB, 0, i % 2 == 0 ? std::span<const uint8_t>(a) : b);
    rig->host.Advance(9);
  }
  ASSERT_GT(rig->chain.sink.Count(), 5u);
  EXPECT_GE(LastOut()[0], 20);
}

TEST_F(ArtNetWin, SwitchingFromReceiveToOffClearsTheDriverAtOnce) {
  Receive();
  const uint8_t levels[] = {200};
  rig->ArriveMerged(kSenderA, 0, levels);
  rig->host.Advance(30);
  ASSERT_TRUE(window->HoldsData());
  Choose(*window, window->OutputPopup(), 3);  // the higher of input and received
  Choose(*window, window->ModePopup(), CNetBaseWin::kModeOff);
  EXPECT_FALSE(window->HoldsData());
  const uint8_t local[] = {5};
  rig->Frame(local);
  rig->host.Advance(30);
  EXPECT_EQ(LastOut(), (Bytes{5}));  // nothing received is merged any more
}

TEST_F(ArtNetWin, AChosenSourceBypassesTheMergeAndOthersAreIgnored) {
  Receive();
  const uint8_t a[] = {100, 0, 7};
  rig->Arrive(kSenderA, ArtDmx(0, {100, 0, 7}));
  rig->Arrive(kSenderB, ArtDmx(0, {0, 50}));
  rig->ArriveMerged(kSenderA, 0, a);  // the hub tracks the senders of the fake protocol
  Command(*window, "cAnSrcAddr", "2.0.0.2");
  EXPECT_EQ(window->SourceFilter(), kSenderA);
  EXPECT_EQ(window->SourceButton().Title(), "2.0.0.2");
  rig->Arrive(kSenderB, ArtDmx(0, {0, 50}));
  rig->Arrive(kSenderA, ArtDmx(0, {1, 2, 3, 4}));
  rig->host.Advance(30);
  EXPECT_EQ(LastOut(), (Bytes{1, 2, 3, 4}));
  rig->Arrive(kSenderB, ArtDmx(0, {90, 90, 90, 90}));
  rig->host.Advance(30);
  EXPECT_EQ(LastOut(), (Bytes{1, 2, 3, 4}));
  // The hub goes on merging both senders; none of it reaches the driver.
  const uint8_t both[] = {90, 90, 90, 90};
  rig->ArriveMerged(kSenderA, 0, both);
  rig->ArriveMerged(kSenderB, 0, both);
  rig->host.Advance(600);
  EXPECT_EQ(LastOut(), (Bytes{1, 2, 3, 4}));
  // A chosen sender that falls silent leaves the window silent.
  rig->host.Advance(10100);
  EXPECT_FALSE(window->HoldsData());
  // "any" brings the merge back.
  Command(*window, "cAnSrcAny");
  EXPECT_EQ(window->SourceFilter(), 0u);
  EXPECT_EQ(window->SourceButton().Title(), "All sources");
  const uint8_t merged[] = {9};
  rig->ArriveMerged(kSenderB, 0, merged);
  rig->host.Advance(30);
  EXPECT_EQ(LastOut()[0], 9);
}

// The window hears single datagrams only while it needs them; a source
// chosen before receiving, or kept across a spell off, still filters.
TEST_F(ArtNetWin, ASourceChosenWhileOffFiltersOnceReceiving) {
  const uint8_t a[] = {100};
  rig->ArriveMerged(kSenderA, 0, a);
  Command(*window, "cAnSrcAddr", "2.0.0.2");
  ASSERT_EQ(window->SourceFilter(), kSenderA);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Receive();
    rig->Arrive(kSenderB, ArtDmx(0, {0, 50}));
    rig->Arrive(kSenderA, ArtDmx(0, {1, 2, 3, static_cast<uint8_t>(round)}));
    rig->host.Advance(30);
    EXPECT_EQ(LastOut(), (Bytes{1, 2, 3, static_cast<uint8_t>(round)}));
    Choose(*window, window->ModePopup(), CNetBaseWin::kModeOff);
  }
}

TEST_F(ArtNetWin, TheSourceMenuListsTheSendersAndTicksTheMergedOnes) {
  Receive();
  const uint8_t slots[] = {1};
  rig->ArriveMerged(kSenderA, 0, slots);
  rig->ArriveMerged(kSenderB, 0, slots);
  rig->Deliver();
  LMenuBar bar(nullptr);
  bar.AddMenu(&window->SourceMenu());
  LMessage(LMenuBar_Ready, &bar, window.get()).Send();
  LMenu& menu = window->SourceMenu();
  ASSERT_EQ(menu.Count(), 5u);  // two fixed items, any, two senders
  EXPECT_TRUE(menu.ItemAt(2)->HasCommand("cAnSrcAny"));
  EXPECT_EQ(menu.ItemAt(3)->Title().View(), "2.0.0.2");
  EXPECT_EQ(menu.ItemAt(4)->Title().View(), "2.0.0.3");
  for (uint32_t i = 2; i < 5; ++i) EXPECT_TRUE(menu.ItemAt(i)->IsChecked()) << i;
  Command(*window, "cAnSrcAddr", "2.0.0.3");
  bar.ResetStates();
  LMessage(LMenuBar_Ready, &bar, window.get()).Send();
  EXPECT_FALSE(menu.ItemAt(2)->IsChecked());
  EXPECT_FALSE(menu.ItemAt(3)->IsChecked());
  EXPECT_TRUE(menu.ItemAt(4)->IsChecked());
  bar.RemoveMenu(&window->SourceMenu());
}

TEST_F(ArtNetWin, DetectionKeepsALiveUniverseAndSwitchesTenSecondsAfterItWentSilent) {
  window->SetDetectsUniverse(true);
  Fields(*window, 0, 0, 1);
  Receive();
  const uint8_t levels[] = {1};
  rig->ArriveMerged(kSenderA, 1, levels);
  rig->host.Advance(5);
  // Universe 2 arrives while 1 is live: the window stays.
  for (int i = 0; i < 9; ++i) {
    rig->Arrive(kSenderB, ArtDmx(2, {5}));
    rig->host.Advance(999);
    rig->Deliver();
  }
  EXPECT_EQ(window->GetUniverse(), 1u);
  rig->host.Advance(1000);  // ten seconds after universe 1's last packet
  rig->Arrive(kSenderB, ArtDmx(2, {5}));
  EXPECT_EQ(window->GetUniverse(), 1u);  // the switch is the main thread's
  rig->Deliver();
  EXPECT_EQ(window->GetUniverse(), 2u);
  EXPECT_EQ(window->Client()->Universe()->Number(), 2u);

  // Detection off: another universe is ignored however long the silence.
  window->SetDetectsUniverse(false);
  rig->host.Advance(11000);
  rig->Arrive(kSenderB, ArtDmx(3, {5}));
  rig->Deliver();
  EXPECT_EQ(window->GetUniverse(), 2u);
}

TEST_F(ArtNetWin, TheMergeMapReachesTheHubOnlyWhileReceiving) {
  const uint8_t mask[] = {0x01, 0x01};
  LRecRef(window->MergeMap().Root()).SetArrayUndo(nullptr, kMergeMapBytes, mask, 2);
  EXPECT_FALSE(rig->hub.UniverseHasMask(window->Client()));
  EXPECT_FALSE(window->MergeMark().IsVisible());
  Receive();
  EXPECT_TRUE(rig->hub.UniverseHasMask(window->Client()));
  EXPECT_TRUE(window->MergeMark().IsVisible());
  Choose(*window, window->ModePopup(), CNetBaseWin::kModeSend);
  EXPECT_FALSE(rig->hub.UniverseHasMask(window->Client()));
  EXPECT_FALSE(window->MergeMark().IsVisible());
}

TEST_F(ArtNetWin, NetwAndChmgChunksRoundTripByteForByte) {
  Fields(*window, 1, 2, 3);
  window->SetDetectsUniverse(true);
  Choose(*window, window->OutputPopup(), 3);
  Choose(*window, window->ModePopup(), CNetBaseWin::kModeReceive);
  Command(*window, "cAnSrcAddr", "2.0.0.2");
  const uint8_t mask[] = {0x01, 0x01, 0x80};
  LRecRef(window->MergeMap().Root()).SetArrayUndo(nullptr, kMergeMapBytes, mask, 3);
  const Bytes written = WrittenChunks(*window);
  const Bytes expected = {
      'N', 'E', 'T', 'W', 0, 0, 0, 14,  //
      0x01, 0x23,                       // universe word
      0, 2,                             // mode: receive
      0, 1,                             // constant
      0, 1,                             // autodet
      0, 3,                             // output
      2, 0, 0, 2,                       // source filter
      'C', 'H', 'M', 'G', 0, 0, 0, 3,   //
      0x01, 0x01, 0x80,                 // mask
      0,                                // pad
  };
  ASSERT_GT(written.size(), expected.size());
  EXPECT_EQ(Bytes(written.begin(), written.begin() + static_cast<long>(expected.size())), expected);

  CNetDriver other_driver{nullptr, &rig->host};
  auto copy = std::make_unique<CArtNetWin>(&rig->owner, nullptr, &rig->host, &other_driver, rig->Links());
  ReadChunks(*copy, written);
  EXPECT_EQ(copy->GetUniverse(), 0x123u);
  EXPECT_EQ(copy->GetMode(), CNetBaseWin::kModeReceive);
  EXPECT_TRUE(copy->DetectsUniverse());
  EXPECT_EQ(copy->OutputPopup().GetSelection(), 3);
  EXPECT_EQ(copy->SourceFilter(), kSenderA);
  EXPECT_EQ(copy->Client()->Universe()->Number(), 0x123u);
  EXPECT_EQ(WrittenChunks(*copy), written);

  // A short chunk stops at the first missing value: universe and mode only.
  ReadChunks(*copy, Bytes{'N', 'E', 'T', 'W', 0, 0, 0, 4, 0x00, 0x05, 0, 1});
  EXPECT_EQ(copy->GetUniverse(), 5u);
  EXPECT_EQ(copy->GetMode(), CNetBaseWin::kModeSend);
  EXPECT_TRUE(copy->DetectsUniverse());
  EXPECT_EQ(copy->OutputPopup().GetSelection(), 3);
  EXPECT_EQ(copy->SourceFilter(), kSenderA);
  // An odd length: the last byte is no value; a mode past 2 is held to it.
  ReadChunks(*copy, Bytes{'N', 'E', 'T', 'W', 0, 0, 0, 5, 0x80, 0x00, 0, 9, 0, 0, 0});
  EXPECT_EQ(copy->GetUniverse(), 0x7F00u);
  EXPECT_EQ(copy->GetMode(), CNetBaseWin::kModeReceive);
  copy.reset();
}

TEST_F(ArtNetWin, KeysRoundTripAndAStoredMaskLongerThan64BytesIsCutAtTheHub) {
  Fields(*window, 0, 1, 5);
  window->SetDetectsUniverse(true);
  Choose(*window, window->ModePopup(), CNetBaseWin::kModeReceive);
  Command(*window, "cAnSrcAddr", "2.0.0.3");
  Bytes mask(70, 0);
  mask[0] = 0x02;
  mask[69] = 0xFF;
  LRecRef(window->MergeMap().Root()).SetArrayUndo(nullptr, kMergeMapBytes, mask.data(), 70);
  Bytes prefs;
  LVectorStrm stream(prefs);
  LPrefStore store(stream);
  LPrefNode node(store, "artnet");
  window->WriteKeys(node);
  EXPECT_EQ(node.GetInt("txuniv", -1), 0x15);
  EXPECT_EQ(node.GetInt("txenable", -1), 2);
  EXPECT_EQ(node.GetInt("dmxout", -1), 2);
  EXPECT_EQ(node.GetInt("rcvsrc", -1), static_cast<long>(kSenderB));
  EXPECT_EQ(node.GetInt("autodet", -1), 1);

  CNetDriver other_driver{nullptr, &rig->host};
  auto copy = std::make_unique<CArtNetWin>(&rig->owner, nullptr, &rig->host, &other_driver, rig->Links());
  copy->ReadKeys(node);
  EXPECT_EQ(copy->GetUniverse(), 0x15u);
  EXPECT_EQ(copy->GetMode(), CNetBaseWin::kModeReceive);
  EXPECT_EQ(copy->SourceFilter(), kSenderB);
  EXPECT_TRUE(copy->DetectsUniverse());
  EXPECT_EQ(copy->MergeMap().Root()->U8Items(kMergeMapBytes).size(), 70u);  // nothing read is lost
  EXPECT_EQ(MergeMapMask(copy->MergeMap().Root()).bits[0], 0x02);
  EXPECT_TRUE(rig->hub.UniverseHasMask(copy->Client()));
  EXPECT_EQ(rig->rcv_mode.HoldCount(), 2);
  copy.reset();
  EXPECT_EQ(rig->rcv_mode.HoldCount(), 1);
}

// eth0 (index 2, the default interface) and eth1 (3), each with a hardware
// address and a broadcast address.
std::vector<SIfAddr> Machine() {
  std::vector<SIfAddr> entries;
  for (uint32_t i = 0; i < 2; ++i) {
    SIfAddr entry;
    entry.name = i == 0 ? "eth0" : "eth1";
    entry.index = 2 + i;
    entry.flags = IFF_UP | IFF_RUNNING | IFF_BROADCAST;
    entry.has_ipv4 = true;
    entry.address = 0x0A000001 + (i << 16);
    entry.has_broadcast = true;
    entry.broadcast = 0x0A00FFFF + (i << 16);
    entry.has_hardware = true;
    entry.hardware = {0x02, 0, 0, 0, 0, static_cast<uint8_t>(0x10 + i)};
    entries.push_back(entry);
  }
  return entries;
}

class ArtNetWinInterfaces : public ArtNetWin {
 protected:
  void SetUp() override {
    RegisterFoundationSchemas();
    ArtNetWin::SetUp();
    manager = std::make_shared<CAnMgr>(loop);
    SNetWinLinks links = rig->Links();
    links.an_mgr = manager;
    window.reset();
    window = std::make_unique<CArtNetWin>(&rig->owner, nullptr, &rig->host, &rig->driver, links);
    window->SetInterfacesForTesting(&machine);
  }
  void TearDown() override {
    window.reset();
    manager.reset();
    ArtNetWin::TearDown();
  }
  // The menu bar's ready pass over a bar holding the window's menu.
  LMenu& Ready() {
    LMessage(LMenuBar_Ready, &bar, window.get()).Send();
    return *bar.FindMenu("NETW");
  }
  void Apply() {
    LIfAddrs addrs(machine);
    manager->IfMgr().Recompute(addrs, 2);
  }
  std::string Setting(std::string_view key) { return std::string(rig->settings->GetString(key).View()); }

  platform::headless::HeadlessLoop loop;
  std::shared_ptr<CAnMgr> manager;
  std::vector<SIfAddr> machine = Machine();
  LMenuBar bar{nullptr, LResKey("ARTNET")};
};

TEST_F(ArtNetWinInterfaces, TheInterfaceMenuListsTheInterfacesAndStoresTheChoice) {
  LMenu& menu = Ready();
  ASSERT_EQ(menu.Count(), 4u);  // Default, a separator, eth0, eth1
  EXPECT_EQ(menu.ItemAt(2)->Title().View(), "eth0");
  EXPECT_EQ(menu.ItemAt(3)->Title().View(), "eth1");
  EXPECT_TRUE(menu.ItemAt(0)->IsChecked());  // nothing stored: Default

  Command(*window, "cNetSel", "eth1");
  EXPECT_EQ(Setting(kNetIfNameSetting), "eth1");
  EXPECT_EQ(rig->settings->GetData(kNetIfMacSetting), (Bytes{0x02, 0, 0, 0, 0, 0x11}));
  EXPECT_EQ(manager->IfMgr().InterfaceName(), "eth1");
  Apply();
  EXPECT_EQ(window->Destination(), 0x0A01FFFFu);  // eth1's broadcast address
  bar.ResetStates();
  Ready();
  EXPECT_FALSE(menu.ItemAt(0)->IsChecked());
  EXPECT_TRUE(menu.ItemAt(3)->IsChecked());

  // Renamed, the interface is still found by its hardware address.
  machine[1].name = "lan7";
  CAnIfMgr::OnNetworkChange(&manager->IfMgr());  // rebuilt at the next ready pass
  bar.ResetStates();
  Ready();
  EXPECT_EQ(menu.Count(), 4u);
  EXPECT_EQ(menu.ItemAt(3)->Title().View(), "lan7");
  EXPECT_TRUE(menu.ItemAt(3)->IsChecked());

  // Default: both settings go and the default interface's address is used.
  Command(*window, "cNetDef");
  EXPECT_EQ(Setting(kNetIfNameSetting), "");
  EXPECT_TRUE(rig->settings->GetData(kNetIfMacSetting).empty());
  Apply();
  EXPECT_EQ(window->Destination(), 0x0A00FFFFu);
  bar.ResetStates();
  Ready();
  EXPECT_TRUE(menu.ItemAt(0)->IsChecked());
}

TEST_F(ArtNetWinInterfaces, AStoredHardwareAddressOfAnotherLengthIsIgnored) {
  rig->settings->SetString(kNetIfNameSetting, "eth1");
  const uint8_t short_mac[] = {0x02, 0, 0, 0, 0};
  rig->settings->SetData(kNetIfMacSetting, short_mac);
  Ready();
  EXPECT_TRUE(bar.FindMenu("NETW")->ItemAt(3)->IsChecked());  // found by its name
  const uint8_t wrong_mac[] = {0x02, 0, 0, 0, 0, 0x10};           // eth0's
  rig->settings->SetData(kNetIfMacSetting, wrong_mac);
  bar.ResetStates();
  Ready();
  EXPECT_TRUE(bar.FindMenu("NETW")->ItemAt(2)->IsChecked());  // the hardware address wins
}

}  // namespace

}  // namespace artnet_win_test
