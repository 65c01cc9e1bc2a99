/*
 * Tests the record layer from schemas upwards: registration and lookup, creation with defaults,
 * list and array operations on LRec itself, then the notifier and the reset of an LRecRef. A
 * schema can be found once it has been constructed, so tests call the register functions before
 * they look one up. A notifier owns a root record; changes below it set its modified flag and
 * reach listeners registered as a context and function pair. Most notifier tests pass a vector as
 * context and compare what was collected there.
 */
#include "foundation/records/rec.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/prefs/app_settings.h"
#include "foundation/records/param_list.h"
#include "foundation/rec_registry.h"
#include "tests/support/rec_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace rec_test {

namespace {

using namespace rec_test;

// Schemas of their own, registered the way a library does it: function-local
// statics plus a Register call.
constexpr uint32_t kOther = FourCC("OTHR");
// Two schemas will carry the same class and type codes but different fields, so a lookup that
// picks the wrong one is a real difference and not just another address.
constexpr LRecField kPairFields[] = {RecI32Field(FourCC("LEFT"), 1), RecI32Field(FourCC("RGHT"), 2)};
constexpr LRecField kShadowFields[] = {RecI32Field(FourCC("XXXX"), 9)};

// The static is built on the first call and lives until the program ends. Construction registers
// it, so the order of first calls is the order of registration.
const LRecSchema& PairSchema() {
  static const LRecSchema schema(kOther, FourCC("PAIR"), kPairFields);
  return schema;
}
const LRecSchema& ShadowSchema() {  // same codes as PAIR, registered later
  static const LRecSchema schema(kOther, FourCC("PAIR"), kShadowFields);
  return schema;
}
// PAIR has to come first, as lookup returns the earlier of two schemas with equal codes. Further
// calls change nothing, since the statics already exist, and tests may call this in any order.
void RegisterOtherSchemas() {
  PairSchema();
  ShadowSchema();
}

// Addresses are compared, not codes, as the twins could not be told apart otherwise.
TEST(RecSchema, FindsEveryRegisteredSchemaAndTheEarlierOfTwins) {
  EXPECT_EQ(LRecSchema::Find(kOther, FourCC("NONE")), nullptr);
  RegisterRecTestSchemas();
  RegisterOtherSchemas();
  EXPECT_EQ(LRecSchema::Find(kClass, kLeaf), &LeafSchema());
  EXPECT_EQ(LRecSchema::Find(kClass, kNode), &NodeSchema());
  EXPECT_EQ(LRecSchema::Find(kOther, FourCC("PAIR")), &PairSchema());
  EXPECT_EQ(LRecSchema::Find(kLeaf, kClass), nullptr);  // class and type both count
  EXPECT_EQ(LRecSchema::FromId(LeafSchema().Id()), &LeafSchema());
  {
    // A local schema is registered by its constructor and must be taken out by its destructor;
    // otherwise the lookup after the block would return a pointer to a dead object.
    const LRecSchema passing(kOther, FourCC("TEMP"), kPairFields);
    EXPECT_EQ(LRecSchema::Find(kOther, FourCC("TEMP")), &passing);
  }
  EXPECT_EQ(LRecSchema::Find(kOther, FourCC("TEMP")), nullptr);
}

// One lookup per module: the registration call has to reach each of them, and a second schema with
// the same codes but another address would not pass.
TEST(RecSchema, TheFoundationRegistersTheSchemasOfAllItsModules) {
  RegisterFoundationSchemas();
  // Defined in separate translation units of the library.
  EXPECT_EQ(LRecSchema::Find(kParamClass, kParamListType), &ParamListSchema());
  EXPECT_EQ(LRecSchema::Find(kParamClass, kParamTableType), &ParamTableSchema());
  EXPECT_EQ(LRecSchema::Find(kSettingsClass, kSettingsType), &SettingsSchema());
}

// The result is a field index. A schema with simple fields only gives its field count, so PAIR
// with two integers gives 2, one past its last field.
TEST(RecSchema, KnowsWhereItsCompoundFieldsBegin) {
  EXPECT_EQ(LeafSchema().FirstCompound(), static_cast<uint32_t>(kI32s));
  EXPECT_EQ(NodeSchema().FirstCompound(), static_cast<uint32_t>(kLeafRec));
  EXPECT_EQ(PairSchema().FirstCompound(), 2u);
}

// Creating a node also creates its nested records and links them to it, except for optional ones,
// which stay null. No notifier holds this node, hence the null root owner.
TEST(Rec, CreationGivesEveryFieldItsDefault) {
  LRecPtr node = NewNode();
  ASSERT_TRUE(node);
  EXPECT_EQ(node->GetI32(kNum), 0);
  EXPECT_EQ(node->GetString(kName).View(), "");
  LRec* leaf = node->GetNested(kLeafRec);
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(leaf->Parent(), node.get());
  EXPECT_EQ(leaf->FieldInParent(), kLeafRec);
  EXPECT_EQ(leaf->IndexInParent(), 0);
  EXPECT_EQ(leaf->GetI32(kInt), -5);
  EXPECT_EQ(leaf->GetU32(kUns), 7u);
  EXPECT_EQ(leaf->GetU8(kByte), 1);
  EXPECT_EQ(leaf->GetFloat(kFlt), 1.5f);
  EXPECT_EQ(leaf->GetString(kStr).View(), "leaf");
  EXPECT_EQ(leaf->GetU32(kMemo), 42u);
  // An empty array has no storage at all, so its data pointer is null and callers have to go by
  // the count.
  for (uint8_t array : {kI32s, kU32s, kBytes, kFlts, kStrs}) {
    EXPECT_EQ(leaf->ItemCount(array), 0u);
    EXPECT_EQ(leaf->ItemData(array), nullptr);
  }
  EXPECT_EQ(node->GetNested(kOptLeaf), nullptr);  // optional: not made
  EXPECT_NE(node->GetNested(kMemoLeaf), nullptr);
  EXPECT_EQ(node->ItemCount(kKids), 0u);
  EXPECT_EQ(node->IndexInParent(), 0);
  EXPECT_EQ(node->RootOwner(), nullptr);
  // Reads of a field of another type or past the end give nothing.
  EXPECT_EQ(leaf->GetString(kInt).View(), "");
  EXPECT_EQ(leaf->GetI32(200), 0);
  EXPECT_EQ(node->Item(kKids, 0), nullptr);
}

// The sound first field does not help: one array field with an unknown subtype makes the whole
// schema impossible to instantiate.
constexpr LRecField kBadArrayFields[] = {
    RecI32Field(FourCC("GOOD"), 1),
    {FourCC("BAD "), LRecType::kArray, 0, 0, 5, 0, nullptr, 0, 0},  // subtype 5
};
// The field that cannot be resolved stands last, so creation fails when a text and a nested record
// already exist and have to be released.
constexpr LRecField kMissingNestedFields[] = {
    RecStringField(FourCC("TEXT"), "made first"),
    RecArrayField(FourCC("ARRY"), LRecSubtype::kString),
    RecNestedField(FourCC("LEAF"), kClass, kLeaf),
    RecNestedField(FourCC("GONE"), kClass, FourCC("MISS")),  // never registered
};
// The odd field sits between two normal ones to show that skipping it does not shift those after
// it: the last is still read at index 2.
constexpr LRecField kUnknownTypeFields[] = {
    RecI32Field(FourCC("ONE "), 1),
    {FourCC("ODD "), static_cast<LRecType>(9), 0, 0, 0, 77, nullptr, 0, 0},
    RecI32Field(FourCC("TWO "), 2),
};

// Any answer other than 0 to the created event refuses the new record. Other events get 0, so this
// answers nothing but the creation.
int32_t VetoEverything(LRecEvent event, LRec*, LRecChange*) { return event == LRecEvent::kCreated ? 1 : 0; }

// The test schemas are registered first so that the nested LEAF resolves and the missing type is
// the only reason for that failure. Each refusal shows up as a null pointer, as does a null
// schema.
TEST(Rec, CreationFailsCleanlyForSchemasThatCannotBeBuilt) {
  RegisterRecTestSchemas();
  const LRecSchema bad_array(kOther, FourCC("BADA"), kBadArrayFields);
  const LRecSchema missing(kOther, FourCC("MISN"), kMissingNestedFields);
  const LRecSchema vetoed(kOther, FourCC("VETO"), kPairFields, &VetoEverything);
  EXPECT_FALSE(bad_array.IsInstantiable());
  EXPECT_EQ(LRec::Create(&bad_array), nullptr);
  EXPECT_EQ(LRec::Create(&missing), nullptr);  // the string, array and LEAF made before are freed (ASan)
  EXPECT_EQ(LRec::Create(&vetoed), nullptr);
  EXPECT_EQ(LRec::Create(nullptr), nullptr);

  // A field of an unknown type has an empty slot and is skipped.
  const LRecSchema odd(kOther, FourCC("ODDT"), kUnknownTypeFields);
  // Declared after its schema and so destroyed before it, which matters because a record refers to
  // its schema.
  LRecPtr record = LRec::Create(&odd);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->GetI32(2), 2);
  EXPECT_EQ(record->Slot(1), 0u);
}

// The raw pointers stay usable because the list owns the records and moves only their positions.
// After five appends and one insertion at 2 the order is 0, 1, middle, 2, 3, 4, and each index
// must agree with its place.
TEST(Rec, ListIndexesFollowInsertionsRemovalsAndMoves) {
  LRecPtr node = NewNode();
  std::vector<LRec*> kids;
  for (int i = 0; i < 5; ++i) {
    LRecPtr kid = NewNode();
    kids.push_back(kid.get());
    ASSERT_TRUE(node->InsertItemRaw(kKids, 99, std::move(kid)));  // past the end: appended
  }
  LRecPtr inserted = NewNode();
  LRec* middle = inserted.get();
  ASSERT_TRUE(node->InsertItemRaw(kKids, 2, std::move(inserted)));
  ASSERT_EQ(node->ItemCount(kKids), 6u);
  EXPECT_EQ(node->Item(kKids, 2), middle);
  for (uint32_t n = 0; n < 6; ++n) {
    EXPECT_EQ(node->Item(kKids, n)->ListIndex(), static_cast<int32_t>(n));
    EXPECT_EQ(node->Item(kKids, n)->IndexInParent(), static_cast<int32_t>(n));
  }
  // Here the target is the final index: 0 to 4 ends at 4. MoveItem of LRecRef counts differently,
  // there 0 to 3 ends at 2. The order is now 1, middle, 2, 3, 0, 4.
  node->MoveItemRaw(kKids, 0, 4);
  EXPECT_EQ(node->Item(kKids, 4), kids[0]);
  // Taking an item hands ownership to the caller and clears its parent and index. The items behind
  // it move up and must be numbered anew.
  LRecPtr taken = node->TakeItemRaw(kKids, 1);
  EXPECT_EQ(taken->Parent(), nullptr);
  EXPECT_EQ(taken->ListIndex(), -1);
  for (uint32_t n = 0; n < node->ItemCount(kKids); ++n) {
    EXPECT_EQ(node->Item(kKids, n)->ListIndex(), static_cast<int32_t>(n));
  }
  node->ClearListRaw(kKids);
  EXPECT_EQ(node->ItemCount(kKids), 0u);
}

// Item 1 is overwritten with the first number, turning {3, -1, 4} into {3, 3, 4}; index 3 equals
// the count and is ignored. The strings go from {a, b} to {a, b, b} and, without the first, to {b,
// b}. Asking for integers as the unsigned subtype yields nothing instead of reinterpreting them.
TEST(Rec, ArraysAreSetWholeOrItemByItem) {
  LRecPtr leaf = NewLeaf();
  const int32_t numbers[] = {3, -1, 4};
  ASSERT_TRUE(leaf->SetArray(kI32s, numbers, 3));
  leaf->SetItemRaw(kI32s, &numbers[0], 1);
  leaf->SetItemRaw(kI32s, &numbers[0], 3);  // outside: nothing
  EXPECT_EQ(std::vector<int32_t>(leaf->I32Items(kI32s).begin(), leaf->I32Items(kI32s).end()),
            (std::vector<int32_t>{3, 3, 4}));
  const LStr texts[] = {"a", "b"};
  ASSERT_TRUE(leaf->SetArray(kStrs, texts, 2));
  ASSERT_TRUE(leaf->InsertArrayItemRaw(kStrs, 1, &texts[1]));
  leaf->RemoveArrayItemRaw(kStrs, 0);
  ASSERT_EQ(leaf->ItemCount(kStrs), 2u);
  EXPECT_EQ(leaf->StringItems(kStrs)[0].View(), "b");
  EXPECT_TRUE(leaf->U32Items(kI32s).empty());  // asked as the wrong subtype
}

// Inserting at the front reverses the order, so each insertion shifts the texts already there and
// the last one, "9", comes first. Removing index 0 leaves "8" in front; index 50 is outside and
// removes nothing, so nine remain.
TEST(StrArray, GrowsAndShrinksKeepingItsTexts) {
  LStrArray array;
  ASSERT_TRUE(array.Init(0));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(array.Insert(0, LStr(std::to_string(i))));
  EXPECT_EQ(array.Count(), 10u);
  EXPECT_GE(array.Capacity(), 10u);
  EXPECT_EQ(array[0].View(), "9");
  array.RemoveAt(0);
  array.RemoveAt(50);
  EXPECT_EQ(array[0].View(), "8");
  EXPECT_EQ(array.Count(), 9u);
  array.Clear();
  EXPECT_EQ(array.Count(), 0u);
}

// ---- Announcements -----------------------------------------------------------

struct Heard {
  LRecChangeKind kind;
  // Kept for comparing addresses only: after a notifier is destroyed the record is gone and must
  // not be read.
  LRec* record;
  uint8_t field;
  int32_t item;
  int32_t extra;
};

// Copies the values out, as the change belongs to the notifier's call. The context has to be the
// vector given to AddListener, and it must live until the listener is removed or the notifier is
// gone.
void Record(void* context, LRecChange& change) {
  static_cast<std::vector<Heard>*>(context)->push_back(
      {change.kind, change.record, change.field, change.item, change.extra});
}

// Two questions are kept apart: whether a change counts as a modification and whether listeners
// hear of it. A memory-only field is announced without modifying, and so is anything below a
// memory-only nested record; a quiet field modifies without being announced.
TEST(RecNotifier, ModifiedFollowsTaggedFieldsAndQuietFieldsAreNotAnnounced) {
  CRecNotifier notifier(NewNode());
  std::vector<Heard> heard;
  notifier.AddListener(&heard, &Record);
  LRec* root = notifier.Root();
  EXPECT_EQ(root->RootOwner(), &notifier);
  EXPECT_EQ(root->Owner(), &notifier);

  struct Case {
    const char* what;
    LRec* record;
    uint8_t field;
    bool modifies;
    bool announced;
  };
  const Case cases[] = {
      {"memory-only field", root->GetNested(kLeafRec), kMemo, false, true},
      {"field under a memory-only nested record", root->GetNested(kMemoLeaf), kInt, false, true},
      {"quiet field", root, kQuiet, true, false},
      {"tagged field of a nested record", root->GetNested(kLeafRec), kInt, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    notifier.SetModified(false);
    // The counter keeps running from case to case, so each is measured against its value just
    // before the announcement.
    const uint32_t count = notifier.ChangeCount();
    heard.clear();
    // Announced directly, with no value changed, so only the notifier's handling of the field is
    // measured.
    c.record->Announce(nullptr, LRecChangeKind::kValue, c.field, 0, 0);
    EXPECT_EQ(notifier.Modified(), c.modifies);
    EXPECT_EQ(notifier.ChangeCount(), count + (c.modifies ? 1 : 0));
    EXPECT_EQ(heard.size(), c.announced ? 1u : 0u);
  }
  // Through an edit too.
  heard.clear();
  notifier.SetModified(false);
  // The same rules through a real edit. The later edit of the quiet field sets the modified flag
  // but leaves the list at one entry.
  LRecRef(root->GetNested(kMemoLeaf)).SetI32(nullptr, kInt, 99);
  EXPECT_FALSE(notifier.Modified());
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].item, 0);
  EXPECT_EQ(heard[0].extra, 0);
  LRecRef(root).SetI32(nullptr, kQuiet, 5);
  EXPECT_TRUE(notifier.Modified());
  EXPECT_EQ(heard.size(), 1u);
  // Necessary because the vector was declared after the notifier and dies first, while the
  // notifier still announces detaches when it is destroyed.
  notifier.RemoveListener(&heard, &Record);
}

// Globals, because a schema callback receives no context of its own. A test sets both before it
// relies on them.
int32_t g_announce_answer = 0;
int g_announce_calls = 0;
// The chosen answer is given for announcements only. Other events get 0, so a 1 meant to hold back
// changes cannot also refuse the creation of the record.
int32_t CountAnnouncements(LRecEvent event, LRec*, LRecChange* change) {
  if (event == LRecEvent::kAnnounce && change) ++g_announce_calls;
  return event == LRecEvent::kAnnounce ? g_announce_answer : 0;
}

constexpr LRecField kGateFields[] = {RecI32Field(FourCC("VALU"), 0)};

// With the answer 1 the callback is asked once, the listener hears nothing, and yet the notifier
// counts as modified: the callback holds back the announcement, not the modification. With 0 the
// next edit gets through. The schema is declared before the notifier, so it outlives the record
// built from it.
TEST(RecNotifier, RootSchemaCallbackCanKeepChangesFromListeners) {
  const LRecSchema gate(kOther, FourCC("GATE"), kGateFields, &CountAnnouncements);
  std::vector<Heard> heard;  // outlives the notifier, which announces its last detach
  CRecNotifier notifier(LRec::Create(&gate));
  notifier.AddListener(&heard, &Record);
  g_announce_calls = 0;
  g_announce_answer = 1;
  LRecRef(notifier.Root()).SetI32(nullptr, 0, 3);
  EXPECT_EQ(g_announce_calls, 1);
  EXPECT_TRUE(heard.empty());
  EXPECT_TRUE(notifier.Modified());
  g_announce_answer = 0;
  LRecRef(notifier.Root()).SetI32(nullptr, 0, 4);
  EXPECT_EQ(heard.size(), 1u);
}

// Unregisters itself from inside its first call, while the notifier is still going through its
// listeners. Context and function must be the same pair that was added, or nothing would match.
struct SelfRemover {
  CRecNotifier* notifier;
  int calls = 0;
  static void Hear(void* context, LRecChange&) {
    auto* self = static_cast<SelfRemover*>(context);
    ++self->calls;
    self->notifier->RemoveListener(self, &SelfRemover::Hear);
  }
};

// The order of registration is the point. When the first listener leaves, the second may move into
// its place, and a plain walk by index would step over it. It must hear both edits, the first
// listener only one.
TEST(RecNotifier, AListenerMayRemoveItselfWhileBeingCalled) {
  std::vector<Heard> heard;
  CRecNotifier notifier(NewNode());
  SelfRemover first{&notifier};
  notifier.AddListener(&first, &SelfRemover::Hear);
  notifier.AddListener(&heard, &Record);
  LRecRef(notifier.Root()).SetI32(nullptr, kNum, 1);
  LRecRef(notifier.Root()).SetI32(nullptr, kNum, 2);
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(heard.size(), 2u);  // the second listener was not skipped
}

// The listener is added after the kid, so the list holds detaches only. The expected pointers are
// collected while the records exist and are compared as addresses once the block has destroyed
// them. Children come before the record that holds them.
TEST(RecNotifier, DestructionAnnouncesDetachDeepestFirst) {
  std::vector<Heard> heard;
  std::vector<LRec*> expected;
  {
    CRecNotifier notifier(NewNode());
    LRec* root = notifier.Root();
    LRecPtr kid = NewNode();
    LRec* kid_leaf = kid->GetNested(kLeafRec);
    LRec* kid_memo = kid->GetNested(kMemoLeaf);
    LRec* kid_raw = kid.get();
    ASSERT_TRUE(root->InsertItemRaw(kKids, 0, std::move(kid)));
    // Fields last to first: list items (each child's own fields last to first),
    // then the nested records, the record itself last.
    expected = {kid_memo, kid_leaf, kid_raw, root->GetNested(kMemoLeaf), root->GetNested(kLeafRec), root};
    notifier.AddListener(&heard, &Record);
  }
  ASSERT_EQ(heard.size(), expected.size());
  for (size_t i = 0; i < heard.size(); ++i) {
    EXPECT_EQ(heard[i].kind, LRecChangeKind::kDetach);
    EXPECT_EQ(heard[i].record, expected[i]) << i;
  }
}

// The change arrives by reference, so a listener can write into it. Before an insertion its item
// is the intended index, and the insertion uses what the listeners leave there.
struct Redirect {
  int32_t to;
  static void Hear(void* context, LRecChange& change) {
    if (change.kind == LRecChangeKind::kWillInsert) change.item = static_cast<Redirect*>(context)->to;
  }
};

// Index 3 is asked for and 0 is where the kid ends up, both in the list and in the final
// announcement. The first three kids are added before the listeners, so only the last insertion is
// collected. The number of attaches depends on the records inside the new node, hence a lower
// bound and checks from both ends.
TEST(RecNotifier, ListenersMayRedirectAnInsertion) {
  Redirect redirect{0};
  std::vector<Heard> heard;
  CRecNotifier notifier(NewNode());
  LRecRef root(notifier.Root());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(root.InsertItem(nullptr, kKids, 9, NewNode()));
  notifier.AddListener(&redirect, &Redirect::Hear);
  notifier.AddListener(&heard, &Record);
  LRecPtr kid = NewNode();
  LRec* raw = kid.get();
  ASSERT_TRUE(root.InsertItem(nullptr, kKids, 3, std::move(kid)));
  EXPECT_EQ(root->Item(kKids, 0), raw);
  // Will-insert, attach for the new subtree (parents first), then the insertion.
  ASSERT_GE(heard.size(), 3u);
  EXPECT_EQ(heard.front().kind, LRecChangeKind::kWillInsert);
  EXPECT_EQ(heard[1].kind, LRecChangeKind::kAttach);
  EXPECT_EQ(heard[1].record, raw);
  EXPECT_EQ(heard[1].extra, 0);
  EXPECT_EQ(heard.back().kind, LRecChangeKind::kInsert);
  EXPECT_EQ(heard.back().item, 0);
  EXPECT_EQ(heard.back().extra, -1);
}

// Without a parent the codes decide. A field that names its own schema overrides them, so PAIR
// asked for under the kids gives the node schema; a field that takes any schema lets the codes
// decide again.
TEST(RecNotifier, DefaultSchemaChoiceFollowsTheFieldUnlessItTakesAnySchema) {
  RegisterOtherSchemas();
  CRecNotifier notifier(NewNode());
  LRec* root = notifier.Root();
  EXPECT_EQ(notifier.SchemaFor(kOther, FourCC("PAIR"), nullptr, 0), &PairSchema());
  EXPECT_EQ(notifier.SchemaFor(kOther, FourCC("PAIR"), root, kKids), &NodeSchema());
  EXPECT_EQ(notifier.SchemaFor(kOther, FourCC("PAIR"), root, kAny), &PairSchema());
}

// A nested record is reset in place, so the leaf pointer stays valid and can be checked
// afterwards. The optional leaf and the list items are removed instead. The memory-only value
// keeps its 11 while its neighbours return to their defaults, and a reference to no record accepts
// the call.
TEST(RecRef, ResetRestoresTaggedFieldsAndKeepsMemoryOnlyOnes) {
  LRecPtr node = NewNode();
  LRec* leaf = node->GetNested(kLeafRec);
  LRecRef(leaf).SetI32(nullptr, kInt, 10);
  LRecRef(leaf).SetU32(nullptr, kMemo, 11);
  LRecRef(leaf).SetString(nullptr, kStr, "changed");
  const uint8_t bytes[] = {1, 2};
  LRecRef(leaf).SetArrayUndo(nullptr, kBytes, bytes, 2);
  LRecRef(node.get()).SetNested(nullptr, kOptLeaf, NewLeaf());
  ASSERT_TRUE(LRecRef(node.get()).InsertItem(nullptr, kKids, 0, NewNode()));
  LRecRef(node.get()).Reset();
  EXPECT_EQ(node->GetNested(kLeafRec), leaf);  // reset in place
  EXPECT_EQ(leaf->GetI32(kInt), -5);
  EXPECT_EQ(leaf->GetU32(kMemo), 11u);
  EXPECT_EQ(leaf->GetString(kStr).View(), "leaf");
  EXPECT_EQ(leaf->ItemCount(kBytes), 0u);
  EXPECT_EQ(node->GetNested(kOptLeaf), nullptr);
  EXPECT_EQ(node->ItemCount(kKids), 0u);
  LRecRef(nullptr).Reset();  // nothing
}

}  // namespace

}  // namespace rec_test
