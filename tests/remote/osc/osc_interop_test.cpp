// test-labels: interop
// OSC against liblo over 127.0.0.1: oscsend's messages drive our receiver
// (channels, wildcards, ranges, the DMX trigger and the scene selector);
// python3-liblo's bundles, nested bundles and blobs arrive whole and in
// order; what our sender composes reads back unchanged in python3-liblo and
// shows in oscdump; tshark decodes our datagrams without a malformed one.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/threads/async_event.h"
#include "foundation/threads/run_loop_thread.h"
#include "remote/osc/osc_input.h"
#include "remote/osc/osc_sender.h"
#include "remote/osc/scene_send_dlg.h"
#include "tests/support/child_support.h"
#include "tests/support/module_support.h"
#include "tests/support/osc_support.h"
#include "tests/support/socket_support.h"
#include "tests/support/wire_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace osc_interop_test {

namespace {

constexpr uint32_t kLoopback = 0x7F000001;

using osc_test::FreePort;

int Shell(const std::string& command) { return std::system(command.c_str()); }

using child_test::Child;

// What our input hears: every message's address and first argument as text,
// and the notes of a trigger and a scene selector taken on this thread.
class Input : public LHandler {
 public:
  // The listener is in place before the port opens, so no early message is missed. Heard is
  // overloaded; AddListener's parameter type picks the static one.
  Input() {
    hub.AddListener(this, &Heard);
    EXPECT_EQ(receiver.Open(port), 0);
  }
  ~Input() override {
    receiver.Close();
    hub.RemoveListener(this, &Heard);
  }
  LMessage Handle(const LMessage& in) override {
    if (in.Is(COscDmxTrg_Sel)) fired.push_back(static_cast<COscDmxTrg*>(in.Origin())->Channel());
    if (in.Is(COscSceneRcvr_Sel)) {
      auto* scene = static_cast<COscSceneRcvr*>(in.Origin());
      selected.push_back(scene->SceneNumber() >= 0 ? "#" + std::to_string(scene->SceneNumber()) : scene->SceneName());
    }
    return LMessage::Empty();
  }
  // Waits until `count` messages were heard in all, taking the notes.
  bool WaitHeard(size_t count) {
    // Each poll hands over the notes before it counts, so Handle runs on the test's thread and
    // fired and selected need no lock.
    return testutil::WaitUntil([&] {
      worker.DeliverOnMainThread();
      module_test::RunDueTimers();
      std::lock_guard<std::mutex> lock(mutex);
      return heard.size() >= count;
    });
  }
  std::vector<std::string> Heard() {
    std::lock_guard<std::mutex> lock(mutex);
    return heard;
  }
  // The arguments go through the shell, so a pattern with wildcards needs its own quotes. A failed
  // ASSERT leaves this function, not the test that called it.
  void Send(const std::string& arguments) {
    ASSERT_EQ(Shell("oscsend 127.0.0.1 " + std::to_string(port) + " " + arguments), 0) << arguments;
  }

  // The order of these members matters: the hub and the receiver are built from the worker and
  // destroyed before it. The port follows them, yet has its value by the time the constructor's
  // body opens it.
  LRunLoopThread worker;
  COscInHub hub{&worker};
  COscReceiver receiver{this, &worker, &hub};
  uint16_t port = FreePort();
  // Guards heard alone; the tests read frames under the host's lock.
  std::mutex mutex;
  std::vector<std::string> heard;
  SOscDmxFrames frames;
  std::vector<uint32_t> fired;
  std::vector<std::string> selected;

 private:
  static void Heard(void* context, COscPattern& pattern, const COscArgList& args) {
    auto& self = *static_cast<Input*>(context);
    // The frames are changed before the line is added, so a test that has seen the line also finds
    // its levels.
    OscToDmx(self.frames, pattern, args, "/dmx");
    std::string line = pattern.Text();
    for (const COscArg& arg : args) {
      // An argument is written as its type letter and its value, as in i10 or f0.5. A blob gives
      // its size and first byte instead, so 513 bytes beginning with 204 read b513:204.
      line += " " + std::string(1, static_cast<char>(arg.type));
      if (arg.type == 'b') {
        line += std::to_string(arg.blob.size()) + ":" + (arg.blob.empty() ? std::string() : std::to_string(arg.blob[0]));
      } else {
        line += OscArgToText(arg);
      }
    }
    std::lock_guard<std::mutex> lock(self.mutex);
    self.heard.push_back(line);
  }
};

TEST(OscFromLiblo, OscsendDrivesChannelsWildcardsAndRanges) {
  Input input;
  input.Send("/dmx/12 f 0.5");
  ASSERT_TRUE(input.WaitHeard(1));
  {
    // The lock lasts for this one look at the frames; held over the sends below, it could keep the
    // worker from reading them.
    LHostLock lock(input.worker);
    EXPECT_EQ(input.frames[0].bytes[12], 127);
  }
  input.Send("'/dmx/[1-3]' i 10");
  input.Send("'/dmx/*' i 255");
  ASSERT_TRUE(input.WaitHeard(3));
  LHostLock lock(input.worker);
  EXPECT_EQ(input.Heard(), (std::vector<std::string>{"/dmx/12 f0.5", "/dmx/[1-3] i10", "/dmx/* i255"}));
  EXPECT_EQ(input.frames[0].length, 513);
  for (size_t slot = 1; slot <= 512; ++slot) ASSERT_EQ(input.frames[0].bytes[slot], 255);
}

TEST(OscFromLiblo, TheTriggerFiresOnceAndReArmsAndScenesAreSelected) {
  Input input;
  COscDmxTrg trigger(&input, &input.worker, &input.hub);
  COscSceneRcvr scene(&input, &input.worker, &input.hub);
  size_t sent = 0;
  // Waiting after each level keeps the steps apart and in order. The first sets the levels, the
  // second fires, 0.45 is 114 and doesn't re-arm, 0.3 is 76 and does, so six messages give two
  // notes.
  for (const char* level : {"0.0", "1.0", "0.45", "1.0", "0.3", "1.0"}) {
    input.Send(std::string("/dmxtrg/5 f ") + level);
    ASSERT_TRUE(input.WaitHeard(++sent));
  }
  EXPECT_EQ(input.fired, (std::vector<uint32_t>{5, 5}));
  // Four messages but three selections, as -1 selects nothing.
  for (const char* selection : {"s Intro", "i 3", "i -1", "f 2.0"}) {
    input.Send(std::string("/scene ") + selection);
    ASSERT_TRUE(input.WaitHeard(++sent));
  }
  EXPECT_EQ(input.selected, (std::vector<std::string>{"Intro", "#3", "2"}));
}

TEST(OscFromLiblo, PythonBundlesNestedBundlesAndBlobsArriveWholeAndInOrder) {
  Input input;
  // The script stands inside a double-quoted shell argument, so it keeps to single quotes. In it,
  // s adds a zero and pads to four bytes: /n1 becomes 4 bytes, /after becomes 7 and then 8. bun
  // puts a size before each element, so a whole bundle can be an element too.
  const std::string script =
      "import liblo, sys\n"
      "port = int(sys.argv[1])\n"
      "t = liblo.Address('127.0.0.1', port)\n"
      "liblo.send(t, liblo.Bundle(liblo.Message('/a', 1), liblo.Message('/b', 'x'), liblo.Message('/c', 2.5)))\n"
      // liblo cannot nest bundles: this one is built by hand.
      "import socket, struct\n"
      "def s(x):\n"
      "    b = x.encode() + bytes(1)\n"
      "    return b + bytes((4 - len(b) % 4) % 4)\n"
      "def m(a, i): return s(a) + s(',i') + struct.pack('>i', i)\n"
      "def bun(*els): return s('#bundle') + struct.pack('>Q', 1) + b''.join(struct.pack('>I', len(e)) + e for e in els)\n"
      "u = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
      "u.sendto(bun(bun(m('/n1', 1), m('/n2', 2)), m('/after', 3)), ('127.0.0.1', port))\n"
      "liblo.send(t, '/dmx', ('b', [0] + [77] * 512))\n"
      "liblo.send(t, '/dmx', ('b', [204] + [5] * 512))\n";
  ASSERT_EQ(Shell("/usr/bin/python3 -c \"" + script + "\" " + std::to_string(input.port)), 0);
  // Three messages from the first bundle, three from the nested one and two blobs make eight.
  ASSERT_TRUE(input.WaitHeard(8));
  EXPECT_EQ(input.Heard(), (std::vector<std::string>{"/a i1", "/b sx", "/c f2.5", "/n1 i1", "/n2 i2", "/after i3",
                                                     "/dmx b513:0", "/dmx b513:204"}));
  LHostLock lock(input.worker);
  // The two blobs land in different frames: the later one, with start code 204, leaves the 77s of
  // the first in place.
  EXPECT_EQ(input.frames[0].length, 513);
  EXPECT_EQ(input.frames[0].bytes[512], 77);
  EXPECT_EQ(input.frames[1].bytes[0], 204);
}

// Our sender, to a peer.
struct Output {
  Output() { EXPECT_EQ(sender.Open(), 0); }
  void Send(uint16_t port, std::string_view address, COscArgList args) {
    sender.Send(CNetAddr::IPv4(kLoopback, port), address, args, false);
  }
  LRunLoopThread worker;
  COSCSender_UDP sender{nullptr, &worker};
};

TEST(OscToLiblo, OscdumpShowsOurBlobFramesAndPythonReadsEveryTypeBack) {
  Output output;
  const uint16_t dump_port = FreePort();
  // exec puts the program in the shell's place, so the child is oscdump itself; stdbuf makes it
  // write line by line, where output to a pipe would otherwise be held back in blocks.
  Child dump("exec stdbuf -oL oscdump -L " + std::to_string(dump_port));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // oscdump binds its port
  std::vector<uint8_t> frame(513, 0);
  frame[1] = 255;
  const std::vector<uint8_t> one(1, 0);
  std::string first;
  // A datagram sent before oscdump listens is lost, so the send is repeated until a line comes
  // back, at most 20 times with half a second each. The sends after this loop need no repeat.
  for (int attempt = 0; attempt < 20 && first.empty(); ++attempt) {
    output.Send(dump_port, "/dmx", {COscArg::Blob(frame)});
    first = dump.Line(std::chrono::milliseconds(500));
  }
  EXPECT_NE(first.find("/dmx b [513 byte blob]"), std::string::npos) << first;
  // A blob of one byte and one of five both need three zeros of padding; oscdump must show none of
  // them as data.
  output.Send(dump_port, "/dmx", {COscArg::Blob(one)});
  EXPECT_NE(dump.Line().find("/dmx b [1b 00]"), std::string::npos);
  const uint8_t five[] = {0, 255, 7, 8, 9};
  output.Send(dump_port, "/dmx", {COscArg::Blob(five)});
  EXPECT_NE(dump.Line().find("/dmx b [5b 00 0xff 0x7 0x8 0x9]"), std::string::npos);

  const uint16_t py_port = FreePort();
  // The server binds its port before it prints ready, so waiting for that line is enough and one
  // send will do. The loop then polls for 100 ms at a time until a message comes.
  const std::string script =
      "import liblo, sys\n"
      "s = liblo.Server(int(sys.argv[1]))\n"
      "print('ready', flush=True)\n"
      "got = []\n"
      "def heard(path, args, types, src):\n"
      "    got.append((path, types, args))\n"
      "s.add_method(None, None, heard)\n"
      "while not got:\n"
      "    s.recv(100)\n"
      "path, types, args = got[0]\n"
      "print(path, types, args[0], args[1], args[2], flush=True)\n";
  Child python("exec /usr/bin/python3 -c \"" + script + "\" " + std::to_string(py_port));
  ASSERT_EQ(python.Line(), "ready");
  const uint8_t blob[] = {0, 255, 7, 8, 9};
  // python3-liblo 0.10 hands every blob over empty: its bytes are checked
  // in oscdump above, its place among the arguments here.
  output.Send(py_port, "/round/trip", {COscArg::Int(-7), COscArg::Float(0.25f), COscArg::Text("Intro"), COscArg::Blob(blob)});
  EXPECT_EQ(python.Line(), "/round/trip ifsb -7 0.25 Intro");
}

TEST(OscToLiblo, ASceneSelectionShowsInOscdump) {
  Output output;
  const uint16_t port = FreePort();
  Child dump("exec stdbuf -oL oscdump -L " + std::to_string(port));
  std::string line;
  for (int attempt = 0; attempt < 20 && line.empty(); ++attempt) {
    SendSceneSelection(output.sender, port, "/scene", "Intro", false);
    line = dump.Line(std::chrono::milliseconds(500));
  }
  EXPECT_NE(line.find("/scene s \"Intro\""), std::string::npos) << line;
}

TEST(OscToTshark, EveryDatagramWeSendDecodesWithoutAMalformedOne) {
  if (!wire_test::Have("tshark")) GTEST_SKIP() << "tshark is not installed";
  Output output;
  const uint16_t port = FreePort();
  // The port is arbitrary, so tshark has to recognise OSC by its heuristic. The filter leaves
  // nothing but this port's datagrams, which makes frame 9 the last of ours.
  wire_test::Capture capture("lo", "-l --enable-heuristic osc_udp -O osc -f 'udp port " + std::to_string(port) + "'");
  ASSERT_TRUE(capture.Started()) << capture.Text();
  std::vector<uint8_t> frame(513, 9);
  frame[0] = 0;
  const uint8_t odd[] = {1, 2, 3, 4, 5};
  for (int k = 0; k < 3; ++k) {
    output.Send(port, "/dmx", {COscArg::Blob(frame)});
    output.Send(port, "/scene", {COscArg::Text("Intro")});
    output.Send(port, "/mixed", {COscArg::Int(1), COscArg::Float(0.5f), COscArg::Blob(odd), COscArg::Tag('T')});
  }
  // The capture ends once tshark has decoded the ninth datagram.
  EXPECT_TRUE(capture.ReadTo("Frame 9:")) << capture.Text();
  ASSERT_TRUE(capture.Stop()) << capture.Text();
  const std::string& all = capture.Text();
  EXPECT_EQ(all.find("Malformed"), std::string::npos) << all;
  EXPECT_NE(all.find("/dmx"), std::string::npos) << all;
  EXPECT_NE(all.find("/scene"), std::string::npos) << all;
  // Three rounds of three messages are nine datagrams, one for each message.
  EXPECT_NE(all.find("9 packets captured"), std::string::npos) << all;
}

}  // namespace

}  // namespace osc_interop_test
