// Edit commands, clipboard and drag and drop for lists that show the items
// of one record-list field of a record: cues, patch entries, selection sets.
// Records travel as a record payload (LFormStrm, chunk_payload.h: the
// payload type is the scrap type's code, version kRecScrapVersion) in one
// scrap item of the list's scrap type. A cell maps to an item index by its
// row (axis 1) or its column (axis 0).
// Cut copies the selection and deletes it only when the copy produced data
// and the clipboard then holds that type: with a failing clipboard nothing
// is deleted. Deleting walks the selection backwards (later indices first)
// inside one undo group, so Cut or Delete is undone in one step. Pasting and
// dropping insert the records of the payload at an index (past the end:
// appended) inside one undo group; a record whose class and type differ
// from the field's declared ones is skipped unless the field takes any
// schema. Payload bytes may come from another program: they are read through
// the bounded record reader, whole, before anything is inserted; a payload
// with a record that cannot be read (cut short, an unknown schema) inserts
// nothing and leaves no undo step.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "foundation/containers/grow_buffer.h"
#include "foundation/containers/handle.h"
#include "foundation/records/chunk_payload.h"
#include "foundation/records/rec.h"
#include "foundation/runtime/message.h"
#include "ui/dnd/drop.h"
#include "ui/geometry/region.h"
#include "ui/undo/undo_queue.h"

class CListDragDropHelper;

inline constexpr uint32_t kRecScrapVersion = 1;

// Builds a record payload.
class CRecScrapWriter {
 public:
  explicit CRecScrapWriter(uint32_t payload_type);
  ~CRecScrapWriter();
  CRecScrapWriter(const CRecScrapWriter&) = delete;
  CRecScrapWriter& operator=(const CRecScrapWriter&) = delete;

  // Appends one record (nothing once the payload was made).
  void PutRecord(const LRec* record);
  uint32_t Count() const noexcept { return m_count; }
  // Ends the payload and answers a scrap holding it as one item of `type`;
  // null when the writer failed or was used already.
  LHandle<LScrapData> MakeDragData(const LScrapFlavor& type);

 private:
  LGrowBuffer<uint8_t> m_buffer;
  std::optional<LFormStrm> m_writer;
  uint32_t m_count = 0;
};

// Where the bytes of a scrap type come from (the clipboard, a drag, a test):
// nothing when there are none.
using LRecScrapSource = std::function<std::optional<std::vector<uint8_t>>(const LScrapFlavor& type)>;
// Called inside the undo group after records were inserted at [first,
// first + count).
using LRecListCallback = std::function<void(uint32_t first, uint32_t count)>;

// The clipboard object's item 0 of the type.
LRecScrapSource ClipboardScrapSource();
// Item 0 of the type in the drag an LDrop receives.
LRecScrapSource DropScrapSource(const LDrop* drop);
// Fixed bytes.
LRecScrapSource BytesScrapSource(std::span<const uint8_t> bytes);

// The item indices of the selection (by the axis), ascending.
std::vector<uint32_t> RecListSelectionIndices(const CLRegion& selection, int32_t axis);

// The selected items that exist, in order, as one scrap item of `type`;
// null when no item is selected.
LHandle<LScrapData> CopyRecListSelection(const LScrapFlavor& type, LRecRef record, uint8_t field,
                                         const CLRegion& selection, int32_t axis);
// Deletes the selected items, last first, in one undo group named `label`.
void DeleteRecListSelection(LHandler* undo_source, std::string_view label, LRecRef record, uint8_t field,
                            const CLRegion& selection, int32_t axis);
// Moves the selected items, in their order, to `index` (an index before the
// move) inside the caller's undo group; answers how many moved.
uint32_t MoveRecListSelection(LHandler* undo_source, LRecRef record, uint8_t field, const CLRegion& selection,
                              int32_t axis, uint32_t index);

// The ready pass: Cut, Copy and Delete with a selection, Paste when the
// clipboard holds the type.
void EnableRecListEditCmds(const LEnableCommandFn& enable, const CLRegion& selection, const LScrapFlavor& type);

// Inserts the records of the source's payload at `index` (held to the item
// count; it ends after the last inserted record); answers the count.
uint32_t InsertRecListRecords(LHandler* undo_source, LRecRef record, uint8_t field, const LScrapFlavor& type,
                              const LRecScrapSource& source, uint32_t& index, const LRecListCallback& callback = {});
// The same from a scrap; `index` none appends.
uint32_t PasteRecListRecords(LHandler* undo_source, LRecRef record, uint8_t field, const LScrapData& scrap,
                             const LScrapFlavor& type, uint32_t* index = nullptr);

// Cut, Copy and Delete answer -1 when done, Paste the number of records
// pasted (only with an index to fill); 0 for any other command or nothing
// to do (Cut also when the clipboard did not take the copy).
int32_t DoRecListEditCmd(LHandler* undo_source, LRecRef record, uint8_t field, const CLRegion& selection,
                         int32_t axis, const LScrapFlavor& type, const LCarriesCommandFn& carries,
                         uint32_t* index = nullptr, const LRecListCallback& callback = {});

// Runs the list's drag and drop helper on a message and carries out its
// action: 0 hand the message to the list, -1 taken (or nothing to do), -2 a
// drag starts with the selection attached (hand the message back to its
// origin), else the number of records dropped (`index` then holds the drop
// position; a drop that inserted nothing answers -1). Flag kShiftTargetsCells: only drags from this list are taken,
// as moves.
int32_t TrackRecListDragDrop(LHandler* undo_source, LRecRef record, uint8_t field, const CLRegion& selection,
                             int32_t axis, const LScrapFlavor& type, CListDragDropHelper& helper,
                             const LMessage& message, uint32_t* index, uint32_t flags,
                             const LRecListCallback& callback = {});
