/*
 * Checks that records survive the trip to chunk bytes and back, and that damaged, foreign, vetoed
 * or too deep data is met in a defined way. Records built by helpers such as Gold() go out through
 * ChunkOf() and are compared with bytes laid out by hand; hand-made bytes go in through the LRec
 * readers and are compared field by field. Schemas are looked up by class and type code, so the
 * schemas a test reads with must exist before its read starts. Callbacks here are mostly plain
 * functions and report through globals, which each test sets before use. The last tests cover
 * payloads and scrap items.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/log.h"
#include "foundation/records/chunk_format.h"
#include "foundation/records/chunk_payload.h"
#include "foundation/four_cc.h"
#include "foundation/records/rec.h"
#include "foundation/files/stream.h"
#include "tests/support/rec_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace rec_chunk_test {

namespace {

using Bytes = std::vector<uint8_t>;

using namespace chunk_test;

// Registers the schemas on each call, so a test may build items before doing any setup of its own.
LRecPtr Item(uint8_t flag) {
  RegisterChunkTestSchemas();
  LRecPtr item = LRec::Create(&ItemSchema());
  LRecRef(item.get()).SetU8(nullptr, 0, flag);
  return item;
}

// Fills the fields of the GOLD schema with values that each show one rule of the format, and
// leaves kOptn unset so that the writer has an empty optional field to pass over. A changed value
// here needs the same change in kGoldBytes and in the seed file.
LRecPtr Gold() {
  RegisterChunkTestSchemas();
  LRecPtr gold = LRec::Create(&GoldSchema());
  LRecRef ref(gold.get());
  ref.SetI32(nullptr, kSint, -2);
  ref.SetU32(nullptr, kUint, 0x01020304);
  // Memory-only: the value is in the record but must not show up in the written bytes.
  ref.SetU32(nullptr, kMemo, 1234);
  ref.SetU8(nullptr, kByte, 7);
  ref.SetFloat(nullptr, kFlot, 2.5f);
  ref.SetString(nullptr, kText, "hi");
  const int32_t i32s[] = {-1};
  const uint32_t u32s[] = {5};
  const uint8_t bytes[] = {1, 2, 3};
  // The second value is too small for the two decimals an array float gets, so it goes out as "0",
  // with no minus sign left.
  const float floats[] = {3.0f, -0.0001f};
  // The empty text still takes one byte, its NUL, so the count of two can be told from the data.
  const LStr texts[] = {"a", ""};
  ref.SetArrayUndo(nullptr, kAi32, i32s, 1);
  ref.SetArrayUndo(nullptr, kAu32, u32s, 1);
  ref.SetArrayUndo(nullptr, kAu8, bytes, 3);
  ref.SetArrayUndo(nullptr, kAflt, floats, 2);
  ref.SetArrayUndo(nullptr, kAstr, texts, 2);
  // A plain nested field already has its record after Create, so the flag is set in place and
  // nothing is attached.
  LRecRef(gold->GetNested(kItem)).SetU8(nullptr, 0, 1);
  ref.InsertItem(nullptr, kList, 0, Item(2));
  // A null item keeps its place in the list and is written as a YUND chunk, so the list still
  // counts two items when read back.
  ref.InsertItem(nullptr, kList, 1, nullptr);
  return gold;
}

// The chunk form of Gold(), written out by hand. The seed
// tests/fuzz/corpus/rec_reader/gold holds the same bytes (written by
// LRec::WriteChunkTop from Gold()); a test below keeps the two equal.
const Bytes kGoldBytes = {
    'Q', 'C', 'H', 'K', 0x00, 0x00, 0x00, 0xBC,  // record chunk: the class, 188 bytes
    'G', 'O', 'L', 'D',                          // type
    'U', 'D', 'P', 'R', 0x00, 0x00, 0x00, 0x10,  // scalars, 16 bytes (the memory-only field is left out)
    0xFF, 0xFF, 0xFF, 0xFE,                      // SINT -2
    0x01, 0x02, 0x03, 0x04,                      // UINT
    0x07,                                        // BYTE
    '2', '.', '5', 0x00,                         // FLOT as text, precision 3, trimmed
    'h', 'i', 0x00,                              // TEXT
    'U', 'D', 'P', 'A', 0x00, 0x00, 0x00, 0x08,  // array
    'A', 'I', '3', '2', 0xFF, 0xFF, 0xFF, 0xFF,  // -1
    'U', 'D', 'P', 'A', 0x00, 0x00, 0x00, 0x08,
    'A', 'U', '3', '2', 0x00, 0x00, 0x00, 0x05,
    'U', 'D', 'P', 'A', 0x00, 0x00, 0x00, 0x07,
    'A', 'U', '8', ' ', 0x01, 0x02, 0x03, 0x00,  // three bytes and the pad
    'U', 'D', 'P', 'A', 0x00, 0x00, 0x00, 0x08,
    'A', 'F', 'L', 'T', '3', 0x00, '0', 0x00,    // 3.0 is "3", -0.0001 at 2 decimals is "0"
    'U', 'D', 'P', 'A', 0x00, 0x00, 0x00, 0x07,
    'A', 'S', 'T', 'R', 'a', 0x00, 0x00, 0x00,   // "a", "" and the pad
    'U', 'D', 'U', 'D', 0x00, 0x00, 0x00, 0x1A,  // nested record, 26 bytes
    'I', 'T', 'E', 'M',                          // the field's tag
    'Q', 'C', 'H', 'K', 0x00, 0x00, 0x00, 0x0E,  // its record chunk
    'I', 'T', 'E', 'M',
    'U', 'D', 'P', 'R', 0x00, 0x00, 0x00, 0x01, 0x01, 0x00,  // FLAG 1 and the pad
    // OPTN holds no record: no chunk.
    'U', 'D', 'A', 'R', 0x00, 0x00, 0x00, 0x26,  // list, 38 bytes
    'L', 'I', 'S', 'T',
    'Q', 'C', 'H', 'K', 0x00, 0x00, 0x00, 0x0E,
    'I', 'T', 'E', 'M',
    'U', 'D', 'P', 'R', 0x00, 0x00, 0x00, 0x01, 0x02, 0x00,
    'Y', 'U', 'N', 'D', 0x00, 0x00, 0x00, 0x04,  // a null item
    'U', 'D', 'N', 'L',
};

// Gives fill a stream over a fresh buffer and returns what was written. The stream must be closed
// and gone before the buffer is copied out.
template <typename Fill>
Bytes Written(Fill fill) {
  LGrowBuffer<uint8_t> buffer;
  {
    LMemStrm stream(buffer);
    fill(stream);
    // Write errors surface here, so a fill function need not check its own calls.
    EXPECT_EQ(stream.Close(), 0u);
  }
  // Capacity() serves as the length of the data, which holds because the buffer is exactly as long
  // as what was written once the stream is closed.
  return Bytes(buffer.Data(), buffer.Data() + buffer.Capacity());
}

// A chunk's length leaves out its own pad byte but counts those of its children. An ITEM record
// shows it: type 4, UDPR header 8, flag 1 and pad 1 make 14, while the UDPR chunk itself says 1.
Bytes ChunkOf(const LRec* record) {
  return Written([&](LStrm& stream) { LRec::WriteChunkTop(stream, record); });
}

std::string Describe(const LRec* record) { return rec_test::Describe(record); }

// Number texts must not follow a locale whose decimal mark is a comma.
class GermanNumbers {
 public:
  // The old name is copied into a string first, because the text setlocale returns may be
  // overwritten by the next call. Where the system lacks the German locale, setlocale changes
  // nothing and the test runs under the old one.
  GermanNumbers() : m_old(std::setlocale(LC_NUMERIC, nullptr)) { std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); }
  // The locale belongs to the whole process, so it is put back for the tests that follow.
  ~GermanNumbers() { std::setlocale(LC_NUMERIC, m_old.c_str()); }

 private:
  std::string m_old;
};

TEST(RecChunk, WritesTheGoldenBytesUnderAnyLocale) {
  GermanNumbers german;
  LRecPtr gold = Gold();
  EXPECT_EQ(ChunkOf(gold.get()), kGoldBytes);
  // A null record at the top is written the same way as a null list item: a chunk of its own with
  // a four-byte marker.
  EXPECT_EQ(ChunkOf(nullptr), (Bytes{'Y', 'U', 'N', 'D', 0, 0, 0, 4, 'U', 'D', 'N', 'L'}));
}

TEST(RecChunk, TheGoldenSeedFileHoldsTheGoldenBytes) {
  const char* source = std::getenv("QUORVANE_SOURCE_DIR");
  // Without the variable there is no path to look in, so the test is skipped rather than failed.
  if (!source) GTEST_SKIP() << "run through CTest, which names the source folder";
  std::ifstream file(std::string(source) + "/tests/fuzz/corpus/rec_reader/gold", std::ios::binary);
  // The extra parentheses around the first iterator keep the line from being parsed as a function
  // declaration. A file that cannot be opened yields no bytes, and the comparison below then
  // fails.
  const Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, kGoldBytes);
}

TEST(RecChunk, ReadsTheGoldenBytesBack) {
  GermanNumbers german;
  LRecPtr read = LRec::ReadFromBytes(kGoldBytes);
  ASSERT_TRUE(read);
  // The expected record is Gold() edited at the two places where the bytes cannot carry the value:
  // the memory-only field and the rounded float.
  LRecPtr gold = Gold();
  LRecRef(gold.get()).SetU32(nullptr, kMemo, 99);  // never written: the new record keeps its default
  const float rounded = 0.0f;                       // -0.0001 went out at 2 decimals
  LRecRef(gold.get()).SetArrayItem(nullptr, kAflt, 1, &rounded);
  EXPECT_EQ(Describe(read.get()), Describe(gold.get()));
  EXPECT_EQ(read->GetFloat(kFlot), 2.5f);
  EXPECT_EQ(read->FloatItems(kAflt)[1], 0.0f);
  EXPECT_EQ(read->Item(kList, 1), nullptr);
}

TEST(RecChunk, RecordsWithoutScalarsOrTagsWriteLittle) {
  RegisterChunkTestSchemas();
  LRecPtr bare = LRec::Create(&BareSchema());
  // The length 4 covers the type alone: a record with no scalars gets no empty UDPR chunk.
  EXPECT_EQ(ChunkOf(bare.get()), (Bytes{'Q', 'C', 'H', 'K', 0, 0, 0, 4, 'B', 'A', 'R', 'E'}));
  LRecPtr mute = LRec::Create(&MuteSchema());
  EXPECT_EQ(ChunkOf(mute.get()), (Bytes{'Q', 'C', 'H', 'K', 0, 0, 0, 4, 'M', 'U', 'T', 'E'}));
}

TEST(RecChunk, FieldsTheDataDoesNotNameComeOutAtTheirDefaults) {
  LRecPtr gold = Gold();
  // Gives the optional field a record, so that the read has something to clear; Gold() leaves it
  // null.
  LRecRef(gold.get()).SetNested(nullptr, kOptn, Item(9));
  // Data with no compound chunks at all: arrays empty, the optional nested
  // record null, the plain one fresh, the list empty; memory-only kept.
  RegisterChunkTestSchemas();
  LRecPtr scalars_only = LRec::Create(&GoldSchema());
  LRecRef(scalars_only.get()).SetString(nullptr, kText, "only");
  const Bytes bytes = ChunkOf(scalars_only.get());
  LMemStrm stream(bytes);
  LChunkReader chunk(stream);
  uint32_t type = 0;
  // The caller takes the four type bytes off the chunk first. ReadChunk starts behind them, and
  // would otherwise take the type for the start of a field chunk.
  ASSERT_TRUE(chunk.GetU32(type));
  ASSERT_TRUE(LRec::ReadChunk(chunk, gold.get()));
  EXPECT_EQ(gold->GetString(kText).View(), "only");
  EXPECT_EQ(gold->GetI32(kSint), 0);
  // Reading in place leaves a memory-only field as it was, unlike reading into a new record, which
  // starts from the default.
  EXPECT_EQ(gold->GetU32(kMemo), 1234u);
  EXPECT_EQ(gold->ItemCount(kAu8), 0u);
  EXPECT_EQ(gold->GetNested(kOptn), nullptr);
  // A plain nested field is never null: its record stays, with the flag back from 1 to 0.
  ASSERT_NE(gold->GetNested(kItem), nullptr);
  EXPECT_EQ(gold->GetNested(kItem)->GetU8(0), 0);
  EXPECT_EQ(gold->ItemCount(kList), 0u);
}

TEST(RecChunk, TruncatedScalarsLeaveTheRestAtTheirDefaults) {
  // The lengths agree with each other: 18 is type 4, header 8 and 6 bytes of scalars. Only the
  // scalar list is short, so the chunks are well formed and the read succeeds.
  const Bytes kShort = {
      'Q', 'C', 'H', 'K', 0x00, 0x00, 0x00, 0x12,
      'G', 'O', 'L', 'D',
      'U', 'D', 'P', 'R', 0x00, 0x00, 0x00, 0x06,
      0x00, 0x00, 0x00, 0x03,  // SINT 3
      0x00, 0x00,              // half of UINT
  };
  LRecPtr read = LRec::ReadFromBytes(kShort);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->GetI32(kSint), 3);
  EXPECT_EQ(read->GetU32(kUint), 0u);
  // The fields behind the cut take their defaults too, though the data never reached them.
  EXPECT_EQ(read->GetString(kText).View(), "default");
}

// ---- Older and newer schemas ----------------------------------------------------

constexpr uint32_t kVersClass = FourCC("QVER");
// Scalars are packed without tags and so match by position: AAAA is bytes 0 to 3 and BBBB bytes 4
// to 7 under both schemas.
constexpr LRecField kOldFields[] = {
    RecI32Field(FourCC("AAAA"), 1),
    RecI32Field(FourCC("BBBB"), 2),
    RecListField(FourCC("LIST"), kClass, FourCC("ITEM")),
};
// New scalars have to follow the old ones, since one placed ahead would shift the values after it.
// Arrays and lists carry their tag in the data, so EEEE may stand before LIST, although LIST moves
// from field 2 to field 5.
constexpr LRecField kNewFields[] = {
    RecI32Field(FourCC("AAAA"), 1),
    RecI32Field(FourCC("BBBB"), 2),
    RecI32Field(FourCC("CCCC"), 33),
    RecStringField(FourCC("DDDD"), "new"),
    RecArrayField(FourCC("EEEE"), LRecSubtype::kU32),
    RecListField(FourCC("LIST"), kClass, FourCC("ITEM")),
};

// The schema Choose returns for VERS; set it before each read that passes Choose.
const LRecSchema* g_chosen = nullptr;
// Steps in for VERS alone. The ITEM records inside the list still come from the registered
// schemas.
const LRecSchema* Choose(void*, uint32_t class_code, uint32_t type_code) {
  return type_code == FourCC("VERS") ? g_chosen : LRecSchema::Find(class_code, type_code);
}

TEST(RecChunk, OlderAndNewerSchemasReadEachOthersData) {
  RegisterChunkTestSchemas();
  // Both schemas have the same class and type, so the codes in the data cannot tell them apart;
  // Choose decides which one a read uses.
  const LRecSchema old_schema(kVersClass, FourCC("VERS"), kOldFields);
  const LRecSchema new_schema(kVersClass, FourCC("VERS"), kNewFields);

  LRecPtr old_record = LRec::Create(&old_schema);
  LRecRef(old_record.get()).SetI32(nullptr, 0, 10);
  LRecRef(old_record.get()).SetI32(nullptr, 1, 20);
  LRecRef(old_record.get()).InsertItem(nullptr, 2, 0, Item(4));
  const Bytes old_bytes = ChunkOf(old_record.get());

  LRecPtr new_record = LRec::Create(&new_schema);
  LRecRef ref(new_record.get());
  ref.SetI32(nullptr, 0, 11);
  ref.SetI32(nullptr, 1, 21);
  ref.SetI32(nullptr, 2, 31);
  ref.SetString(nullptr, 3, "newer");
  const uint32_t extra[] = {8, 9};
  ref.SetArrayUndo(nullptr, 4, extra, 2);
  ref.InsertItem(nullptr, 5, 0, Item(6));
  const Bytes new_bytes = ChunkOf(new_record.get());

  g_chosen = &new_schema;
  LMemStrm old_stream(old_bytes);
  LRecPtr as_new = LRec::ReadFromStream(old_stream, nullptr, &Choose);
  ASSERT_TRUE(as_new);
  EXPECT_EQ(as_new->GetI32(0), 10);
  EXPECT_EQ(as_new->GetI32(1), 20);
  EXPECT_EQ(as_new->GetI32(2), 33);  // trailing scalars the old data lacks: defaults
  EXPECT_EQ(as_new->GetString(3).View(), "new");
  EXPECT_EQ(as_new->ItemCount(4), 0u);
  ASSERT_EQ(as_new->ItemCount(5), 1u);
  EXPECT_EQ(as_new->Item(5, 0)->GetU8(0), 4);

  // Now the data knows more than the schema. Its scalars take 18 bytes, three integers and "newer"
  // with its NUL; the old schema uses the first 8 and passes over the other 10.
  g_chosen = &old_schema;
  LMemStrm new_stream(new_bytes);
  LRecPtr as_old = LRec::ReadFromStream(new_stream, nullptr, &Choose);
  ASSERT_TRUE(as_old);
  EXPECT_EQ(as_old->GetI32(0), 11);
  EXPECT_EQ(as_old->GetI32(1), 21);  // the extra scalars and the unknown array are ignored
  ASSERT_EQ(as_old->ItemCount(2), 1u);
  EXPECT_EQ(as_old->Item(2, 0)->GetU8(0), 6);
  // What the old schema does not know is still consumed, so a record that followed in the stream
  // would be found at the right place.
  EXPECT_EQ(new_stream.Pos(), new_bytes.size());
}

TEST(RecChunk, UnknownListItemsAreSkippedOrKeptAsNull) {
  // This local kList is the data and hides the field number of that name. Each list chunk is 16
  // bytes, the field's tag and a 12-byte item, so the whole comes to 4 + 24 + 24 = 52, or 0x34.
  const Bytes kList = {
      'Q', 'T', 'S', 'T', 0x00, 0x00, 0x00, 0x34,
      'N', 'O', 'D', 'E',
      'U', 'D', 'A', 'R', 0x00, 0x00, 0x00, 0x10,
      'K', 'I', 'D', 'S',
      'Z', 'Z', 'Z', 'Z', 0x00, 0x00, 0x00, 0x04, 'Z', 'Z', 'Z', 'Z',  // not registered
      'U', 'D', 'A', 'R', 0x00, 0x00, 0x00, 0x10,
      'A', 'N', 'Y', ' ',
      'Z', 'Z', 'Z', 'Z', 0x00, 0x00, 0x00, 0x04, 'Z', 'Z', 'Z', 'Z',
  };
  rec_test::RegisterRecTestSchemas();
  LRecPtr node = LRec::ReadFromBytes(kList);
  ASSERT_TRUE(node);
  EXPECT_EQ(node->ItemCount(rec_test::kKids), 0u);  // a plain list skips it
  ASSERT_EQ(node->ItemCount(rec_test::kAny), 1u);   // an optional list keeps a null item
  EXPECT_EQ(node->Item(rec_test::kAny, 0), nullptr);
}

std::vector<LRecChangeKind> g_kinds;
// Keeps only the kind of each change, in the order heard; the test counts them.
void HearKind(void*, LRecChange& change) { g_kinds.push_back(change.kind); }

TEST(RecChunk, ReadingIntoADocumentKeepsMatchingItemsInPlace) {
  RegisterChunkTestSchemas();
  CRecNotifier notifier(LRec::ReadFromBytes(kGoldBytes));  // floats already as the text holds them
  LRec* root = notifier.Root();
  // The bytes do not hold this field, so it is set after the read, to be found untouched at the
  // end.
  LRecRef(root).SetU32(nullptr, kMemo, 1234);
  // These pointers are kept to compare identity: a read that replaced the records would give equal
  // values but other addresses.
  LRec* first = root->Item(kList, 0);
  LRec* nested = root->GetNested(kItem);
  LRecPtr changed = Gold();
  // The new data differs from the document in two places only: this flag, 2 turned into 77, and a
  // third list item.
  LRecRef(changed->Item(kList, 0)).SetU8(nullptr, 0, 77);
  LRecRef(changed.get()).InsertItem(nullptr, kList, 2, Item(3));
  const Bytes bytes = ChunkOf(changed.get());

  // Added after the setup, so that only the changes made by the read are counted.
  notifier.AddListener(nullptr, &HearKind);
  g_kinds.clear();
  LMemStrm stream(bytes);
  LChunkReader chunk(stream);
  uint32_t type = 0;
  ASSERT_TRUE(chunk.GetU32(type));
  ASSERT_TRUE(LRec::ReadChunk(chunk, root));
  EXPECT_EQ(root->Item(kList, 0), first);  // the same object, read in place
  EXPECT_EQ(first->GetU8(0), 77);
  EXPECT_EQ(root->GetNested(kItem), nested);
  ASSERT_EQ(root->ItemCount(kList), 3u);
  EXPECT_EQ(root->Item(kList, 2)->GetU8(0), 3);
  EXPECT_EQ(root->GetU32(kMemo), 1234u);
  // Only real changes are announced: the flag, and the new item.
  EXPECT_EQ(std::count(g_kinds.begin(), g_kinds.end(), LRecChangeKind::kValue), 1);
  // One insert and no removal show that the list was matched item by item and extended, not
  // emptied and filled again.
  EXPECT_EQ(std::count(g_kinds.begin(), g_kinds.end(), LRecChangeKind::kInsert), 1);
  EXPECT_EQ(std::count(g_kinds.begin(), g_kinds.end(), LRecChangeKind::kRemove), 0);
  notifier.RemoveListener(nullptr, &HearKind);

  // Data of another record type is refused.
  rec_test::RegisterRecTestSchemas();
  LRecPtr node = rec_test::NewNode();
  // A NODE record is sound data, but its type is not that of the document's root, and that alone
  // makes the read fail.
  const Bytes other = ChunkOf(node.get());
  LMemStrm other_stream(other);
  EXPECT_FALSE(LRec::ReadNextChunkFromStream(other_stream, notifier));
}

// A nonzero answer to kCreated refuses the new record; other events pass.
int32_t VetoItems(LRecEvent event, LRec*, LRecChange*) { return event == LRecEvent::kCreated ? 1 : 0; }

int g_created = 0;
// Counts the kCreated events and refuses none of them.
int32_t CountCreations(LRecEvent event, LRec*, LRecChange*) {
  if (event == LRecEvent::kCreated) ++g_created;
  return 0;
}

TEST(RecChunk, ReadingIntoADocumentResetsItFirst) {
  RegisterChunkTestSchemas();
  // A class code used only by this test keeps the vetoing ITEM apart from the ordinary one.
  const LRecSchema vetoed(FourCC("QRST"), FourCC("ITEM"), kItemFields, &VetoItems);
  static const LRecField kHolder[] = {
      RecU8Field(FourCC("FLAG"), 1),
      RecListField(FourCC("LIST"), FourCC("QRST"), FourCC("ITEM")),
  };
  const LRecSchema holder(FourCC("QRST"), FourCC("HOLD"), kHolder, &CountCreations);
  // Cleared before Create, since making the root counts as the first event.
  g_created = 0;
  CRecNotifier notifier(LRec::Create(&holder));
  LRecRef(notifier.Root()).SetU8(nullptr, 0, 5);
  const Bytes kFlag = {
      'Q', 'R', 'S', 'T', 0x00, 0x00, 0x00, 0x0D,
      'H', 'O', 'L', 'D',
      'U', 'D', 'P', 'R', 0x00, 0x00, 0x00, 0x01, 0x07, 0x00,
  };
  LMemStrm flag_stream(kFlag);
  ASSERT_TRUE(LRec::ReadNextChunkFromStream(flag_stream, notifier));
  EXPECT_EQ(notifier.Root()->GetU8(0), 7);
  EXPECT_EQ(g_created, 2);  // made, then told of the reset

  // A read that fails part way leaves defaults, not the old document.
  const Bytes kVetoedItem = {
      'Q', 'R', 'S', 'T', 0x00, 0x00, 0x00, 0x1C,
      'H', 'O', 'L', 'D',
      'U', 'D', 'A', 'R', 0x00, 0x00, 0x00, 0x10,
      'L', 'I', 'S', 'T',
      'Q', 'R', 'S', 'T', 0x00, 0x00, 0x00, 0x04, 'I', 'T', 'E', 'M',
  };
  LMemStrm vetoed_stream(kVetoedItem);
  EXPECT_FALSE(LRec::ReadNextChunkFromStream(vetoed_stream, notifier));
  // The flag was 7 before this read and the data names no flag, so the default 1 shows that the
  // reset came before the failure.
  EXPECT_EQ(notifier.Root()->GetU8(0), 1);
}

// A notifier that reads ITEM data as a newer BARE record: the data of a
// substituted record is skipped and it keeps its defaults.
class Substitute : public CRecNotifier {
 public:
  using CRecNotifier::CRecNotifier;
  // Answers requests for ITEM with the BARE schema and leaves the rest to the base class.
  const LRecSchema* SchemaFor(uint32_t class_code, uint32_t type_code, const LRec* parent,
                              uint8_t field) override {
    if (type_code == FourCC("ITEM")) return &BareSchema();
    return CRecNotifier::SchemaFor(class_code, type_code, parent, field);
  }
};

TEST(RecChunk, ASubstitutedSchemaKeepsItsDefaults) {
  RegisterChunkTestSchemas();
  LRecPtr empty = LRec::Create(&GoldSchema());
  Substitute notifier(std::move(empty));
  LMemStrm stream(kGoldBytes);
  ASSERT_TRUE(LRec::ReadNextChunkFromStream(stream, notifier));
  // Skipping the data of the substituted item leaves the reader at the next chunk, so the null
  // item behind it is still counted.
  ASSERT_EQ(notifier.Root()->ItemCount(kList), 2u);
  EXPECT_TRUE(notifier.Root()->Item(kList, 0)->Is(kClass, FourCC("BARE")));
}

TEST(RecChunk, AVetoedCreationFailsTheRead) {
  RegisterChunkTestSchemas();
  const LRecSchema vetoed(FourCC("QVTO"), FourCC("ITEM"), kItemFields, &VetoItems);
  static const LRecField kHolder[] = {RecListField(FourCC("LIST"), FourCC("QVTO"), FourCC("ITEM"))};
  const LRecSchema holder(FourCC("QVTO"), FourCC("HOLD"), kHolder);
  const Bytes kData = {
      'Q', 'V', 'T', 'O', 0x00, 0x00, 0x00, 0x1C,
      'H', 'O', 'L', 'D',
      'U', 'D', 'A', 'R', 0x00, 0x00, 0x00, 0x10,
      'L', 'I', 'S', 'T',
      'Q', 'V', 'T', 'O', 0x00, 0x00, 0x00, 0x04, 'I', 'T', 'E', 'M',
  };
  // A veto fails the whole read, unlike an item of unknown type, which is skipped or kept as null.
  EXPECT_EQ(LRec::ReadFromBytes(kData), nullptr);
}

// ---- The depth limit -----------------------------------------------------------

// A chain of records, each holding the next either in an optional nested
// field or as the one item of a list.
constexpr uint32_t kChainClass = FourCC("QCHN");
constexpr uint32_t kLink = FourCC("LINK");
constexpr uint32_t kNextTag = FourCC("NEXT");
constexpr uint32_t kKidsTag = FourCC("KIDS");
// Both fields name the chain's own class and type by code, which is how a schema can refer to
// itself. The field numbers below must follow this order.
constexpr LRecField kChainFields[] = {
    RecNestedField(kNextTag, kChainClass, kLink, kRecOptional),
    RecListField(kKidsTag, kChainClass, kLink, kRecOptional),
};
constexpr uint8_t kNextField = 0;
constexpr uint8_t kKidsField = 1;

// Gives null at the end of the chain, which is what stops Levels(). The count is checked first, so
// Item is asked only for an item that exists.
LRec* NextLink(const LRec* at, bool in_list) {
  return in_list ? (at->ItemCount(kKidsField) > 0 ? at->Item(kKidsField, 0) : nullptr) : at->GetNested(kNextField);
}

// Counts the root as the first level: for 3 levels the loop runs twice. Building in memory has no
// depth limit, so this can make the chain that the reader and the writer must refuse.
LRecPtr Chain(const LRecSchema& schema, uint32_t levels, bool in_list) {
  LRecPtr root = LRec::Create(&schema);
  LRec* at = root.get();
  for (uint32_t level = 1; level < levels; ++level) {
    if (in_list) {
      LRecRef(at).InsertItem(nullptr, kKidsField, 0, LRec::Create(&schema));
    } else {
      LRecRef(at).SetNested(nullptr, kNextField, LRec::Create(&schema));
    }
    at = NextLink(at, in_list);
  }
  return root;
}

uint32_t Levels(const LRec* root, bool in_list) {
  uint32_t levels = 0;
  for (const LRec* at = root; at; at = NextLink(at, in_list)) ++levels;
  return levels;
}

// The chunks of a chain made by hand, since the writer refuses to make one
// past the limit: each record a QCHN chunk with its type, holding the next
// in a UDUD (nested) or UDAR (list) chunk that names the field.
Bytes ChainChunks(uint32_t levels, bool in_list) {
  LGrowBuffer<uint8_t> buffer;
  {
    LMemStrm stream(buffer);
    // A stack of the chunks still open. Each writer is allocated on its own, so a parent stays at
    // its address while the vector grows. They are popped from the back, so a child ends before
    // the chunk it sits in.
    std::vector<std::unique_ptr<LChunkWriter>> open;
    for (uint32_t level = 0; level < levels; ++level) {
      if (level > 0) {
        // Each level after the first opens two chunks, the field's and the record's, so n levels
        // hold 2n - 1 writers: 399 for 200 levels.
        open.push_back(std::make_unique<LChunkWriter>(*open.back(), FourCC(in_list ? "UDAR" : "UDUD")));
        open.back()->PutU32(in_list ? kKidsTag : kNextTag);
      }
      // Only the first record goes straight to the stream; a later one goes inside the field chunk
      // just opened.
      open.push_back(level == 0 ? std::make_unique<LChunkWriter>(stream, kChainClass)
                                : std::make_unique<LChunkWriter>(*open.back(), kChainClass));
      open.back()->PutU32(kLink);
    }
    while (!open.empty()) open.pop_back();
  }
  return Bytes(buffer.Data(), buffer.Data() + buffer.Capacity());
}

// The root is depth 0: a tree of kMaxDepth levels is read (as a new tree and
// in place into a document) and written, in nested fields and in lists
// alike; one level more is refused by each, with one line naming the limit.
TEST(RecChunk, TreesUpToTheDepthLimitRoundTripAndOneLevelMoreIsRefused) {
  const LRecSchema schema(kChainClass, kLink, kChainFields);
  std::vector<std::string> logged;
  // The sink catches the log lines of the whole test. It refers to the local vector, which is why
  // it is taken out again at the end.
  SetLogSinkForTesting([&logged](std::string_view line) { logged.emplace_back(line); });
  for (const bool in_list : {false, true}) {
    for (const uint32_t levels : {LRec::kMaxDepth, LRec::kMaxDepth + 1}) {
      SCOPED_TRACE(testing::Message() << (in_list ? "list" : "nested") << ", " << levels << " levels");
      // Cleared on each round, as the checks below go by the number of lines and their position.
      logged.clear();
      const bool fits = levels <= LRec::kMaxDepth;
      const Bytes chunks = ChainChunks(levels, in_list);
      const LRecPtr read = LRec::ReadFromBytes(chunks);
      // Read in place into a document that holds a chain as deep already.
      const LRecPtr document = Chain(schema, levels, in_list);
      LMemStrm in(chunks);
      LChunkReader top(in);
      uint32_t type = 0;
      ASSERT_TRUE(top.GetU32(type));
      EXPECT_EQ(LRec::ReadChunk(top, document.get()), fits);
      const LRecPtr chain = Chain(schema, levels, in_list);
      // Makes sure the chain really has the extra level, so that the refusal below comes from the
      // writer and not from a short chain.
      ASSERT_EQ(Levels(chain.get(), in_list), levels);
      LGrowBuffer<uint8_t> written;
      LMemStrm out(written);
      // Reports nothing itself: a refusal marks the stream as failed, and Close() returns it.
      LRec::WriteChunkTop(out, chain.get());
      if (fits) {
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(Levels(read.get(), in_list), levels);
        EXPECT_EQ(out.Close(), 0u);
        // Equal bytes also show that an empty optional field, nested or list, writes no chunk.
        EXPECT_EQ(Bytes(written.Data(), written.Data() + written.Capacity()), chunks);
        EXPECT_EQ(logged, std::vector<std::string>{});
      } else {
        EXPECT_EQ(read, nullptr);
        EXPECT_EQ(out.Close(), LStrm::kWriteFailed);
        // The lines come in the order of the calls above: the read as a new tree, the read in
        // place, the write. The texts spell out the limit as 200, so they change along with
        // kMaxDepth.
        ASSERT_EQ(logged.size(), 3u);  // two reads and the write
        EXPECT_NE(logged[0].find(" 200 levels deep or deeper was refused"), std::string::npos) << logged[0];
        EXPECT_NE(logged[1].find(" 200 levels deep or deeper was refused"), std::string::npos) << logged[1];
        EXPECT_NE(logged[2].find(" 200 levels deep or deeper cannot be written"), std::string::npos) << logged[2];
      }
    }
  }
  SetLogSinkForTesting({});
}

// ---- Payloads ------------------------------------------------------------------------

TEST(FormStrm, AnEmptyPayloadIsOneChunkHoldingTheVersion) {
  LGrowBuffer<uint8_t> buffer;
  {
    // The version is written as the first four bytes of the payload, so even an empty one has the
    // length 4.
    LFormStrm form(FourCC("QPAY"), 3, buffer);
    EXPECT_EQ(form.Close(), 0u);
  }
  EXPECT_EQ(Bytes(buffer.Data(), buffer.Data() + buffer.Capacity()),
            (Bytes{'Q', 'P', 'A', 'Y', 0, 0, 0, 4, 0, 0, 0, 3}));
}

TEST(FormStrm, RecordsTravelInOrder) {
  LGrowBuffer<uint8_t> buffer;
  LRecPtr gold = Gold();
  {
    // The end of this block finishes the payload, so the buffer must not be read before it.
    LFormStrm form(FourCC("QPAY"), 2, buffer);
    form.PutRecord(gold.get());
    // The temporary record lives until the end of the statement, long enough for the call.
    form.PutRecord(Item(5).get());
  }
  LFormStrm form(std::span<const uint8_t>(buffer.Data(), buffer.Capacity()));
  ASSERT_TRUE(form.IsValid());
  EXPECT_EQ(form.Type(), FourCC("QPAY"));
  EXPECT_EQ(form.Version(), 2u);
  LRecPtr first = form.GetRecord();
  LRecPtr second = form.GetRecord();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->GetString(kText).View(), "hi");
  EXPECT_EQ(second->GetU8(0), 5);
  // A null result alone does not say why there is no record; AtEnd() tells the clean end from a
  // payload cut short.
  EXPECT_EQ(form.GetRecord(), nullptr);
  EXPECT_TRUE(form.AtEnd());
}

TEST(FormStrm, APayloadCutShortNeverReadsToItsEnd) {
  LGrowBuffer<uint8_t> buffer;
  {
    LFormStrm form(FourCC("QPAY"), 2, buffer);
    form.PutRecord(Gold().get());
    form.PutRecord(Item(5).get());
  }
  const std::span<const uint8_t> whole(buffer.Data(), buffer.Capacity());
  // Tries each shorter length, from nothing at all to one byte missing, while the header still
  // gives the full length.
  for (size_t size = 0; size < whole.size(); ++size) {
    LFormStrm form(whole.first(size));
    uint32_t records = 0;
    while (form.GetRecord()) ++records;
    // Either check may be the one that catches a cut: a short head makes the form invalid, a later
    // cut keeps it from reaching its end.
    EXPECT_FALSE(form.IsValid() && form.AtEnd()) << size << " bytes read as a whole payload";
    EXPECT_LT(records, 2u) << size;
  }
  // The payload's own length rewritten to fit the cut: the record chunk it
  // cuts still runs past it.
  const size_t inside_last = whole.size() - 8;  // the last record holds more than its header
  for (size_t size = inside_last; size < whole.size(); ++size) {
    Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    const uint32_t length = static_cast<uint32_t>(size - 8);
    // Writes the length back with its high byte first. The whole payload is 230 bytes; cut to 222
    // its length is 214, stored as 0, 0, 0, 0xD6.
    for (int i = 0; i < 4; ++i) cut[4 + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
    LFormStrm form(cut);
    ASSERT_TRUE(form.IsValid()) << size;
    uint32_t records = 0;
    while (form.GetRecord()) ++records;
    EXPECT_FALSE(form.AtEnd()) << size << " bytes read as a whole payload";
    EXPECT_EQ(records, 1u) << size;
  }
  // The uncut payload gives both records and reaches its end, so the failures above are due to the
  // cuts.
  LFormStrm complete(whole);
  EXPECT_TRUE(complete.GetRecord() && complete.GetRecord());
  EXPECT_EQ(complete.GetRecord(), nullptr);
  EXPECT_TRUE(complete.AtEnd());
}

TEST(FormStrm, APayloadWithoutItsVersionIsInvalid) {
  // The payload holds 2 bytes where the version needs 4. The type stands in the header and is
  // still known.
  const Bytes kNoVersion = {'Q', 'P', 'A', 'Y', 0, 0, 0, 2, 0, 1};
  LFormStrm form(kNoVersion);
  EXPECT_FALSE(form.IsValid());
  EXPECT_EQ(form.Type(), FourCC("QPAY"));
  EXPECT_EQ(form.Version(), 0u);
  EXPECT_EQ(form.GetRecord(), nullptr);
}

TEST(ScrapItems, KeepTheirOwnCopyOfTheData) {
  SSLinkList items;
  Bytes data = {1, 2, 3};
  ASSERT_TRUE(AddScrapItem(items, "public.data", FourCC("QPAY"), data, kScrapGeneralOnly));
  // An item may have neither a name nor data.
  ASSERT_TRUE(AddScrapItem(items, "", FourCC("TEXT"), {}, 0));
  // Changes the source after the item was made; an item that merely pointed at it would now show
  // 9.
  data[0] = 9;
  ASSERT_EQ(items.Count(), 2u);
  // The list hands out its base link type. The cast is not checked at run time and is right
  // because AddScrapItem made the items of this list.
  const auto& first = static_cast<const LScrapItem&>(*items.First());
  EXPECT_EQ(first.type_name.View(), "public.data");
  EXPECT_EQ(first.type_code, FourCC("QPAY"));
  EXPECT_EQ(first.flags, kScrapGeneralOnly);
  EXPECT_EQ(Bytes(first.Bytes().begin(), first.Bytes().end()), (Bytes{1, 2, 3}));
  // A bare list is emptied by hand, unlike the LScrapData in the next test.
  items.DeleteAll();
}

TEST(ScrapItems, ScrapDataOwnsItsItemsUntilTheLastHandleGoes) {
  LHandle<LScrapData> scrap(new LScrapData);
  const Bytes data = {4, 5};
  ASSERT_TRUE(AddScrapItem(*scrap, "", FourCC("QPAY"), data, 0));
  LHandle<LScrapData> kept = scrap;
  // Drops the first of two handles; the data must live on through the second.
  scrap.Reset();
  ASSERT_EQ(kept->Items().Count(), 1u);
  const auto& item = static_cast<const LScrapItem&>(*kept->Items().First());
  EXPECT_EQ(Bytes(item.Bytes().begin(), item.Bytes().end()), data);
}  // the leak check sees the item go with the last handle

}  // namespace

}  // namespace rec_chunk_test
