/*
 * Exercises the undoable edits of LRecRef on a small record tree and checks that undo and redo
 * bring the tree back exactly. A fixture owns the tree through a CRecNotifier and the undo buffer
 * through an UndoHost; changes to the tree made with the host are filed in its buffer, those made
 * with null are not. Tests compare the text from Describe before and after an edit, then call
 * Replay with false to undo and true to redo. ExpectSound checks parent links and list indexes
 * alongside that text.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "foundation/records/rec.h"
#include "foundation/records/undo_strm.h"
#include "tests/support/rec_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace rec_edit_test {

namespace {

using namespace rec_test;

// Every child knows its parent, its field and its list index.
void ExpectSound(const LRec* record) {
  // Depth first through nested records and list items alike. GetNested is tried on each field
  // whatever its type, so the walk relies on null for fields that hold no nested record.
  for (uint32_t i = 0; i < record->FieldCount(); ++i) {
    const auto field = static_cast<uint8_t>(i);
    if (const LRec* child = record->GetNested(field)) {
      EXPECT_EQ(child->Parent(), record);
      EXPECT_EQ(child->FieldInParent(), field);
      EXPECT_EQ(child->IndexInParent(), 0);
      ExpectSound(child);
    }
    // ItemCount also counts the values of plain arrays, so the type test is what keeps Item from
    // being asked for records in an array field.
    for (uint32_t n = 0; n < record->ItemCount(field) && record->Schema().Field(i).type == LRecType::kList; ++n) {
      const LRec* item = record->Item(field, n);
      if (!item) continue;
      EXPECT_EQ(item->Parent(), record);
      EXPECT_EQ(item->ListIndex(), static_cast<int32_t>(n));
      ExpectSound(item);
    }
  }
}

// A document: a root NODE with three kids; the last kid has two kids of its
// own; every leaf holds some array items.
class Document : public ::testing::Test {
 public:
  // Built with a null undo parent, so the buffer starts empty and UndoCount in the tests counts
  // only their own edits. Index 9 lies past the end and therefore appends: the root gets kids 0,
  // 1, 2 in that order, and kid 2 gets kids numbered 10 and 11.
  Document() : notifier(NewNode()) {
    LRecRef root(notifier.Root());
    root.SetString(nullptr, kName, "root");
    for (int i = 0; i < 3; ++i) root.InsertItem(nullptr, kKids, 9, MakeKid(i));
    for (int i = 0; i < 2; ++i) LRecRef(Kid(2)).InsertItem(nullptr, kKids, 9, MakeKid(10 + i));
    // Kid 1 alone starts with the optional leaf; the case that sets it to null needs one to
    // remove.
    LRecRef(Kid(1)).SetNested(nullptr, kOptLeaf, NewLeaf());
    // Must come last: the edits above raise the modified flag, and tests read it to see whether
    // their own edit did.
    notifier.SetModified(false);
  }

  // Returns a kid that no notifier owns yet. The number goes into its value, its name and the
  // first array, so kids can be told apart in a description: MakeKid(2) is named "kid 2" and holds
  // {2, -2, 3}. Some tests rely on the fixed contents, for instance 1.25 as the second float.
  static LRecPtr MakeKid(int number) {
    LRecPtr kid = NewNode();
    LRecRef ref(kid.get());
    ref.SetI32(nullptr, kNum, number);
    ref.SetString(nullptr, kName, "kid " + std::to_string(number));
    LRecRef leaf(kid->GetNested(kLeafRec));
    const int32_t i32s[] = {number, -number, 3};
    const uint32_t u32s[] = {1, 2};
    const uint8_t bytes[] = {9, 8, 7};
    const float floats[] = {0.5f, 1.25f};
    const LStr texts[] = {"one", "two"};
    leaf.SetArrayUndo(nullptr, kI32s, i32s, 3);
    leaf.SetArrayUndo(nullptr, kU32s, u32s, 2);
    leaf.SetArrayUndo(nullptr, kBytes, bytes, 3);
    leaf.SetArrayUndo(nullptr, kFlts, floats, 2);
    leaf.SetArrayUndo(nullptr, kStrs, texts, 2);
    return kid;
  }

  // These look the record up anew at each call, so they stay right after an edit or a replay has
  // moved or replaced kids. A pointer kept from an earlier call may not.
  LRec* Root() const { return notifier.Root(); }
  LRec* Kid(uint32_t n) const { return Root()->Item(kKids, n); }
  LRec* LeafOf(LRec* node) const { return node->GetNested(kLeafRec); }

  // Declared before the notifier and so destroyed after it: the tree goes first, while the undo
  // buffer still exists.
  UndoHost host{16 * 1024 * 1024};
  CRecNotifier notifier;
};

// One row of the table below. The edit receives the fixture and the undo parent to pass on; it
// must change the tree and file exactly one undo entry, or the test that runs it fails.
struct EditCase {
  const char* name;
  std::function<void(Document&, LHandler*)> edit;
};

// Takes the tree from the fixture and the edit from the parameter; googletest builds a new fixture
// object per case, so no case sees another's changes.
class EveryEdit : public Document, public ::testing::WithParamInterface<EditCase> {};

// The assertion that the text changed keeps a case without effect from passing trivially. The
// second round replays the same entry once more, which shows that undoing and redoing leave it
// usable. Links are checked after each replay, because undo of a structural edit has to restore
// parents and indexes too.
TEST_P(EveryEdit, UndoesAndRedoesExactly) {
  const std::string before = Describe(Root());
  GetParam().edit(*this, &host);
  const std::string after = Describe(Root());
  ASSERT_NE(before, after);
  ExpectSound(Root());
  EXPECT_TRUE(notifier.Modified());
  ASSERT_EQ(host.buffer.UndoCount(), 1u);
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(host.buffer.Replay(false));
    EXPECT_EQ(Describe(Root()), before);
    ExpectSound(Root());
    ASSERT_TRUE(host.buffer.Replay(true));
    EXPECT_EQ(Describe(Root()), after);
    ExpectSound(Root());
  }
}

// Five values against the three that MakeKid stores, so setting the whole array on kid 0 also
// changes its length: {0, 0, 3} becomes {5, 6, 7, 8, 9}.
const int32_t kSomeInts[] = {5, 6, 7, 8, 9};
const uint8_t kSomeByte = 0x42;
const float kFloat = -3.75f;
const LStr kText("inserted");
// The empty text in the middle has to survive undo and redo as an item of its own.
const LStr kTexts[] = {"x", "", "z"};

// The targets matter. Kid 2 is the one with kids, so deleting it must bring back a subtree. Array
// index 99 lies past the end of the strings. Moving 0 to 3 sends the first of three kids to the
// end, as the target is counted before the kid is taken out; moving 2 to 0 covers the other
// direction.
INSTANTIATE_TEST_SUITE_P(
    RecEdit, EveryEdit,
    ::testing::Values(
        EditCase{"SetI32", [](Document& d, LHandler* u) { LRecRef(d.Root()).SetI32(u, kNum, -77); }},
        EditCase{"SetU32", [](Document& d, LHandler* u) { LRecRef(d.LeafOf(d.Kid(0))).SetU32(u, kUns, 4000000000u); }},
        EditCase{"SetU8", [](Document& d, LHandler* u) { LRecRef(d.LeafOf(d.Root())).SetU8(u, kByte, 200); }},
        EditCase{"SetFloat", [](Document& d, LHandler* u) { LRecRef(d.LeafOf(d.Kid(1))).SetFloat(u, kFlt, 0.125f); }},
        EditCase{"SetString", [](Document& d, LHandler* u) { LRecRef(d.Kid(2)->Item(kKids, 1)).SetString(u, kName, "deep"); }},
        EditCase{"SetArrayUndo", [](Document& d, LHandler* u) { LRecRef(d.LeafOf(d.Kid(0))).SetArrayUndo(u, kI32s, kSomeInts, 5); }},
        EditCase{"SetArrayUndo strings", [](Document& d, LHandler* u) { LRecRef(d.LeafOf(d.Kid(2))).SetArrayUndo(u, kStrs, kTexts, 3); }},
        EditCase{"SetArrayUndo empty", [](Document& d, LHandler* u) { LRecRef(d.LeafOf(d.Kid(2))).SetArrayUndo(u, kBytes, nullptr, 0); }},
        EditCase{"SetArrayItem", [](Document& d, LHandler* u) { LRecRef(d.LeafOf(d.Kid(1))).SetArrayItem(u, kFlts, 1, &kFloat); }},
        EditCase{"SetArrayItem string", [](Document& d, LHandler* u) { LRecRef(d.LeafOf(d.Kid(1))).SetArrayItem(u, kStrs, 0, &kText); }},
        EditCase{"InsertArrayItem", [](Document& d, LHandler* u) { LRecRef(d.LeafOf(d.Kid(0))).InsertArrayItem(u, kBytes, 1, &kSomeByte); }},
        EditCase{"InsertArrayItem string", [](Document& d, LHandler* u) { LRecRef(d.LeafOf(d.Kid(0))).InsertArrayItem(u, kStrs, 99, &kText); }},
        EditCase{"RemoveArrayItem", [](Document& d, LHandler* u) { LRecRef(d.LeafOf(d.Kid(0))).RemoveArrayItem(u, kU32s, 0); }},
        EditCase{"RemoveArrayItem string", [](Document& d, LHandler* u) { LRecRef(d.LeafOf(d.Kid(0))).RemoveArrayItem(u, kStrs, 1); }},
        EditCase{"AppendArrayItems", [](Document& d, LHandler* u) { LRecRef(d.LeafOf(d.Kid(0))).AppendArrayItems(u, kI32s, &kSomeInts[0], 6); }},
        EditCase{"SetQuad", [](Document& d, LHandler* u) { LRecRef(d.LeafOf(d.Kid(0))).SetQuad(u, kU32s, {1, 2, 3, 4}); }},
        EditCase{"InsertItem", [](Document& d, LHandler* u) { LRecRef(d.Root()).InsertItem(u, kKids, 1, Document::MakeKid(50)); }},
        EditCase{"InsertItem into a kid", [](Document& d, LHandler* u) { LRecRef(d.Kid(2)).InsertItem(u, kKids, 0, Document::MakeKid(51)); }},
        EditCase{"DeleteItem", [](Document& d, LHandler* u) { LRecRef(d.Root()).DeleteItem(u, kKids, 1); }},
        EditCase{"DeleteItem with kids", [](Document& d, LHandler* u) { LRecRef(d.Root()).DeleteItem(u, kKids, 2); }},
        EditCase{"MoveItem forwards", [](Document& d, LHandler* u) { LRecRef(d.Root()).MoveItem(u, kKids, 0, 3); }},
        EditCase{"MoveItem backwards", [](Document& d, LHandler* u) { LRecRef(d.Root()).MoveItem(u, kKids, 2, 0); }},
        EditCase{"SetNested", [](Document& d, LHandler* u) { LRecRef(d.Root()).SetNested(u, kOptLeaf, NewLeaf()); }},
        EditCase{"SetNested to null", [](Document& d, LHandler* u) { LRecRef(d.Kid(1)).SetNested(u, kOptLeaf, nullptr); }},
        EditCase{"SetNested replaces", [](Document& d, LHandler* u) {
          // Filled before the move, since the edit takes the leaf over. Its text differs from the
          // default, so redo must bring back the replacement's own contents and not just some new
          // leaf.
          LRecPtr leaf = NewLeaf();
          LRecRef(leaf.get()).SetString(nullptr, kStr, "fresh");
          LRecRef(d.Kid(0)).SetNested(u, kLeafRec, std::move(leaf));
        }}),
    [](const ::testing::TestParamInfo<EditCase>& info) {
      // Googletest accepts only letters, digits and underscores here, and the results must be
      // unique: "SetNested to null" becomes "SetNested_to_null". Two names that differ only in
      // space against underscore would collide.
      std::string name = info.param.name;
      for (char& c : name) {
        if (c == ' ') c = '_';
      }
      return name;
    });

// Two more kids make five, so index 3 is a valid place and an off-by-one would show instead of
// being hidden at the end of the list. The target counts the kid itself: once it is taken out, 3
// becomes 2. Comparing pointers shows that the same record moves there and back.
TEST_F(Document, MoveItemZeroToThreeLandsAtTwoAndUndoPutsItBack) {
  LRecRef(Root()).InsertItem(nullptr, kKids, 9, MakeKid(3));
  LRecRef(Root()).InsertItem(nullptr, kKids, 9, MakeKid(4));
  LRec* first = Kid(0);
  LRecRef(Root()).MoveItem(&host, kKids, 0, 3);
  EXPECT_EQ(Kid(2), first);
  EXPECT_EQ(first->ListIndex(), 2);
  ASSERT_TRUE(host.buffer.Replay(false));
  EXPECT_EQ(Kid(0), first);
  EXPECT_EQ(first->ListIndex(), 0);
}

// The raw pointer is kept because the insertion takes ownership of the kid. Index 1000 is brought
// down to the count, 3, which makes the new kid the fourth.
TEST_F(Document, InsertItemPastTheCountAppends) {
  LRecPtr kid = MakeKid(8);
  LRec* raw = kid.get();
  ASSERT_TRUE(LRecRef(Root()).InsertItem(&host, kKids, 1000, std::move(kid)));
  EXPECT_EQ(Kid(3), raw);
  // A record that belongs to another tree is refused and left alone.
  EXPECT_FALSE(LRecRef(Root()).InsertItem(&host, kKids, 0, LRecPtr(Kid(0))));
  EXPECT_EQ(Root()->ItemCount(kKids), 4u);
}

// Global because the listener is registered with a null context. A test has to clear it after
// adding the listener and before its edits.
std::vector<LRecChangeKind> g_kinds;
void HearKind(void*, LRecChange& change) { g_kinds.push_back(change.kind); }

// Each edit repeats what is there: the name given by the fixture, the default 1.5, the second
// float from MakeKid, and an optional leaf the root never had. The move from 1 to 2 ends at 2 - 1
// = 1.
TEST_F(Document, SettingTheCurrentValueRecordsAndAnnouncesNothing) {
  notifier.AddListener(nullptr, &HearKind);
  g_kinds.clear();
  LRecRef(Root()).SetString(&host, kName, "root");
  LRecRef(LeafOf(Root())).SetFloat(&host, kFlt, 1.5f);
  const float same = 1.25f;
  LRecRef(LeafOf(Kid(0))).SetArrayItem(&host, kFlts, 1, &same);
  LRecRef(Root()).MoveItem(&host, kKids, 1, 2);  // lands where it is
  LRecRef(Root()).SetNested(&host, kOptLeaf, nullptr);
  EXPECT_FALSE(host.buffer.CanUndo());
  EXPECT_TRUE(g_kinds.empty());
  EXPECT_FALSE(notifier.Modified());
  // Removed here because the notifier announces detaches when it is destroyed, and those would
  // land in the global list.
  notifier.RemoveListener(nullptr, &HearKind);
}

// The last argument of a setter asks for merging. A merged entry keeps the first old value and the
// last new one: 1.5 to 2 to 3 becomes 1.5 to 3. The unflagged 4, the insertion and the 5 add one
// entry each, making four. Three undos therefore return to 3, the fourth goes straight to 1.5, and
// one redo gives 3 again.
TEST_F(Document, ValueEditsOfOneFieldMergeUntilAStructuralEdit) {
  LRecRef leaf(LeafOf(Root()));
  leaf.SetFloat(&host, kFlt, 2.0f, 1);
  leaf.SetFloat(&host, kFlt, 3.0f, 1);
  EXPECT_EQ(host.buffer.UndoCount(), 1u);  // merge keys 1, 2
  leaf.SetFloat(&host, kFlt, 4.0f, 0);     // no merge flag
  EXPECT_EQ(host.buffer.UndoCount(), 2u);
  LRecRef(Root()).InsertItem(&host, kKids, 0, MakeKid(7));
  leaf.SetFloat(&host, kFlt, 5.0f, 1);  // keys 1 again after the insertion
  EXPECT_EQ(host.buffer.UndoCount(), 4u);
  host.buffer.Replay(false);
  host.buffer.Replay(false);
  host.buffer.Replay(false);
  EXPECT_EQ(LeafOf(Root())->GetFloat(kFlt), 3.0f);
  host.buffer.Replay(false);
  EXPECT_EQ(LeafOf(Root())->GetFloat(kFlt), 1.5f);  // the first old value
  host.buffer.Replay(true);
  EXPECT_EQ(LeafOf(Root())->GetFloat(kFlt), 3.0f);  // the last merged new value

  // Array items merge per item.
  CUndoStrm::ClearHistory(&host);
  // The history has just been cleared, so counts start from zero. Two edits of item 0 share an
  // entry; item 1 of the same field gets its own, so the item index must match as well as the
  // field.
  LRecRef kid_leaf(LeafOf(Kid(0)));
  const int32_t values[] = {10, 11, 12};
  kid_leaf.SetArrayItem(&host, kI32s, 0, &values[0], 1);
  kid_leaf.SetArrayItem(&host, kI32s, 0, &values[1], 1);
  EXPECT_EQ(host.buffer.UndoCount(), 1u);
  kid_leaf.SetArrayItem(&host, kI32s, 1, &values[2], 1);
  EXPECT_EQ(host.buffer.UndoCount(), 2u);
}

// The two edits of the root's leaf are alike but go to different buffers. Merging the 3 into the
// other window's last entry would mix it with the edit of kid 0. Kept apart, the first undo
// returns the root's leaf to 2, the value left by the first window, and leaves kid 0 at 7; the
// second returns kid 0 to 1.5.
TEST_F(Document, EditsFiledInAnotherWindowDoNotMergeIntoItsLastEntry) {
  UndoHost other;
  LRecRef(LeafOf(Kid(0))).SetFloat(&other, kFlt, 7.0f, 1);  // the other window's last entry
  LRecRef(LeafOf(Root())).SetFloat(&host, kFlt, 2.0f, 1);
  LRecRef(LeafOf(Root())).SetFloat(&other, kFlt, 3.0f, 1);  // same field, but another buffer
  ASSERT_EQ(other.buffer.UndoCount(), 2u);
  ASSERT_TRUE(other.buffer.Replay(false));
  EXPECT_EQ(LeafOf(Root())->GetFloat(kFlt), 2.0f);
  EXPECT_EQ(LeafOf(Kid(0))->GetFloat(kFlt), 7.0f);
  ASSERT_TRUE(other.buffer.Replay(false));
  EXPECT_EQ(LeafOf(Kid(0))->GetFloat(kFlt), 1.5f);
}

// The merged entry must take a new text longer than the one it was created with, then a shorter
// one. Undo and redo jump between "root" and "ab" and skip the texts in between.
TEST_F(Document, StringEditsMergeEvenWhenTheTextGrows) {
  LRecRef root(Root());
  root.SetString(&host, kName, "r", 1);
  root.SetString(&host, kName, "a much longer name than before", 1);
  root.SetString(&host, kName, "ab", 1);
  ASSERT_EQ(host.buffer.UndoCount(), 1u);
  host.buffer.Replay(false);
  EXPECT_EQ(Root()->GetString(kName).View(), "root");
  host.buffer.Replay(true);
  EXPECT_EQ(Root()->GetString(kName).View(), "ab");
}

// Recording needs both an undo parent and a notifier above the record. The first edit lacks the
// parent; the loose kid lacks the notifier, for a value edit and for an insertion.
TEST_F(Document, EditsWithoutAnUndoParentOrNotifierRecordNothing) {
  LRecRef(Root()).SetI32(nullptr, kNum, 3);
  LRecPtr loose = MakeKid(1);
  LRecRef(loose.get()).SetI32(&host, kNum, 3);
  LRecRef(loose.get()).InsertItem(&host, kKids, 0, NewNode());
  EXPECT_FALSE(host.buffer.CanUndo());
}

// The inner block destroys the second tree while its entry stays in the buffer. Replay still
// returns true, as the entry is consumed, but it must change neither the lost tree nor the one of
// the fixture.
TEST_F(Document, UndoIntoATreeThatIsGoneDoesNothing) {
  {
    CRecNotifier other(NewNode());
    LRecRef(other.Root()).SetI32(&host, kNum, 5);
  }
  const std::string before = Describe(Root());
  EXPECT_TRUE(host.buffer.Replay(false));  // the routine runs, finds no tree
  EXPECT_EQ(Describe(Root()), before);
}

// The extra leaf is added without undo, so the deletion is the only entry and a single replay
// reverses it. Afterwards the records are reached through Kid(2) again, not through the pointer
// taken before the deletion.
TEST_F(Document, UndoingADeletionRestoresTheWholeSubtreeAtItsIndex) {
  LRec* deep = Kid(2)->Item(kKids, 1);
  LRecRef(deep).SetNested(nullptr, kOptLeaf, NewLeaf());
  LRecRef(deep->GetNested(kOptLeaf)).SetString(nullptr, kStr, "deepest");
  const std::string before = Describe(Root());
  LRecRef(Root()).DeleteItem(&host, kKids, 2);
  EXPECT_EQ(Root()->ItemCount(kKids), 2u);
  host.buffer.Replay(false);
  EXPECT_EQ(Describe(Root()), before);
  EXPECT_EQ(Kid(2)->Item(kKids, 1)->GetNested(kOptLeaf)->GetString(kStr).View(), "deepest");
}

// Mixes value, array and structural edits so that entries depend on the state left by earlier
// ones. The fixed seed lets a failing run be repeated.
TEST_F(Document, FiveHundredRandomEditsUndoToTheStartAndRedoToTheEnd) {
  std::mt19937 random(20240611);
  // Zero choices give 0, not a division by zero. Edits of an empty array or list thus receive
  // index 0, which is already outside it.
  auto pick = [&](uint32_t n) { return n == 0 ? 0u : static_cast<uint32_t>(random() % n); };
  const std::string start = Describe(Root());
  for (int step = 0; step < 500; ++step) {
    // Every node of the tree, with its depth.
    std::vector<std::pair<LRec*, int>> nodes;
    // A std::function, because the lambda has to call itself. The list is rebuilt at each step,
    // since the previous edit may have deleted nodes it pointed to.
    std::function<void(LRec*, int)> walk = [&](LRec* node, int depth) {
      nodes.emplace_back(node, depth);
      for (uint32_t n = 0; n < node->ItemCount(kKids); ++n) walk(node->Item(kKids, n), depth + 1);
    };
    walk(Root(), 0);
    const auto [node, depth] = nodes[pick(static_cast<uint32_t>(nodes.size()))];
    LRecRef ref(node);
    // Takes the optional leaf about one time in three when there is one, otherwise the leaf each
    // node has.
    LRecRef leaf(random() % 3 == 0 && node->GetNested(kOptLeaf) ? node->GetNested(kOptLeaf) : node->GetNested(kLeafRec));
    const uint32_t merge = random() % 2;
    // Small ranges make repeated values likely, which exercises edits without effect as well as
    // merges. Quarters from 0 to 1.5 are exact in a float, so no rounding disturbs the comparison.
    const int32_t number = static_cast<int32_t>(random() % 5);
    const float fraction = static_cast<float>(random() % 7) / 4.0f;
    const LStr text(std::string(random() % 3, static_cast<char>('a' + random() % 3)));
    // Needs the five array fields to be numbered consecutively from kI32s.
    const uint8_t field = static_cast<uint8_t>(kI32s + random() % 5);
    const uint32_t count = leaf->ItemCount(field);
    const uint32_t u32 = static_cast<uint32_t>(number);
    const uint8_t byte = static_cast<uint8_t>(number);
    // The edit receives an untyped pointer, so it must point to a value of the field's own item
    // type. Signed and unsigned integers can share one, as the numbers 0 to 4 have the same bits
    // in both.
    const void* item = field == kStrs ? static_cast<const void*>(&text)
                       : field == kBytes ? static_cast<const void*>(&byte)
                       : field == kFlts  ? static_cast<const void*>(&fraction)
                                         : static_cast<const void*>(&u32);
    switch (random() % 14) {
      case 0: ref.SetI32(&host, kNum, number, merge); break;
      case 1: ref.SetString(&host, kName, text, merge); break;
      case 2: leaf.SetU32(&host, kUns, u32, merge); break;
      case 3: leaf.SetU8(&host, kByte, byte, merge); break;
      case 4: leaf.SetFloat(&host, kFlt, fraction, merge); break;
      case 5: leaf.SetString(&host, kStr, text, merge); break;
      case 6: leaf.SetArrayItem(&host, field, pick(count), item, merge); break;
      // One more choice than there are items, because inserting at the count itself appends.
      case 7: leaf.InsertArrayItem(&host, field, pick(count + 1), item); break;
      case 8: leaf.RemoveArrayItem(&host, field, pick(count)); break;
      case 9: leaf.SetArrayUndo(&host, kI32s, kSomeInts, pick(5), merge); break;
      case 10:
        // Only nodes at depth 0 or 1 receive kids, and a new kid brings none, so the tree stays at
        // most two levels below the root.
        if (depth < 2) ref.InsertItem(&host, kKids, pick(node->ItemCount(kKids) + 1), MakeKid(number));
        break;
      case 11: ref.DeleteItem(&host, kKids, pick(node->ItemCount(kKids))); break;
      case 12: ref.MoveItem(&host, kKids, pick(node->ItemCount(kKids)), pick(node->ItemCount(kKids) + 1)); break;
      case 13: ref.SetNested(&host, kOptLeaf, random() % 2 ? NewLeaf() : nullptr); break;
    }
  }
  // Checked before any replay, so a broken link left by the edits is not mistaken for one left by
  // undo.
  ExpectSound(Root());
  const std::string end = Describe(Root());
  ASSERT_NE(start, end);
  size_t undone = 0;
  while (host.buffer.CanUndo()) {
    ASSERT_TRUE(host.buffer.Replay(false));
    ++undone;
  }
  // Merged edits and edits without effect keep the number of entries below 500; the bound makes
  // sure that enough was recorded for the run to mean something.
  EXPECT_GT(undone, 100u);
  EXPECT_EQ(Describe(Root()), start);
  ExpectSound(Root());
  while (host.buffer.CanRedo()) ASSERT_TRUE(host.buffer.Replay(true));
  EXPECT_EQ(Describe(Root()), end);
  ExpectSound(Root());
}

}  // namespace

}  // namespace rec_edit_test
