/*
 * Reads, writes and edits the records behind a field view: a set record with its patch and names,
 * and block records that are grids of channel cells. The editing functions write through LRecRef
 * under the caller's undo handler and bind several writes into one undo group.
 * ReadFieldViewDocument runs the two readers on a scratch set and moves the result over with
 * FvReplaceSet, so a half-read document does not reach the caller's set. Cells lie row by row in
 * one flat array that may be shorter than the grid: reads past its end give 0, and writes extend
 * it first.
 */
#include "levels/lookout/field_view.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/files/stream.h"
#include "foundation/records/chunk_format.h"
#include "foundation/records/rec_xml.h"
#include "foundation/records/undo_strm.h"
#include "foundation/text/char_src.h"
#include "foundation/text/xml_reader.h"
#include "engine/selsets/sel_set_list.h"

namespace {

// Positions keep 9 decimals: enough for a float fraction of the view to read
// back exactly, so a saved document reopens unchanged.
constexpr LRecField kFvBlockFields[] = {
    RecStringField(FourCC("name")),
    RecFloatField(FourCC("posh"), 0.5F, 9),
    RecFloatField(FourCC("posv"), 0.5F, 9),
    RecI32Field(FourCC("divh"), 1),
    RecI32Field(FourCC("divv"), 1),
    RecArrayField(FourCC("chns"), LRecSubtype::kI32),
};

// An entry's place in this list is its field index: 'uspt' is 0 and 'blks' is 3, matching
// kFvSetPatch and kFvSetBlocks in the header. Reordering one without the other makes the accessors
// read the wrong field.
constexpr LRecField kFvSetFields[] = {
    RecU8Field(FourCC("uspt")),
    RecArrayField(FourCC("ichs"), LRecSubtype::kI32),
    RecArrayField(FourCC("onms"), LRecSubtype::kString),
    RecListField(FourCC("blks"), kFieldViewClass, kFieldViewBlockType),
};

// Legacy chunk form.
constexpr uint32_t kFvTagTop = FourCC("ZOZO");
constexpr uint32_t kFvTagParm = FourCC("PARM");
constexpr uint32_t kFvTagInputs = FourCC("INCH");
constexpr uint32_t kFvTagList = FourCC("LIST");
constexpr uint32_t kFvTagBlocks = FourCC("BLCS");
constexpr uint32_t kFvTagBlock = FourCC("BLCK");
constexpr uint32_t kFvTagName = FourCC("NAME");
constexpr uint32_t kFvTagChannels = FourCC("CHAN");
constexpr uint32_t kFvTagSelSets = FourCC("SELS");
constexpr uint32_t kFvLegacyCentre = 32768;  // a position the block does not store
constexpr float kFvLegacyUnit = 65536.0F;    // positions are in 1/65536 of the view

// The clamped value is at most 512, so the narrowing cast loses nothing. A stored -3 becomes 0 and
// 600 becomes 512.
int32_t FvClampDiv(int64_t value) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(value, 0, kFieldViewMaxDiv));
}

// Checks that start and end elements balance before the record reader sees the text. A document
// cut off inside an open element ends with depth above 0 and is refused.
bool FvIsWholeXml(std::string_view text) {
  LCharSrc source(text);
  LXmlReader reader(source);
  int64_t depth = 0;
  bool any = false;
  for (int event = reader.Next(); event != LXmlReader::kEnd; event = reader.Next()) {
    if (event == LXmlReader::kStartElement) {
      ++depth;
      any = true;
    } else if (event == LXmlReader::kEndElement) {
      if (--depth < 0) return false;
    }
  }
  // Text without a single element also ends at depth 0, so `any` is needed to refuse it.
  return any && depth == 0;
}

// What one legacy block gave, held here until the stream has been read without error. The
// positions start at the centre, so a block without 'PARM' lands at 32768 / 65536 = 0.5.
struct FvSLegacyBlock {
  LStr name;
  std::vector<int32_t> channels;
  uint32_t posh = kFvLegacyCentre;
  uint32_t posv = kFvLegacyCentre;
};

// Reads child chunks until one with tag 0. The order of the fields does not matter, and a tag not
// tested here is passed over.
void FvReadLegacyBlock(LChunkReader& block_chunk, FvSLegacyBlock& block) {
  for (;;) {
    LChunkReader field(block_chunk);
    if (field.Tag() == 0) break;
    if (field.Tag() == kFvTagName) {
      field.GetLegacyText(block.name);
    } else if (field.Tag() == kFvTagChannels) {
      uint32_t channel = 0;
      // The number of channels later becomes the block's column count, so it stops at
      // kFieldViewMaxDiv. Asking for two remaining bytes leaves a lone last byte unread.
      while (block.channels.size() < static_cast<size_t>(kFieldViewMaxDiv) && field.Remaining() >= 2 &&
             field.GetU16(channel)) {
        block.channels.push_back(static_cast<int32_t>(channel));
      }
    } else if (field.Tag() == kFvTagParm) {
      uint32_t value = 0;
      // The two values are read in this order, and one that cannot be read leaves its centre
      // default in place.
      if (field.GetU16(value)) block.posh = value;
      if (field.GetU16(value)) block.posv = value;
    }
  }
}

// The channel names a legacy selection-set list carries, by channel.
bool FvTakeLegacyName(void* context, int32_t mode, uint32_t& index, LStr& name, uint8_t* color) {
  auto& names = *static_cast<std::vector<LStr>*>(context);
  // The callback only takes names in; a request to get one is declined.
  if (mode == kSelInfoGet) return false;
  if (color) return true;  // field views keep no colours
  // An empty name clears the names of every channel, not just the one at `index`. Otherwise an
  // index past the table is ignored, so the vector keeps its size.
  if (name.IsEmpty()) {
    std::fill(names.begin(), names.end(), LStr());
  } else if (index < names.size()) {
    names[index] = name;
  }
  return true;
}

// The set's contents move from `from` into `to` through announced edits.
void FvReplaceSet(LRecRef to, LRec& from) {
  // These writes pass a null undo handler, so the load is not an undo step, but they still go
  // through LRecRef rather than the raw setters.
  to.SetU8(nullptr, kFvSetPatch, from.GetU8(kFvSetPatch));
  const auto inputs = from.I32Items(kFvSetInputs);
  to.SetArrayUndo(nullptr, kFvSetInputs, inputs.data(), static_cast<uint32_t>(inputs.size()));
  const auto names = from.StringItems(kFvSetNames);
  to.SetArrayUndo(nullptr, kFvSetNames, names.data(), static_cast<uint32_t>(names.size()));
  // Deleting from the end keeps the remaining indexes valid.
  for (uint32_t count = to->ItemCount(kFvSetBlocks); count > 0; --count) {
    to.DeleteItem(nullptr, kFvSetBlocks, count - 1);
  }
  uint32_t at = 0;
  while (from.ItemCount(kFvSetBlocks) > 0) {
    // Each pass takes the first block out of `from`, which is what ends the loop. `at` moves on
    // only after a successful insert, so a failed one leaves no gap.
    LRecPtr item = from.TakeItemRaw(kFvSetBlocks, 0);
    if (item && to.InsertItem(nullptr, kFvSetBlocks, at, std::move(item))) ++at;
  }
}

}  // namespace

// Built on the first call and kept for the rest of the program, so records may hold its address,
// as LRec::Create is given it.
const LRecSchema& FieldViewBlockSchema() {
  static const LRecSchema schema(kFieldViewClass, kFieldViewBlockType, kFvBlockFields);
  return schema;
}

const LRecSchema& FieldViewSetSchema() {
  static const LRecSchema schema(kFieldViewClass, kFieldViewSetType, kFvSetFields);
  return schema;
}

// Calls both getters for their first-call effect; a second call builds nothing.
void RegisterFieldViewSchemas() {
  FieldViewBlockSchema();
  FieldViewSetSchema();
}

int32_t FvCols(const LRec& block) noexcept { return FvClampDiv(block.GetI32(kFvBlockCols)); }
int32_t FvRows(const LRec& block) noexcept { return FvClampDiv(block.GetI32(kFvBlockRows)); }

// An index outside the stored array reads as empty, which lets a short 'chns' stand for a grid
// whose tail has no channels.
int32_t FvCellAt(const LRec& block, int32_t index) noexcept {
  const auto cells = block.I32Items(kFvBlockCells);
  if (index < 0 || static_cast<size_t>(index) >= cells.size()) return 0;
  const int32_t channel = cells[static_cast<size_t>(index)];
  return channel >= 1 && channel <= kFieldViewChannels ? channel : 0;
}

// In a grid of 4 columns, cell (1, 2) is item 2 * 4 + 1 = 9. x must be tested against the columns,
// or x = 4 would read the first cell of the next row; a y that is too large is caught by the
// array's end.
int32_t FvCell(const LRec& block, int32_t x, int32_t y) noexcept {
  const int32_t cols = FvCols(block);
  if (x < 0 || y < 0 || x >= cols) return 0;
  return FvCellAt(block, y * cols + x);
}

// The index limit of 512 * 512 bounds how far one write can grow the array. The channel is stored
// as given; FvCellAt turns a value outside 1..512 into 0 when it is read.
void FvSetCellAt(LHandler* undo, LRec* block, int32_t index, int32_t channel) {
  if (!block || index < 0 || index >= kFieldViewMaxDiv * kFieldViewMaxDiv) return;
  LRecRef ref(block);
  CUndoStrmGroup group(undo, {});
  const int32_t zero = 0;
  if (block->ItemCount(kFvBlockCells) <= static_cast<uint32_t>(index)) {
    ref.AppendArrayItems(undo, kFvBlockCells, &zero, static_cast<uint32_t>(index) + 1);
  }
  ref.SetArrayItem(undo, kFvBlockCells, static_cast<uint32_t>(index), &channel);
}

void FvSetCell(LHandler* undo, LRec* block, int32_t x, int32_t y, int32_t channel) {
  if (!block || x < 0 || y < 0 || x >= FvCols(*block)) return;
  FvSetCellAt(undo, block, y * FvCols(*block) + x, channel);
}

// Copies the cells from (x, y) to the end of the row or column, shifts the copy and writes it
// back. With row 5 6 7 and x = 1, kInsertRight turns 6 7 into 0 6, giving 5 0 6; kRemoveLeft turns
// it into 7 0, giving 5 7 0.
void FvShiftCells(LHandler* undo, LRec* block, int32_t x, int32_t y, FvShift shift) {
  if (!block) return;
  const int32_t cols = FvCols(*block);
  const int32_t rows = FvRows(*block);
  if (x < 0 || y < 0 || x >= cols || y >= rows) return;
  const bool along_row = shift == FvShift::kInsertRight || shift == FvShift::kRemoveLeft;
  const int32_t count = along_row ? cols - x : rows - y;  // the cells from (x, y) on
  std::vector<int32_t> line(static_cast<size_t>(count));
  // Steps by one item along a row and by `cols` items down a column.
  const auto at = [&](int32_t n) { return along_row ? y * cols + x + n : (y + n) * cols + x; };
  for (int32_t n = 0; n < count; ++n) line[static_cast<size_t>(n)] = FvCellAt(*block, at(n));
  if (shift == FvShift::kInsertRight || shift == FvShift::kInsertDown) {
    line.insert(line.begin(), 0);
    line.pop_back();
  } else {
    line.erase(line.begin());
    line.push_back(0);
  }
  CUndoStrmGroup group(undo, {});
  for (int32_t n = 0; n < count; ++n) {
    const int32_t index = at(n);
    // Writing just the cells that differ keeps needless edits out of the undo group, and does not
    // extend a short array merely to store zeros.
    if (FvCellAt(*block, index) != line[static_cast<size_t>(n)]) FvSetCellAt(undo, block, index, line[static_cast<size_t>(n)]);
  }
}

void FvSetPosition(LHandler* undo, LRec* block, float posh, float posv) {
  if (!block) return;
  CUndoStrmGroup group(undo, {});
  LRecRef(block).SetFloat(undo, kFvBlockPosH, posh);
  LRecRef(block).SetFloat(undo, kFvBlockPosV, posv);
}

// The cell array is rearranged while the old counts are still in the record; the new counts are
// stored last.
void FvResize(LHandler* undo, LRec* block, int32_t new_cols, int32_t new_rows) {
  if (!block) return;
  new_cols = FvClampDiv(new_cols);
  new_rows = FvClampDiv(new_rows);
  LRecRef ref(block);
  CUndoStrmGroup group(undo, {});
  const int32_t cols = FvCols(*block);
  const int32_t rows = FvRows(*block);
  auto count = [&] { return static_cast<int32_t>(block->ItemCount(kFvBlockCells)); };
  if (rows > new_rows) {
    // A 4 by 3 grid cut to two rows keeps 4 * 2 = 8 items, and the rest go from the end.
    for (int32_t keep = cols * new_rows; count() > keep;) {
      ref.RemoveArrayItem(undo, kFvBlockCells, static_cast<uint32_t>(count() - 1));
    }
  }
  const int32_t kept_rows = std::min(new_rows, rows);
  if (cols > new_cols) {
    // Walks from the last cell to the first, so a removal does not move the cells still to be
    // visited. Going from 3 to 2 columns with two rows removes item 5, then item 2.
    for (int32_t row = kept_rows - 1; row >= 0; --row) {
      for (int32_t col = cols - 1; col >= new_cols; --col) {
        const int32_t at = row * cols + col;
        if (at < count()) ref.RemoveArrayItem(undo, kFvBlockCells, static_cast<uint32_t>(at));
      }
    }
  } else if (cols < new_cols) {
    const int32_t zero = 0;
    for (int32_t row = 0; row < kept_rows; ++row) {
      // Row `row` now starts at row * new_cols (earlier rows have grown); a
      // row stored only in part gets its zeros after its last stored cell.
      if (row * new_cols >= count()) break;  // this row and those after it are not stored
      for (int32_t col = cols; col < new_cols; ++col) {
        ref.InsertArrayItem(undo, kFvBlockCells, static_cast<uint32_t>(row * new_cols + col), &zero);
      }
    }
  }
  ref.SetI32(undo, kFvBlockCols, new_cols);
  ref.SetI32(undo, kFvBlockRows, new_rows);
}

// An index past the stored list maps to itself, so an empty 'ichs' is the identity patch.
int32_t FvInputSlot(const LRec& set, int32_t channel_index) noexcept {
  const auto inputs = set.I32Items(kFvSetInputs);
  if (channel_index >= 0 && static_cast<size_t>(channel_index) < inputs.size()) {
    return inputs[static_cast<size_t>(channel_index)];
  }
  return channel_index;
}

// With 'ichs' empty, setting index 2 to slot 7 first stores 0 1 2 and then makes it 0 1 7. The
// fill and the change undo together.
void FvSetInputSlot(LHandler* undo, LRec* set, int32_t channel_index, int32_t slot) {
  if (!set || channel_index < 0 || channel_index >= kFieldViewChannels) return;
  LRecRef ref(set);
  CUndoStrmGroup group(undo, {});
  for (auto n = static_cast<int32_t>(set->ItemCount(kFvSetInputs)); n <= channel_index; ++n) {
    ref.InsertArrayItem(undo, kFvSetInputs, static_cast<uint32_t>(n), &n);
  }
  ref.SetArrayItem(undo, kFvSetInputs, static_cast<uint32_t>(channel_index), &slot);
}

LStr FvName(const LRec& set, int32_t channel_index) {
  const auto names = set.StringItems(kFvSetNames);
  if (channel_index < 0 || static_cast<size_t>(channel_index) >= names.size()) return LStr();
  return names[static_cast<size_t>(channel_index)];
}

void FvSetName(LHandler* undo, LRec* set, int32_t channel_index, const LStr& name) {
  if (!set || channel_index < 0 || channel_index >= kFieldViewChannels) return;
  LRecRef ref(set);
  CUndoStrmGroup group(undo, {});
  if (set->ItemCount(kFvSetNames) <= static_cast<uint32_t>(channel_index)) {
    const LStr empty;
    ref.AppendArrayItems(undo, kFvSetNames, &empty, static_cast<uint32_t>(channel_index) + 1);
  }
  ref.SetArrayItem(undo, kFvSetNames, static_cast<uint32_t>(channel_index), &name);
}

// The set takes ownership of the block, so the pointer returned is looked up again in the set and
// lasts as long as the block stays there.
LRec* FvAppendBlock(LHandler* undo, LRec* set) {
  if (!set) return nullptr;
  LRecPtr block = LRec::Create(&FieldViewBlockSchema());
  if (!block) return nullptr;
  const uint32_t at = set->ItemCount(kFvSetBlocks);
  if (!LRecRef(set).InsertItem(undo, kFvSetBlocks, at, std::move(block))) return nullptr;
  return set->Item(kFvSetBlocks, at);
}

bool FvBuildPatch(const LRec& set, std::span<int32_t, kFieldViewChannels> table) noexcept {
  const bool active = set.GetU8(kFvSetPatch) != 0;
  for (int32_t i = 0; i < kFieldViewChannels; ++i) {
    table[static_cast<size_t>(i)] = active ? FvInputSlot(set, i) : i;
  }
  return active;
}

// FvCols and FvRows already clamp what they read, so this writes their results back. The cells are
// left alone.
void ClampFieldViewSet(LRec* set) noexcept {
  if (!set) return;
  for (uint32_t n = 0; n < set->ItemCount(kFvSetBlocks); ++n) {
    LRec* block = set->Item(kFvSetBlocks, n);
    if (!block) continue;
    block->SetSlotRaw(kFvBlockCols, static_cast<uint32_t>(FvCols(*block)));
    block->SetSlotRaw(kFvBlockRows, static_cast<uint32_t>(FvRows(*block)));
  }
}

void WriteFieldViewXml(LStrm& stream, const LRec* set) { LRec::WriteXml(stream, set); }

// On failure `set` may be partly filled, which is why ReadFieldViewDocument passes a scratch set.
bool ReadFieldViewXml(std::span<const uint8_t> bytes, LRec* set) {
  if (!set) return false;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!FvIsWholeXml(text)) return false;
  LCharSrc source(text);
  if (!LRec::ReadXml(source, set)) return false;
  ClampFieldViewSet(set);
  return true;
}

// Gathers the whole document into locals first and fills the set only afterwards.
bool ReadFieldViewLegacy(std::span<const uint8_t> bytes, LRec* set) {
  if (!set) return false;
  LMemStrm stream(bytes);
  LChunkReader top(stream);
  uint32_t type = 0;
  if (top.Tag() != kFvTagTop || !top.GetU32(type) || type != kFieldViewFileType) return false;
  bool patch = false;
  std::vector<int32_t> inputs;
  std::vector<LStr> names(kFieldViewChannels);
  std::vector<FvSLegacyBlock> blocks;
  bool blocks_read = false;
  for (;;) {
    LChunkReader chunk(top);
    if (chunk.Tag() == 0) break;
    if (chunk.Tag() == kFvTagParm) {
      uint32_t value = 0;
      if (chunk.GetU16(value)) patch = value != 0;
    } else if (chunk.Tag() == kFvTagInputs) {
      uint32_t slot = 0;
      while (inputs.size() < static_cast<size_t>(kFieldViewChannels) && chunk.Remaining() >= 2 &&
             chunk.GetU16(slot)) {
        inputs.push_back(static_cast<int32_t>(slot));
      }
    } else if (chunk.Tag() == kFvTagSelSets) {
      RegisterSelSetSchemas();
      CSelSetList sets(nullptr);
      sets.ReadChunks(chunk, SSelChanInfo{&names, &FvTakeLegacyName});
    } else if (chunk.Tag() == kFvTagList && !blocks_read) {
      uint32_t list_type = 0;
      // A list of another type is skipped without using up blocks_read; after the first 'BLCS'
      // list, later lists are ignored.
      if (!chunk.GetU32(list_type) || list_type != kFvTagBlocks) continue;
      blocks_read = true;
      for (;;) {
        LChunkReader item(chunk);
        if (item.Tag() == 0) break;
        uint32_t item_type = 0;
        if (item.Tag() != kFvTagTop || !item.GetU32(item_type) || item_type != kFvTagBlock) continue;
        FvReadLegacyBlock(item, blocks.emplace_back());
      }
    }
  }
  // Tested before the reset, so a stream error leaves the set as it was.
  if (stream.Error() != 0) return false;
  LRecRef ref(set);
  ref.Reset();
  // Every channel gets its input slot (its own index where 'INCH' ends) and
  // a name.
  std::vector<int32_t> table(kFieldViewChannels);
  for (int32_t i = 0; i < kFieldViewChannels; ++i) {
    table[static_cast<size_t>(i)] = static_cast<size_t>(i) < inputs.size() ? inputs[static_cast<size_t>(i)] : i;
  }
  if (!set->SetArray(kFvSetInputs, table.data(), kFieldViewChannels)) return false;
  if (!set->SetArray(kFvSetNames, names.data(), kFieldViewChannels)) return false;
  for (const FvSLegacyBlock& legacy : blocks) {
    LRecPtr block = LRec::Create(&FieldViewBlockSchema());
    if (!block) return false;
    block->SetStringRaw(kFvBlockName, legacy.name);
    // Raw slots hold 32 bits, so the float goes in as its bit pattern. A stored 16384 becomes
    // 0.25.
    block->SetSlotRaw(kFvBlockPosH, std::bit_cast<uint32_t>(static_cast<float>(legacy.posh) / kFvLegacyUnit));
    block->SetSlotRaw(kFvBlockPosV, std::bit_cast<uint32_t>(static_cast<float>(legacy.posv) / kFvLegacyUnit));
    // A legacy block becomes a single row with one column per channel.
    block->SetSlotRaw(kFvBlockCols, static_cast<uint32_t>(legacy.channels.size()));
    block->SetSlotRaw(kFvBlockRows, 1);
    if (!block->SetArray(kFvBlockCells, legacy.channels.data(), static_cast<uint32_t>(legacy.channels.size()))) {
      return false;
    }
    if (!set->InsertItemRaw(kFvSetBlocks, set->ItemCount(kFvSetBlocks), std::move(block))) return false;
  }
  set->SetSlotRaw(kFvSetPatch, patch ? 1 : 0);
  return true;
}

bool ReadFieldViewDocument(std::span<const uint8_t> bytes, LRec* set) {
  if (!set) return false;
  CRecNotifier scratch(LRec::Create(&FieldViewSetSchema()));
  if (!scratch.Root()) return false;
  // If the XML reader fails partway, the legacy reader's Reset clears what it left before filling
  // the set.
  const bool read = ReadFieldViewXml(bytes, scratch.Root()) || ReadFieldViewLegacy(bytes, scratch.Root());
  if (!read) return false;
  FvReplaceSet(set, *scratch.Root());
  return true;
}
