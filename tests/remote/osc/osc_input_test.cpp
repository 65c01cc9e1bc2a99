// OSC input: messages read by the receiver reach the hub's listeners;
// OscToDmx's channel forms, ranges and whole-frame blobs; the DMX trigger's
// rising edge and re-arming; the scene selector; the delayed ramp across the
// tick's wrap; and a receiver on a real loopback port.
#include "remote/osc/osc_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/threads/run_loop_thread.h"
#include "tests/support/manual_host.h"
#include "tests/support/module_support.h"
#include "tests/support/socket_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace osc_input_test {

namespace {

std::vector<uint8_t> Message(std::string_view address, std::vector<COscArg> args) {
  std::vector<uint8_t> out;
  ComposeOscMessage(address, args, out);
  return out;
}

// Records what the main thread is told.
class Owner : public LHandler {
 public:
  // The main thread runs this while notes are delivered. Each cast of the origin holds only after
  // its own selector check.
  LMessage Handle(const LMessage& in) override {
    if (in.Is(COscDmxTrg_Sel)) fired.push_back(static_cast<COscDmxTrg*>(in.Origin())->Channel());
    if (in.Is(COscSceneRcvr_Sel)) {
      auto* scene = static_cast<COscSceneRcvr*>(in.Origin());
      // A negative scene number means that the scene was chosen by name. The "#" keeps the two
      // apart: the integer 3 is recorded as #3, the name 2 as plain 2.
      selected.push_back(scene->SceneNumber() >= 0 ? "#" + std::to_string(scene->SceneNumber()) : scene->SceneName());
    }
    return LMessage::Empty();
  }
  std::vector<uint32_t> fired;
  std::vector<std::string> selected;
};

struct OscInput : ::testing::Test {
  engine_test::ManualHost host;
  COscInHub hub{&host};
  Owner owner;
  COscReceiver receiver{&owner, &host, &hub};

  // One datagram read on the worker; then the main thread takes the notes.
  void Receive(const std::vector<uint8_t>& datagram) {
    {
      // The inner scope drops the host's lock before the notes are delivered, so the owner's
      // handler doesn't run under it.
      LHostLock lock(host);
      receiver.ReadPacket(datagram);
    }
    host.DeliverEvents();
    module_test::RunDueTimers();
  }
};

// The levels OscToDmx sets in a fresh pair of frames.
struct DmxResult {
  int result = 0;
  SOscDmxFrames frames;
};
DmxResult ToDmx(std::string_view address, std::vector<COscArg> args) {
  DmxResult out;
  COscPattern pattern;
  pattern.Compile(address);
  out.result = OscToDmx(out.frames, pattern, args, "/dmx");
  return out;
}

TEST(OscToDmx, ChannelsAndLevels) {
  struct Case {
    const char* address;
    COscArg level;
    uint32_t channel;  // 0: nothing is set
    uint8_t expected;
  };
  // Floats are scaled by 255 and cut, so 0.5 gives 127.5 and then 127; integers are taken as
  // levels. Both are held to 0 to 255: 300 and 7.0 become 255, -4 and -1.0 become 0.
  const Case cases[] = {
      {"/dmx/12", COscArg::Float(0.5f), 12, 127},
      {"/dmx/12", COscArg::Int(300), 12, 255},
      {"/dmx/12", COscArg::Int(-4), 12, 0},
      {"/dmx/12", COscArg::Float(-1.0f), 12, 0},
      {"/dmx/12", COscArg::Float(7.0f), 12, 255},
      {"/dmx/1", COscArg::Float(1.0f), 1, 255},
      {"/dmx/512", COscArg::Int(9), 512, 9},
      {"/dmx/+5", COscArg::Int(9), 5, 9},
      {"/dmx/12a", COscArg::Int(9), 12, 9},  // reading stops at the first non-digit
      {"/dmx/0", COscArg::Int(9), 0, 0},
      {"/dmx/513", COscArg::Int(9), 0, 0},
      {"/dmx/0012", COscArg::Int(9), 0, 0},
      {"/dmx/-1", COscArg::Int(9), 0, 0},
      {"/dmx/12/3", COscArg::Int(9), 0, 0},
      {"/dmx", COscArg::Int(9), 0, 0},
      {"/dmxx/12", COscArg::Int(9), 0, 0},
      {"/dmx/12", COscArg::Text("5"), 0, 0},
  };
  for (const Case& c : cases) {
    const DmxResult got = ToDmx(c.address, {c.level});
    SCOPED_TRACE(c.address);
    if (c.channel == 0) {
      EXPECT_EQ(got.result, 0);
      EXPECT_EQ(got.frames[0].length, 0);
      continue;
    }
    EXPECT_EQ(got.result, 1);
    // Slot 0 holds the start code, so channel 12 needs a length of 13 and channel 512 the full
    // 513.
    EXPECT_EQ(got.frames[0].length, c.channel + 1);
    EXPECT_EQ(got.frames[0].bytes[c.channel], c.expected);
    EXPECT_EQ(got.frames[0].bytes[0], 0);
  }
  EXPECT_EQ(ToDmx("/dmx/12", {}).result, 0);
}

TEST(OscToDmx, WildcardSegmentsWalkEveryChannel) {
  DmxResult all = ToDmx("/dmx/*", {COscArg::Int(255)});
  EXPECT_EQ(all.result, 1);
  ASSERT_EQ(all.frames[0].length, 513);
  for (size_t slot = 1; slot <= 512; ++slot) ASSERT_EQ(all.frames[0].bytes[slot], 255) << slot;

  DmxResult some = ToDmx("/dmx/[1-3]", {COscArg::Int(10)});
  EXPECT_EQ(some.result, 1);
  EXPECT_EQ(some.frames[0].length, 4);
  EXPECT_EQ(std::vector<uint8_t>(some.frames[0].bytes.begin(), some.frames[0].bytes.begin() + 4),
            (std::vector<uint8_t>{0, 10, 10, 10}));

  DmxResult choice = ToDmx("/dmx/{7,200}", {COscArg::Int(1)});
  // Channel 200 stretches the frame to 201 slots; channels the pattern leaves out in between, such
  // as 8, stay 0.
  EXPECT_EQ(choice.frames[0].length, 201);
  EXPECT_EQ(choice.frames[0].bytes[7], 1);
  EXPECT_EQ(choice.frames[0].bytes[200], 1);
  EXPECT_EQ(choice.frames[0].bytes[8], 0);

  EXPECT_EQ(ToDmx("/dmx/*/x", {COscArg::Int(1)}).result, 0);  // the pattern goes on past the channel
  // Three characters beginning with 6 could only be 600 to 699, all above 512.
  EXPECT_EQ(ToDmx("/dmx/6??", {COscArg::Int(1)}).result, 0);  // no channel matches
}

TEST(OscToDmx, BlobsReplaceAWholeFrameByStartCode) {
  std::vector<uint8_t> normal(513, 77);
  // The blob's first byte picks the frame: 0 goes to frames[0] with result 1, 204 to frames[1]
  // with result 2.
  normal[0] = 0;
  DmxResult got = ToDmx("/dmx", {COscArg::Blob(normal)});
  EXPECT_EQ(got.result, 1);
  EXPECT_EQ(got.frames[0].length, 513);
  EXPECT_EQ(got.frames[0].bytes[512], 77);

  std::vector<uint8_t> alternate(600, 5);  // longer than a frame: cut to 513
  alternate[0] = 204;
  got = ToDmx("/dmx", {COscArg::Blob(alternate)});
  EXPECT_EQ(got.result, 2);
  EXPECT_EQ(got.frames[1].length, 513);
  EXPECT_EQ(got.frames[1].bytes[0], 204);
  EXPECT_EQ(got.frames[0].length, 0);

  // An empty blob has no start code to choose a frame by.
  EXPECT_EQ(ToDmx("/dmx", {COscArg::Blob({})}).result, 0);
  EXPECT_EQ(ToDmx("/dmx/1", {COscArg::Blob(normal)}).result, 0);  // the exact address only
  // A pattern counts as the exact address when it matches the whole of /dmx.
  EXPECT_EQ(ToDmx("/d*", {COscArg::Blob(normal)}).result, 1);
}

TEST_F(OscInput, TheTriggerFiresOnARisingEdgeAndReArmsBelow100) {
  COscDmxTrg trigger(&owner, &host, &hub);
  auto level = [&](float value) { Receive(Message("/dmxtrg/5", {COscArg::Float(value)})); };
  level(0.0f);
  EXPECT_TRUE(owner.fired.empty());  // the first message only sets the levels
  level(1.0f);
  EXPECT_EQ(owner.fired, (std::vector<uint32_t>{5}));
  level(0.45f);  // 114: not low enough to re-arm
  level(1.0f);
  EXPECT_EQ(owner.fired.size(), 1u);
  // 0.3 * 255 is cut to 76, which is below 100, so the slot is armed again and the next rise
  // fires.
  level(0.3f);
  level(1.0f);
  EXPECT_EQ(owner.fired, (std::vector<uint32_t>{5, 5}));
  // Several slots rising at once: the highest is the channel.
  Receive(Message("/dmxtrg/[6-9]", {COscArg::Int(200)}));
  EXPECT_EQ(owner.fired.back(), 9u);

  // Another address, as the cue sheet gives it.
  COscDmxTrg cue(&owner, &host, &hub, "/csdmx");
  // A new trigger takes its starting levels from its first message, so the 0 has to come before
  // the 255 for a rise to be seen.
  Receive(Message("/csdmx/3", {COscArg::Int(0)}));
  Receive(Message("/csdmx/3", {COscArg::Int(255)}));
  EXPECT_EQ(owner.fired.back(), 3u);
  // Four in all, 5, 5, 9 and 3: the four slots that rose together gave one note, and the trigger
  // on the default address ignored /csdmx.
  EXPECT_EQ(owner.fired.size(), 4u);
}

TEST_F(OscInput, TheSceneSelectorTakesNamesAndNumbers) {
  COscSceneRcvr scene(&owner, &host, &hub);
  Receive(Message("/scene", {COscArg::Text("Intro")}));
  Receive(Message("/scene", {COscArg::Int(3)}));
  Receive(Message("/scene", {COscArg::Int(-1)}));
  // A float selects by name, not by number, and a whole one is written without its fraction: 2.0
  // gives 2.
  Receive(Message("/scene", {COscArg::Float(2.0f)}));
  Receive(Message("/scene", {COscArg::Text("")}));
  Receive(Message("/scene", {}));
  Receive(Message("/scenes", {COscArg::Text("Other")}));
  // Blanks in a pattern are skipped, so this matches /scene; the T tag, which carries no data,
  // selects the name 1.
  Receive(Message("/sc ene", {COscArg::Tag('T')}));
  EXPECT_EQ(owner.selected, (std::vector<std::string>{"Intro", "#3", "2", "1"}));
}

TEST_F(OscInput, ListenersSeeEveryMessageOfABundleAndLeaveWhenDestroyed) {
  std::vector<std::string> seen;
  struct Context {
    std::vector<std::string>* seen;
  } context{&seen};
  // It captures nothing, so that it can pass as a plain function pointer; its state comes through
  // ctx.
  auto listen = [](void* ctx, COscPattern& pattern, const COscArgList& args) {
    auto* c = static_cast<Context*>(ctx);
    for (const char* address : {"/a", "/b", "/c"}) {
      if (pattern.MatchAll(address)) c->seen->push_back(std::string(address) + ":" + std::to_string(args.size()));
    }
  };
  hub.AddListener(&context, listen);
  hub.AddListener(&context, listen);  // once only
  // An OSC bundle begins with #bundle and its zero, then an eight-byte time tag; the value 1 means
  // at once.
  std::vector<uint8_t> bundle = {'#', 'b', 'u', 'n', 'd', 'l', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 1};
  for (const auto& element : {Message("/a", {COscArg::Int(1)}), Message("/b", {}), Message("/c", {COscArg::Int(1), COscArg::Int(2)})}) {
    // Each element follows its big-endian 32-bit size. One byte is enough here: /a with one
    // integer takes 4 + 4 + 4 = 12.
    bundle.insert(bundle.end(), {0, 0, 0, static_cast<uint8_t>(element.size())});
    bundle.insert(bundle.end(), element.begin(), element.end());
  }
  Receive(bundle);
  EXPECT_EQ(seen, (std::vector<std::string>{"/a:1", "/b:0", "/c:2"}));
  // One removal is enough although the listener was added twice, so the second add left no entry
  // behind.
  hub.RemoveListener(&context, listen);
  Receive(bundle);
  EXPECT_EQ(seen.size(), 3u);

  {
    COscSceneRcvr scene(&owner, &host, &hub);
  }
  // The destroyed selector has to be off the hub's list by now, or this message would call into a
  // dead object.
  Receive(Message("/scene", {COscArg::Text("gone")}));
  EXPECT_TRUE(owner.selected.empty());
}

TEST(DelayedRamp, WaitsThenRisesLinearlyToOneAcrossTheTickWrap) {
  CDelayedRamp ramp;
  EXPECT_EQ(ramp.Update(5), 1.0f);  // idle
  // Unsigned ticks run over to 0 at start + 151, so the rise begins before the wrap at start + 100
  // and ends after it at start + 300.
  const uint32_t start = 0xFFFFFFFFu - 150;
  ramp.Start(start, 100, 200, 0.0f);  // rises from 100 ms before the wrap to 100 ms after
  EXPECT_EQ(ramp.Update(start + 50), 0.0f);
  EXPECT_EQ(ramp.GetMode(), CDelayedRamp::Mode::kWaiting);
  EXPECT_EQ(ramp.Update(start + 100), 0.0f);
  EXPECT_EQ(ramp.GetMode(), CDelayedRamp::Mode::kRamping);
  EXPECT_NEAR(ramp.Update(start + 150), 0.25f, 1e-5);
  EXPECT_NEAR(ramp.Update(start + 200), 0.5f, 1e-5);  // past the wrap
  EXPECT_NEAR(ramp.Update(start + 299), 0.995f, 1e-5);
  EXPECT_EQ(ramp.Update(start + 300), 1.0f);
  EXPECT_EQ(ramp.GetMode(), CDelayedRamp::Mode::kIdle);

  // A late first update after the start still rises from the start time.
  ramp.Start(10, 10, 100, 0.5f);
  // The rise began at tick 20, so 50 of its 100 ms are over: 0.5 + 0.5 * 0.5 = 0.75.
  EXPECT_NEAR(ramp.Update(70), 0.75f, 1e-5);
  // The rise ends at tick 120; going on to 199 shows that the value doesn't overshoot and that the
  // ramp turns idle by itself.
  for (uint32_t t = 71; t < 200; ++t) ASSERT_LE(ramp.Update(t), 1.0f);
  EXPECT_EQ(ramp.GetMode(), CDelayedRamp::Mode::kIdle);
  EXPECT_EQ(ramp.Value(), 1.0f);
}

// ---- A receiver on a real port, on the worker ----------------------------------

TEST(OscReceiverPort, ReadsDatagramsFromItsPortUntilClosed) {
  // Declared first and so destroyed last, after the hub and the receivers that hold a pointer to
  // it.
  LRunLoopThread worker;
  COscInHub hub(&worker);
  Owner owner;
  COscReceiver receiver(&owner, &worker, &hub);
  ASSERT_EQ(receiver.Open(0), 0);
  EXPECT_EQ(receiver.Open(0), 0);  // open already
  COscReceiver second(&owner, &worker, &hub);
  EXPECT_EQ(second.Open(receiver.BoundPort()), 2);
  EXPECT_FALSE(second.IsOpen());

  std::atomic<int> levels{0};
  auto listen = [](void* ctx, COscPattern& pattern, const COscArgList& args) {
    SOscDmxFrames frames;
    // New frames for each message make slot 12 its own level, 127, so three datagrams add up to
    // 381.
    if (OscToDmx(frames, pattern, args, "/dmx") == 1) static_cast<std::atomic<int>*>(ctx)->fetch_add(frames[0].bytes[12]);
  };
  hub.AddListener(&levels, listen);
  CUdpRecvSock sender(nullptr, nullptr);
  ASSERT_EQ(sender.Open(0, CNetAddr::Family::kIPv4, CUdpRecvSock::kNoScope, CUdpRecvSock::PortSharing::kExclusive), 0);
  const auto datagram = Message("/dmx/12", {COscArg::Float(0.5f)});
  const CNetAddr to = CNetAddr::IPv4(0x7F000001, receiver.BoundPort());
  for (int k = 0; k < 3; ++k) ASSERT_EQ(sender.SendTo(to, datagram), static_cast<int>(datagram.size()));
  EXPECT_TRUE(testutil::WaitUntil([&] { return levels.load() == 3 * 127; }));
  // The listener holds the address of levels, which dies before the hub does, so it is taken off
  // by hand. The receiver closes first, so no further datagram is dispatched meanwhile.
  receiver.Close();
  EXPECT_FALSE(receiver.IsOpen());
  hub.RemoveListener(&levels, listen);
}

}  // namespace

}  // namespace osc_input_test
