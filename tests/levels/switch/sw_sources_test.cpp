// The Switch's engine side on the injected clock: the choice by hand and by
// the switching channel, Art-Net data through a hub client (sender filter,
// the one-sender checks, the repeat and the alive time), OSC messages, the
// own input, and the Art-Net receive mode it holds.
#include "levels/switch/sw_sources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/net/net_rcv_mode.h"
#include "remote/artnet/art_dmx.h"
#include "tests/support/engine_support.h"
#include "tests/support/net_dmx_fake.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace sw_sources_test {

namespace {

using engine_test::Chain;
using engine_test::ManualHost;
using net_dmx_test::FakeHub;
using net_dmx_test::FakePacket;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kDesk = 0x0A000005;   // 10.0.0.5
constexpr uint32_t kOther = 0x0A000006;  // 10.0.0.6

// The window's stand-in: the ticks of the events it is sent.
class Parent final : public LHandler {
 public:
  explicit Parent(LAsyncHost& host) : LHandler(nullptr), m_host(host) {}
  LMessage Handle(const LMessage& in) override {
    if (in.Is(CPlomSwWin_SSrc_Stat)) ++stats;
    if (in.Is(CPlomSwWin_SSrc_AnRep)) repeats.push_back(m_host.Now());
    return LMessage::Empty();
  }
  int stats = 0;
  std::vector<uint32_t> repeats;

 private:
  LAsyncHost& m_host;
};

Bytes ArtDmx(uint16_t port_address, const Bytes& slots) {
  ArtDmxDatagram packet;
  BuildArtDmx(packet, port_address, slots);
  return Bytes(packet.begin(), packet.end());
}

Bytes Crafted(const std::string& name) {
  const char* source_dir = std::getenv("QUORVANE_SOURCE_DIR");
  std::ifstream in(
      std::string(source_dir ? source_dir : ".") + "/tests/fuzz/corpus/artnet_dmx/" + name,
      std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

SSwSourceSetup SourceSetup(SwSourceType type, std::string sender = "", int32_t port_address = 1,
                           std::string osc_address = "/dmx") {
  return {static_cast<uint8_t>(type), std::move(sender), port_address, std::move(osc_address)};
}

class SwitchCore : public ::testing::Test {
 protected:
  SwitchCore() : parent(host), chain(host, driver) {
    hub.SetTransport(CNetDmxMerge::Mode::kProtocol);
    host.Advance(1);
  }
  // A datagram from `sender`, read by the hub in its next pass.
  void Deliver(uint32_t sender, const Bytes& datagram) {
    hub.Fake()->incoming.emplace_back(sender, datagram);
    CNetDmxMerge::OnTransport(&hub, 0);
    host.Advance(1);
  }
  Bytes Data(uint8_t index) {
    LHostLock lock(host);
    const auto data = core.Source(index).Data();
    return Bytes(data.begin(), data.end());
  }
  uint8_t Active() {
    LHostLock lock(host);
    return core.ActiveSource();
  }
  void Osc(std::string_view address, COscArgList args) {
    COscPattern pattern;
    ASSERT_TRUE(pattern.Compile(address));
    LHostLock lock(host);
    osc.Dispatch(pattern, args);
  }

  ManualHost host;
  FakeHub hub{&host};
  COscInHub osc{&host};
  CNetRcvMode rcv_mode{&hub};
  Parent parent;
  CNetDriver driver{nullptr, &host};
  Chain chain;
  CSwCore core{&parent, &host, &driver, &hub, &osc, &rcv_mode};
};

TEST_F(SwitchCore, NoSourceBeforeTheFirstFrameThenTheSwitchingChannelChooses) {
  core.ApplySource(1, SourceSetup(SwSourceType::kInput));
  core.ApplySource(2, SourceSetup(SwSourceType::kOsc));
  EXPECT_EQ(Active(), 0);
  Bytes full(512, 0);
  full[511] = 128;  // slot 512
  const struct {
    uint32_t channel;
    Bytes slots;
    uint8_t start_code;
    uint8_t active;
  } kCases[] = {
      {1, {127}, 0, 1},      {1, {128}, 0, 2},
      {1, {0}, 0xCC, 2},  // an alternate frame chooses nothing
      {1, {}, 0, 1},      // no slot 1: source 1
      {512, full, 0, 2},     {512, Bytes(full.begin(), full.end() - 1), 0, 1},
      {2, {255, 127}, 0, 1},
  };
  for (const auto& c : kCases) {
    core.SetSwitchChannel(static_cast<int32_t>(c.channel));
    chain.source.Send(c.slots, c.start_code);
    EXPECT_EQ(Active(), c.active) << "channel " << c.channel << ", " << c.slots.size() << " slots";
  }
  // Source 1 is the own input: it passes through and is alive for a second.
  const size_t before = chain.sink.Count();
  chain.source.Send({7, 8});
  EXPECT_EQ(chain.sink.Count(), before + 1);
  EXPECT_TRUE(core.SourceAlive(1));
  host.Advance(CSwSource::kInputAliveMs);
  EXPECT_FALSE(core.SourceAlive(1));
  // A hand choice wins over the channel, automatic gives it back.
  core.SetHandChoice(2);
  EXPECT_EQ(Active(), 2);
  chain.source.Send({7, 8});
  EXPECT_EQ(chain.sink.Count(), before + 1);  // the own input stops here
  core.SetHandChoice(0);
  EXPECT_EQ(Active(), 1);
}

TEST_F(SwitchCore, ArtNetTakesOneSendersCheckedDatagramsOrElseOnlyTheMergedData) {
  core.SetHandChoice(2);
  const Bytes levels = {10, 20, 30, 40};
  const struct {
    const char* sender_text;
    uint32_t sender;
    Bytes datagram;
    Bytes taken;  // the source's data afterwards (start code first), empty: nothing
  } kCases[] = {
      {"10.0.0.5", kDesk, ArtDmx(1, levels), {0, 10, 20, 30, 40}},
      {"10.0.0.5", kOther, ArtDmx(1, levels), {}},
      {"10.0.0.5", kDesk, ArtDmx(2, levels), {}},                // another Port-Address
      {"10.0.0.5", kDesk, Crafted("claims_512_holds_100"), {}},  // the length lies
      {"10.0.0.5", kDesk, Crafted("length_one"), {0, 1}},        // Length 1 is taken
      {"10.0.0.5", kDesk, Crafted("artpoll"), {}},
      {"10.0.0.5", kDesk, FakePacket(1, levels), {}},           // merged data is not taken
      {"", kDesk, ArtDmx(1, levels), {}},                       // no filter: no datagram...
      {"", kDesk, FakePacket(1, levels), {0, 10, 20, 30, 40}},  // ...only the merged data
      {"no address", kDesk, ArtDmx(1, levels), {}},             // a bad filter takes nothing
      {"no address", kDesk, FakePacket(1, levels), {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "'" << c.sender_text << "' case " << (&c - kCases));
    core.ApplySource(2, SourceSetup(SwSourceType::kArtNet, c.sender_text));
    Deliver(c.sender, c.datagram);
    EXPECT_EQ(Data(2), c.taken);
    EXPECT_EQ(core.SourceAlive(2), !c.taken.empty());
    if (!c.taken.empty()) {
      const Bytes slots(c.taken.begin() + 1, c.taken.end());
      EXPECT_EQ(chain.sink.Last().slots, slots);  // the active source's data goes out at once
    }
    host.Advance(100);  // the next sender is a new one for the hub's table
  }
}

TEST_F(SwitchCore, ArtNetDataRepeatsEvery400MsForTenSecondsThenTheSourceGoesQuiet) {
  core.ApplySource(1, SourceSetup(SwSourceType::kArtNet, "10.0.0.5"));
  core.SetHandChoice(1);
  const int stats = parent.stats;
  Deliver(kDesk, ArtDmx(1, {1, 2, 3}));
  const uint32_t taken = host.Now();
  EXPECT_EQ(parent.stats, stats + 1);  // alive
  host.Advance(CSwSource::kArtNetAliveMs - 1);
  EXPECT_TRUE(core.SourceAlive(1));
  host.Advance(1);
  EXPECT_FALSE(core.SourceAlive(1));
  EXPECT_EQ(parent.stats, stats + 2);
  ASSERT_EQ(parent.repeats.size(), 25u);  // the first put, then one every 400 ms
  EXPECT_EQ(parent.repeats.front(), taken);
  for (size_t i = 1; i < parent.repeats.size(); ++i) {
    EXPECT_EQ(parent.repeats[i] - parent.repeats[i - 1], CSwSource::kRepeatMs) << i;
  }
  host.Advance(2000);
  EXPECT_EQ(parent.repeats.size(), 25u);
  // New data brings it back.
  Deliver(kDesk, ArtDmx(1, {9}));
  EXPECT_TRUE(core.SourceAlive(1));
}

TEST_F(SwitchCore, OscMessagesAtTheSourcesAddressDriveItAndKeepItAliveForOneSecond) {
  core.ApplySource(1, SourceSetup(SwSourceType::kOsc, "", 0, "/desk"));
  core.ApplySource(2, SourceSetup(SwSourceType::kInput));
  core.SetHandChoice(1);
  Osc("/dmx/12", {COscArg::Float(0.5f)});  // another address
  EXPECT_FALSE(core.SourceAlive(1));
  EXPECT_EQ(chain.sink.Count(), 0u);
  Osc("/desk/12", {COscArg::Float(0.5f)});
  EXPECT_TRUE(core.SourceAlive(1));
  ASSERT_EQ(chain.sink.Count(), 1u);
  ASSERT_EQ(chain.sink.Last().slots.size(), 12u);
  EXPECT_EQ(chain.sink.Last().slots[11], 127);
  Osc("/desk/[1-3]", {COscArg::Int(10)});
  EXPECT_EQ(Data(1)[1], 10);
  EXPECT_EQ(Data(1)[3], 10);
  host.Advance(CSwSource::kOscAliveMs - 1);
  EXPECT_TRUE(core.SourceAlive(1));
  host.Advance(1);
  EXPECT_FALSE(core.SourceAlive(1));
  // Switching to the own input lets it through; back to OSC its data goes
  // out at once.
  core.SetHandChoice(2);
  chain.source.Send({99});
  EXPECT_EQ(chain.sink.Last().slots, Bytes{99});
  core.SetHandChoice(1);
  ASSERT_EQ(chain.sink.Last().slots.size(), 12u);
  EXPECT_EQ(chain.sink.Last().slots[2], 10);
}

TEST_F(SwitchCore, ArtNetReceiveModeIsHeldWhileAnArtNetSourceExists) {
  EXPECT_EQ(rcv_mode.HoldCount(), 0);
  core.ApplySource(1, SourceSetup(SwSourceType::kArtNet));
  core.ApplySource(2, SourceSetup(SwSourceType::kArtNet, "10.0.0.5"));
  EXPECT_EQ(rcv_mode.HoldCount(), 1);
  core.ApplySource(1, SourceSetup(SwSourceType::kArtNet, "", 7));  // still Art-Net
  core.ApplySource(1, SourceSetup(SwSourceType::kOsc));
  EXPECT_EQ(rcv_mode.HoldCount(), 1);
  core.ApplySource(2, SourceSetup(SwSourceType::kNone));
  EXPECT_EQ(rcv_mode.HoldCount(), 0);
  {
    CSwCore other(&parent, &host, &driver, &hub, &osc, &rcv_mode);
    other.ApplySource(2, SourceSetup(SwSourceType::kArtNet));
    EXPECT_EQ(rcv_mode.HoldCount(), 1);
  }
  EXPECT_EQ(rcv_mode.HoldCount(), 0);  // released as it goes
}

}  // namespace

}  // namespace sw_sources_test
