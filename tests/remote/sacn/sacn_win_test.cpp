// The sACN module window on a fake hub and the manual clock: universe and
// priority held to their fields, what a sent frame becomes and where it
// goes, the Art-Net controller it holds while sending, a chosen sender's
// E1.31 packets past the merge, and the 'NETW' chunk.
#include "remote/sacn/sacn_win.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "remote/sacn/sacn_packet.h"
#include "tests/support/layout_support.h"
#include "tests/support/net_module_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace sacn_win_test {

namespace {

using net_module_test::Bytes;
using net_module_test::Choose;
using net_module_test::Command;
using net_module_test::ReadChunks;
using net_module_test::WrittenChunks;

constexpr uint32_t kSenderA = 0x02000002;
constexpr uint32_t kSenderB = 0x02000003;
constexpr uint16_t kTestPort = 15568;

Bytes E131(uint16_t universe, const std::vector<uint8_t>& slots) {
  std::array<uint8_t, kE131MaxDatagramBytes> buffer{};
  const size_t length = BuildE131Data(buffer, SacnCid{}, 100, 0, universe, slots);
  return Bytes(buffer.begin(), buffer.begin() + static_cast<long>(length));
}

class SacnWin : public window_support::WindowTest {
 protected:
  // The rig is made before the window, which is built on pointers to the rig's host, driver and
  // owner.
  void SetUp() override {
    layout_support::UseAppResources();
    rig = std::make_unique<net_module_test::Rig>(1000, 2500);
    window = Make();
  }
  void TearDown() override {
    // The window goes first, while the rig's objects it points to still exist.
    window.reset();
    rig.reset();
    window_support::WindowTest::TearDown();
  }
  std::unique_ptr<CSacnWin> Make() {
    return std::make_unique<CSacnWin>(&rig->owner, nullptr, &rig->host, &rig->driver, rig->Links(), kTestPort);
  }
  // Stores the value and then sends the field's message to the window, so the test takes the path
  // of an edited field and not that of SetUniverse or SetPriority.
  void Fix(CNumVol& field, float value) {
    field.SetValue(value);
    LMessage(CNumVol_Fix, &field, window.get()).Send();
  }

  std::unique_ptr<net_module_test::Rig> rig;
  std::unique_ptr<CSacnWin> window;
};

TEST_F(SacnWin, SendingGoesToTheUniversesGroupAtItsPriority) {
  // 258 is 0x0102, so its two bytes differ and a swapped order would show in the group address
  // 239.255.1.2.
  Fix(window->UniverseField(), 258);
  Fix(window->PriorityField(), 150);
  EXPECT_FALSE(window->PriorityField().IsVisible());
  Choose(*window, window->ModePopup(), CNetBaseWin::kModeSend);
  EXPECT_TRUE(window->PriorityField().IsVisible());
  const uint8_t slots[] = {1, 2, 3};  // no padding
  rig->Frame(slots);
  // The frame leaves on the next host turn, so the clock must move before the fake hub has a
  // packet to look at.
  rig->host.Advance(1);
  ASSERT_NE(rig->hub.Fake(), nullptr);
  ASSERT_GE(rig->hub.Fake()->sent_count, 1u);
  const net_dmx_test::SentPacket sent = net_dmx_test::Decode(rig->hub.Fake()->sent[0], 0);
  EXPECT_EQ(sent.universe, 258u);
  EXPECT_EQ(sent.priority, 150);
  EXPECT_EQ(sent.slots, (Bytes{1, 2, 3}));
  const CNetAddr destination = rig->hub.Universes()[0]->Destination();
  EXPECT_EQ(destination.IPv4Address(), 0xEFFF0102u);  // 239.255.1.2
  EXPECT_EQ(destination.port, kTestPort);
}

TEST_F(SacnWin, UniverseAndPriorityAreHeldToTheirFields) {
  struct Case {
    float universe;
    uint32_t expected;
  };
  // 70000 does not fit in 16 bits and would become 4464 if cut; it must be limited to 63999 before
  // it is narrowed.
  for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{63999, 63999}, Case{70000, 63999}}) {
    window->SetUniverse(static_cast<uint32_t>(c.universe));
    EXPECT_EQ(window->GetUniverse(), c.expected) << c.universe;
    // The client has to follow the window's number, since its universe is the one that is sent and
    // received.
    EXPECT_EQ(window->Client()->Universe()->Number(), c.expected);
  }
  window->SetPriority(250);
  EXPECT_EQ(window->GetPriority(), 200u);
  EXPECT_EQ(window->Client()->Priority(), 200);
}

TEST_F(SacnWin, SendingAlsoHoldsTheArtNetController) {
  Choose(*window, window->ModePopup(), CNetBaseWin::kModeSend);
  // Sending counts as a user and receiving as a hold. Only sending touches the Art-Net controller,
  // where it takes one of each.
  EXPECT_EQ(rig->rcv_mode.UserCount(), 1);
  EXPECT_EQ(rig->artnet_rcv_mode.HoldCount(), 1);
  EXPECT_EQ(rig->artnet_rcv_mode.UserCount(), 1);
  Choose(*window, window->ModePopup(), CNetBaseWin::kModeReceive);
  EXPECT_EQ(rig->rcv_mode.HoldCount(), 1);
  EXPECT_EQ(rig->rcv_mode.UserCount(), 0);
  EXPECT_EQ(rig->artnet_rcv_mode.HoldCount(), 0);
  EXPECT_EQ(rig->artnet_rcv_mode.UserCount(), 0);
  Choose(*window, window->ModePopup(), CNetBaseWin::kModeSend);
  window.reset();  // closing gives everything back
  EXPECT_EQ(rig->rcv_mode.UserCount(), 0);
  EXPECT_EQ(rig->artnet_rcv_mode.HoldCount(), 0);
  EXPECT_EQ(rig->artnet_rcv_mode.UserCount(), 0);
}

TEST_F(SacnWin, AChosenSendersPacketsPassAndOthersDoNot) {
  window->SetUniverse(2);
  Choose(*window, window->OutputPopup(), 1);
  Choose(*window, window->ModePopup(), CNetBaseWin::kModeReceive);
  // From here on only sender B passes, and sender A's packet is dropped although its universe is
  // right.
  Command(*window, "cAnSrcAddr", "2.0.0.3");
  rig->Arrive(kSenderA, E131(2, {50, 50}));
  rig->Arrive(kSenderB, E131(3, {60, 60}));  // another universe
  rig->Arrive(kSenderB, Bytes{1, 2, 3});     // no E1.31 at all
  rig->host.Advance(30);
  EXPECT_FALSE(window->HoldsData());
  rig->Arrive(kSenderB, E131(2, {7, 8}));
  rig->host.Advance(30);
  ASSERT_GT(rig->chain.sink.Count(), 0u);
  EXPECT_EQ(rig->chain.sink.Last().slots, (Bytes{7, 8}));
  // The chosen sender's 2.5 s end: the data goes.
  rig->host.Advance(2480);
  EXPECT_FALSE(window->HoldsData());
}

TEST_F(SacnWin, NetwChunkRoundTripsAndAShortOneSetsThePriorityLast) {
  window->SetUniverse(0x1234);
  window->SetPriority(120);
  Choose(*window, window->OutputPopup(), 0);
  Choose(*window, window->ModePopup(), CNetBaseWin::kModeSend);
  const Bytes written = WrittenChunks(*window);
  // Numbers are stored high byte first. The length 12 is four 2-byte fields and the 4-byte source
  // filter: 2 + 2 + 2 + 4 + 2.
  const Bytes expected = {
      'N', 'E', 'T', 'W', 0, 0, 0, 12,  //
      0x12, 0x34,                       // universe
      0, 1,                             // mode: send
      0, 0,                             // output
      0, 0, 0, 0,                       // source filter: all
      0, 120,                           // priority
      'C', 'H', 'M', 'G', 0, 0, 0, 0,   // an empty merge map
  };
  // More data follows the merge map's header, and this check also keeps the range below within the
  // written bytes.
  ASSERT_GT(written.size(), expected.size());
  EXPECT_EQ(Bytes(written.begin(), written.begin() + static_cast<long>(expected.size())), expected);

  // The copy gets a driver of its own but shares the host and the links, so its output choice does
  // not act on the first window's driver.
  CNetDriver other_driver{nullptr, &rig->host};
  auto copy = std::make_unique<CSacnWin>(&rig->owner, nullptr, &rig->host, &other_driver, rig->Links(), kTestPort);
  ReadChunks(*copy, written);
  // Writing the copy again compares the whole state, including the chunks after 'NETW' that are
  // not spelled out above.
  EXPECT_EQ(WrittenChunks(*copy), written);
  EXPECT_EQ(copy->Client()->Priority(), 120);
  // Everything but the priority: it stays.
  ReadChunks(*copy, Bytes{'N', 'E', 'T', 'W', 0, 0, 0, 10, 0, 9, 0, 2, 0, 1, 2, 0, 0, 3});
  // The 10 bytes read as universe 9, mode 2 for receive, output 1 and source 2.0.0.3. They end
  // before the priority, so the 120 from the previous read must remain.
  EXPECT_EQ(copy->GetUniverse(), 9u);
  EXPECT_EQ(copy->GetMode(), CNetBaseWin::kModeReceive);
  EXPECT_EQ(copy->OutputPopup().GetSelection(), 1);
  EXPECT_EQ(copy->SourceFilter(), kSenderB);
  EXPECT_EQ(copy->GetPriority(), 120u);
  copy.reset();
}

}  // namespace

}  // namespace sacn_win_test
