/*
 * Checks how raw MIDI packets are split into events, calling the parser's free functions directly
 * with no client or port. Most cases go through a helper that parses a list of packets and turns
 * each event into text as it is delivered, so a whole sequence compares as strings. The last two
 * tests parse a single packet to look at what text cannot show: where a long message's bytes lie,
 * and the returned flag.
 */
#include "engine/midi/midi_in_port.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace midi_in_port_test {

namespace {

// One delivered message as text: "90 3C 40", or "long F0 01 02 F7".
std::string Describe(const MidiInEvent& event) {
  static const char kHex[] = "0123456789ABCDEF";
  auto hex = [](std::string& out, uint8_t byte) {
    // The test for a trailing space keeps "long " from getting a second one before its first byte.
    if (!out.empty() && out.back() != ' ') out += ' ';
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  };
  std::string out;
  // Long bytes decide the form; for such an event the status and data fields are not looked at.
  if (!event.long_bytes.empty()) {
    out = "long ";
    for (uint8_t byte : event.long_bytes) hex(out, byte);
    return out;
  }
  // All three bytes are printed even for shorter messages, so C5 07 reads "C5 07 00".
  hex(out, event.status);
  hex(out, event.data1);
  hex(out, event.data2);
  return out;
}

// The text is made during the call because a long event only points into its packet's bytes.
void Collect(void* context, const MidiInEvent& event) {
  static_cast<std::vector<std::string>*>(context)->push_back(Describe(event));
}

std::vector<std::string> Parse(const std::vector<std::vector<uint8_t>>& packets) {
  // One view per packet keeps the boundaries, which matter because a message never continues into
  // the next packet.
  std::vector<std::span<const uint8_t>> spans(packets.begin(), packets.end());
  std::vector<std::string> events;
  ParseMidiPackets(spans, &events, Collect);
  return events;
}

struct Case {
  const char* what;
  std::vector<std::vector<uint8_t>> packets;
  std::vector<std::string> events;
};

// Message lengths by status byte, as MIDI 1.0 defines them.
TEST(MidiInParse, SplitsPacketsIntoWholeMessages) {
  // When a status byte interrupts a message, parsing resumes at that byte: in 90 3C B0 07 10 the
  // note-on is lost and B0 07 10 survives.
  const Case kCases[] = {
      {"note-on then note-off", {{0x90, 0x3C, 0x40, 0x80, 0x3C, 0x00}}, {"90 3C 40", "80 3C 00"}},
      {"program change takes one data byte", {{0xC5, 0x07}}, {"C5 07 00"}},
      {"channel pressure takes one", {{0xD0, 0x7F, 0xB1, 0x07, 0x64}}, {"D0 7F 00", "B1 07 64"}},
      {"pitch bend takes two", {{0xEF, 0x00, 0x40}}, {"EF 00 40"}},
      {"clock, then system exclusive to the end",
       {{0xF8, 0xF0, 0x01, 0x02, 0xF7}},
       {"F8 00 00", "long F0 01 02 F7"}},
      {"quarter frame and song select take one", {{0xF1, 0x25, 0xF3, 0x05}}, {"F1 25 00", "F3 05 00"}},
      {"song position takes two", {{0xF2, 0x10, 0x02}}, {"F2 10 02"}},
      {"one-byte system messages",
       {{0xF6, 0xFA, 0xFB, 0xFC, 0xFE, 0xFF}},
       {"F6 00 00", "FA 00 00", "FB 00 00", "FC 00 00", "FE 00 00", "FF 00 00"}},
      {"a stray data byte starts a long message", {{0x3C, 0x40, 0x90}}, {"long 3C 40 90"}},
      {"a long message ends with its packet only",
       {{0xF0, 0x7E, 0xF7}, {0xB0, 0x07, 0x7F}},
       {"long F0 7E F7", "B0 07 7F"}},
      {"0xF7 alone is a long message", {{0xF7}}, {"long F7"}},
      {"0xF4 ends the whole list", {{0xF8, 0xF4, 0xF8}, {0x90, 0x3C, 0x40}}, {"F8 00 00"}},
      {"0xF9 ends it", {{0xF9}, {0xF8}}, {}},
      {"0xFD ends it", {{0xFA}, {0xFD}, {0xFA}}, {"FA 00 00"}},
      {"0xF5 ends it", {{0xF5, 0xF8}}, {}},
      {"a message cut by the packet's end is dropped", {{0x90, 0x3C}, {0xC0}, {0xF2, 0x01}}, {}},
      {"a status byte inside a message cuts it short",
       {{0x90, 0x3C, 0xB0, 0x07, 0x10}},
       {"B0 07 10"}},
      {"a cut message does not take the next packet's bytes", {{0xB0, 0x07}, {0x10, 0x20}}, {"long 10 20"}},
      {"an empty packet gives nothing", {{}, {0xFE}}, {"FE 00 00"}},
  };
  for (const Case& c : kCases) EXPECT_EQ(Parse(c.packets), c.events) << c.what;
}

TEST(MidiInParse, LongMessageSpansTheRestOfItsPacketInPlace) {
  const uint8_t kPacket[] = {
      0xFE,                    // active sensing
      0xF0, 0x43, 0x10, 0xF7,  // system exclusive
  };
  struct Seen {
    const uint8_t* first = nullptr;
    size_t size = 0;
  } seen;
  // The lambda captures nothing, so its result travels through the context pointer.
  ParseMidiPacket(kPacket, &seen, [](void* context, const MidiInEvent& event) {
    if (event.long_bytes.empty()) return;
    auto* into = static_cast<Seen*>(context);
    into->first = event.long_bytes.data();
    into->size = event.long_bytes.size();
  });
  // The same address, not just equal bytes, shows that the event views the packet itself; the 0xFE
  // before it accounts for the offset of one.
  EXPECT_EQ(seen.first, kPacket + 1);
  EXPECT_EQ(seen.size, 4u);
}

// False means that a list-ending byte was met, so the caller must not parse the packets that
// follow.
TEST(MidiInParse, ReportsWhetherTheListGoesOn) {
  const uint8_t kEnds[] = {0xF8, 0xF9};
  const uint8_t kGoesOn[] = {0xF0, 0xF9};  // inside a long message 0xF9 is just a byte
  auto ignore = [](void*, const MidiInEvent&) {};
  EXPECT_FALSE(ParseMidiPacket(kEnds, nullptr, ignore));
  EXPECT_TRUE(ParseMidiPacket(kGoesOn, nullptr, ignore));
}

}  // namespace

}  // namespace midi_in_port_test
