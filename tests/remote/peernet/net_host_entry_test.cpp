/*
 * Checks how a connection's port, address and password become text, a NETC chunk and preferences,
 * and how they come back. NetcBytes and ReadNetc are the two ends of the chunk path: one writes an
 * entry and returns its chunk alone, the other reads such bytes, whether just written or typed by
 * hand as damaged data. A Python script decodes the scrambled password too, so a mistake shared by
 * writer and reader would still show. The tests share no state and can run in any order.
 */
#include "remote/peernet/net_host_entry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/records/chunk_format.h"
#include "tests/support/pref_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace net_host_entry_test {

namespace {

using Bytes = std::vector<uint8_t>;

// The writer needs a parent chunk, whose tag and length take the first eight bytes; they are cut
// off so that the result starts at 'NETC'. The parent's scope ends before the copy is made.
Bytes NetcBytes(const CNetHostEntry& entry) {
  Bytes written;
  LVectorStrm out(written);
  {
    LChunkWriter parent(out, 0x4D445549);  // 'MDUI'
    WriteNetcChunk(parent, entry);
  }
  return Bytes(written.begin() + 8, written.end());
}

// Works on a copy because the stream is given a vector it could change. The tag check is an
// EXPECT, since a fatal ASSERT cannot be used in a function that returns a value.
bool ReadNetc(const Bytes& chunk_bytes, CNetHostEntry* entry) {
  Bytes bytes = chunk_bytes;
  LVectorStrm in(bytes, LStrm::kReadOnly);
  LChunkReader chunk(in);
  EXPECT_EQ(chunk.Tag(), kNetcTag);
  return ReadNetcChunk(chunk, entry);
}

TEST(NetHostEntry, AddressesThatConnectToThisMachine) {
  const struct {
    const char* typed;
    uint32_t connected;
  } kCases[] = {
      {"192.168.1.20", 0xC0A80114}, {"127.0.0.1", 0x7F000001}, {"127.4.5.6", 0x7F000001},
      {"", 0x7F000001},             {"255.255.255.255", 0x7F000001}, {"not an address", 0x7F000001},
  };
  for (const auto& c : kCases) EXPECT_EQ(NetConnectAddress(c.typed), c.connected) << c.typed;
}

TEST(NetHostEntry, TheConnectionDialogTakesOnlyFourDottedNumbersUpTo255) {
  for (const char* readable : {"192.168.1.20", "10.0.0.2", "0.0.0.0", "255.255.255.255", "127.0.0.1"}) {
    EXPECT_TRUE(IsNetAddressText(readable)) << readable;
  }
  for (const char* unreadable : {"", "999.999.1.1", "256.1.1.1", "1.2.3", "1.2.3.4.5", "1..2.3", "1.2.3.", ".1.2.3",
                                 " 1.2.3.4", "1.2.3.4 ", "1.2.3.4:51200", "0001.2.3.4", "0x7f.0.0.1", "a.b.c.d",
                                 "10.0.0.2x", "-1.2.3.4"}) {
    EXPECT_FALSE(IsNetAddressText(unreadable)) << '"' << unreadable << '"';
  }
}

TEST(NetHostEntry, RecentListKeepsTenNewestFirstWithoutDuplicates) {
  std::vector<CNetHostEntry> recent;
  for (int i = 0; i < 11; ++i) {
    // Eleven adds, numbered 0 to 10, go one past the cap, so the last add has to push out the
    // first.
    AddNetRecent(recent, {51200, "10.0.0." + std::to_string(i), "pw"});
  }
  ASSERT_EQ(recent.size(), kNetMaxRecent);
  EXPECT_EQ(recent.front().address, "10.0.0.10");
  EXPECT_EQ(recent.back().address, "10.0.0.1");  // 10.0.0.0, the oldest, is gone
  // Re-adding one moves it to the front; another port is another entry.
  AddNetRecent(recent, {51200, "10.0.0.5", "new"});
  ASSERT_EQ(recent.size(), kNetMaxRecent);
  EXPECT_EQ(recent.front().address, "10.0.0.5");
  EXPECT_EQ(recent.front().password, "new");
  // Port and address decide what counts as the same entry; the password does not. The new password
  // therefore replaced the old one instead of making a second entry.
  EXPECT_EQ(std::count_if(recent.begin(), recent.end(), [](auto& e) { return e.address == "10.0.0.5"; }), 1);
  AddNetRecent(recent, {51300, "10.0.0.5", ""});
  // The entry for port 51300 is now in front, and the one for 51200 stays right behind it.
  EXPECT_EQ(recent[1].address, "10.0.0.5");

  // The text form leaves the password out, and text without a port reads back with the default
  // one.
  EXPECT_EQ(NetRecentText({51201, "10.1.2.3", ""}), "10.1.2.3 : 51201");
  const CNetHostEntry back = NetRecentFromText("10.1.2.3 : 51201");
  EXPECT_EQ(back.address, "10.1.2.3");
  EXPECT_EQ(back.port, 51201u);
  EXPECT_EQ(NetRecentFromText("host").port, kNetDefaultPort);
}

TEST(NetHostEntry, NetcChunkIsExactAndReadsBack) {
  const Bytes netc = NetcBytes({51201, "10.0.0.2", "pw"});
  // The length of 15 is 2 for the port, 9 for the address with its NUL, 2 for the password length
  // and 2 for the password. Being odd, it is followed by a pad byte that it does not count.
  // Numbers are big-endian: 0xC801 is 200 * 256 + 1 = 51201.
  const Bytes expected = {
      'N', 'E', 'T', 'C', 0, 0, 0, 15,               //
      0xC8, 0x01,                                    // port 51201
      '1', '0', '.', '0', '.', '0', '.', '2', 0,     // address
      0x00, 0x02,                                    // password length
      0xDD, 0x21,                                    // "pw", scrambled from "RMQT"
      0,                                             // pad
  };
  EXPECT_EQ(netc, expected);
  CNetHostEntry entry;
  ASSERT_TRUE(ReadNetc(netc, &entry));
  EXPECT_EQ(entry.port, 51201u);
  EXPECT_EQ(entry.address, "10.0.0.2");
  EXPECT_EQ(entry.password, "pw");
}

TEST(NetHostEntry, PythonDecoderReadsOurPassword) {
  const std::string password = "front of house \xc3\xa9";
  const Bytes netc = NetcBytes({51200, "192.168.0.9", password});
  std::string hex;
  // The low half of the four-byte length is enough for so short a chunk. Stopping at it keeps the
  // pad byte out of the hex.
  const uint32_t length = uint32_t{netc[6]} << 8 | netc[7];
  for (uint32_t i = 8; i < 8 + length; ++i) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", netc[i]);
    hex += two;
  }
  const std::string script = std::string(std::getenv("QUORVANE_SOURCE_DIR")) +
                             "/tests/remote/peernet/peer_format.py";
  FILE* pipe = popen(("/usr/bin/python3 " + script + " netc " + hex).c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[256] = {};
  ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
  pclose(pipe);
  // fgets keeps the line end that the script prints, so the expected text has one too.
  EXPECT_EQ(std::string(line), password + "\n");
}

TEST(NetHostEntry, DamagedChunksAndPortsOutOfRange) {
  // A password length past the chunk: cut at its end.
  const Bytes long_length = {'N', 'E', 'T', 'C', 0, 0, 0, 8, 0x00, 0x10, 'a', 0, 0x01, 0x00, 0xDD, 0x21};
  CNetHostEntry entry;
  // The password length reads 0x0100, or 256, while just two bytes are left in the chunk.
  ASSERT_TRUE(ReadNetc(long_length, &entry));
  EXPECT_EQ(entry.port, kNetMinPort);  // port 16 held to the range
  EXPECT_EQ(entry.address, "a");
  EXPECT_EQ(entry.password, "pw");
  // No NUL after the address: nothing is taken.
  const Bytes no_nul = {'N', 'E', 'T', 'C', 0, 0, 0, 3, 0xC8, 0x00, 'a', 0};
  // Cleared because the read above left "a" in it, which would hide whether the failed read
  // touched the address.
  entry = {};
  EXPECT_FALSE(ReadNetc(no_nul, &entry));
  EXPECT_EQ(entry.address, "");
  EXPECT_EQ(ClampNetPort(70000), kNetMaxPort);
  EXPECT_EQ(ClampNetPort(-1), kNetMinPort);
}

TEST(NetHostEntry, PreferencesRoundTripScrambledAndCapped) {
  Bytes bytes;
  LVectorStrm stream(bytes);
  LPrefStore store(stream);
  LPrefNode node(store, "recent");
  std::vector<CNetHostEntry> recent;
  for (int i = 0; i < 10; ++i) recent.push_back({51200u + i, "10.0.0." + std::to_string(i), "pw" + std::to_string(i)});
  WriteNetRecent(node, recent);
  EXPECT_EQ(Children(node).front(), "netent0");
  // The password is not stored in the clear.
  {
    // Damages the first stored entry in place, so the read below meets a bad port among good ones.
    LPrefNode first(node, "netent0");
    LStr raw;
    ASSERT_TRUE(first.GetString("tel", raw));
    EXPECT_EQ(raw.View().find("pw0"), std::string_view::npos);
    first.PutInt("port", 99);  // damaged: held to the range
  }
  // An eleventh child written by hand is not read.
  {
    // Names count from netent0, so ten entries end at netent9 and this is the first name past the
    // cap.
    LPrefNode extra(node, "netent10");
    extra.PutString("adr", "10.9.9.9");
  }
  const std::vector<CNetHostEntry> back = ReadNetRecent(node);
  ASSERT_EQ(back.size(), 10u);
  EXPECT_EQ(back[0].port, kNetMinPort);
  EXPECT_EQ(back[3].address, "10.0.0.3");
  EXPECT_EQ(back[3].password, "pw3");
  // 51200 + 9: the last entry is the tenth one written, not the one added by hand.
  EXPECT_EQ(back[9].port, 51209u);
}

}  // namespace

}  // namespace net_host_entry_test
