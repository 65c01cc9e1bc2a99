/*
 * Checks how a DMX port address is read from text, written back, compared and labelled. A table of
 * texts drives the main test, which also sends each formatted result through Parse and Format
 * again, so the written form has to be stable. The other tests start from the same Parse and then
 * check what it resets, which fields Equals weighs and how Label counts ports.
 */
#include "engine/dmx/port_addr.h"

#include <gtest/gtest.h>

#include <string>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace port_addr_test {

namespace {

// One text with the fields Parse must leave. Ports count from zero and last is inclusive. The
// numbered flag keeps "S.0004" and "S.0004/0" apart: both hold port 0, but only the second is
// written back with its "/0".
struct ParseCase {
  const char* text;
  const char* serial;
  const char* product;
  uint32_t first;
  uint32_t last;
  CDmxPortKind kind;
  bool numbered;
  const char* formatted;
};

constexpr auto kRange = CDmxPortKind::kRange;
constexpr auto kIn = CDmxPortKind::kInput;
constexpr auto kOut = CDmxPortKind::kOutput;

// A missing product reads as 0004 and a missing port as 0. In "S.0004/.1" the first port is empty,
// so it is 0, and the digit after the dot becomes the last port: range 0 to 1. An i or o in that
// place sets the kind instead and leaves last equal to first.
const ParseCase kParseCases[] = {
    {"", "", "0004", 0, 0, kRange, false, ".0004"},
    {".0004", "", "0004", 0, 0, kRange, false, ".0004"},
    {"S", "S", "0004", 0, 0, kRange, false, "S.0004"},
    {"S.0006", "S", "0006", 0, 0, kRange, false, "S.0006"},
    {"S.0004/0", "S", "0004", 0, 0, kRange, true, "S.0004/0"},
    {"S.0004/1", "S", "0004", 1, 1, kRange, true, "S.0004/1"},
    {"S.0004/0.i", "S", "0004", 0, 0, kIn, true, "S.0004/0.i"},
    {"S.0004/2.o", "S", "0004", 2, 2, kOut, true, "S.0004/2.o"},
    {"S.0004/.o", "S", "0004", 0, 0, kOut, false, "S.0004/.o"},
    // The kind needs its dot: a bare word is read as the port number.
    {"S.0004/i", "S", "0004", 0, 0, kRange, true, "S.0004/0"},
    {"S.0004/0.1", "S", "0004", 0, 1, kRange, true, "S.0004/0.1"},
    {"S.0004/.1", "S", "0004", 0, 1, kRange, true, "S.0004/0.1"},
    // A range of one port is a plain port.
    {"S.0004/3.3", "S", "0004", 3, 3, kRange, true, "S.0004/3"},
    {"S . 0004 / 2 . o", "S", "0004", 2, 2, kOut, true, "S.0004/2.o"},
    {"  My Box . 0004/1", "My Box", "0004", 1, 1, kRange, true, "My Box.0004/1"},
    // A line end ends the text; a second "/" ends the port part.
    {"S.0004\n/1", "S", "0004", 0, 0, kRange, false, "S.0004"},
    {"S.0004/1\r\n.o", "S", "0004", 1, 1, kRange, true, "S.0004/1"},
    {"S.0004/1/.o", "S", "0004", 1, 1, kRange, true, "S.0004/1"},
    {"S.0004/x.y", "S", "0004", 0, 0, kRange, true, "S.0004/0"},
    {"S.0004/+4", "S", "0004", 4, 4, kRange, true, "S.0004/4"},
};

TEST(DmxPortAddr, ParsesAndFormatsEveryFormOfTheText) {
  for (const ParseCase& c : kParseCases) {
    SCOPED_TRACE(std::string("text \"") + c.text + "\"");
    CDmxPortAddr address;
    address.Parse(c.text);
    EXPECT_EQ(address.serial.View(), c.serial);
    EXPECT_EQ(address.product.View(), c.product);
    EXPECT_EQ(address.first, c.first);
    EXPECT_EQ(address.last, c.last);
    EXPECT_EQ(address.kind, c.kind);
    EXPECT_EQ(address.numbered, c.numbered);
    EXPECT_EQ(address.Format().View(), c.formatted);

    // The written form must read back to itself: "S.0004/.1" becomes "S.0004/0.1", which has to
    // come out unchanged the second time.
    CDmxPortAddr again;
    again.Parse(address.Format().View());
    EXPECT_EQ(again.Format().View(), c.formatted);
  }
}

TEST(DmxPortAddr, ParseForgetsWhatTheRecordHeldBefore) {
  CDmxPortAddr address;
  address.Parse("S.0006/3.o");
  // This text names no product, port or kind, so 0006, port 3 and output must all give way to the
  // defaults.
  address.Parse("T");
  EXPECT_EQ(address.Format().View(), "T.0004");
  EXPECT_FALSE(address.numbered);
}

TEST(DmxPortAddr, EqualsComparesDeviceFirstPortAndUseOnly) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  // "S.0004/0.1" equals "S.0004/0" because the last port does not count, and "S.0004/0" equals "S"
  // because the numbered flag does not either.
  const Case kCases[] = {
      {"S.0004/1.i", "S.0004/1.o", false},
      {"S.0004/0.1", "S.0004/0", true},
      {"S.0004/0", "S", true},
      {"S.0004/1", "S.0004/2", false},
      {"S.0004/1", "S.0006/1", false},
      {"S.0004/1", "T.0004/1", false},
      {"S . 0004 / 2 . o", "S.0004/2.o", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    CDmxPortAddr a;
    CDmxPortAddr b;
    a.Parse(c.a);
    b.Parse(c.b);
    EXPECT_EQ(a.Equals(b), c.equal);
    EXPECT_EQ(b.Equals(a), c.equal);
  }
}

TEST(DmxPortAddr, LabelCountsPortsFromOneAndNamesTheUse) {
  struct Case {
    const char* text;
    const char* label;
  };
  // Port 2 shows as 3, and the range 0 to 1 as "1.2". Without a port number the label has none, so
  // "S.0004/.o" gives "S out".
  const Case kCases[] = {
      {"S.0004/0.1", "S-1.2"},
      {"S.0004/2.o", "S-3 out"},
      {"S.0004/0.i", "S-1 in"},
      {"S.0004/.o", "S out"},
      {"S.0004", "S"},
      {"S.0004/4", "S-5"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    CDmxPortAddr address;
    address.Parse(c.text);
    EXPECT_EQ(address.Label("in", "out").View(), c.label);
  }
}

}  // namespace

}  // namespace port_addr_test
