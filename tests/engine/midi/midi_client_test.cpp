/*
 * Drives the MIDI client and its input and output ports against an in-memory MIDI system, where
 * endpoints are plugged, unplugged and fed by hand. Each test builds the system, then the client,
 * then the ports; the ports are not handed the client, which is reachable through a global while
 * it lives. Locals die in reverse order, so ports go before their client and the client before its
 * system. Open answers 0 once connected, 1 when MIDI is absent or refuses, and 2 when no endpoint
 * has the name.
 */
#include "engine/midi/midi_client.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/midi/midi_in_port.h"
#include "engine/midi/midi_out_port.h"
#include "platform/headless/midi_headless.h"
#include "platform/system/clock.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace midi_client_test {

namespace {

using platform::headless::FakeMidiSystem;
using Bytes = std::vector<uint8_t>;

struct Heard {
  std::vector<Bytes> messages;  // status, data1, data2 of each
};

// The context given to Open comes back here untyped, so it must point to a Heard that lives as
// long as messages can arrive.
void Listen(void* context, const MidiInEvent& event) {
  static_cast<Heard*>(context)->messages.push_back({event.status, event.data1, event.data2});
}

TEST(MidiClient, PortsAppearByNameOnTheNamedClient) {
  FakeMidiSystem system;
  CMidiClient client("Quorvane", &system);
  EXPECT_EQ(CMidiClient::Get(), &client);
  {
    CMidiInPort in("MIDI 1 IN");
    CMidiOutPort out("MIDI 1 OUT");
    EXPECT_TRUE(in.HasPort());
    EXPECT_TRUE(out.HasPort());
    EXPECT_EQ(system.ClientName(), "Quorvane");
    EXPECT_EQ(system.InputPorts(), std::vector<std::string>{"MIDI 1 IN"});
    EXPECT_EQ(system.OutputPorts(), std::vector<std::string>{"MIDI 1 OUT"});
  }
  EXPECT_TRUE(system.InputPorts().empty()) << "a deleted port leaves the system";
  EXPECT_TRUE(system.OutputPorts().empty());
}

TEST(MidiClient, WithoutASystemPortsAnswerOneAndSendNothing) {
  // The first pass gives the client no system, the second one that refuses it. Both must look
  // alike to the ports: Open answers 1, not 2, even though a source named Keys is plugged.
  for (bool refused : {false, true}) {
    FakeMidiSystem system;
    system.SetRefuseClient(refused);
    system.PlugSource("Keys");
    CMidiClient client("Quorvane", refused ? &system : nullptr);
    EXPECT_EQ(client.System(), nullptr);
    EXPECT_TRUE(client.Sources().empty());
    CMidiInPort in("IN");
    CMidiOutPort out("OUT");
    Heard heard;
    EXPECT_EQ(in.Open("Keys", &heard, Listen), 1);
    EXPECT_EQ(out.Open("Keys"), 1);
    EXPECT_FALSE(in.IsOpen());
    EXPECT_FALSE(out.IsOpen());
    out.SendShort(0x90, 60, 64);
    EXPECT_TRUE(system.SentPackets().empty());
  }
  EXPECT_EQ(CMidiClient::Get(), nullptr) << "the global goes with the client";
}

TEST(MidiInPort, DeliversTheConnectedSourcesMessages) {
  FakeMidiSystem system;
  CMidiClient client("Quorvane", &system);
  CMidiInPort in("IN");
  Heard heard;
  EXPECT_EQ(in.Open("Keys", &heard, Listen), 2) << "no such source yet";

  system.PlugSource("Pads");
  system.PlugSource("Keys");  // plugged after start: listed, then opened
  EXPECT_EQ(client.Sources(), (std::vector<std::string>{"Pads", "Keys"}));
  EXPECT_EQ(in.Open("Keys", &heard, Listen), 0);
  EXPECT_TRUE(in.IsOpen());

  system.Feed("Pads", {{0xB0, 0x07, 0x7F}});
  // The first message is heard, 0xF4 then ends the list, and so the note-off behind it is never
  // delivered.
  system.Feed("Keys", {{0x90, 0x3C, 0x40}, {0xF4}, {0x80, 0x3C, 0x00}});
  EXPECT_EQ(heard.messages, (std::vector<Bytes>{{0x90, 0x3C, 0x40}})) << "only Keys, up to the list end";

  system.UnplugSource("Keys");
  EXPECT_FALSE(in.IsOpen()) << "a source that left";
  system.PlugSource("Keys");
  EXPECT_EQ(in.Open("Keys", &heard, Listen), 0) << "a later open finds it again";
  EXPECT_TRUE(in.IsOpen());

  in.Close();
  EXPECT_FALSE(in.IsOpen());
  heard.messages.clear();
  system.Feed("Keys", {{0xC0, 0x01}});
  EXPECT_TRUE(heard.messages.empty()) << "closed";

  // Keys is still plugged here, so the answer is 1 for a refused connection rather than 2 for a
  // missing name.
  system.SetRefuseConnect(true);
  EXPECT_EQ(in.Open("Keys", &heard, Listen), 1);
  EXPECT_FALSE(in.IsOpen());
}

TEST(MidiInPort, OpeningAnotherSourceDropsTheFirst) {
  FakeMidiSystem system;
  CMidiClient client("Quorvane", &system);
  system.PlugSource("A");
  system.PlugSource("B");
  CMidiInPort in("IN");
  Heard heard;
  ASSERT_EQ(in.Open("A", &heard, Listen), 0);
  ASSERT_EQ(in.Open("B", &heard, Listen), 0);
  // If the connection to A had survived the second Open, 0xF8 would be heard ahead of 0xFA.
  system.Feed("A", {{0xF8}});
  system.Feed("B", {{0xFA}});
  EXPECT_EQ(heard.messages, (std::vector<Bytes>{{0xFA, 0, 0}}));
}

TEST(MidiOutPort, SendsShortMessagesWithTheirPresentDataBytes) {
  // Packets are stamped from this clock although no port is handed it: the first carries 5000, and
  // those after the advance 5007.
  platform::ManualClock clock(5000);
  FakeMidiSystem system;
  CMidiClient client("Quorvane", &system);
  CMidiOutPort out("OUT");
  out.SendShort(0x90, 60, 64);
  EXPECT_EQ(out.Open("Synth"), 2);
  system.PlugDestination("Synth");
  ASSERT_EQ(out.Open("Synth"), 0);
  EXPECT_TRUE(out.IsOpen());

  out.SendShort(0x90, 60, 64);
  clock.Advance(7);
  // A data byte above 127 counts as absent and is left out: 0xC0, 5, 255 goes out as two bytes,
  // 0xFA as one. 128 is the lowest such value, which shortens the 0xB3 message to two bytes.
  out.SendShort(0xC0, 5, 255);
  out.SendShort(0xFA, 255, 255);
  out.SendShort(0xB3, 7, 128);
  const uint8_t kSysex[] = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
  out.SendLong(kSysex);
  out.SendLong({});
  // One byte over the longest packet that is sent: 256 bytes are dropped whole, not cut, while 255
  // go out.
  const std::vector<uint8_t> too_long(256, 0x10);
  out.SendLong(too_long);
  const std::vector<uint8_t> longest(255, 0x10);
  out.SendLong(longest);

  const auto sent = system.SentPackets();
  ASSERT_EQ(sent.size(), 6u) << "nothing before the open, no empty or 256-byte packet";
  EXPECT_EQ(sent[0].bytes, (Bytes{0x90, 60, 64}));
  EXPECT_EQ(sent[0].ms, 5000u);
  EXPECT_EQ(sent[0].port, "OUT");
  EXPECT_EQ(sent[0].destination, "Synth");
  EXPECT_EQ(sent[1].bytes, (Bytes{0xC0, 5}));
  EXPECT_EQ(sent[1].ms, 5007u);
  EXPECT_EQ(sent[2].bytes, (Bytes{0xFA}));
  EXPECT_EQ(sent[3].bytes, (Bytes{0xB3, 7}));
  EXPECT_EQ(sent[4].bytes, Bytes(std::begin(kSysex), std::end(kSysex)));
  EXPECT_EQ(sent[5].bytes.size(), 255u);

  out.Close();
  EXPECT_FALSE(out.IsOpen());
  out.SendShort(0x90, 60, 0);
  EXPECT_EQ(system.SentPackets().size(), 6u) << "closed";
}

}  // namespace

}  // namespace midi_client_test
