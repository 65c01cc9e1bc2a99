/*
 * Exercises the preference store at three levels: the raw tree records, the LPrefDb calls that
 * link children and values to them, and the LPrefNode accessors that turn typed values into text
 * or bytes. The file of each test is a byte vector behind an LVectorStrm, so vector and stream are
 * declared before the store that uses them. Tests that reopen a file close the first store or
 * tree, then put a second stream over the same vector; passing 0 to that stream gives a store that
 * refuses writes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "foundation/files/location.h"
#include "foundation/prefs/pref_node.h"
#include "tests/support/pref_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace pref_node_test {

namespace {

using Bytes = std::vector<uint8_t>;

// Keys come back in the order EnumValues reports them, which the ordering tests rely on. The
// callback returns true each time because a false return ends the walk.
std::vector<std::string> ValueKeys(const LPrefNode& node) {
  std::vector<std::string> keys;
  node.EnumValues([&keys](std::string_view key) {
    keys.emplace_back(key);
    return true;
  });
  return keys;
}

// The marker text keeps a missing key apart from a key whose stored text is empty.
std::string Text(const LPrefNode& node, std::string_view key) {
  LStr text;
  return node.GetString(key, text) ? text.ToString() : "<absent>";
}

// Every name wants number 1000, so the second child created has to move on to the next free
// number.
uint32_t CollidingHash(uint32_t /*parent*/, std::string_view /*name*/) { return 1000; }

TEST(PrefStore, NewStoreHoldsOnlyTheRootRecord) {
  Bytes bytes;
  LVectorStrm stream(bytes);
  LPrefStore store(stream);
  EXPECT_EQ(store.GetMode(), LPrefNode::kWritable);
  const auto keys = store.Db().Tree().Keys();
  ASSERT_EQ(keys.size(), 1u);
  // Keys() reports the stored key, with a byte 0x80 ahead of the four-byte node number, paired
  // with the length of its data. Get below takes the four number bytes alone.
  EXPECT_EQ(keys[0].first, (Bytes{0x80, 0, 0, 0, 0}));
  EXPECT_EQ(keys[0].second, 4u);
  // The buffer is larger than the record and begins with ones, so both the zeros and the length of
  // 4 have to come from Get.
  uint8_t record[8] = {1, 1, 1, 1};
  uint32_t length = sizeof record;
  ASSERT_TRUE(store.Db().Tree().Get(Bytes{0, 0, 0, 0}, record, length));
  EXPECT_EQ(Bytes(record, record + length), (Bytes{0, 0, 0, 0}));
}

TEST(PrefStore, ChildrenAndValuesSurviveReopening) {
  Bytes bytes;
  {
    LVectorStrm stream(bytes);
    LPrefStore store(stream);
    LPrefNode monitor(store, "Monitor");
    LPrefNode window(monitor, "window");
    EXPECT_TRUE(monitor.PutString("title", "Front"));
    EXPECT_TRUE(window.PutInt("width", 640));
    EXPECT_TRUE(store.PutString("version", "1"));
    LPrefNode again(store, "Monitor");  // the same node, not a second one
    EXPECT_EQ(Children(store), std::vector<std::string>{"Monitor"});
    EXPECT_EQ(Text(again, "title"), "Front");
    // An ASSERT, because the second half of the test reads what this close leaves in the vector.
    ASSERT_EQ(store.Close(), 0u);
  }
  LVectorStrm stream(bytes, 0);
  LPrefStore store(stream);
  EXPECT_EQ(store.GetMode(), 0u);
  LPrefNode monitor(store, "Monitor");
  LPrefNode window(monitor, "window");
  EXPECT_TRUE(window.IsOpen());
  EXPECT_EQ(window.GetInt("width", 0), 640);
  EXPECT_EQ(Text(monitor, "title"), "Front");
  EXPECT_EQ(Text(store, "version"), "1");
}

// Two names that hash to the same number: removing the first leaves an empty
// record that later lookups of the second must step over.
TEST(PrefStore, CollidingNamesStayFoundAfterARemoval) {
  Bytes bytes;
  LVectorStrm stream(bytes);
  LPrefStore store(stream);
  LPrefDb& db = store.Db();
  // The hash has to be replaced before the first CreateChild, or A would be filed under its
  // ordinary number and nothing would collide.
  db.SetHashForTesting(&CollidingHash);
  const uint32_t a = db.CreateChild(LPrefDb::kRoot, "A");
  const uint32_t b = db.CreateChild(LPrefDb::kRoot, "B");
  EXPECT_EQ(a, 1000u);
  // B also hashes to 1000, finds A there and takes 1001.
  EXPECT_EQ(b, 1001u);
  ASSERT_TRUE(db.PutValue(b, "k", Bytes{'v'}));

  ASSERT_TRUE(db.RemoveChild(LPrefDb::kRoot, a));
  EXPECT_EQ(db.FindChild(LPrefDb::kRoot, "A"), 0u);
  EXPECT_EQ(db.FindChild(LPrefDb::kRoot, "B"), b);
  // Creating a name that exists returns its number. The search must go past the empty record at
  // 1000 before deciding that B is new, otherwise B would be linked twice.
  EXPECT_EQ(db.CreateChild(LPrefDb::kRoot, "B"), b);
  EXPECT_EQ(Children(store), std::vector<std::string>{"B"});
  uint8_t value = 0;
  uint32_t length = 1;
  EXPECT_TRUE(db.GetValue(b, "k", &value, length));

  // A new colliding name takes the empty record A left.
  EXPECT_EQ(db.CreateChild(LPrefDb::kRoot, "C"), a);
  // C comes last although its number, 1000, is lower than B's 1001: children are listed in the
  // order they were linked, not by number.
  EXPECT_EQ(Children(store), (std::vector<std::string>{"B", "C"}));

  // Once nothing follows them, empty records are deleted.
  ASSERT_TRUE(db.RemoveChild(LPrefDb::kRoot, b));
  ASSERT_TRUE(db.RemoveChild(LPrefDb::kRoot, a));
  uint32_t size = 0;
  // 0x03E8 is 1000 and 0x03E9 is 1001. Removing 1001 and then 1000 leaves nothing behind either of
  // them, so only the root's key remains.
  EXPECT_FALSE(db.Tree().GetSize(Bytes{0, 0, 0x03, 0xE8}, size));
  EXPECT_FALSE(db.Tree().GetSize(Bytes{0, 0, 0x03, 0xE9}, size));
  EXPECT_EQ(db.Tree().Keys().size(), 1u);
}

// Node numbers are part of the file: other versions look a child up under
// the number this hash gives (parent number big-endian, then the name, each
// byte from its least significant bit, h = 2h + bit mod 2^31 - 1).
TEST(PrefStore, NodeNumbersFollowTheBitwiseHash) {
  EXPECT_EQ(LPrefDb::HashName(0, "prefs"), 1319528170u);
  EXPECT_EQ(LPrefDb::HashName(0, "Monitor"), 395633467u);
  EXPECT_EQ(LPrefDb::HashName(0x01020304, "a0"), 1075938957u);
  Bytes bytes;
  LVectorStrm stream(bytes);
  LPrefStore store(stream);
  EXPECT_EQ(store.Db().CreateChild(LPrefDb::kRoot, "prefs"), 1319528170u);
  const auto keys = store.Db().Tree().Keys();
  ASSERT_EQ(keys.size(), 2u);
  // 1319528170 is 0x4EA666EA, stored with its highest byte first after the 0x80 byte.
  EXPECT_EQ(keys[1].first, (Bytes{0x80, 0x4E, 0xA6, 0x66, 0xEA}));
  EXPECT_EQ(keys[1].second, 4u + 5u);  // name length, child count, "prefs"
}

// A child count is 16 bits: a parent with 65535 children takes no more, and
// no unlinked child record is left behind.
TEST(PrefStore, AFullChildListMakesNoChild) {
  Bytes bytes;
  {
    LVectorStrm stream(bytes);
    LBTree tree;
    ASSERT_EQ(tree.Open(stream, 4, false), 0u);
    Bytes full = {0, 0, 0xFF, 0xFF};  // the root record: no name, 65535 children
    // Appends 65535 distinct child numbers, highest byte first; n = 1 gives 10 00 00 01. The
    // record becomes 4 + 4 * 65535 = 262144 bytes long. The children get no records of their own,
    // so the key count checked below stays at 1 unless a failed creation leaves one.
    for (uint32_t n = 1; n <= 0xFFFF; ++n) {
      const uint32_t child = n + 0x10000000;
      for (int shift = 24; shift >= 0; shift -= 8) {
        full.push_back(static_cast<uint8_t>(child >> shift));
      }
    }
    ASSERT_TRUE(tree.Put(Bytes{0, 0, 0, 0}, full));
    ASSERT_EQ(tree.Close(), 0u);
  }
  LVectorStrm stream(bytes);
  LPrefStore store(stream);
  // 0 is the failure result. An LPrefNode built on the same name meets the same refusal and stays
  // unopened.
  EXPECT_EQ(store.Db().CreateChild(LPrefDb::kRoot, "one more"), 0u);
  EXPECT_EQ(store.Db().Tree().Keys().size(), 1u);
  LPrefNode node(store, "one more");
  EXPECT_FALSE(node.IsOpen());
}

TEST(PrefStore, RemovingANodeRemovesItsSubtreeAndKeepsSiblingOrder) {
  Bytes bytes;
  LVectorStrm stream(bytes);
  LPrefStore store(stream);
  {
    LPrefNode one(store, "one");
    LPrefNode two(store, "two");
    LPrefNode three(store, "three");
    LPrefNode deep(two, "deep");
    LPrefNode deeper(deep, "deeper");
    deeper.PutString("x", "y");
  }
  // The root and five nodes make six keys; the value x adds none of its own. Removing "two" takes
  // "deep" and "deeper" with it, which leaves the root, "one" and "three".
  EXPECT_EQ(store.Db().Tree().Keys().size(), 6u);
  EXPECT_TRUE(store.RemoveChild("two"));
  EXPECT_EQ(Children(store), (std::vector<std::string>{"one", "three"}));
  EXPECT_EQ(store.Db().Tree().Keys().size(), 3u);
  EXPECT_FALSE(store.RemoveChild("two"));
}

TEST(PrefStore, ValuesMoveToTheEndWhenWrittenAgainAndLongOnesAreRefused) {
  Bytes bytes;
  LVectorStrm stream(bytes);
  LPrefStore store(stream);
  LPrefNode node(store, "n");
  node.PutString("a", "1");
  node.PutString("b", "2");
  node.PutString("c", "3");
  // Writing an existing key drops the old entry and appends the new one, so a moves behind c.
  node.PutString("a", "4");
  EXPECT_EQ(ValueKeys(node), (std::vector<std::string>{"b", "c", "a"}));
  std::vector<std::string> first_two;
  // EnumValues passes the early stop on: it returns false once the callback has, here after the
  // second key.
  EXPECT_FALSE(node.EnumValues([&first_two](std::string_view key) {
    first_two.emplace_back(key);
    return first_two.size() < 2;
  }));
  EXPECT_EQ(first_two.size(), 2u);

  // 65536 is one more than a 16-bit length can hold, and is refused both as a text and as a key. A
  // text of 65535 is still taken. The final key list also shows that the refused writes left
  // nothing behind.
  const std::string long_text(65536, 'x');
  EXPECT_FALSE(node.PutString("long", long_text));
  EXPECT_FALSE(node.PutString(long_text, "v"));
  EXPECT_TRUE(node.PutString("edge", std::string(65535, 'x')));
  EXPECT_TRUE(node.RemoveValue("b"));
  EXPECT_FALSE(node.RemoveValue("b"));
  EXPECT_EQ(ValueKeys(node), (std::vector<std::string>{"c", "a", "edge"}));
}

TEST(PrefNode, NumbersAreKeptAsText) {
  Bytes bytes;
  LVectorStrm stream(bytes);
  LPrefStore store(stream);
  LPrefNode node(store, "numbers");

  ASSERT_TRUE(node.PutInt("five", 5));
  // An integer is written like an array of one element, with a blank after the number.
  EXPECT_EQ(Text(node, "five"), "5 ");
  EXPECT_EQ(node.GetNum("five", 0.0), 5.0);

  const long three[] = {1, -2, 3};
  ASSERT_TRUE(node.PutIntArray("three", three));
  EXPECT_EQ(Text(node, "three"), "1 -2 3 ");
  // Without a buffer the call returns how many numbers are stored. With one it returns how many it
  // filled in, here 2 of 3. A missing key gives -1, which keeps it apart from a text that holds no
  // numbers.
  EXPECT_EQ(node.GetIntArray("three", nullptr, 0), 3);
  long two[2] = {};
  EXPECT_EQ(node.GetIntArray("three", two, 2), 2);
  EXPECT_EQ(two[1], -2);
  EXPECT_EQ(node.GetIntArray("missing", nullptr, 0), -1);

  struct Case {
    const char* text;
    int32_t count;
    long first;
  };
  // Reading stops at the first thing that is not a number: "3x 4" yields only 3, and "x 4" yields
  // nothing. "12.5" counts as one integer, cut to 12, and a number too large for long is held at
  // its maximum.
  const Case int_cases[] = {
      {"12.5 7", 2, 12}, {"  +4\t9 ", 2, 4}, {"3x 4", 1, 3}, {"x 4", 0, 0}, {"", 0, 0},
      {"99999999999999999999", 1, std::numeric_limits<long>::max()},
  };
  for (const Case& c : int_cases) {
    node.PutString("t", c.text);
    long values[4] = {};
    EXPECT_EQ(node.GetIntArray("t", values, 4), c.count) << c.text;
    if (c.count > 0) {
      EXPECT_EQ(values[0], c.first) << c.text;
    }
  }
  node.PutString("t", "1.5 2e3 nope 4");
  double numbers[4] = {};
  // "nope" ends the reading, so the 4 after it is not counted.
  EXPECT_EQ(node.GetNumArray("t", numbers, 4), 2);
  EXPECT_EQ(numbers[1], 2000.0);
  node.PutString("t", "words");
  // A text without a leading number gives the caller's fallback, just as a missing key does.
  EXPECT_EQ(node.GetInt("t", -7), -7);
  EXPECT_EQ(node.GetNum("t", 2.5), 2.5);
  EXPECT_EQ(node.GetInt("missing", 9), 9);

  // Doubles read back exactly, whatever the process locale.
  for (const double value : {1234567.0, 0.1, 0.1234567, -1e-300, 6.02214076e23}) {
    ASSERT_TRUE(node.PutNum("d", value));
    EXPECT_EQ(node.GetNum("d", 0.0), value) << Text(node, "d");
  }
  // The key still holds the last value of the loop, with its exponent sign written out and a blank
  // behind it.
  EXPECT_EQ(Text(node, "d"), "6.02214076e+23 ");
  const double inf = std::numeric_limits<double>::infinity();
  ASSERT_TRUE(node.PutNum("d", inf));
  EXPECT_EQ(node.GetNum("d", 0.0), inf);
}

TEST(PrefNode, RectanglesNeedFourIntegers) {
  Bytes bytes;
  LVectorStrm stream(bytes);
  LPrefStore store(stream);
  LPrefNode node(store, "place");
  ASSERT_TRUE(node.PutRect("r", {10, -20, 300, 400}));
  EXPECT_EQ(Text(node, "r"), "10 -20 300 400 ");
  std::array<int32_t, 4> rect{};
  EXPECT_TRUE(node.GetRect("r", rect));
  EXPECT_EQ(rect, (std::array<int32_t, 4>{10, -20, 300, 400}));
  node.PutString("three", "1 2 3");
  // Sevens in all four places would reveal a partial write: three integers must fail without
  // storing the first ones.
  std::array<int32_t, 4> untouched{7, 7, 7, 7};
  EXPECT_FALSE(node.GetRect("three", untouched));
  EXPECT_EQ(untouched, (std::array<int32_t, 4>{7, 7, 7, 7}));
}

TEST(PrefNode, ScrambledTextsFileLocationsBlocksAndDeviceIds) {
  Bytes bytes;
  LVectorStrm stream(bytes);
  LPrefStore store(stream);
  LPrefNode node(store, "secrets");

  ASSERT_TRUE(node.PutScrambled("pwd", "open sesame", 0xC0FFEE));
  EXPECT_NE(Text(node, "pwd"), "open sesame");
  LStr text;
  EXPECT_TRUE(node.GetScrambled("pwd", text, 0xC0FFEE));
  EXPECT_EQ(text.View(), "open sesame");
  // The result says only that a text is stored. With a key one higher the call still returns true,
  // and just the text differs.
  EXPECT_TRUE(node.GetScrambled("pwd", text, 0xC0FFEF));
  EXPECT_NE(text.View(), "open sesame");
  EXPECT_TRUE(node.PutScrambled("pwd", "", 1));
  EXPECT_EQ(Text(node, "pwd"), "<absent>");
  EXPECT_FALSE(node.GetScrambled("pwd", text, 1));

  const LStr show = LocationFromPath("/tmp/My Show.dms");
  // The location is kept as a URL, with the blank escaped as %20, and reading turns it back into
  // an equal location.
  EXPECT_TRUE(node.PutFileSpec("file", show));
  EXPECT_EQ(Text(node, "file"), "file:///Root/tmp/My%20Show.dms");
  LStr back;
  EXPECT_TRUE(node.GetFileSpec("file", back));
  EXPECT_EQ(back, show);
  EXPECT_FALSE(node.PutFileSpec("folder", LStr()));
  EXPECT_FALSE(node.GetFileSpec("folder", back));

  // Zero bytes at the start and in the middle show that the length is stored rather than found
  // from a terminator. GetHandle sizes the block to fit, so its capacity serves as the length.
  const Bytes blob = {0, 1, 2, 0, 255};
  ASSERT_TRUE(node.PutBlob("blob", blob));
  LGrowBuffer<uint8_t> block;
  ASSERT_TRUE(node.GetHandle("blob", block));
  EXPECT_EQ(Bytes(block.Data(), block.Data() + block.Capacity()), blob);
  EXPECT_FALSE(node.GetHandle("none", block));

  EXPECT_EQ(MakeIndexedKey("a", 3).View(), "a3");
  SaveDevIdPref("USB 1-2.3", store, "interface");
  LStr identity;
  EXPECT_TRUE(LoadDevIdPref(identity, store, "interface"));
  EXPECT_EQ(identity.View(), "USB 1-2.3");
}

TEST(PrefNode, ReadOnlyStoreAndUnopenedNodes) {
  Bytes bytes;
  {
    LVectorStrm stream(bytes);
    LPrefStore store(stream);
    LPrefNode node(store, "kept");
    node.PutInt("v", 1);
    ASSERT_EQ(store.Close(), 0u);
  }
  // This copy lets the end of the test show that a read-only session changed no byte, even after
  // refused writes and a close.
  const Bytes before = bytes;
  {
    LVectorStrm stream(bytes, 0);
    LPrefStore store(stream);
    LPrefNode missing(store, "missing");
    EXPECT_FALSE(missing.IsOpen());
    // A node under an unopened parent is unopened too. Reads through it give the fallback or a
    // failure result, and writes return false.
    LPrefNode below(missing, "below");
    EXPECT_FALSE(below.IsOpen());
    EXPECT_EQ(below.GetInt("v", 42), 42);
    EXPECT_EQ(below.GetIntArray("v", nullptr, 0), -1);
    // Starts at 10 so that the 0 checked below has to be set by the failing call.
    uint32_t length = 10;
    EXPECT_FALSE(below.GetBlob("v", nullptr, length));
    EXPECT_EQ(length, 0u);
    EXPECT_FALSE(below.PutInt("v", 1));

    LPrefNode kept(store, "kept");
    EXPECT_EQ(kept.GetInt("v", 0), 1);
    EXPECT_FALSE(kept.PutInt("v", 2));
    EXPECT_FALSE(kept.RemoveValue("v"));
    EXPECT_FALSE(store.RemoveChild("kept"));
    EXPECT_EQ(store.Close(), 0u);
  }
  EXPECT_EQ(bytes, before);
}

}  // namespace

}  // namespace pref_node_test
