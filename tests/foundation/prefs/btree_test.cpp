/*
 * Runs LBTree over byte vectors and checks the stored bytes as well as the answers of its methods.
 * A store is a 24-byte header, then value extents and a node image, whose offset and length stand
 * in the header. Many tests fill a tree, close it so that the image is written, and then decode
 * the vector with U32 and ReadNode, which use no LBTree code. Others reopen the same bytes,
 * compare long random runs with a std::map, or damage single fields and check that nothing gets
 * written.
 */
#include "foundation/prefs/btree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/support/pref_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace btree_test {

namespace {

using Bytes = std::vector<uint8_t>;

// Reads a big-endian number; the caller makes sure that four bytes exist at the position, since
// the index is not checked.
uint32_t U32(const Bytes& bytes, size_t at) {
  return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 |
         bytes[at + 3];
}

void SetU32(Bytes& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// Big-endian, so comparing keys byte by byte gives the same order as comparing their numbers,
// which the expected node contents rely on.
Bytes Key(uint32_t n) {
  return {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8),
          static_cast<uint8_t>(n)};
}

// Byte i is seed + 7 * i, cut to a byte: Value(3, 1) is 1, 8, 15. With the same seed a shorter
// value is the beginning of a longer one, which lets a test check a copy that was cut by its
// buffer.
Bytes Value(size_t length, uint8_t seed) {
  Bytes value(length);
  for (size_t i = 0; i < length; ++i) value[i] = static_cast<uint8_t>(seed + i * 7);
  return value;
}

// A node of a closed store, read straight from its bytes (store at `base`).
struct NodeView {
  // The child with the keys below the first entry; 0 in a leaf.
  uint32_t left = 0;
  // Counts the free-extent entries too, so it can exceed keys.size().
  uint32_t count = 0;
  std::vector<uint32_t> keys;  // of caller's entries: the 4 key bytes after the class byte
  // Runs parallel to keys: rights[i] is the child holding the keys just above keys[i].
  std::vector<uint32_t> rights;
  uint32_t free_extents = 0;   // entries of class 0 (the image replaced at close, for one)
};

// Nodes are numbered from 1, so node 1 starts at the image offset and node 3 lies 1024 bytes
// further. The sizes 512 and 17 hold only for stores opened with 4-byte keys. Each node starts
// with the left child (4 bytes) and the count (1 byte); each entry is value length, value or
// extent offset, right child (4 bytes each) and a 5-byte key slot.
NodeView ReadNode(const Bytes& file, uint32_t n, size_t base = 0) {
  const uint32_t image = U32(file, base + 16);
  const size_t at = base + image + (n - 1) * 512;
  NodeView node;
  node.left = U32(file, at);
  node.count = file[at + 4];
  for (uint32_t i = 0; i < node.count; ++i) {
    const size_t entry = at + 5 + i * 17;
    // Free extents are kept in the same tree under class 0. Skipping them here leaves only the
    // caller's keys to compare.
    if (file[entry + 12] == 0) {
      ++node.free_extents;
      continue;
    }
    node.rights.push_back(U32(file, entry + 8));
    node.keys.push_back(U32(file, entry + 13));
  }
  return node;
}

// Both ends are included: Range(1, 15) has 15 keys.
std::vector<uint32_t> Range(uint32_t first, uint32_t last) {
  std::vector<uint32_t> keys;
  for (uint32_t k = first; k <= last; ++k) keys.push_back(k);
  return keys;
}

TEST(BTree, GeometryFollowsTheKeySize) {
  struct Case {
    uint32_t key;
    LBTree::Geometry geometry;
  };
  // An entry is the key slot plus 12 bytes, and a node loses 5 bytes to its head: (512 - 5) / 17
  // gives 29 entries. A 64-byte slot would fit only 6 times into 512 bytes and gets a 1024-byte
  // node. In each row low and high add up to the maximum.
  const Case cases[] = {
      {5, {5, 17, 512, 29, 14, 15}},
      {32, {32, 44, 512, 11, 5, 6}},
      {64, {64, 76, 1024, 13, 6, 7}},
      {256, {256, 268, 4096, 15, 7, 8}},
  };
  for (const Case& c : cases) {
    const LBTree::Geometry g = LBTree::GeometryFor(c.key);
    EXPECT_EQ(g.entry_size, c.geometry.entry_size) << c.key;
    EXPECT_EQ(g.node_size, c.geometry.node_size) << c.key;
    EXPECT_EQ(g.max_entries, c.geometry.max_entries) << c.key;
    EXPECT_EQ(g.low, c.geometry.low) << c.key;
    EXPECT_EQ(g.high, c.geometry.high) << c.key;
  }
}

TEST(BTree, NewStoreWritesItsHeaderAndTheFirstKeyMakesRootNodeOne) {
  Bytes file;
  {
    LVectorStrm stream(file);
    LBTree tree;
    ASSERT_EQ(tree.Open(stream, 4, false), 0u);
    EXPECT_FALSE(tree.FoundStore());
    // The key size is stored as 5 because a class byte stands before the 4 key bytes. The end is
    // 24, just after the header, and root and image are still 0.
    const Bytes header = {'B', 'T', 'X', 'S', 0, 0, 0, 5, 0, 0, 0, 24, 0, 0, 0, 0,
                          0, 0, 0, 0,   0, 0, 0, 0};
    EXPECT_EQ(file, header);
    ASSERT_TRUE(tree.Put(Key(7), Value(3, 1)));
    EXPECT_EQ(tree.Root(), 1u);
    EXPECT_EQ(tree.Close(), 0u);
  }
  // Close wrote the one-node image after the header.
  ASSERT_EQ(file.size(), 24u + 512u);
  EXPECT_EQ(U32(file, 8), 536u);   // end
  EXPECT_EQ(U32(file, 12), 1u);    // root
  EXPECT_EQ(U32(file, 16), 24u);   // image offset
  EXPECT_EQ(U32(file, 20), 512u);  // image length
  const Bytes entry = {0, 0, 0, 3,           // value length
                       1, 8, 15, 0,          // the value itself, zero-filled
                       0, 0, 0, 0,           // right child
                       0x80, 0, 0, 0, 7};    // key slot
  EXPECT_EQ(Bytes(file.begin() + 24 + 5, file.begin() + 24 + 5 + 17), entry);
  EXPECT_EQ(file[24 + 4], 1);

  LVectorStrm stream(file);
  LBTree tree;
  ASSERT_EQ(tree.Open(stream, 4, true), 0u);
  EXPECT_TRUE(tree.FoundStore());
  uint8_t buffer[8] = {};
  // Goes in as the room in the buffer and comes back as the number of bytes copied, so it has to
  // be set again before each Get.
  uint32_t length = sizeof buffer;
  ASSERT_TRUE(tree.Get(Key(7), buffer, length));
  EXPECT_EQ(Bytes(buffer, buffer + length), Value(3, 1));
}

TEST(BTree, LongKeysAreCutToTheSlot) {
  Bytes file;
  LVectorStrm stream(file);
  LBTree tree;
  ASSERT_EQ(tree.Open(stream, 4, false), 0u);
  const Bytes long_key = {1, 2, 3, 4, 5, 6};
  const Bytes other = {1, 2, 3, 4, 9};
  ASSERT_TRUE(tree.Put(long_key, Value(2, 3)));
  uint32_t length = 0;
  EXPECT_TRUE(tree.GetSize(Key(0x01020304), length));
  EXPECT_EQ(length, 2u);
  // Both long keys begin with 1, 2, 3, 4, so this replaces the first value: one key remains and
  // its length falls from 2 to 1.
  ASSERT_TRUE(tree.Put(other, Value(1, 9)));
  EXPECT_EQ(tree.Keys().size(), 1u);
  EXPECT_TRUE(tree.GetSize(long_key, length));
  EXPECT_EQ(length, 1u);
}

// A store object starts with both change flags set, so its first value of
// 5 bytes or more flushes the (one-node) image before taking space.
TEST(BTree, ValuesMoveBetweenEntryAndExtent) {
  Bytes file;
  LVectorStrm stream(file);
  LBTree tree;
  ASSERT_EQ(tree.Open(stream, 4, false), 0u);
  ASSERT_TRUE(tree.Put(Key(1), Value(4, 1)));
  EXPECT_EQ(tree.End(), 24u);  // no extent for 4 bytes
  // Five bytes no longer fit the 4-byte value field of the entry. The image goes to 24..536 and
  // the extent to 536..544.
  ASSERT_TRUE(tree.Put(Key(1), Value(5, 2)));
  EXPECT_EQ(tree.ImageOffset(), 24u);
  EXPECT_EQ(tree.End(), 24u + 512u + 8u);  // the image, then an 8-byte extent
  uint8_t buffer[32] = {};
  uint32_t length = sizeof buffer;
  ASSERT_TRUE(tree.Get(Key(1), buffer, length));
  EXPECT_EQ(Bytes(buffer, buffer + length), Value(5, 2));
  // The value moves back into its entry, so the extent at 536 becomes free.
  ASSERT_TRUE(tree.Put(Key(1), Value(4, 3)));
  EXPECT_EQ(tree.FreeExtents(), (std::vector<LBTree::Extent>{{536, 8}}));
  length = 2;
  ASSERT_TRUE(tree.Get(Key(1), buffer, length));
  EXPECT_EQ(Bytes(buffer, buffer + length), Value(2, 3));  // the buffer bounds the copy
  EXPECT_EQ(tree.CheckConsistency(), "");
}

TEST(BTree, SameRoundedSizeRewritesInPlaceAndFlushes) {
  Bytes file;
  LVectorStrm stream(file);
  LBTree tree;
  ASSERT_EQ(tree.Open(stream, 4, false), 0u);
  ASSERT_TRUE(tree.Put(Key(1), Value(9, 1)));  // the flush before it had no node to write
  ASSERT_EQ(tree.End(), 40u);
  ASSERT_TRUE(tree.Put(Key(1), Value(16, 2)));  // 9 and 16 both take 16 bytes
  // Written in place, but the length changed: flushed, and only the image
  // took new space.
  EXPECT_EQ(tree.ImageOffset(), 40u);
  EXPECT_EQ(tree.ImageLength(), 512u);
  EXPECT_EQ(tree.End(), 552u);
  EXPECT_TRUE(tree.FreeExtents().empty());
  // The old extent at 24 holds only 16 bytes, so the new one is taken at the end, 552..576.
  ASSERT_TRUE(tree.Put(Key(1), Value(17, 3)));  // 24 bytes: a new extent, the old one freed
  EXPECT_EQ(tree.End(), 576u);
  EXPECT_EQ(tree.FreeExtents(), (std::vector<LBTree::Extent>{{24, 16}}));
  uint8_t buffer[32] = {};
  uint32_t length = sizeof buffer;
  ASSERT_TRUE(tree.Get(Key(1), buffer, length));
  EXPECT_EQ(Bytes(buffer, buffer + length), Value(17, 3));
  EXPECT_EQ(tree.CheckConsistency(), "");
}

TEST(BTree, FullRootSplitsIntoHighAndLowHalves) {
  Bytes file;
  {
    LVectorStrm stream(file);
    LBTree tree;
    ASSERT_EQ(tree.Open(stream, 4, false), 0u);
    // Two-byte values stay inside their entries, so only the nodes matter here. Key 30 is one more
    // than the 29 that fit: node 1 keeps 15 keys, 16 moves up, and the new node 2 takes the
    // remaining 14. The new root is made last and gets number 3.
    for (uint32_t k = 1; k <= 30; ++k) ASSERT_TRUE(tree.Put(Key(k), Value(2, 0)));
    ASSERT_EQ(tree.Close(), 0u);
  }
  EXPECT_EQ(U32(file, 12), 3u);
  const NodeView root = ReadNode(file, 3);
  EXPECT_EQ(root.left, 1u);
  EXPECT_EQ(root.keys, std::vector<uint32_t>{16});
  EXPECT_EQ(root.rights, std::vector<uint32_t>{2});
  EXPECT_EQ(ReadNode(file, 1).keys, Range(1, 15));
  EXPECT_EQ(ReadNode(file, 2).keys, Range(17, 30));
}

// The split store above, opened again to delete from it.
class BTreeRestore : public ::testing::Test {
 protected:
  // Leaves 15 keys in node 1 and 14 in node 2. Since 14 is the least a child may hold, the left
  // one can spare a key and the right one cannot.
  void SetUp() override {
    LVectorStrm stream(m_file);
    LBTree tree;
    ASSERT_EQ(tree.Open(stream, 4, false), 0u);
    for (uint32_t k = 1; k <= 30; ++k) ASSERT_TRUE(tree.Put(Key(k), Value(2, 0)));
    ASSERT_EQ(tree.Close(), 0u);
  }

  // Does all puts before the removes in a single session, then closes, so that ReadNode sees the
  // result in m_file. Each key to remove has to be present, because a failed Remove ends the
  // helper.
  void Edit(const std::vector<uint32_t>& puts, const std::vector<uint32_t>& removes) {
    LVectorStrm stream(m_file);
    LBTree tree;
    ASSERT_EQ(tree.Open(stream, 4, false), 0u);
    for (const uint32_t k : puts) ASSERT_TRUE(tree.Put(Key(k), Value(2, 0)));
    for (const uint32_t k : removes) ASSERT_TRUE(tree.Remove(Key(k)));
    EXPECT_EQ(tree.CheckConsistency(), "");
    ASSERT_EQ(tree.Close(), 0u);
  }

  Bytes m_file;
};

TEST_F(BTreeRestore, ShortRightChildBorrowsFromItsLeftNeighbour) {
  // Node 2 falls to 13 keys. Key 16 comes down from the root into it and 15 goes up from node 1,
  // leaving 14 on each side.
  Edit({}, {30});
  const NodeView root = ReadNode(m_file, U32(m_file, 12));
  EXPECT_EQ(root.keys, std::vector<uint32_t>{15});
  EXPECT_EQ(ReadNode(m_file, root.left).keys, Range(1, 14));
  EXPECT_EQ(ReadNode(m_file, root.rights[0]).keys, Range(16, 29));
}

TEST_F(BTreeRestore, ShortLeftChildBorrowsFromItsRightNeighbour) {
  // Key 31 gives the right child a key to spare. Removing 1 leaves 14 on the left; removing 2
  // leaves 13, so 16 comes down and 17 goes up.
  Edit({31}, {1, 2});
  const NodeView root = ReadNode(m_file, U32(m_file, 12));
  EXPECT_EQ(root.keys, std::vector<uint32_t>{17});
  EXPECT_EQ(ReadNode(m_file, root.left).keys, Range(3, 16));
  EXPECT_EQ(ReadNode(m_file, root.rights[0]).keys, Range(18, 31));
}

TEST_F(BTreeRestore, MergingTheLastTwoChildrenShrinksTheTree) {
  // Removing 30 borrows as above and leaves 14 on both sides. After 29 goes, the left child has
  // none to spare, so 14 keys, the separator and 13 keys join into one node of 28.
  Edit({}, {30, 29});
  EXPECT_EQ(U32(m_file, 12), 1u);  // node 1 took everything and is the root
  const NodeView root = ReadNode(m_file, 1);
  EXPECT_EQ(root.left, 0u);
  EXPECT_EQ(root.keys, Range(1, 28));
  EXPECT_EQ(U32(m_file, 20), 512u);  // only node 1 is left in the image
}

TEST(BTree, FreeExtentAtTheEndIsCutAtClose) {
  Bytes file;
  LVectorStrm stream(file);
  LBTree tree;
  ASSERT_EQ(tree.Open(stream, 4, false), 0u);
  ASSERT_TRUE(tree.Put(Key(1), Value(8, 1)));   // 24..32
  ASSERT_TRUE(tree.Put(Key(2), Value(40, 2)));  // 32..72
  ASSERT_TRUE(tree.Remove(Key(2)));
  // Remove only marks the extent as free; the end does not move back before Close.
  EXPECT_EQ(tree.End(), 72u);
  ASSERT_EQ(tree.Close(), 0u);
  // The freed 40 bytes were cut off; the image went to the new end, and the
  // stream ends with it.
  EXPECT_EQ(U32(file, 16), 32u);
  EXPECT_EQ(U32(file, 8), 32u + 512u);
  EXPECT_EQ(file.size(), 32u + 512u);
}

// Random puts, gets and removes against std::map, with the store closed and
// opened again every 1,000 operations.
TEST(BTree, ModelAgainstAMapWithReopening) {
  // The fixed seed gives the same operations on each run, so the operation number in a failure
  // message can be reproduced.
  std::mt19937 random(12345);
  std::map<uint32_t, Bytes> model;
  Bytes file;
  auto stream = std::make_unique<LVectorStrm>(file);
  auto tree = std::make_unique<LBTree>();
  ASSERT_EQ(tree->Open(*stream, 4, false), 0u);
  constexpr int kOperations = 100000;
  for (int op = 1; op <= kOperations; ++op) {
    // Few enough keys that puts often replace a value and removes often hit. Of ten operations
    // about five are puts, two removes and three gets.
    const uint32_t key = random() % 3000;
    const uint32_t choice = random() % 10;
    if (choice < 5) {
      // About a third of the values have 0 to 4 bytes and fit their entry; the others have up to
      // 299, so values keep moving between entry and extent.
      Bytes value = Value(random() % 3 == 0 ? random() % 5 : random() % 300, static_cast<uint8_t>(op));
      ASSERT_TRUE(tree->Put(Key(key), value)) << op;
      model[key] = std::move(value);
    } else if (choice < 7) {
      // Removing a key that is absent has to return false, just as erase returns 0.
      EXPECT_EQ(tree->Remove(Key(key)), model.erase(key) == 1) << op;
    } else {
      uint8_t buffer[300];
      uint32_t length = sizeof buffer;
      const auto it = model.find(key);
      ASSERT_EQ(tree->Get(Key(key), buffer, length), it != model.end()) << op;
      if (it != model.end()) {
        ASSERT_EQ(Bytes(buffer, buffer + length), it->second) << op;
      }
    }
    if (op % 1000 != 0) continue;

    // Has to be read before Close, which writes a new image offset into the header.
    const uint32_t replaced_image = U32(file, 16);
    // Close comes before the stream is replaced, because the old tree is destroyed only after its
    // stream.
    ASSERT_EQ(tree->Close(), 0u) << op;
    stream = std::make_unique<LVectorStrm>(file);
    tree = std::make_unique<LBTree>();
    ASSERT_EQ(tree->Open(*stream, 4, false), 0u) << op;
    ASSERT_EQ(tree->CheckConsistency(), "") << op;
    ASSERT_EQ(file.size(), tree->End());
    // Close merged every run of free extents and cut the one at the end; the
    // only exception is the image the closing flush itself replaced, which
    // was still the stored image while the scan ran.
    const std::vector<LBTree::Extent> free = tree->FreeExtents();
    for (size_t i = 0; i < free.size(); ++i) {
      const bool replaced = free[i].offset == replaced_image;
      // Neighbours that touch should have been merged, so the end of one must not be the start of
      // the next unless either is the replaced image.
      if (i + 1 < free.size() && !replaced && free[i + 1].offset != replaced_image) {
        ASSERT_NE(free[i].offset + free[i].length, free[i + 1].offset) << op;
      }
      if (!replaced) {
        ASSERT_LT(free[i].offset + free[i].length, tree->End()) << op;
      }
    }
    const auto keys = tree->Keys();
    ASSERT_EQ(keys.size(), model.size()) << op;
  }
}

TEST(BTree, ForeignBytesFailAReadOnlyOpenAndAWritableOpenStartsAfresh) {
  Bytes other = {'N', 'O', 'P', 'E', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                 13, 14, 15, 16, 17, 18, 19, 20, 21};
  const Bytes original = other;
  {
    LVectorStrm stream(other);
    LBTree tree;
    EXPECT_EQ(tree.Open(stream, 4, true), LBTree::kBadData);
    EXPECT_FALSE(tree.Put(Key(1), Value(1, 1)));
    tree.Close();
  }
  EXPECT_EQ(other, original);
  {
    Bytes empty;
    LVectorStrm stream(empty);
    LBTree tree;
    // An empty stream fails too when read-only, as there is no header and none may be written.
    EXPECT_EQ(tree.Open(stream, 4, true), LBTree::kBadData);
  }
  LVectorStrm stream(other);
  LBTree tree;
  EXPECT_EQ(tree.Open(stream, 4, false), 0u);  // a writable open starts afresh
  EXPECT_EQ(U32(other, 0), LBTree::kMagic);
}

// A sound store of a few nodes and extents, then one field of it damaged.
TEST(BTree, DamagedStoresSetAnErrorAndAreNeverWritten) {
  Bytes sound;
  {
    LVectorStrm stream(sound);
    LBTree tree;
    ASSERT_EQ(tree.Open(stream, 4, false), 0u);
    // Lengths from 5 to 16 put each value into an extent, and 60 keys need more than one node, so
    // the root has children to damage.
    for (uint32_t k = 1; k <= 60; ++k) ASSERT_TRUE(tree.Put(Key(k * 2), Value(5 + k % 12, 1)));
    ASSERT_TRUE(tree.Remove(Key(40)));
    ASSERT_EQ(tree.Close(), 0u);
  }
  const uint32_t image = U32(sound, 16);
  const uint32_t root = U32(sound, 12);
  const size_t root_at = image + (root - 1) * 512;
  struct Damage {
    const char* what;
    size_t at;
    uint32_t value;  // written as u32, or as one byte for the count
    bool byte = false;
  };
  // Offsets from root_at: 0 is the left child, 4 the count, 5 the first entry. Within that entry 4
  // is the extent offset, 12 the key class and 13 the key. A count of 30 is one above the maximum
  // of 29.
  const Damage damages[] = {
      {"key size below 5", 4, 4},
      {"key size too large", 4, 100000},
      {"end before the image", 8, 100},
      {"end past the file", 8, static_cast<uint32_t>(sound.size()) + 8},
      {"root outside the image", 12, 99},
      {"image not whole nodes", 20, 100},
      {"image past the end", 16, static_cast<uint32_t>(sound.size())},
      {"child outside the image", root_at, 50},
      {"child is the root itself", root_at, root},
      {"entry count above M", root_at + 4, 30, true},
      {"entry count zero", root_at + 4, 0, true},
      {"keys out of order", root_at + 5 + 13, 0x7FFFFFFF},
      {"unknown key class", root_at + 5 + 12, 0x41000000},
      {"value extent past the end", root_at + 5 + 4, 0x00FFFFF0},
  };
  for (const Damage& damage : damages) {
    // Each case starts from a fresh copy, so that exactly one field is wrong.
    Bytes file = sound;
    // The count is a single byte; a 4-byte write would spoil the first entry as well.
    if (damage.byte) {
      file[damage.at] = static_cast<uint8_t>(damage.value);
    } else {
      SetU32(file, damage.at, damage.value);
    }
    const Bytes before = file;
    LVectorStrm stream(file);
    LBTree tree;
    // The magic is intact here, so unlike foreign bytes the store is not started afresh, even
    // though it is opened for writing.
    EXPECT_EQ(tree.Open(stream, 4, false), LBTree::kBadData) << damage.what;
    EXPECT_FALSE(tree.Put(Key(1), Value(20, 1))) << damage.what;
    EXPECT_FALSE(tree.Remove(Key(2))) << damage.what;
    uint32_t length = 0;
    EXPECT_FALSE(tree.GetSize(Key(2), length)) << damage.what;
    EXPECT_EQ(tree.Close(), LBTree::kBadData) << damage.what;
    EXPECT_EQ(file, before) << damage.what;
  }
}

TEST(BTree, WriteFailureStopsTheStoreAndCloseWritesNothingMore) {
  Bytes file;
  {
    LVectorStrm stream(file);
    LBTree tree;
    ASSERT_EQ(tree.Open(stream, 4, false), 0u);
    ASSERT_TRUE(tree.Put(Key(1), Value(100, 1)));
    ASSERT_EQ(tree.Close(), 0u);
  }
  const Bytes before = file;
  // The limit equals the present size, so the stream can be rewritten but cannot grow.
  LVectorStrm stream(file, LStrm::kReadWrite, file.size());
  LBTree tree;
  ASSERT_EQ(tree.Open(stream, 4, false), 0u);
  EXPECT_FALSE(tree.Put(Key(2), Value(600, 2)));  // past the size limit
  EXPECT_EQ(tree.Error(), LBTree::kWriteFailed);
  // One byte would fit inside an entry, yet it is refused: after a failed write the error stays
  // and Close returns it as well.
  EXPECT_FALSE(tree.Put(Key(3), Value(1, 3)));
  EXPECT_EQ(tree.Close(), LBTree::kWriteFailed);
  EXPECT_EQ(file, before);
}

TEST(BTree, ReadOnlyStoreNeverWrites) {
  Bytes file;
  {
    LVectorStrm stream(file);
    LBTree tree;
    ASSERT_EQ(tree.Open(stream, 4, false), 0u);
    ASSERT_TRUE(tree.Put(Key(1), Value(10, 1)));
    ASSERT_EQ(tree.Close(), 0u);
  }
  const Bytes before = file;
  LVectorStrm stream(file);
  LBTree tree;
  ASSERT_EQ(tree.Open(stream, 4, true), 0u);
  EXPECT_FALSE(tree.Put(Key(2), Value(10, 1)));
  EXPECT_FALSE(tree.Remove(Key(1)));
  // Refused changes do not count as an error of the store.
  EXPECT_EQ(tree.Close(), 0u);
  EXPECT_EQ(file, before);
}

}  // namespace

}  // namespace btree_test
