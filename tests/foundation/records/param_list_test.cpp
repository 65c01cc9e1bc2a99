/*
 * Checks lists of keyed items, and tables whose cells are such lists, through the static functions
 * that edit and read them. Each fixture keeps one root record in a notifier, which passes changes
 * to the listeners a test adds. Edits that take a handler record their undo step through it, and
 * with a null handler nothing reaches the fixture's undo buffer; tests use null for preparation so
 * that the step count covers just the edit in question. Table tests fill a small grid first and
 * then follow cells by their position in one flat sequence.
 */
#include "foundation/records/param_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/records/chunk_payload.h"
#include "foundation/files/location.h"
#include "foundation/runtime/message.h"
#include "foundation/records/undo_strm.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace param_list_test {

namespace {

using Bytes = std::vector<uint8_t>;

// A handler whose undo buffer records every entry begun below it.
class UndoHost : public LHandler {
 public:
  // The search for an undo buffer arrives as a message and is answered here; other messages go on
  // to the base class.
  LMessage Handle(const LMessage& in) override {
    if (buffer.AnswerFind(in)) return LMessage::Empty();
    return LHandler::Handle(in);
  }
  CUndoBuffer buffer;
};

class ParamListTest : public ::testing::Test {
 protected:
  // The comma expression registers the schemas before the first record is created from them.
  ParamListTest() : m_document((RegisterParamListSchemas(), LParamList::NewList())) {}

  LRec* List() const { return m_document.Root(); }
  std::string Value(std::string_view key) const {
    LStr value;
    // The marker keeps a missing key apart from a key whose value is empty, a difference several
    // tests depend on.
    return LParamList::Find(List(), key, &value) >= 0 ? value.ToString() : "<absent>";
  }

  CRecNotifier m_document;
  UndoHost m_undo;
};

TEST_F(ParamListTest, SetStringAddsChangesAndDeletes) {
  LParamList::SetString(List(), &m_undo, "mode", "fast");
  LParamList::SetString(List(), &m_undo, "Mode", "slow");  // another key
  EXPECT_EQ(Value("mode"), "fast");
  EXPECT_EQ(Value("Mode"), "slow");
  EXPECT_EQ(List()->ItemCount(kParamItems), 2u);
  // Setting an empty value removes the item, so "Mode" moves up from index 1 to index 0.
  LParamList::SetString(List(), &m_undo, "mode", "");
  EXPECT_EQ(Value("mode"), "<absent>");
  EXPECT_EQ(LParamList::Find(List(), "Mode"), 0);

  const size_t steps = m_undo.buffer.UndoCount();
  LParamList::SetString(List(), &m_undo, "never", "");
  EXPECT_EQ(m_undo.buffer.UndoCount(), steps);  // nothing changed, nothing recorded
  EXPECT_EQ(List()->ItemCount(kParamItems), 1u);
}

TEST_F(ParamListTest, NewValueDropsTheNestedListAndOneUndoRestoresBoth) {
  LParamList::SetString(List(), nullptr, "group", "old");
  // An item holds either a value or a nested list, so opening a list under an existing key gives
  // up the value "old".
  LRec* nested = LParamList::OpenSublist(List(), nullptr, "group");
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(Value("group"), "");  // opening the list emptied the value
  LParamList::SetString(nested, nullptr, "inner", "1");

  LParamList::SetString(List(), &m_undo, "group", "new");
  EXPECT_EQ(Value("group"), "new");
  EXPECT_EQ(LParamList::GetSublist(List(), "group"), nullptr);
  ASSERT_EQ(m_undo.buffer.UndoCount(), 1u);
  ASSERT_TRUE(m_undo.buffer.Replay(false));
  EXPECT_EQ(Value("group"), "");
  // The list is looked up again after the undo instead of going on with the earlier pointer, since
  // the new value had dropped that record from the item.
  LRec* back = LParamList::GetSublist(List(), "group");
  ASSERT_NE(back, nullptr);
  LStr inner;
  EXPECT_EQ(LParamList::Find(back, "inner", &inner), 0);
  EXPECT_EQ(inner.View(), "1");
}

TEST_F(ParamListTest, NumbersPlacesPathsAndSublists) {
  LParamList::SetInt(List(), nullptr, "int", -17);
  LParamList::SetFloat(List(), nullptr, "float", 3, 2.5);
  LParamList::SetIntKey(List(), "key", 7);
  EXPECT_EQ(Value("int"), "-17");
  EXPECT_EQ(Value("float"), "2.5");
  long number = 0;
  // The result is the item's index, 0 for the first one added; the number itself comes back
  // through the reference.
  EXPECT_EQ(LParamList::GetInt(List(), "int", number), 0);
  EXPECT_EQ(number, -17);
  double real = 0;
  EXPECT_GE(LParamList::GetFloat(List(), "float", real), 0);
  // 2.5 is exact in binary, so plain equality holds after the trip through text.
  EXPECT_EQ(real, 2.5);
  EXPECT_EQ(LParamList::GetIntOr(List(), "missing", 5), 5);
  EXPECT_EQ(LParamList::GetIntOrTwin(List(), "key", 5), 7);

  LParamList::SetPlace(List(), "place", {10, 20, 310, -40});
  EXPECT_EQ(Value("place"), "10 20 310 -40");
  EXPECT_EQ(LParamList::GetPlace(List(), "place"), (std::array<int32_t, 4>{10, 20, 310, -40}));
  LParamList::SetString(List(), nullptr, "three", "1 2 3");
  // A place needs its four numbers. With three, the result is four zeros, the same as for a
  // missing key.
  EXPECT_EQ(LParamList::GetPlace(List(), "three"), (std::array<int32_t, 4>{}));
  EXPECT_EQ(LParamList::GetPlace(List(), "missing"), (std::array<int32_t, 4>{}));

  const LStr show = LocationFromPath("/tmp/Show 1.dms");
  LParamList::SetPath(List(), "path", show);
  LStr location;
  EXPECT_TRUE(LParamList::GetPath(location, List(), "path"));
  EXPECT_EQ(location, show);
  EXPECT_FALSE(LParamList::GetPath(location, List(), "missing"));
  // A failed lookup empties the location, so the path found just before does not linger.
  EXPECT_TRUE(location.IsEmpty());

  LRec* seven = LParamList::OpenSublist(List(), nullptr, "7");
  // The number serves as a decimal key: 7 finds the list stored under "7".
  EXPECT_EQ(LParamList::GetSublistN(List(), 7), seven);
  EXPECT_EQ(LParamList::OpenSublist(List(), nullptr, "7"), seven);

  SetDevIdParam("serial 42", List());
  LStr identity;
  EXPECT_TRUE(GetDevIdParam(identity, List()));
  EXPECT_EQ(identity.View(), "serial 42");
}

TEST_F(ParamListTest, HexValuesNeverOverrunTheBuffer) {
  const Bytes bytes = {0x00, 0x0f, 0xab, 0xff};
  LParamList::SetHex(List(), nullptr, "hex", bytes);
  // Each byte takes two lowercase digits with leading zeros kept, so 0x0f becomes "0f".
  EXPECT_EQ(Value("hex"), "000fabff");
  std::vector<uint8_t> back;
  EXPECT_EQ(LParamList::GetHex(List(), "hex", back), 0);
  EXPECT_EQ(back, bytes);

  LParamList::SetString(List(), nullptr, "odd", "abc");  // a lone last digit is dropped
  EXPECT_GE(LParamList::GetHex(List(), "odd", back), 0);
  EXPECT_EQ(back, Bytes{0xab});

  LParamList::SetString(List(), nullptr, "long", std::string(10000, '7'));
  const auto buffer = std::make_unique<uint8_t[]>(16);  // exactly 16 bytes: ASan sees any overrun
  uint32_t count = 0;
  // 10000 digits stand for 5000 bytes, of which 16 fit. The call still succeeds, and count tells
  // how many bytes were stored, not how many the value holds.
  EXPECT_GE(LParamList::GetHex(List(), "long", {buffer.get(), 16}, count), 0);
  EXPECT_EQ(count, 16u);
  EXPECT_EQ(buffer[15], 0x77);
  EXPECT_EQ(LParamList::GetHex(List(), "missing", {buffer.get(), 16}, count), -1);
  EXPECT_EQ(count, 0u);
}

TEST_F(ParamListTest, ScrambledValuesCarryTheirSalt) {
  LParamList::PutScrambled(List(), "pwd", 0x5EC2E7, "let me in");
  const std::string stored = Value("pwd");
  // The stored value is 4 bytes of salt and the 9 bytes of text, as two hex digits each: 26
  // characters.
  EXPECT_EQ(stored.size(), 2u * (4 + 9));
  LStr text;
  EXPECT_TRUE(LParamList::GetScrambled(text, List(), "pwd", 0x5EC2E7));
  EXPECT_EQ(text.View(), "let me in");
  // Success does not mean that the key matched: a different key also returns true, but with
  // different text.
  EXPECT_TRUE(LParamList::GetScrambled(text, List(), "pwd", 0x5EC2E8));
  EXPECT_NE(text.View(), "let me in");
  // The same text stored again differs: the salt is new each time.
  LParamList::PutScrambled(List(), "pwd", 0x5EC2E7, "let me in");
  EXPECT_NE(Value("pwd"), stored);

  // Six digits make 3 bytes, less than the salt alone, so decoding fails and clears the output.
  LParamList::SetString(List(), nullptr, "short", "0102ab");  // fewer than 8 digits
  EXPECT_FALSE(LParamList::GetScrambled(text, List(), "short", 0x5EC2E7));
  EXPECT_TRUE(text.IsEmpty());
}

// A table record as the root of its own tree, so its schema's callback runs.
class ParamTableTest : public ::testing::Test {
 protected:
  ParamTableTest() : m_document((RegisterParamListSchemas(), LRec::Create(&ParamTableSchema()))) {}

  LRec* Table() const { return m_document.Root(); }
  // Fills a columns x rows table whose cells hold "id" = "c,r".
  void Fill(uint32_t columns, uint32_t rows) {
    // Columns come first, so that each appended row already gets its full set of cells.
    for (uint32_t c = 0; c < columns; ++c) LParamTable::AppendColumn(Table(), nullptr);
    for (uint32_t r = 0; r < rows; ++r) LParamTable::AppendRow(Table(), nullptr);
    for (uint32_t r = 0; r < rows; ++r) {
      for (uint32_t c = 0; c < columns; ++c) {
        LParamTable::SetCell(Table(), nullptr, c, r, "id", std::to_string(c) + "," + std::to_string(r));
      }
    }
  }
  // Cells lie row by row, so index = row x columns + column. A cell without "id" gives an empty
  // string.
  std::string CellId(uint32_t index) const {
    LStr value;
    LParamList::Find(Table()->Item(kTableCells, index), "id", &value);
    return value.ToString();
  }

  CRecNotifier m_document;
  UndoHost m_undo;
};

TEST_F(ParamTableTest, InsertColumnMovesTheCellsOfEveryRow) {
  Fill(2, 2);
  uint32_t columns = 0;
  uint32_t rows = 0;
  LParamTable::GetSize(Table(), columns, rows);
  EXPECT_EQ(columns, 2u);
  EXPECT_EQ(rows, 2u);
  // The new column shifts the flat order: "1,0" goes from index 1 to 2, "0,1" from 2 to 3 and
  // "1,1" from 3 to 5, while 1 and 4 are the new empty cells.
  LParamTable::InsertColumn(Table(), &m_undo, 1, nullptr);
  EXPECT_EQ(CellId(2), "1,0");
  EXPECT_EQ(CellId(3), "0,1");
  EXPECT_EQ(CellId(5), "1,1");
  EXPECT_EQ(CellId(1), "");
  LParamTable::GetSize(Table(), columns, rows);
  EXPECT_EQ(columns, 3u);
  LStr value;
  EXPECT_TRUE(LParamTable::GetCell(Table(), 2, 1, "id", value));
  EXPECT_EQ(value.View(), "1,1");
  // With 3 columns and 2 rows, the last valid cell is (2, 1); column 3 and row 2 lie just outside.
  EXPECT_FALSE(LParamTable::GetCell(Table(), 3, 0, "id", value));
  EXPECT_FALSE(LParamTable::GetCell(Table(), 0, 2, "id", value));

  ASSERT_EQ(m_undo.buffer.UndoCount(), 1u);  // one step
  ASSERT_TRUE(m_undo.buffer.Replay(false));
  LParamTable::GetSize(Table(), columns, rows);
  EXPECT_EQ(columns, 2u);
  EXPECT_EQ(CellId(1), "1,0");
  EXPECT_EQ(Table()->ItemCount(kTableCells), 4u);
}

TEST_F(ParamTableTest, RowsComeFromTheCellSourceAndDeleteRemovesThem) {
  Fill(2, 1);
  LGrowBuffer<uint8_t> payload;
  {
    LFormStrm cells(FourCC("CELL"), 1, payload);
    LRecPtr first = LParamList::NewList();
    LParamList::SetString(first.get(), nullptr, "id", "from source");
    cells.PutRecord(first.get());
    LRecPtr not_a_list = LRec::Create(&ParamItemSchema());
    cells.PutRecord(not_a_list.get());
    // The form is closed before its bytes are opened for reading below.
    cells.Close();
  }
  LFormStrm cells({payload.Data(), payload.Capacity()});
  // The source supplies one record for each new cell, in column order.
  LParamTable::InsertRow(Table(), nullptr, 0, &cells);
  EXPECT_EQ(CellId(0), "from source");
  EXPECT_EQ(CellId(1), "");  // the item was no list: an empty one instead
  EXPECT_EQ(CellId(2), "0,0");
  LParamTable::DeleteRow(Table(), nullptr, 0);
  EXPECT_EQ(CellId(0), "0,0");
  LParamTable::DeleteRow(Table(), nullptr, 5);  // outside: nothing
  EXPECT_EQ(Table()->ItemCount(kTableCells), 2u);
}

// One counter change as a listener saw it: which counter, and how many cells the table held at
// that moment.
struct Seen {
  uint8_t field;
  uint32_t cells;
};

TEST_F(ParamTableTest, CountersMarkTheStartAndTheEndOfAnOperation) {
  Fill(2, 1);
  std::vector<Seen> seen;
  m_document.AddListener(&seen, [](void* context, LRecChange& change) {
    // The type is checked before the field number, so that a field of a cell's own records cannot
    // pass for a counter.
    if (change.kind != LRecChangeKind::kValue || change.record->Schema().TypeCode() != kParamTableType) return;
    if (change.field != kTableCounterA && change.field != kTableCounterB) return;
    static_cast<std::vector<Seen>*>(context)->push_back({change.field, change.record->ItemCount(kTableCells)});
  });
  LParamTable::AppendRow(Table(), nullptr);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].field, kTableCounterA);
  EXPECT_EQ(seen[0].cells, 2u);  // before the new cells
  EXPECT_EQ(seen[1].field, kTableCounterB);
  EXPECT_EQ(seen[1].cells, 4u);  // after them
  seen.clear();
  // Deleting uses the counters in reverse: B changes while the 4 cells are still there, A once 2
  // are left.
  LParamTable::DeleteRow(Table(), nullptr, 1);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].field, kTableCounterB);
  EXPECT_EQ(seen[0].cells, 4u);
  EXPECT_EQ(seen[1].field, kTableCounterA);
  EXPECT_EQ(seen[1].cells, 2u);
}

TEST_F(ParamTableTest, ColumnCountReachesListenersOneStepAtATime) {
  std::vector<uint32_t> announced;
  bool saw_columns = false;
  m_document.AddListener(&announced, [](void* context, LRecChange& change) {
    if (change.kind == LRecChangeKind::kValue && change.field == kTableAnnounced) {
      static_cast<std::vector<uint32_t>*>(context)->push_back(change.record->GetU32(kTableAnnounced));
    }
  });
  m_document.AddListener(&saw_columns, [](void* context, LRecChange& change) {
    if (change.kind == LRecChangeKind::kValue && change.field == kTableColumns) *static_cast<bool*>(context) = true;
  });
  // The count is set directly on the record, not through a table function. Listeners then get the
  // index of each column that comes or goes: 0, 1, 2 on the way from 0 to 3, and 2, 1 on the way
  // back to 1.
  LRecRef(Table()).SetU32(nullptr, kTableColumns, 3);
  EXPECT_EQ(announced, (std::vector<uint32_t>{0, 1, 2}));  // announced before each step up
  announced.clear();
  LRecRef(Table()).SetU32(nullptr, kTableColumns, 1);
  EXPECT_EQ(announced, (std::vector<uint32_t>{2, 1}));     // and after each step down
  // The jump in the column count itself is kept from listeners; the announced field is what they
  // can follow.
  EXPECT_FALSE(saw_columns);
  announced.clear();
  LParamTable::AppendColumn(Table(), nullptr);  // inside an operation: silently
  EXPECT_TRUE(announced.empty());
  // The field still follows the new count of 2, although no listener was told.
  EXPECT_EQ(Table()->GetU32(kTableAnnounced), 2u);
}

TEST_F(ParamTableTest, DecodeChangeFindsTheCellAndTheEnclosingItems) {
  Fill(2, 2);
  std::vector<LParamAddress> addresses;
  // The listener is kept in a constant because removing it at the end takes the same function and
  // context again.
  const LRecListener decode = [](void* context, LRecChange& change) {
    LParamAddress address;
    if (LParamList::DecodeChange(change, address)) static_cast<std::vector<LParamAddress>*>(context)->push_back(address);
  };
  m_document.AddListener(&addresses, decode);
  LParamTable::SetCell(Table(), nullptr, 1, 1, "id", "changed");
  ASSERT_EQ(addresses.size(), 1u);
  EXPECT_EQ(addresses[0].key.View(), "id");
  EXPECT_EQ(addresses[0].table, Table());
  EXPECT_EQ(addresses[0].column, 1);
  EXPECT_EQ(addresses[0].row, 1);

  // A list nested two items deep inside cell (0, 0).
  LRec* cell = Table()->Item(kTableCells, 0);
  LRec* outer = LParamList::OpenSublist(cell, nullptr, "outer");
  LRec* inner = LParamList::OpenSublist(outer, nullptr, "inner");
  // Opening the two lists changed the document too, so whatever was collected from that is dropped
  // first.
  addresses.clear();
  LParamList::SetString(inner, nullptr, "deep", "1");  // an insertion
  ASSERT_EQ(addresses.size(), 1u);
  // This refers into the vector that the listener appends to, so a further edit of the document
  // here could leave it dangling.
  const LParamAddress& deep = addresses[0];
  EXPECT_EQ(deep.key.View(), "deep");
  EXPECT_EQ(deep.list, inner);
  // The table is given when the changed list is itself a cell, as above; this list lies deeper, so
  // the table appears as the holder instead.
  EXPECT_EQ(deep.table, nullptr);
  // The enclosing items run from the innermost outwards.
  ASSERT_EQ(deep.enclosing.size(), 2u);
  EXPECT_EQ(deep.enclosing[0]->GetString(kParamKey).View(), "inner");
  EXPECT_EQ(deep.enclosing[1]->GetString(kParamKey).View(), "outer");
  EXPECT_EQ(deep.holder, Table());
  EXPECT_EQ(deep.holder_field, kTableCells);
  m_document.RemoveListener(&addresses, decode);
}

}  // namespace

}  // namespace param_list_test
