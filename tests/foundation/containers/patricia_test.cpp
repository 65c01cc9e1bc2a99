/*
 * Checks a Patricia tree of string keys that hangs from a head node. The nodes point at key bytes
 * owned by the tests, so the strings have to stay in place as long as the tree is used. Add and
 * Look wrap insertion and lookup, and a std::set serves as the reference for random keys.
 */
#include "foundation/containers/patricia.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace patricia_test {

namespace {

// Returns null when the key was new and the stored node when it was known. Insert empties the
// pointer if it takes the node; a refused node stays in it and is freed on return. The check ties
// the two outcomes together.
LPatNode* Add(LPatNode& head, const std::string& key) {
  auto node = std::make_unique<LPatNode>(key);
  LPatNode* existing = LPatNode::Insert(head, node);
  EXPECT_EQ(node == nullptr, existing == nullptr);
  return existing;
}

LPatNode* Look(LPatNode& head, std::string_view key) { return LPatNode::Find(head, LPatNode(key)); }

TEST(Patricia, EmptyTreeFindsNothing) {
  LPatNode head;
  EXPECT_EQ(Look(head, "abc"), nullptr);
  EXPECT_EQ(Look(head, ""), nullptr);
}

TEST(Patricia, EmptyKeyAndPrefixesAreToldApart) {
  // Keys outlive the tree: the nodes only point at them.
  const std::string keys[] = {"", "ab", "abc", "a", "b"};
  LPatNode head;
  for (const std::string& key : keys) EXPECT_EQ(Add(head, key), nullptr) << key;
  for (const std::string& key : keys) {
    const LPatNode* found = Look(head, key);
    ASSERT_NE(found, nullptr) << key;
    EXPECT_EQ(found->Key(), key);
  }
  EXPECT_EQ(Look(head, "abcd"), nullptr);
  EXPECT_EQ(Look(head, "c"), nullptr);
}

TEST(Patricia, InsertingAnExistingKeyReturnsTheStoredNode) {
  const std::string first = "Cue 1";
  const std::string again = "Cue 1";
  const std::string empty_a;
  const std::string empty_b;
  LPatNode head;
  ASSERT_EQ(Add(head, first), nullptr);
  ASSERT_EQ(Add(head, empty_a), nullptr);
  const LPatNode* stored = Look(head, first);
  EXPECT_EQ(Add(head, again), stored);
  EXPECT_EQ(Add(head, empty_b), Look(head, ""));
  // Compares addresses, not text: the tree still points at the bytes of the first string, not at
  // the equal second one.
  EXPECT_EQ(Look(head, again)->Key().data(), first.data());
}

TEST(Patricia, ManyKeysAgainstASet) {
  std::mt19937 random(7);
  std::vector<std::string> keys;
  std::set<std::string> unique;
  for (int i = 0; i < 3000; ++i) {
    // Lengths 0 to 5 over three letters allow only 364 different keys, so 3000 draws are bound to
    // repeat many.
    std::string key(random() % 6, ' ');
    for (char& c : key) c = static_cast<char>('a' + random() % 3);
    keys.push_back(key);
  }
  LPatNode head;
  // Starts only once the vector is complete, since its growth would move the strings the nodes
  // point at.
  for (const std::string& key : keys) {
    const bool is_new = unique.insert(key).second;
    EXPECT_EQ(Add(head, key) == nullptr, is_new) << key;
  }
  for (const std::string& key : unique) EXPECT_NE(Look(head, key), nullptr) << key;
  EXPECT_EQ(Look(head, "aaaaaaa"), nullptr);
  LPatNode::DeleteAll(head);
  EXPECT_EQ(Look(head, keys[0]), nullptr);
  EXPECT_EQ(Add(head, keys[0]), nullptr);  // usable again after DeleteAll
}

}  // namespace

}  // namespace patricia_test
