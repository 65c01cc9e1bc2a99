/*
 * Exercises an intrusive list: the nodes derive from SSLink, so the list chains the callers' own
 * objects instead of copies. Nodes on the stack are merely unlinked when a list goes away, while
 * nodes made with new are freed by DeleteAll or by hand. Values flattens a list into a vector, so
 * one comparison checks the whole order.
 */
#include "foundation/containers/link_list.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace link_list_test {

namespace {

struct Node : SSLink {
  explicit Node(int v, int* deleted = nullptr) : value(v), deleted_count(deleted) {}
  ~Node() override {
    // Nodes made without a counter are not counted.
    if (deleted_count) ++*deleted_count;
  }
  int value;
  int* deleted_count;
};

std::vector<int> Values(const SSLinkList& list) {
  std::vector<int> values;
  for (const Node& node : list.Items<Node>()) values.push_back(node.value);
  return values;
}

TEST(LinkList, KeepsItsOrderAndItsLastThroughEveryOperation) {
  // The nodes are declared before the list and so outlive it; the list's destructor still has to
  // unlink the ones left in it.
  Node n1(1), n2(2), n3(3), n4(4), n5(5);
  SSLinkList list;
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.PopBack(), nullptr);
  EXPECT_EQ(list.PopFront(), nullptr);

  EXPECT_TRUE(list.PushBack(&n2));
  EXPECT_TRUE(list.PushFront(&n1));
  EXPECT_TRUE(list.InsertAfter(&n3, &n2));  // after the last: becomes the last
  EXPECT_TRUE(list.PushBack(&n5));
  EXPECT_TRUE(list.InsertAfter(&n4, &n3));
  // Built out of order: 2, then 1 in front, 3 after 2, 5 at the back, and 4 between 3 and 5.
  EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(list.Count(), 5u);
  EXPECT_EQ(list.At(3), &n4);
  EXPECT_EQ(list.At(5), nullptr);

  EXPECT_TRUE(list.Remove(&n5));  // the last: the one before becomes the last
  EXPECT_EQ(list.Last(), &n4);
  EXPECT_FALSE(list.Remove(&n5));
  EXPECT_EQ(list.PopBack(), &n4);
  EXPECT_EQ(list.PopFront(), &n1);
  EXPECT_FALSE(n1.IsLinked());
  // Removal unlinked n5, so it may be linked again; it joins 2 and 3, the two left after both
  // pops.
  EXPECT_TRUE(list.PushBack(&n5));
  EXPECT_EQ(Values(list), (std::vector<int>{2, 3, 5}));
  EXPECT_TRUE(list.InsertAfter(&n1, nullptr));  // null: at the front
  EXPECT_EQ(list.First(), &n1);
  EXPECT_EQ(list.Last(), &n5);
}

TEST(LinkList, LinkIsInAtMostOneList) {
  Node a(1), b(2), unlinked(3);
  SSLinkList first, second;
  first.PushBack(&a);
  first.PushBack(&b);
  EXPECT_FALSE(second.PushBack(&a));
  EXPECT_FALSE(second.PushFront(&b));
  EXPECT_FALSE(second.InsertAfter(&a, nullptr));
  EXPECT_FALSE(first.PushBack(&a));  // not twice in its own list either
  EXPECT_FALSE(second.Remove(&a));   // not this list's
  EXPECT_FALSE(first.Remove(&unlinked));
  EXPECT_FALSE(first.Remove(nullptr));
  EXPECT_FALSE(first.InsertAfter(nullptr, &a));
  EXPECT_FALSE(first.InsertAfter(&unlinked, &unlinked));  // `after` in no list
  EXPECT_TRUE(second.IsEmpty());
  EXPECT_EQ(Values(first), (std::vector<int>{1, 2}));

  Node copy = a;  // a copy starts in no list
  EXPECT_FALSE(copy.IsLinked());
}

TEST(LinkList, MoveAllToAppendsAndEmpties) {
  Node n1(1), n2(2), n3(3);
  SSLinkList from, to;
  to.PushBack(&n1);
  from.PushBack(&n2);
  from.PushBack(&n3);
  from.MoveAllTo(to);
  EXPECT_TRUE(from.IsEmpty());
  EXPECT_EQ(from.Last(), nullptr);
  EXPECT_EQ(Values(to), (std::vector<int>{1, 2, 3}));
  Node n4(4);
  to.PushBack(&n4);  // the last pointer followed the move
  EXPECT_EQ(Values(to), (std::vector<int>{1, 2, 3, 4}));

  // Declared after every node, so it is destroyed before them and can still unlink all four.
  SSLinkList moved(std::move(to));
  EXPECT_TRUE(to.IsEmpty());
  EXPECT_EQ(Values(moved), (std::vector<int>{1, 2, 3, 4}));
}

TEST(LinkList, DestructorUnlinksAndDeleteAllDeletes) {
  Node kept(1);
  {
    SSLinkList list;
    list.PushBack(&kept);
  }
  EXPECT_FALSE(kept.IsLinked());

  int deleted = 0;
  SSLinkList owned;
  // DeleteAll calls delete on each node, so these must come from new.
  for (int i = 0; i < 3; ++i) owned.PushBack(new Node(i, &deleted));
  owned.DeleteAll();
  EXPECT_EQ(deleted, 3);
  EXPECT_TRUE(owned.IsEmpty());
}

TEST(LinkList, WalkMayDropTheElementInHand) {
  int deleted = 0;
  SSLinkList list;
  for (int i = 0; i < 5; ++i) list.PushBack(new Node(i, &deleted));
  std::vector<int> visited;
  // The body frees the node the loop stands on, so the iterator cannot read its link afterwards.
  // The visited values show that no neighbour is skipped or repeated.
  for (Node& node : list.Items<Node>()) {
    visited.push_back(node.value);
    if (node.value % 2 == 1) {
      // Taken out before it is freed, so the list keeps no pointer to dead memory.
      list.Remove(&node);
      delete &node;
    }
  }
  EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(Values(list), (std::vector<int>{0, 2, 4}));
  list.DeleteAll();
  // Two deletions in the walk (1 and 3) and three by DeleteAll (0, 2 and 4).
  EXPECT_EQ(deleted, 5);
}

}  // namespace

}  // namespace link_list_test
