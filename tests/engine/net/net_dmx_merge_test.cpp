#include "engine/net/net_dmx_merge.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/net/udp_port.h"
#include "tests/support/manual_host.h"
#include "tests/support/net_dmx_fake.h"
#include "tests/support/socket_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace net_dmx_merge_test {

namespace {

using engine_test::ManualHost;
using net_dmx_test::Decode;
using net_dmx_test::FakeHub;
using net_dmx_test::FakePacket;
using net_dmx_test::FakeTransport;
using net_dmx_test::SentPacket;
using Mode = CNetDmxMerge::Mode;
using Result = CNetDmxTransport::SendResult;

const CNetAddr kDestination = CNetAddr::IPv4(0x02FFFFFF, 6454);
constexpr uint32_t kSenderA = 0x02000002;
constexpr uint32_t kSenderB = 0x02000003;
constexpr uint32_t kSenderC = 0x02000004;

// What a client hears.
struct Heard {
  std::vector<uint32_t> kinds;
  std::vector<uint8_t> merged;  // the latest kind 1 data
  uint32_t senders_merged = 0;
  static void Callback(void* context, const CNetDmxEvent& event) {
    auto* self = static_cast<Heard*>(context);
    self->kinds.push_back(event.kind);
    if (event.kind == CNetDmxEvent::kMergedData) {
      self->merged.assign(event.data, event.data + event.count);
      self->senders_merged = event.senders_merged;
    }
  }
  int Count(uint32_t kind) const {
    return static_cast<int>(std::count(kinds.begin(), kinds.end(), kind));
  }
};

class NetDmxMerge : public ::testing::Test {
 protected:
  void SetUp() override { CNetDmxMerge::SetGlobalResendMs(CNetDmxMerge::kDefaultResendMs); }
  void TearDown() override { CNetDmxMerge::SetGlobalResendMs(CNetDmxMerge::kDefaultResendMs); }

  void Use(uint32_t keep_alive, uint32_t timeout) {
    hub.keep_alive = keep_alive;
    hub.timeout = timeout;
  }
  void Open() {
    hub.SetTransport(Mode::kProtocol);
    host.Advance(1);
  }
  CNetDmxClient* Client(uint32_t universe, Heard* heard = nullptr) {
    CNetDmxClient* client = hub.AddClient(heard, heard ? &Heard::Callback : nullptr);
    hub.BindClient(client, universe);
    return client;
  }
  void Data(CNetDmxClient* client, std::vector<uint8_t> slots) {
    hub.SetClientData(client, kDestination, slots);
  }
  // Keeps the client's data fresh (every 20 ms) for `ms`.
  void Refresh(CNetDmxClient* client, const std::vector<uint8_t>& slots, uint32_t ms) {
    for (uint32_t done = 0; done < ms; done += 20) {
      Data(client, slots);
      host.Advance(std::min<uint32_t>(20, ms - done));
    }
  }
  void Deliver(uint32_t source, uint32_t universe, std::vector<uint8_t> slots) {
    hub.Fake()->incoming.emplace_back(source, FakePacket(universe, slots));
    CNetDmxMerge::OnTransport(&hub, 0);
    host.Advance(1);
  }
  std::vector<SentPacket> Sent() const {
    std::vector<SentPacket> out;
    const FakeTransport* fake = hub.Fake();
    for (size_t i = 0; i < std::min(fake->sent_count, fake->sent.size()); ++i)
      out.push_back(Decode(fake->sent[i], fake->ticks[i]));
    return out;
  }
  std::vector<int32_t> Gaps() const {
    std::vector<int32_t> gaps;
    const auto sent = Sent();
    for (size_t i = 1; i < sent.size(); ++i)
      gaps.push_back(static_cast<int32_t>(sent[i].tick - sent[i - 1].tick));
    return gaps;
  }

  ManualHost host;
  FakeHub hub{&host};
};

// --- Sending -------------------------------------------------------------------

TEST_F(NetDmxMerge, HigherPriorityWinsAndEqualPrioritiesMergePerSlotWithTheLongerLength) {
  Open();
  CNetDmxClient* high = Client(1);  // first, so the lower one comes after it
  CNetDmxClient* low = Client(1);
  hub.SetClientPriority(high, 120);
  Data(low, {200, 200, 200});
  Data(high, {10, 20});
  host.Advance(1);
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(Sent().back().slots, (std::vector<uint8_t>{10, 20}));
  EXPECT_EQ(Sent().back().priority, 120);

  hub.SetClientPriority(high, 100);
  Data(high, {10, 250});
  host.Advance(30);
  ASSERT_EQ(Sent().size(), 2u);
  EXPECT_EQ(Sent().back().slots, (std::vector<uint8_t>{200, 250, 200}));
  EXPECT_EQ(Sent().back().priority, 100);
}

TEST_F(NetDmxMerge, FirstDataGoesAtOnceAndChangesKeep23MsApart) {
  Open();
  CNetDmxClient* client = Client(7);
  const uint32_t start = host.Now();
  Data(client, {1});
  host.Advance(1);
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(Sent()[0].tick, start + 1);
  EXPECT_EQ(Sent()[0].universe, 7u);
  // Changes every 5 ms: each packet 23 ms after the previous, the last level wins.
  for (uint8_t level = 2; level < 12; ++level) {
    Data(client, {level});
    host.Advance(5);
  }
  host.Advance(60);
  EXPECT_EQ(Gaps(), (std::vector<int32_t>{23, 23}));
  EXPECT_EQ(Sent().back().slots, (std::vector<uint8_t>{11}));
}

// The 23 ms spacing is a ceiling on the rate, never a delay added to a
// change that may go: such a change leaves in the turn that follows it, at
// the same tick; a change sooner after the previous packet waits out the rest.
TEST_F(NetDmxMerge, ChangeAfterAQuietSpellGoesInTheSameTurnAndACloserOneWaitsOutTheSpacing) {
  struct SpacingCase {
    uint32_t quiet_ms;  // from the previous packet to the change
    int32_t wait_ms;    // from the change to its packet
  };
  const SpacingCase cases[] = {{500, 0}, {23, 0}, {22, 1}, {5, 18}, {0, 23}};
  Open();
  uint32_t universe = 1;
  for (const SpacingCase& c : cases) {
    CNetDmxClient* client = Client(universe++);
    const size_t before = Sent().size();
    Data(client, {1});
    host.RunTurn();  // the clock stands still
    ASSERT_EQ(Sent().size(), before + 1) << c.quiet_ms;
    const uint32_t previous = Sent().back().tick;
    host.Advance(c.quiet_ms);
    Data(client, {2});
    const uint32_t changed = host.Now();
    host.RunTurn();
    host.Advance(30);
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), before + 2) << c.quiet_ms;
    EXPECT_EQ(sent.back().slots, (std::vector<uint8_t>{2})) << c.quiet_ms;
    EXPECT_EQ(static_cast<int32_t>(sent.back().tick - changed), c.wait_ms) << c.quiet_ms;
    EXPECT_GE(static_cast<int32_t>(sent.back().tick - previous), 23) << c.quiet_ms;
  }
}

struct KeepAliveCase {
  uint32_t keep_alive;
  uint32_t global_resend;
  int32_t gap;
};

TEST_F(NetDmxMerge, UnchangedDataIsResentAfterTheShorterOfKeepAliveAndResendInterval) {
  const KeepAliveCase cases[] = {
      {4000, 4000, 4000},  // Art-Net
      {1000, 4000, 1000},  // sACN
      {4000, 2000, 2000},  // "netsendrep" of 0.5 a second
  };
  for (const KeepAliveCase& c : cases) {
    ManualHost case_host;
    FakeHub case_hub(&case_host, c.keep_alive, 10000);
    CNetDmxMerge::SetGlobalResendMs(c.global_resend);
    case_hub.SetTransport(Mode::kProtocol);
    CNetDmxClient* client = case_hub.AddClient(nullptr, nullptr);
    case_hub.BindClient(client, 1);
    const std::vector<uint8_t> slots = {9, 9};
    for (int ms = 0; ms < 9000; ms += 20) {
      case_hub.SetClientData(client, kDestination, slots);
      case_host.Advance(20);
    }
    const FakeTransport* fake = case_hub.Fake();
    ASSERT_GE(fake->sent_count, 3u) << c.keep_alive;
    for (size_t i = 1; i < fake->sent_count; ++i)
      EXPECT_EQ(static_cast<int32_t>(fake->ticks[i] - fake->ticks[i - 1]), c.gap) << c.keep_alive;
  }
}

TEST_F(NetDmxMerge, UniverseWhoseOnlyClientWentStaleStopsSending) {
  Use(1000, 2500);
  Open();
  CNetDmxClient* client = Client(1);
  const std::vector<uint8_t> slots = {5};
  const uint32_t start = host.Now();
  Refresh(client, slots, 2500);
  const uint32_t last_fresh = host.Now() - 20;
  host.Advance(6000);
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 4u);  // 0, 1000, 2000 and 3000 ms
  EXPECT_EQ(sent.back().tick - start, 3001u);
  EXPECT_LT(static_cast<int32_t>(sent.back().tick - last_fresh), 1000);
  // Fresh data starts it again, at once.
  Data(client, slots);
  host.Advance(1);
  EXPECT_EQ(Sent().size(), 5u);
  // Data exactly 1000 ms old is stale: the keep-alive due then is not sent.
  Data(client, slots);
  host.Advance(1500);
  EXPECT_EQ(Sent().size(), 5u);
}

TEST_F(NetDmxMerge, ClientThatLeavesTakesItsLevelsOutAndTheLastOneRemovesTheUniverse) {
  Open();
  CNetDmxClient* a = Client(3);
  CNetDmxClient* b = Client(3);
  Data(a, {10});
  Data(b, {90});
  host.Advance(1);
  EXPECT_EQ(Sent().back().slots, (std::vector<uint8_t>{90}));
  hub.RemoveClient(b);
  host.Advance(30);
  EXPECT_EQ(Sent().back().slots, (std::vector<uint8_t>{10}));
  EXPECT_EQ(hub.added, (std::vector<uint32_t>{3}));
  hub.UnbindClient(a);
  EXPECT_EQ(hub.removed, (std::vector<uint32_t>{3}));
  EXPECT_TRUE(hub.Universes().empty());
}

// --- Transport failures ----------------------------------------------------------

TEST_F(NetDmxMerge, HardErrorLosesOnePacketAndTheNextChangeGoesOut) {
  Open();
  CNetDmxClient* client = Client(1);
  hub.Fake()->script = {Result::kLost};
  Data(client, {1});
  host.Advance(1);
  EXPECT_EQ(hub.Fake()->send_calls, 1);
  EXPECT_EQ(hub.Fake()->sent_count, 0u);
  EXPECT_FALSE(hub.IsSendBlocked());
  EXPECT_EQ(hub.PendingCount(), 0u);
  Data(client, {2});
  host.Advance(30);
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(Sent()[0].slots, (std::vector<uint8_t>{2}));
}

TEST_F(NetDmxMerge, WouldBlockParksUniversesUntilTheTransportCanSendThenRetriesThemInOrder) {
  Open();
  CNetDmxClient* one = Client(1);
  CNetDmxClient* two = Client(2);
  hub.Fake()->script = {Result::kWouldBlock};
  Data(one, {1});
  host.Advance(1);
  Data(two, {2});
  host.Advance(1);
  EXPECT_TRUE(hub.IsSendBlocked());
  EXPECT_EQ(hub.PendingCount(), 2u);
  EXPECT_EQ(hub.Fake()->send_calls, 1);  // the second never reached the transport
  host.Advance(5000);
  EXPECT_EQ(hub.Fake()->send_calls, 1);
  CNetDmxMerge::OnTransport(&hub, 1);
  host.Advance(1);
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].universe, 1u);
  EXPECT_EQ(sent[1].universe, 2u);
  EXPECT_FALSE(hub.IsSendBlocked());
}

TEST_F(NetDmxMerge, FailedTransportCreationIsReportedAndRetriedByTheNextRequest) {
  hub.fail_creation = true;
  CNetDmxClient* client = Client(1);
  hub.SetTransport(Mode::kProtocol);
  EXPECT_EQ(hub.GetTransportState(), CNetDmxMerge::TransportState::kFailed);
  Data(client, {4});
  host.Advance(1);
  EXPECT_EQ(hub.PendingCount(), 1u);
  hub.fail_creation = false;
  hub.SetTransport(Mode::kProtocol);
  EXPECT_EQ(hub.creations, 2);
  EXPECT_EQ(hub.GetTransportState(), CNetDmxMerge::TransportState::kReady);
  host.Advance(1);
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(Sent()[0].slots, (std::vector<uint8_t>{4}));
  // A working transport is not made again for the same mode.
  hub.SetTransport(Mode::kProtocol);
  EXPECT_EQ(hub.creations, 2);
  // A transport that gives up is reported, and replaced at the next request.
  CNetDmxMerge::OnTransport(&hub, 2);
  EXPECT_EQ(hub.GetTransportState(), CNetDmxMerge::TransportState::kFailed);
  hub.SetTransport(Mode::kProtocol);
  EXPECT_EQ(hub.creations, 3);
  EXPECT_EQ(hub.GetTransportState(), CNetDmxMerge::TransportState::kReady);
}

// --- Receiving -------------------------------------------------------------------

TEST_F(NetDmxMerge, RemoteSendersMergeByHighestLevelAndAThirdWaitsForAFreeSlot) {
  Open();
  Heard heard;
  CNetDmxClient* client = Client(1, &heard);
  Deliver(kSenderA, 1, {10, 200, 30});
  Deliver(kSenderB, 1, {50, 100});
  EXPECT_EQ(heard.merged, (std::vector<uint8_t>{50, 200, 30}));
  EXPECT_EQ(heard.senders_merged, 2u);
  Deliver(kSenderC, 1, {255, 255, 255, 255});
  EXPECT_EQ(heard.merged, (std::vector<uint8_t>{50, 200, 30}));
  std::vector<uint32_t> sources;
  int merged[2];
  hub.GetSources(client, &sources, merged);
  EXPECT_EQ(sources, (std::vector<uint32_t>{kSenderA, kSenderB, kSenderC}));
  EXPECT_EQ(merged[0], 0);
  EXPECT_EQ(merged[1], 1);
  EXPECT_EQ(heard.Count(CNetDmxEvent::kSendersChanged), 3);
}

struct TimeoutCase {
  uint32_t keep_alive;
  uint32_t timeout;
};

TEST_F(NetDmxMerge, SilentSenderIsDroppedAtTheNextPacketAfterItsTimeoutAndFreesItsSlot) {
  for (const TimeoutCase c : {TimeoutCase{4000, 10000}, TimeoutCase{1000, 2500}}) {
    ManualHost case_host;
    FakeHub case_hub(&case_host, c.keep_alive, c.timeout);
    case_hub.SetTransport(Mode::kProtocol);
    case_host.Advance(1);
    Heard heard;
    CNetDmxClient* client = case_hub.AddClient(&heard, &Heard::Callback);
    case_hub.BindClient(client, 1);
    const auto deliver = [&](uint32_t source, std::vector<uint8_t> slots) {
      case_hub.Fake()->incoming.emplace_back(source, FakePacket(1, slots));
      CNetDmxMerge::OnTransport(&case_hub, 0);
      case_host.Advance(1);
    };
    deliver(kSenderA, {200});
    deliver(kSenderB, {10});
    deliver(kSenderC, {100});  // tracked, not merged
    case_host.Advance(c.timeout - 4);
    deliver(kSenderB, {10});  // A silent for timeout - 1 ms: kept
    std::vector<uint32_t> sources;
    int merged[2];
    case_hub.GetSources(client, &sources, merged);
    EXPECT_EQ(sources.size(), 3u) << c.timeout;
    EXPECT_EQ(heard.merged, (std::vector<uint8_t>{200})) << c.timeout;
    const int changes = heard.Count(CNetDmxEvent::kSendersChanged);
    deliver(kSenderB, {10});  // A silent for exactly the timeout (C, 2 ms younger, not yet)
    EXPECT_EQ(heard.Count(CNetDmxEvent::kSendersChanged), changes + 1) << c.timeout;
    sources.clear();
    case_hub.GetSources(client, &sources, merged);
    EXPECT_EQ(sources, (std::vector<uint32_t>{kSenderB, kSenderC})) << c.timeout;
    EXPECT_EQ(heard.merged, (std::vector<uint8_t>{10})) << c.timeout;
    deliver(kSenderC, {100});  // merged now, in A's freed slot
    EXPECT_EQ(heard.merged, (std::vector<uint8_t>{100})) << c.timeout;
    EXPECT_EQ(heard.senders_merged, 2u);
  }
}

TEST_F(NetDmxMerge, MaskedChannelFollowsTheLatestChangeWhileOthersTakeTheHigherLevel) {
  Open();
  Heard heard;
  CNetDmxClient* client = Client(1, &heard);
  DmxMask mask;
  mask.Set(1);
  hub.SetClientMask(client, mask);
  EXPECT_EQ(heard.Count(CNetDmxEvent::kMaskChanged), 2);  // bind, then the mask
  EXPECT_TRUE(hub.UniverseHasMask(client));
  Deliver(kSenderA, 1, {10, 50});
  Deliver(kSenderB, 1, {20, 40});
  EXPECT_EQ(heard.merged, (std::vector<uint8_t>{20, 50}));
  Deliver(kSenderA, 1, {5, 50});
  EXPECT_EQ(heard.merged, (std::vector<uint8_t>{5, 50}));
  Deliver(kSenderB, 1, {20, 60});  // B's channel 1 did not change: it stays with A
  EXPECT_EQ(heard.merged, (std::vector<uint8_t>{5, 60}));
}

// Most packets repeat the sender's last frame: each is still reported, with
// the merge as it stands, and a mask changed between two repeats applies to
// the next one.
TEST_F(NetDmxMerge, RepeatedFramesAreReportedAndTheNextOneMergesUnderAChangedMask) {
  Open();
  Heard heard;
  CNetDmxClient* client = Client(1, &heard);
  DmxMask mask;
  mask.Set(1);
  hub.SetClientMask(client, mask);
  Deliver(kSenderA, 1, {10, 1});
  Deliver(kSenderB, 1, {200, 2});
  Deliver(kSenderA, 1, {5, 1});  // A changed channel 1 last: it is A's
  EXPECT_EQ(heard.merged, (std::vector<uint8_t>{5, 2}));
  const int reports = heard.Count(CNetDmxEvent::kMergedData);
  Deliver(kSenderA, 1, {5, 1});
  Deliver(kSenderB, 1, {200, 2});
  EXPECT_EQ(heard.Count(CNetDmxEvent::kMergedData), reports + 2);
  EXPECT_EQ(heard.merged, (std::vector<uint8_t>{5, 2}));
  EXPECT_EQ(heard.senders_merged, 2u);

  hub.SetClientMask(client, DmxMask{});  // every channel takes the higher level now
  Deliver(kSenderA, 1, {5, 1});
  EXPECT_EQ(heard.merged, (std::vector<uint8_t>{200, 2}));
}

// A steady sender A repeats itself unchanged; B changes the masked channels,
// then falls silent. Once B is dropped, nothing shows B's levels any more.
TEST_F(NetDmxMerge, MaskedChannelsLetADroppedSendersLevelsGo) {
  struct Case {
    const char* name;
    std::vector<uint32_t> masked;  // empty: every channel
    std::vector<uint8_t> a, b, a_later;
    std::vector<uint8_t> while_both, after_b;
  };
  const Case cases[] = {
      {"one masked", {1}, {10, 10, 10}, {100, 100, 100}, {10, 10, 10}, {100, 100, 100}, {10, 10, 10}},
      {"every channel masked", {}, {10, 10, 10}, {100, 100, 100}, {10, 10, 10}, {100, 100, 100}, {10, 10, 10}},
      // What only B sent goes to 0.
      {"A shorter", {3}, {10, 10}, {100, 100, 100}, {10, 10}, {100, 100, 100}, {10, 10, 0}},
      {"every channel, A shorter", {}, {10, 10}, {100, 100, 100}, {10, 10}, {100, 100, 100}, {10, 10, 0}},
      // A changed the channel after B: it stays A's.
      {"A changed last", {1}, {10, 10}, {100, 100}, {30, 10}, {30, 100}, {30, 10}},
  };
  for (const Case& c : cases) {
    ManualHost case_host;
    FakeHub case_hub(&case_host, 1000, 2500);
    case_hub.SetTransport(Mode::kProtocol);
    case_host.Advance(1);
    Heard heard;
    CNetDmxClient* client = case_hub.AddClient(&heard, &Heard::Callback);
    case_hub.BindClient(client, 1);
    DmxMask mask;
    for (uint32_t slot = 1; slot <= 512; ++slot) {
      if (c.masked.empty() || std::count(c.masked.begin(), c.masked.end(), slot)) mask.Set(slot);
    }
    case_hub.SetClientMask(client, mask);
    const auto deliver = [&](uint32_t source, const std::vector<uint8_t>& slots) {
      case_hub.Fake()->incoming.emplace_back(source, FakePacket(1, slots));
      CNetDmxMerge::OnTransport(&case_hub, 0);
      case_host.Advance(1);
    };
    deliver(kSenderA, c.a);
    deliver(kSenderB, c.b);
    deliver(kSenderA, c.a_later);
    EXPECT_EQ(heard.merged, c.while_both) << c.name;
    for (int k = 0; k < 3; ++k) {  // B silent for 3 s, A still sending
      case_host.Advance(1000);
      deliver(kSenderA, c.a_later);
    }
    EXPECT_EQ(heard.merged, c.after_b) << c.name;
    EXPECT_EQ(heard.senders_merged, 1u) << c.name;
  }
}

TEST_F(NetDmxMerge, SenderTableStaysBoundedUnderAFloodOfSourcesUntilEntriesExpire) {
  Use(1000, 2500);
  Open();
  Heard heard;
  CNetDmxClient* client = Client(1, &heard);
  for (uint32_t i = 0; i < 1000; ++i) {
    hub.Fake()->incoming.emplace_back(0x0A000000 + i,
                                      FakePacket(1, std::vector<uint8_t>{static_cast<uint8_t>(i)}));
  }
  CNetDmxMerge::OnTransport(&hub, 0);
  host.Advance(1);
  EXPECT_TRUE(hub.Fake()->incoming.empty());
  std::vector<uint32_t> sources;
  int merged[2];
  hub.GetSources(client, &sources, merged);
  ASSERT_EQ(sources.size(), CNetDmxUniverse::kMaxSenders);
  EXPECT_EQ(sources.front(), 0x0A000000u);
  EXPECT_EQ(sources.back(), 0x0A000000u + 63);
  EXPECT_EQ(heard.Count(CNetDmxEvent::kSendersChanged), 64);
  // Once the flood has timed out, a new sender is listed and merged.
  host.Advance(2500);
  Deliver(kSenderA, 1, {77});
  sources.clear();
  hub.GetSources(client, &sources, merged);
  EXPECT_EQ(sources, (std::vector<uint32_t>{kSenderA}));
  EXPECT_EQ(heard.merged, (std::vector<uint8_t>{77}));
}

TEST_F(NetDmxMerge, RejectedDatagramRaisesOnlyTheRawEventAndUnusedUniversesAreIgnored) {
  Open();
  Heard heard;
  Client(1, &heard);
  const std::vector<uint8_t> bad[] = {
      {'F', 'K', 0},                 // shorter than the header
      {'X', 'K', 0, 1, 0, 1, 9},     // another id
      {'F', 'K', 0, 1, 0, 9, 1, 2},  // fewer slots than announced
  };
  for (const auto& datagram : bad) hub.Fake()->incoming.emplace_back(kSenderA, datagram);
  hub.Fake()->incoming.emplace_back(kSenderA, FakePacket(2, std::vector<uint8_t>{1, 2}));
  CNetDmxMerge::OnTransport(&hub, 0);
  host.Advance(1);
  EXPECT_EQ(hub.rejected, 3);
  EXPECT_EQ(heard.kinds, (std::vector<uint32_t>{CNetDmxEvent::kMaskChanged, 0, 0, 0, 0}));
}

// A client that turns datagrams off still gets its universe's merged data;
// the others go on hearing every datagram whatever the order of the changes.
TEST_F(NetDmxMerge, OnlyClientsThatHearDatagramsAreToldOfThem) {
  Open();
  Heard quiet;
  Heard hearing;
  Heard gone;
  CNetDmxClient* quiet_client = Client(1, &quiet);
  Client(2, &hearing);
  CNetDmxClient* gone_client = Client(1, &gone);
  hub.SetClientHearsDatagrams(quiet_client, false);
  hub.SetClientHearsDatagrams(quiet_client, false);  // twice changes nothing
  Deliver(kSenderA, 1, {7});
  EXPECT_EQ(quiet.Count(CNetDmxEvent::kRawDatagram), 0);
  EXPECT_EQ(quiet.merged, (std::vector<uint8_t>{7}));
  EXPECT_EQ(hearing.Count(CNetDmxEvent::kRawDatagram), 1);
  EXPECT_EQ(gone.Count(CNetDmxEvent::kRawDatagram), 1);
  hub.RemoveClient(gone_client);
  Deliver(kSenderA, 1, {8});
  EXPECT_EQ(hearing.Count(CNetDmxEvent::kRawDatagram), 2);
  hub.SetClientHearsDatagrams(quiet_client, true);
  Deliver(kSenderA, 1, {9});
  EXPECT_EQ(quiet.Count(CNetDmxEvent::kRawDatagram), 1);
  EXPECT_EQ(hearing.Count(CNetDmxEvent::kRawDatagram), 3);
  hub.SetClientHearsDatagrams(nullptr, false);  // ignored
}

TEST_F(NetDmxMerge, BurstIsDrainedInOnePassThenParkedUniversesAreRetriedInOrder) {
  Open();
  Heard heard;
  Client(1, &heard);
  CNetDmxClient* out2 = Client(2);
  CNetDmxClient* out3 = Client(3);
  hub.Fake()->script = {Result::kWouldBlock};
  Data(out3, {3});
  host.Advance(1);
  Data(out2, {2});
  host.Advance(1);
  ASSERT_EQ(hub.PendingCount(), 2u);
  for (uint32_t i = 0; i < 1000; ++i)
    hub.Fake()->incoming.emplace_back(kSenderA,
                                      FakePacket(1, std::vector<uint8_t>{static_cast<uint8_t>(i)}));
  const int batches_before = hub.Fake()->batches;
  CNetDmxMerge::OnTransport(&hub, 1);
  host.Advance(1);
  EXPECT_TRUE(hub.Fake()->incoming.empty());
  EXPECT_EQ(hub.Fake()->batches - batches_before, 16);  // 1000 in batches of 64
  EXPECT_EQ(heard.Count(CNetDmxEvent::kRawDatagram), 1000);
  EXPECT_EQ(heard.merged, (std::vector<uint8_t>{static_cast<uint8_t>(999)}));
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].universe, 3u);
  EXPECT_EQ(sent[1].universe, 2u);
}

TEST_F(NetDmxMerge, OwnSocketModeOpensAnEphemeralPortAndModeZeroDropsIt) {
  hub.SetTransport(Mode::kOwnSocket);
  EXPECT_EQ(hub.GetMode(), Mode::kOwnSocket);
  EXPECT_EQ(hub.GetTransportState(), CNetDmxMerge::TransportState::kReady);
  auto* own = dynamic_cast<CNetDmxSockTransport*>(hub.Transport());
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own->Socket().BoundPort(), 0);
  hub.SetTransport(Mode::kNone);
  EXPECT_EQ(hub.Transport(), nullptr);
  EXPECT_EQ(hub.GetTransportState(), CNetDmxMerge::TransportState::kNone);
}

}  // namespace

// --- A real socket on a link that goes down ----------------------------------------

namespace veth {

constexpr int kNoVeth = 76;  // the child could not make its link
constexpr char kRole[] = "veth";

bool Run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// The interface's link-level address as "aa:bb:..." (sysfs shows the first
// namespace's interfaces, so ask the socket layer).
std::string LinkAddress(const char* name) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq request{};
  std::snprintf(request.ifr_name, sizeof request.ifr_name, "%s", name);
  const bool got = fd >= 0 && ioctl(fd, SIOCGIFHWADDR, &request) == 0;
  if (fd >= 0) close(fd);
  if (!got) return {};
  std::string text;
  for (int i = 0; i < 6; ++i) {
    static const char kHex[] = "0123456789abcdef";
    const auto byte = static_cast<uint8_t>(request.ifr_hwaddr.sa_data[i]);
    if (i) text += ':';
    text += kHex[byte >> 4];
    text += kHex[byte & 15];
  }
  return text;
}

// The far end's link-level address is known, so frames leave without ARP.
bool BringUp() {
  return Run("ip link set qvnd0 up") && Run("ip link set qvnd1 up") &&
         Run("ip neigh replace 10.77.0.2 lladdr " + LinkAddress("qvnd1") +
             " dev qvnd0 nud permanent");
}

// The slots of the next fake packet to `port` seen on the far end, or empty.
std::vector<uint8_t> Capture(int fd, uint16_t port) {
  const auto deadline = std::chrono::steady_clock::now() + testutil::kPatience;
  uint8_t frame[2048];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd watched{fd, POLLIN, 0};
    if (poll(&watched, 1, 100) <= 0) continue;
    const ssize_t got = recv(fd, frame, sizeof frame, 0);
    if (got < 28 || (frame[0] >> 4) != 4 || frame[9] != IPPROTO_UDP) continue;
    const size_t ip_header = (frame[0] & 0x0F) * 4u;
    if (static_cast<size_t>(got) < ip_header + 8 + 7) continue;
    const uint8_t* udp = frame + ip_header;
    if (((udp[2] << 8) | udp[3]) != port) continue;
    const uint8_t* payload = udp + 8;
    if (payload[0] != 'F' || payload[1] != 'K') continue;
    return std::vector<uint8_t>(payload + 7, static_cast<const uint8_t*>(frame + got));
  }
  return {};
}

// In the child's own namespace: a veth pair, the hub's own socket sending to
// the far end, a capture there.
void Scenario() {
  if (!Run("ip link add qvnd0 type veth peer name qvnd1") ||
      !Run("ip addr add 10.77.0.1/24 dev qvnd0") || !BringUp()) {
    std::_Exit(kNoVeth);
  }
  const int capture = socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_IP));
  ASSERT_GE(capture, 0);
  sockaddr_ll far_end{};
  far_end.sll_family = AF_PACKET;
  far_end.sll_protocol = htons(ETH_P_IP);
  far_end.sll_ifindex = static_cast<int>(if_nametoindex("qvnd1"));
  ASSERT_EQ(bind(capture, reinterpret_cast<sockaddr*>(&far_end), sizeof far_end), 0);

  ManualHost host;
  FakeHub hub(&host);
  hub.SetTransport(Mode::kOwnSocket);
  ASSERT_EQ(hub.GetTransportState(), CNetDmxMerge::TransportState::kReady);
  CNetDmxClient* client = hub.AddClient(nullptr, nullptr);
  hub.BindClient(client, 1);
  constexpr uint16_t kPort = 5568;
  const CNetAddr destination = CNetAddr::IPv4(0x0A4D0002, kPort);
  const std::vector<uint8_t> first = {1}, second = {2};
  hub.SetClientData(client, destination, first);
  host.Advance(2);
  ASSERT_EQ(Capture(capture, kPort), first);

  ASSERT_TRUE(Run("ip link set qvnd0 down"));
  hub.SetClientData(client, destination, std::vector<uint8_t>{9});
  host.Advance(30);  // sent into the dead link: unreachable, lost
  EXPECT_FALSE(hub.IsSendBlocked());
  ASSERT_TRUE(BringUp());
  hub.SetClientData(client, destination, second);
  host.Advance(30);
  EXPECT_EQ(Capture(capture, kPort), second);
  close(capture);
}

}  // namespace veth

namespace {

// A host whose clock is set by hand and counts how often it is read.
class CountingClockHost final : public LAsyncHost {
 public:
  void Wake() override {}
  void RequestMainDelivery() override {}
  uint32_t Now() const override {
    ++reads;
    return tick;
  }
  uint32_t tick = 5000;
  mutable int reads = 0;
};

}  // namespace

// A receive pass reads the clock once a batch of datagrams, not once a
// datagram, and stamps every sender it hears with its own tick.
TEST(NetDmxMergePass, ReadsTheClockOnceABatchAndStampsSendersWithItsTick) {
  CountingClockHost host;
  constexpr uint32_t kTimeoutMs = 2500;
  FakeHub hub(&host, 1000, kTimeoutMs);
  hub.SetTransport(Mode::kProtocol);
  host.RunTurn();
  CNetDmxClient* client = hub.AddClient(nullptr, nullptr);
  hub.BindClient(client, 1);
  // Clock reads of one turn that receives `count` datagrams from `source`.
  const auto pass = [&](uint32_t count, uint32_t source) {
    for (uint32_t i = 0; i < count; ++i) {
      hub.Fake()->incoming.emplace_back(
          source, FakePacket(1, std::vector<uint8_t>{static_cast<uint8_t>(i)}));
    }
    CNetDmxMerge::OnTransport(&hub, 0);
    const int before = host.reads;
    host.RunTurn();
    return host.reads - before;
  };
  const auto sources = [&] {
    std::vector<uint32_t> listed;
    int merged[2];
    hub.GetSources(client, &listed, merged);
    return listed;
  };
  const int one = pass(1, kSenderA);
  EXPECT_LE(pass(200, kSenderA) - one, 3);  // four batches of 64
  host.tick += kTimeoutMs - 1;
  pass(1, kSenderB);
  EXPECT_EQ(sources(), (std::vector<uint32_t>{kSenderA, kSenderB}));
  host.tick += 1;
  pass(70, kSenderB);  // A silent for the timeout: gone at B's next packet
  EXPECT_EQ(sources(), (std::vector<uint32_t>{kSenderB}));
  host.tick += kTimeoutMs - 1;
  pass(1, kSenderA);  // B was stamped in the second batch of its pass too
  EXPECT_EQ(sources(), (std::vector<uint32_t>{kSenderA, kSenderB}));
}

TEST(NetDmxMergeLink, PacketAfterTheLinkComesBackIsOnTheWire) {
  if (testutil::ChildRole() == veth::kRole) {
    veth::Scenario();
    return;
  }
  if (!testutil::InTestNamespace()) GTEST_SKIP() << "needs the private network namespace";
  const pid_t child = testutil::StartChild("NetDmxMergeLink.*", veth::kRole, -1, true);
  ASSERT_GT(child, 0);
  const int code = testutil::WaitChild(child);
  if (code == testutil::kCannotIsolate) GTEST_SKIP() << "may not make a network namespace here";
  if (code == veth::kNoVeth) GTEST_SKIP() << "may not create a veth pair here";
  EXPECT_EQ(code, 0);
}

}  // namespace net_dmx_merge_test
