/*
 * Tests the table that keeps a timing for each interface port, looked up by the port's text name.
 * Entries are set directly or read from a preference tree, and pruning removes those whose device
 * is no longer present. Writing stores them as numbered children of one node, and reading walks
 * these numbers upwards and puts each entry in front of the earlier ones.
 */
#include "engine/dmx/ifc_timing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/prefs/pref_node.h"
#include "tests/support/pref_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace ifc_timing_test {

namespace {

using Bytes = std::vector<uint8_t>;

// Keeps the table's own order, newest entry first, which the tests below check along with the
// contents.
std::vector<std::string> Keys(const CIfcTimingTable& table) {
  std::vector<std::string> keys;
  for (const CIfcTiming& entry : table.Entries()) keys.push_back(entry.key.ToString());
  return keys;
}

TEST(IfcTimingTable, PortWithoutEntryGetsTheDefaultTiming) {
  CIfcTimingTable table;
  EXPECT_EQ(table.Get("S.0004"), (CDmxTiming{84, 0, 0}));
  EXPECT_TRUE(table.Set("S.0004", {100, 20, 3}));
  // The result tells whether the entry is new; false here means that the existing one was
  // overwritten, not that the call failed.
  EXPECT_FALSE(table.Set("S.0004", {110, 21, 4}));
  EXPECT_EQ(table.Get("S.0004"), (CDmxTiming{110, 21, 4}));
  // Keys are exact texts: the same port written another way is another entry.
  EXPECT_EQ(table.Get("S.0004/0"), (CDmxTiming{84, 0, 0}));
  EXPECT_EQ(table.Entries().size(), 1u);
}

TEST(IfcTimingTable, PruneDropsEntriesOfDevicesThatAreGone) {
  CIfcTimingTable table;
  table.Set("A.0004/0", {1, 0, 0});
  table.Set("A.0004/1.o", {2, 0, 0});
  table.Set("A.0006/0", {3, 0, 0});
  table.Set("B.0004", {4, 0, 0});
  // A key starts with the second part of the id, then a dot and the first: {"0004", "A"} covers
  // "A.0004/0" and "A.0004/1.o". "A.0006/0" and "B.0004" match in one part only and go.
  const CDmxDeviceId present[] = {{"0004", "A"}, {"0004", "C"}};
  table.Prune(present);
  EXPECT_EQ(Keys(table), (std::vector<std::string>{"A.0004/1.o", "A.0004/0"}));
  table.Prune({});
  EXPECT_TRUE(table.Entries().empty());
}

TEST(IfcTimingTable, WrittenAndReadBackComesOutInReverseOrder) {
  Bytes bytes;
  {
    LVectorStrm stream(bytes);
    LPrefStore store(stream);
    LPrefNode node(store, kIfcTimingPrefNode);
    CIfcTimingTable stale;
    for (const char* key : {"X.0004", "Y.0004", "Z.0004"}) stale.Set(key, {});
    stale.WritePrefs(node);

    CIfcTimingTable table;
    table.Set("A.0004", {100, 20, 3});
    table.Set("B.0004/1.o", {255, 0, 7});
    // B was set last and is written first, as devprm0. Reading adds B and then puts A in front of
    // it, which turns the order round.
    table.WritePrefs(node);  // replaces the three entries written before
    LPrefNode entries(node, "devprms", LPrefOpen::kFindOnly);
    EXPECT_EQ(Children(entries), (std::vector<std::string>{"devprm0", "devprm1"}));
    LPrefNode first(entries, "devprm0", LPrefOpen::kFindOnly);
    LStr id;
    ASSERT_TRUE(first.GetString("id", id));
    EXPECT_EQ(id.View(), "B.0004/1.o");
    // The store has to be closed before its bytes are opened again below.
    ASSERT_EQ(store.Close(), 0u);
  }
  LVectorStrm stream(bytes, 0);
  LPrefStore store(stream);
  LPrefNode node(store, kIfcTimingPrefNode, LPrefOpen::kFindOnly);
  CIfcTimingTable table;
  table.ReadPrefs(node);
  EXPECT_EQ(Keys(table), (std::vector<std::string>{"A.0004", "B.0004/1.o"}));
  EXPECT_EQ(table.Get("A.0004"), (CDmxTiming{100, 20, 3}));
  EXPECT_EQ(table.Get("B.0004/1.o"), (CDmxTiming{255, 0, 7}));
}

TEST(IfcTimingTable, ReadingSkipsNamelessEntriesAndFillsMissingValues) {
  Bytes bytes;
  LVectorStrm stream(bytes);
  LPrefStore store(stream);
  LPrefNode node(store, kIfcTimingPrefNode);
  {
    LPrefNode entries(node, "devprms");
    LPrefNode nameless(entries, "devprm0");
    nameless.PutInt("brk", 9);
    // Has neither "brk" nor "mab", so these take the defaults 84 and 0.
    LPrefNode partial(entries, "devprm1");
    partial.PutString("id", "A.0004");
    partial.PutInt("mbs", 5);
    LPrefNode out_of_range(entries, "devprm2");
    out_of_range.PutString("id", "B.0004");
    // Values are limited to 0 to 255: 300 becomes 255 and -4 becomes 0.
    out_of_range.PutInt("brk", 300);
    out_of_range.PutInt("mab", -4);
    LPrefNode after_gap(entries, "devprm4");  // devprm3 is missing: the walk ends there
    after_gap.PutString("id", "C.0004");
  }
  CIfcTimingTable table;
  table.ReadPrefs(node);
  EXPECT_EQ(Keys(table), (std::vector<std::string>{"B.0004", "A.0004"}));
  EXPECT_EQ(table.Get("A.0004"), (CDmxTiming{84, 0, 5}));
  // The device takes each value as one byte.
  EXPECT_EQ(table.Get("B.0004"), (CDmxTiming{255, 0, 0}));

  // A node without a "devprms" child reads as an empty table.
  LPrefNode empty(store, "elsewhere");
  CIfcTimingTable untouched;
  untouched.ReadPrefs(empty);
  EXPECT_TRUE(untouched.Entries().empty());
}

}  // namespace

}  // namespace ifc_timing_test
