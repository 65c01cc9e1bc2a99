// Field views: the Lookout's document. A field-view set holds the Lookout's
// own patch (whether it is active and the input slot of each shown channel),
// the channel names and a list of blocks; a block is a named grid of channel
// cells placed by its centre as fractions of the view's size.
// Records: set 'ZOZO'/'LFVS' {'uspt' u8, 'ichs' i32[], 'onms' string[],
// 'blks' list of 'ZOZO'/'LFVB' {'name', 'posh' f32, 'posv' f32, 'divh' i32,
// 'divv' i32, 'chns' i32[] (row by row, a channel 1..512 or 0 for empty)}}.
// The document ("dfv") is the set record in the typed-record XML form; the
// older chunk form ('ZOZO' u32 'DMFV' with 'PARM', 'INCH' and a 'LIST'
// 'BLCS' of 'ZOZO'/'BLCK' blocks) is still read. Reading tries XML first,
// then the chunk form; either success replaces the set's contents, a failure
// leaves the set untouched.
// Grid sizes and cells come from user files: every reader and Resize keep
// divh and divv within 0..kFieldViewMaxDiv, and a cell outside 1..512 reads
// as empty, so a crafted file can neither make a huge grid nor point a cell
// past the frame.
// Main thread only (the records are documents).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "foundation/records/rec.h"
#include "foundation/text/lstr.h"

class LStrm;
class LHandler;

inline constexpr uint32_t kFieldViewClass = FourCC("ZOZO");
inline constexpr uint32_t kFieldViewSetType = FourCC("LFVS");
inline constexpr uint32_t kFieldViewBlockType = FourCC("LFVB");
inline constexpr uint32_t kFieldViewFileType = FourCC("DMFV");  // also the legacy chunk's type
inline constexpr int32_t kFieldViewChannels = 512;
inline constexpr int32_t kFieldViewMaxDiv = 512;  // a grid never has more columns or rows

// Fields of the set record.
enum : uint8_t { kFvSetPatch = 0, kFvSetInputs = 1, kFvSetNames = 2, kFvSetBlocks = 3 };
// Fields of a block record.
enum : uint8_t {
  kFvBlockName = 0,
  kFvBlockPosH = 1,
  kFvBlockPosV = 2,
  kFvBlockCols = 3,
  kFvBlockRows = 4,
  kFvBlockCells = 5
};

const LRecSchema& FieldViewSetSchema();
const LRecSchema& FieldViewBlockSchema();
void RegisterFieldViewSchemas();

// ---- Block records ----
// Channel number 1..512 of cell (x, y), 0 for an empty cell, a cell past the
// end of 'chns' or a stored value outside 1..512.
int32_t FvCell(const LRec& block, int32_t x, int32_t y) noexcept;
int32_t FvCellAt(const LRec& block, int32_t index) noexcept;
// Undoable under `undo`: extends 'chns' with zeros up to index first.
void FvSetCellAt(LHandler* undo, LRec* block, int32_t index, int32_t channel);
void FvSetCell(LHandler* undo, LRec* block, int32_t x, int32_t y, int32_t channel);
// The grid edit commands, on cell (x, y), never changing the grid's size:
// kInsertRight moves the cells right of it one column right (the last one
// falls off) and empties it; kRemoveLeft moves them one column left over it
// and empties the row's last cell; kInsertDown and kRemoveUp do the same
// along its column. One undo group.
enum class FvShift { kInsertRight, kRemoveLeft, kInsertDown, kRemoveUp };
void FvShiftCells(LHandler* undo, LRec* block, int32_t x, int32_t y, FvShift shift);
// Both fractions in one undo step.
void FvSetPosition(LHandler* undo, LRec* block, float posh, float posv);
// Resizes the grid in one undo group, keeping each kept cell at its column
// and row: rows past new_rows are cut from the end, each kept row loses its
// columns past new_cols or gets zero cells after its last column; new rows
// are not filled. Both counts are taken within 0..kFieldViewMaxDiv.
void FvResize(LHandler* undo, LRec* block, int32_t new_cols, int32_t new_rows);
// The grid size as stored, each within 0..kFieldViewMaxDiv.
int32_t FvCols(const LRec& block) noexcept;
int32_t FvRows(const LRec& block) noexcept;

// ---- Set records ----
// Input slot (0-based) of channel index i: item i of 'ichs', or i itself.
int32_t FvInputSlot(const LRec& set, int32_t channel_index) noexcept;
// Undoable: 'ichs' is first extended with the identity of each missing index.
void FvSetInputSlot(LHandler* undo, LRec* set, int32_t channel_index, int32_t slot);
LStr FvName(const LRec& set, int32_t channel_index);
// Undoable: 'onms' is first extended with empty names.
void FvSetName(LHandler* undo, LRec* set, int32_t channel_index, const LStr& name);
// Appends a default block to 'blks' (undoable); the new block or null.
LRec* FvAppendBlock(LHandler* undo, LRec* set);

// Fills a 512-entry patch table from the set: entry i is the input slot of
// channel i when 'uspt' is set (FvInputSlot), else i. Returns 'uspt'.
bool FvBuildPatch(const LRec& set, std::span<int32_t, kFieldViewChannels> table) noexcept;

// ---- The document ----
// Writes the set as the XML document; the stream's sticky error tells.
void WriteFieldViewXml(LStrm& stream, const LRec* set);
// Reads a whole document (XML, else the legacy chunk form) into a scratch
// set and, on success, replaces the contents of `set` through announced
// edits without undo. False, `set` untouched, when neither form reads.
bool ReadFieldViewDocument(std::span<const uint8_t> bytes, LRec* set);
// The two readers on their own (for the fuzz target and tests); each reads
// into `set` (a scratch set with no undo) and clamps what it read.
bool ReadFieldViewXml(std::span<const uint8_t> bytes, LRec* set);
bool ReadFieldViewLegacy(std::span<const uint8_t> bytes, LRec* set);
// Takes every block's divh and divv within 0..kFieldViewMaxDiv (raw writes).
void ClampFieldViewSet(LRec* set) noexcept;
