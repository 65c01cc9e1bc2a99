/*
 * Keeps named text values, nested lists and tables of lists in generic records. Numbers, byte
 * strings, paths and places are turned into text and stored through SetString, then parsed again
 * on reading. A table holds its cells row after row in one flat list, so the cell index is row *
 * columns + column and the row count is derived. Row and column operations first trim the cells to
 * whole rows, then run between marks that the table's event handler reads. Changes are undoable
 * where an undo parent is passed on; several helpers pass null instead.
 */
#include "foundation/records/param_list.h"

#include <algorithm>
#include <climits>

#include "foundation/records/chunk_payload.h"
#include "foundation/files/location.h"
#include "foundation/text/numbers.h"
#include "foundation/random.h"
#include "foundation/text/text_read.h"
#include "foundation/text/text_stream.h"
#include "foundation/text/crc32.h"
#include "foundation/records/undo_strm.h"

namespace {

int32_t AnnounceTableColumns(LRecEvent event, LRec* record, LRecChange* change);

constexpr LRecField kItemFields[] = {
    RecStringField(FourCC("i"), "", kRecQuiet),
    RecStringField(FourCC("v"), ""),
    RecNestedField(FourCC("prms"), kParamClass, kParamListType, kRecQuiet | kRecOptional),
};

constexpr LRecField kListFields[] = {
    RecListField(FourCC("prms"), kParamClass, kParamItemType),
};

constexpr LRecField kTableFields[] = {
    RecU32Field(FourCC("cols")),
    RecListField(FourCC("elms"), kParamClass, kParamListType),
    RecU32Field(0),             // counter A
    RecU32Field(0),             // counter B
    RecU32Field(0, 0, kRecQuiet),  // row or column of the operation
    RecU32Field(0),             // column count as last announced
    RecU8Field(0, 0, kRecQuiet),   // operation in progress
};

// The column count reaches listeners one step at a time through field 5
// (announced before it grows, after it shrinks) while no row or column
// operation runs; during one it follows silently. The change of 'cols'
// itself is never announced.
int32_t AnnounceTableColumns(LRecEvent event, LRec* /*record*/, LRecChange* change) {
  // Acts on a value change of the column count and on nothing else; other events return 0 at once.
  if (event != LRecEvent::kAnnounce || !change || !change->record) return 0;
  LRec* table = change->record;
  if (!table->Is(kParamClass, kParamTableType) || change->kind != LRecChangeKind::kValue ||
      change->field != kTableColumns) {
    return 0;
  }
  const uint32_t columns = table->GetU32(kTableColumns);
  if (table->GetU8(kTableOperation) != static_cast<uint8_t>(LParamTableOperation::kNone)) {
    // InsertColumn changes the count inside its marks, so the announced count just catches up
    // here, without stepping through listeners.
    table->SetSlotRaw(kTableAnnounced, columns);
    return 1;
  }
  // The announced count is read again on each pass, so a change made by a listener meanwhile is
  // respected. Going from 2 to 4 announces at 2, stores 3, announces at 3, stores 4; going from 4
  // to 3 stores 3 and then announces.
  for (uint32_t announced = table->GetU32(kTableAnnounced); announced != columns;
       announced = table->GetU32(kTableAnnounced)) {
    if (announced < columns) {
      table->Announce(change->undo_parent, LRecChangeKind::kValue, kTableAnnounced, 0, table->IndexInParent());
      table->SetSlotRaw(kTableAnnounced, announced + 1);
    } else {
      table->SetSlotRaw(kTableAnnounced, announced - 1);
      table->Announce(change->undo_parent, LRecChangeKind::kValue, kTableAnnounced, 0, table->IndexInParent());
    }
  }
  return 1;
}

// Runs one row or column operation between its marks: the operation and its
// place are set around the change, `opening` steps as it starts and
// `closing` catches up with it as it ends.
template <typename Change>
void RunOperation(LRecRef table, LHandler* undo_parent, LParamTableOperation operation,
                  uint32_t where, LParamTableField opening, LParamTableField closing,
                  Change change) {
  // The operation mark is set first and cleared last, so the steps between run with it set. The
  // two counters are equal after each operation and differ during one: with both at 5, an insert
  // makes A 6, changes the cells, then makes B 6. A delete opens with B instead, so the counter
  // that is ahead tells the direction.
  table.SetU8(undo_parent, kTableOperation, static_cast<uint8_t>(operation));
  table.SetU32(undo_parent, kTableWhere, where);
  table.SetU32(undo_parent, opening, table->GetU32(opening) + 1);
  change();
  table.SetU32(undo_parent, closing, table->GetU32(opening));
  table.SetU32(undo_parent, kTableWhere, where);
  table.SetU8(undo_parent, kTableOperation, static_cast<uint8_t>(LParamTableOperation::kNone));
}

LRandom& SaltGenerator() {
  // Built on first use and shared by later calls, so successive salts come from one sequence.
  static LRandom generator;
  return generator;
}

LRec* ItemAt(LRecRef list, int32_t index) {
  // A negative index gives null, so the -1 of a failed Find can be passed straight in.
  return index < 0 ? nullptr : list.Item(kParamItems, static_cast<uint32_t>(index));
}

// A cell for a row or column operation: the source's next record when it is
// a list, else a new empty list.
LRecPtr NextCell(LFormStrm* cells) {
  if (cells) {
    // A record that is null or no list is used up and replaced by an empty list. A short or mixed
    // payload therefore still yields one cell per place, and the table keeps whole rows.
    LRecPtr record = cells->GetRecord();
    if (record && record->Is(kParamClass, kParamListType)) return record;
  }
  return LParamList::NewList();
}

// Makes the cells a whole number of rows (no undo).
void TrimCells(LRecRef table) {
  const uint32_t columns = table->GetU32(kTableColumns);
  const uint32_t cells = table->ItemCount(kTableCells);
  // With 3 columns and 8 cells, 8 / 3 * 3 keeps 6, and cells 7 and 6 go, last first so the lower
  // indexes stay valid. Without columns no cell can belong to a row, so all go.
  const uint32_t keep = columns == 0 ? 0 : cells / columns * columns;
  for (uint32_t n = cells; n-- > keep;) table.DeleteItem(nullptr, kTableCells, n);
}

}  // namespace

const LRecSchema& ParamItemSchema() {
  static const LRecSchema schema(kParamClass, kParamItemType, kItemFields);
  return schema;
}

const LRecSchema& ParamListSchema() {
  static const LRecSchema schema(kParamClass, kParamListType, kListFields);
  return schema;
}

const LRecSchema& ParamTableSchema() {
  // The table is the one schema here with an event handler, which steps the announced column
  // count.
  static const LRecSchema schema(kParamClass, kParamTableType, kTableFields, &AnnounceTableColumns);
  return schema;
}

void RegisterParamListSchemas() {
  // Calling the three functions builds their static schemas now instead of at first use.
  ParamItemSchema();
  ParamListSchema();
  ParamTableSchema();
}

// ---- Parameter lists ---------------------------------------------------------------

int32_t LParamList::Find(LRecRef list, std::string_view key, LStr* value) {
  // The first item with the key wins, so a later duplicate stays hidden. On -1 `value` is left
  // untouched, which the typed getters rely on to keep their own out values. The INT32_MAX bound
  // keeps the returned index within int32_t.
  if (!list) return -1;
  const uint32_t count = list->ItemCount(kParamItems);
  for (uint32_t n = 0; n < count && n <= INT32_MAX; ++n) {
    const LRec* item = list->Item(kParamItems, n);
    if (!item || item->GetString(kParamKey).View() != key) continue;
    if (value) *value = item->GetString(kParamValue);
    return static_cast<int32_t>(n);
  }
  return -1;
}

void LParamList::SetString(LRecRef list, LHandler* undo_parent, std::string_view key, std::string_view value) {
  // An empty value means "no such key": an existing item is removed along with any nested list,
  // and a missing one is not created. A new key goes to the end of the list.
  if (!list) return;
  const int32_t index = Find(list, key);
  if (index >= 0) {
    LRecRef item = ItemAt(list, index);
    if (value.empty()) {
      list.DeleteItem(undo_parent, kParamItems, static_cast<uint32_t>(index));
    } else if (item->GetNested(kParamNested)) {
      // An item holds either a text or a nested list, so the list is dropped before the text is
      // set. The group ties both steps together for undo.
      CUndoStrmGroup group(undo_parent, {});
      item.SetNested(undo_parent, kParamNested, nullptr);
      item.SetString(undo_parent, kParamValue, LStr(value), 1);
    } else {
      item.SetString(undo_parent, kParamValue, LStr(value), 1);
    }
    return;
  }
  if (value.empty()) return;
  LRecPtr item = LRec::Create(&ParamItemSchema());
  if (!item) return;
  // The item is not in the list yet, so its fields are set raw and the insertion below is the one
  // change recorded.
  item->SetStringRaw(kParamKey, LStr(key));
  item->SetStringRaw(kParamValue, LStr(value));
  list.InsertItem(undo_parent, kParamItems, list->ItemCount(kParamItems), std::move(item));
}

int32_t LParamList::GetInt(LRecRef list, std::string_view key, long& value) {
  LStr text;
  const int32_t index = Find(list, key, &text);
  // The index is returned so that a stored 0 can be told from a missing key.
  if (index >= 0) value = TextToLong(text.CStr(), 10);
  return index;
}

long LParamList::GetIntOr(LRecRef list, std::string_view key, long fallback) {
  long value = 0;
  return GetInt(list, key, value) >= 0 ? value : fallback;
}

int32_t LParamList::GetFloat(LRecRef list, std::string_view key, double& value) {
  LStr text;
  const int32_t index = Find(list, key, &text);
  if (index >= 0) value = TextToDouble(text.CStr());
  return index;
}

int32_t LParamList::GetHex(LRecRef list, std::string_view key, std::span<uint8_t> buffer, uint32_t& count) {
  // Cleared before the lookup, so a missing key reports 0 bytes.
  count = 0;
  LStr text;
  const int32_t index = Find(list, key, &text);
  if (index < 0) return index;
  const std::string_view digits = text.View();
  // Takes digits in pairs until the text or the buffer ends; an odd last digit is dropped. "0A1F3"
  // gives 0x0A and 0x1F.
  for (size_t at = 0; at + 1 < digits.size() && count < buffer.size(); at += 2) {
    buffer[count++] = static_cast<uint8_t>(ScanULong(digits.substr(at, 2), 16).value & 0xFF);
  }
  return index;
}

int32_t LParamList::GetHex(LRecRef list, std::string_view key, std::vector<uint8_t>& bytes) {
  LStr text;
  const int32_t index = Find(list, key, &text);
  bytes.clear();
  if (index < 0) return index;
  // Half the text length is the largest number of pairs, so the span overload cannot run out of
  // room.
  bytes.resize(text.Length() / 2);
  uint32_t count = 0;
  GetHex(list, key, bytes, count);
  bytes.resize(count);
  return index;
}

void LParamList::SetInt(LRecRef list, LHandler* undo_parent, std::string_view key, long value) {
  SetString(list, undo_parent, key, FormatLong(value).View());
}

void LParamList::SetFloat(LRecRef list, LHandler* undo_parent, std::string_view key, int decimals,
                          double value) {
  SetString(list, undo_parent, key, FormatNum(value, decimals).View());
}

void LParamList::SetHex(LRecRef list, LHandler* undo_parent, std::string_view key,
                        std::span<const uint8_t> bytes) {
  LInlineTextStream text;
  // GetHex reads fixed pairs, so a byte below 16 needs its leading zero.
  for (const uint8_t byte : bytes) text.WriteText(FormatHex(byte, false, false, 2));
  // After a stream error the old value stays. An empty span gives an empty text, which removes the
  // key.
  if (text.Error() == 0) SetString(list, undo_parent, key, text.View());
}

void LParamList::SetIntKey(LRecRef list, std::string_view key, long value) {
  SetString(list, nullptr, key, FormatLong(value).View());
}

LRec* LParamList::GetSublist(LRecRef list, std::string_view key) {
  const LRec* item = ItemAt(list, Find(list, key));
  return item ? item->GetNested(kParamNested) : nullptr;
}

LRec* LParamList::GetSublistN(LRecRef list, long n) { return GetSublist(list, FormatLong(n).View()); }

LRec* LParamList::OpenSublist(LRecRef list, LHandler* undo_parent, std::string_view key) {
  if (!list) return nullptr;
  int32_t index = Find(list, key);
  LRec* item = ItemAt(list, index);
  // An existing list is returned before the undo group opens, so merely looking it up records
  // nothing.
  if (item && item->GetNested(kParamNested)) return item->GetNested(kParamNested);

  CUndoStrmGroup group(undo_parent, {});
  if (!item) {
    LRecPtr made = LRec::Create(&ParamItemSchema());
    if (!made) return nullptr;
    made->SetStringRaw(kParamKey, LStr(key));
    const uint32_t at = list->ItemCount(kParamItems);
    if (!list.InsertItem(undo_parent, kParamItems, at, std::move(made))) return nullptr;
    // `made` was moved into the list, so the item is fetched again from its place there.
    item = list.Item(kParamItems, at);
    if (!item) return nullptr;
  }
  // The text is cleared first, keeping the rule that an item has either a text or a nested list;
  // SetString does the reverse.
  LRecRef(item).SetString(undo_parent, kParamValue, LStr());
  LRecRef(item).SetNested(undo_parent, kParamNested, NewList());
  return item->GetNested(kParamNested);
}

LRecPtr LParamList::NewList() { return LRec::Create(&ParamListSchema()); }

bool LParamList::GetPath(LStr& location, LRecRef list, std::string_view key) {
  location = LStr();
  LStr text;
  if (Find(list, key, &text) < 0 || text.IsEmpty()) return false;
  if (FileSpecFromURLText(text.View(), location, false)) return true;
  // Cleared again because the failed conversion was handed `location` to write to; the caller gets
  // an empty one with false.
  location = LStr();
  return false;
}

void LParamList::SetPath(LRecRef list, std::string_view key, const LStr& location) {
  SetString(list, nullptr, key, FileSpecToURLText(location).View());
}

std::array<int32_t, 4> LParamList::GetPlace(LRecRef list, std::string_view key) {
  // Expects four numbers, as in "10 20 300 400". A missing key or fewer numbers gives four zeros
  // rather than a partly filled place, so a caller cannot tell that from stored zeros.
  std::array<int32_t, 4> place{};
  LStr text;
  if (Find(list, key, &text) < 0) return place;
  std::string_view rest = text.View();
  for (int32_t& side : place) {
    const LNumScan<long> number = ScanLong(rest, 10);
    if (number.length == 0) return {};
    // `long` can be wider than 32 bits, so the value is clamped before it is narrowed.
    side = static_cast<int32_t>(std::clamp<long>(number.value, INT32_MIN, INT32_MAX));
    // The rest now begins with the space SetPlace wrote, which the next scan must step over and
    // count in its length.
    rest.remove_prefix(number.length);
  }
  return place;
}

void LParamList::SetPlace(LRecRef list, std::string_view key, const std::array<int32_t, 4>& place) {
  LInlineTextStream text;
  for (size_t i = 0; i < place.size(); ++i) {
    if (i != 0) text.AppendChar(' ');
    text.WriteText(FormatLong(place[i]));
  }
  SetString(list, nullptr, key, text.View());
}

void LParamList::PutScrambled(LRecRef list, std::string_view key, uint32_t key_number, std::string_view text) {
  const uint32_t salt = SaltGenerator().Next();
  LInlineTextStream bytes;
  // The salt goes in front, low byte first, so that GetScrambled can rebuild the same number:
  // 0x11223344 is stored as 44 33 22 11. Even an empty text thus leaves eight hex digits, and
  // SetString does not take the value as empty and delete the item.
  for (int shift = 0; shift < 32; shift += 8) bytes.AppendChar(static_cast<char>(salt >> shift));
  ScrambleText(text, key_number ^ salt, bytes);
  if (bytes.Error() != 0) return;
  // The length is passed explicitly because salt bytes may be zero.
  SetHex(list, nullptr, key, {reinterpret_cast<const uint8_t*>(bytes.CStr()), bytes.Length()});
}

bool LParamList::GetScrambled(LStr& text, LRecRef list, std::string_view key, uint32_t key_number) {
  text = LStr();
  std::vector<uint8_t> bytes;
  // Fewer than four bytes cannot hold the salt. Exactly four are accepted and leave an empty span
  // to unscramble.
  if (GetHex(list, key, bytes) < 0 || bytes.size() < 4) return false;
  const uint32_t salt = uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
                        uint32_t{bytes[3]} << 24;
  LInlineTextStream plain;
  UnscrambleText(std::span<const uint8_t>(bytes).subspan(4), key_number ^ salt, plain);
  text = plain.ToStr();
  return true;
}

bool LParamList::DecodeChange(const LRecChange& change, LParamAddress& address) {
  // Finds which key of which list a change concerns and where that list hangs. An item's own value
  // change or detach leads to its parent list; an insertion into a list leads to the new item. Up
  // to the reset of `address` a false return leaves it untouched.
  LRec* record = change.record;
  if (!record || record->Schema().ClassCode() != kParamClass) return false;
  const LRec* item = nullptr;
  LRec* list = nullptr;
  if (record->Is(kParamClass, kParamItemType) &&
      (change.kind == LRecChangeKind::kValue || change.kind == LRecChangeKind::kDetach)) {
    item = record;
    list = record->Parent();
  } else if (record->Is(kParamClass, kParamListType) && change.kind == LRecChangeKind::kInsert &&
             change.field == kParamItems && change.item >= 0) {
    list = record;
    item = record->Item(kParamItems, static_cast<uint32_t>(change.item));
  } else {
    return false;
  }
  if (!item || !list || !list->Is(kParamClass, kParamListType)) return false;

  address = LParamAddress{};
  address.key = item->GetString(kParamKey);
  address.list = list;
  LRec* holder = list->Parent();
  uint8_t field = list->FieldInParent();
  // The list is a table cell: with 3 columns, cell 7 is column 1, row 2. The holder reported is
  // then the table's parent, not the table.
  if (holder && holder->Is(kParamClass, kParamTableType) && field == kTableCells) {
    const uint32_t columns = holder->GetU32(kTableColumns);
    const uint32_t cells = holder->ItemCount(kTableCells);
    const int32_t cell = list->ListIndex();
    // Cells past the last whole row have no address. Here false comes with key and list already
    // filled in, so callers must go by the result.
    if (columns == 0 || cell < 0 || static_cast<uint32_t>(cell) >= cells / columns * columns) return false;
    address.table = holder;
    address.column = static_cast<int32_t>(static_cast<uint32_t>(cell) % columns);
    address.row = static_cast<int32_t>(static_cast<uint32_t>(cell) / columns);
    address.holder = holder->Parent();
    address.holder_field = holder->FieldInParent();
    return true;
  }
  // Climbs from each nested list to the item holding it, then to that item's own list. For a key
  // inside item b, itself inside item a, `enclosing` becomes b, a: innermost first. If the climb
  // ends in a table cell, the table is reported as holder while table, column and row keep their
  // defaults.
  while (holder && holder->Is(kParamClass, kParamItemType) && field == kParamNested) {
    address.enclosing.push_back(holder);
    LRec* outer = holder->Parent();
    if (!outer) {
      holder = nullptr;
      break;
    }
    holder = outer->Parent();
    field = outer->FieldInParent();
  }
  address.holder = holder;
  address.holder_field = holder ? field : kRecNoField;
  return true;
}

// ---- Parameter tables ----------------------------------------------------------------

void LParamTable::GetSize(LRecRef table, uint32_t& columns, uint32_t& rows) {
  columns = table ? table->GetU32(kTableColumns) : 0;
  // Counts whole rows: 7 cells in 3 columns make 2. The zero test also keeps a null table from
  // being dereferenced.
  rows = columns == 0 ? 0 : table->ItemCount(kTableCells) / columns;
}

bool LParamTable::GetCell(LRecRef table, uint32_t column, uint32_t row, std::string_view key, LStr& value) {
  uint32_t columns = 0;
  uint32_t rows = 0;
  GetSize(table, columns, rows);
  // The column needs its own check: with 3 columns, column 3 of row 0 would otherwise reach the
  // first cell of row 1. A null table has size 0 by 0 and ends here too.
  if (column >= columns || row >= rows) return false;
  LRec* cell = table.Item(kTableCells, row * columns + column);
  return cell && LParamList::Find(cell, key, &value) >= 0;
}

void LParamTable::SetCell(LRecRef table, LHandler* undo_parent, uint32_t column, uint32_t row,
                          std::string_view key, std::string_view value) {
  uint32_t columns = 0;
  uint32_t rows = 0;
  GetSize(table, columns, rows);
  if (column >= columns || row >= rows) return;
  if (LRec* cell = table.Item(kTableCells, row * columns + column)) {
    // An empty value removes the key from the cell, while the cell itself stays.
    LParamList::SetString(cell, undo_parent, key, value);
  }
}

void LParamTable::InsertRow(LRecRef table, LHandler* undo_parent, uint32_t row, LFormStrm* cells) {
  if (!table) return;
  CUndoStrmGroup group(undo_parent, {});
  // Trimming comes before the size is read and before any index is computed; a partial last row
  // would otherwise end up among the new cells.
  TrimCells(table);
  uint32_t columns = 0;
  uint32_t rows = 0;
  GetSize(table, columns, rows);
  // A row past the end becomes an append, and the clamped number is the one listeners see.
  row = std::min(row, rows);
  RunOperation(table, undo_parent, LParamTableOperation::kRows, row, kTableCounterA, kTableCounterB, [&] {
    // Ascending inserts keep the source's order and push the old row back: at row 1 of 3 columns
    // the new cells take 3, 4 and 5.
    for (uint32_t c = 0; c < columns; ++c) table.InsertItem(undo_parent, kTableCells, row * columns + c, NextCell(cells));
  });
}

void LParamTable::AppendRow(LRecRef table, LHandler* undo_parent) {
  uint32_t columns = 0;
  uint32_t rows = 0;
  GetSize(table, columns, rows);
  InsertRow(table, undo_parent, rows, nullptr);
}

void LParamTable::InsertColumn(LRecRef table, LHandler* undo_parent, uint32_t column, LFormStrm* cells) {
  if (!table) return;
  CUndoStrmGroup group(undo_parent, {});
  TrimCells(table);
  uint32_t columns = 0;
  uint32_t rows = 0;
  GetSize(table, columns, rows);
  column = std::min(column, columns);
  RunOperation(table, undo_parent, LParamTableOperation::kColumns, column, kTableCounterA, kTableCounterB, [&] {
    for (uint32_t r = 0; r < rows; ++r) {
      // Rows before r are already one cell wider, hence columns + 1. With 3 columns and 2 rows, a
      // new column 1 goes in at 1 and then at 5.
      table.InsertItem(undo_parent, kTableCells, column + r * (columns + 1), NextCell(cells));
    }
    // The count rises after the cells are in place and still inside the operation, so the event
    // handler follows it silently. Until then cells and count disagree, which listeners can tell
    // from the operation mark.
    table.SetU32(undo_parent, kTableColumns, columns + 1);
  });
}

void LParamTable::AppendColumn(LRecRef table, LHandler* undo_parent) {
  uint32_t columns = 0;
  uint32_t rows = 0;
  GetSize(table, columns, rows);
  InsertColumn(table, undo_parent, columns, nullptr);
}

void LParamTable::DeleteRow(LRecRef table, LHandler* undo_parent, uint32_t row) {
  if (!table) return;
  CUndoStrmGroup group(undo_parent, {});
  TrimCells(table);
  uint32_t columns = 0;
  uint32_t rows = 0;
  GetSize(table, columns, rows);
  // A row out of range is ignored, though the trim above has already happened.
  if (row >= rows) return;
  RunOperation(table, undo_parent, LParamTableOperation::kRows, row, kTableCounterB, kTableCounterA, [&] {
    // Deleting from the last column down keeps the remaining indexes valid: row 1 of 3 columns
    // removes 5, 4, 3.
    for (uint32_t c = columns; c-- > 0;) table.DeleteItem(undo_parent, kTableCells, row * columns + c);
  });
}

// ---- Device identities ------------------------------------------------------------------

void SetDevIdParam(const LStr& identity, LRecRef list) {
  // Not undoable, and an empty identity removes the entry.
  LParamList::SetString(list, nullptr, "devid", identity.View());
}

// Without an entry `identity` keeps its former text.
bool GetDevIdParam(LStr& identity, LRecRef list) { return LParamList::Find(list, "devid", &identity) >= 0; }
