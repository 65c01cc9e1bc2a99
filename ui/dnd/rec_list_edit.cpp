/*
 * Turns edit commands and drag messages for a list of records into changes of one list field, each
 * undoable as a group. Copy, cut and drag start serialise the selected items through the scrap
 * writer, while paste and foreign drops pull bytes from a source function and go through one
 * shared insert path. A move within the list skips the payload and detaches and reinserts the
 * items themselves. Selections are first reduced to ascending item indices, an order that the
 * backward deletes and moves depend on.
 */
#include "ui/dnd/rec_list_edit.h"

#include <algorithm>

#include "foundation/records/rec_schema.h"
#include "foundation/records/undo_strm.h"
#include "foundation/runtime/scrap.h"
#include "ui/dnd/list_drag_drop.h"
#include "ui/lists/cell_set_iter.h"
#include "ui/lists/list_pane.h"
#include "ui/menus/menu.h"

namespace {

// The field's declared item class and type, and whether any schema goes.
bool TakesRecord(const LRec& owner, uint8_t field, const LRec& item) {
  // An any-schema field settles the question before the class and type codes are compared;
  // otherwise both must match.
  const LRecField& declared = owner.Schema().Field(field);
  if (declared.Has(kRecAnySchema)) return true;
  return item.Schema().ClassCode() == declared.item_class && item.Schema().TypeCode() == declared.item_type;
}

// The order of the tests matters: the null check guards the dereference, and the range check
// guards the schema lookup. The public functions that take a record and a field rely on this test
// before they touch any item.
bool IsListField(const LRecRef& record, uint8_t field) {
  return record && field < record->FieldCount() && record->Schema().Field(field).type == LRecType::kList;
}

}  // namespace

// The writer works on m_buffer, which is declared before it and is therefore destroyed after it.
CRecScrapWriter::CRecScrapWriter(uint32_t payload_type) { m_writer.emplace(payload_type, kRecScrapVersion, m_buffer); }

CRecScrapWriter::~CRecScrapWriter() {
  // The writer is still present here only when MakeDragData was never called, since that call
  // resets it.
  if (m_writer) m_writer->Close();
}

void CRecScrapWriter::PutRecord(const LRec* record) {
  // A null record is skipped without being counted, so a count of zero tells CopyRecListSelection
  // that there is nothing to offer.
  if (!m_writer || !record) return;
  m_writer->PutRecord(record);
  ++m_count;
}

LHandle<LScrapData> CRecScrapWriter::MakeDragData(const LScrapFlavor& type) {
  if (!m_writer) return {};
  const uint32_t error = m_writer->Close();
  // Resetting before the error test makes the object single-use either way: later PutRecord calls
  // do nothing and a second MakeDragData answers null.
  m_writer.reset();
  if (error != 0) return {};
  LHandle<LScrapData> scrap(new LScrapData);
  if (!AddScrapItem(*scrap, type.name.View(), type.code,
                    std::span<const uint8_t>(m_buffer.Data(), m_buffer.Capacity()), 0)) {
    return {};
  }
  return scrap;
}

LRecScrapSource ClipboardScrapSource() {
  return [](const LScrapFlavor& type) -> std::optional<std::vector<uint8_t>> {
    // The clipboard is looked up when the source is called, not when it is created, so the bytes
    // are those present at the moment of the paste.
    const LScrap* scrap = LScrap::Current();
    if (!scrap) return std::nullopt;
    return scrap->Read(type.TypeText(), 0);
  };
}

LRecScrapSource DropScrapSource(const LDrop* drop) {
  // Only the pointer is captured, so the drop must outlive the returned source.
  return [drop](const LScrapFlavor& type) -> std::optional<std::vector<uint8_t>> {
    LDropReader reader(drop);
    const auto bytes = reader.GetFlavorData(type, 0);
    if (!bytes) return std::nullopt;
    return std::vector<uint8_t>(bytes->begin(), bytes->end());
  };
}

LRecScrapSource BytesScrapSource(std::span<const uint8_t> bytes) {
  // The capture is a view, so the memory behind it must stay alive until the last call. The
  // requested type is ignored; the caller has to have matched it already.
  return [bytes](const LScrapFlavor&) -> std::optional<std::vector<uint8_t>> {
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  };
}

std::vector<uint32_t> RecListSelectionIndices(const CLRegion& selection, int32_t axis) {
  std::vector<uint32_t> indices;
  // Walk along the axis so that each line of cells gives one index.
  LCellSetIter iter(selection, axis == LListPane::kColumns, false);
  while (iter.Next()) {
    const int32_t index = axis == LListPane::kRows ? iter.Row() : iter.Column();
    if (index < 0) continue;
    // Comparing with the last index is enough because the walk finishes one line before the next.
    // With axis rows, row 4 selected across columns 0 to 2 comes up three times but is stored
    // once.
    if (indices.empty() || indices.back() != static_cast<uint32_t>(index)) {
      indices.push_back(static_cast<uint32_t>(index));
    }
  }
  return indices;
}

LHandle<LScrapData> CopyRecListSelection(const LScrapFlavor& type, LRecRef record, uint8_t field,
                                         const CLRegion& selection, int32_t axis) {
  if (!IsListField(record, field)) return {};
  CRecScrapWriter writer(type.code);
  const uint32_t count = record->ItemCount(field);
  for (const uint32_t index : RecListSelectionIndices(selection, axis)) {
    // The selection may reach past the last item, for example over blank rows; those indices are
    // passed over.
    if (index < count) writer.PutRecord(record.Item(field, index));
  }
  if (writer.Count() == 0) return {};
  return writer.MakeDragData(type);
}

void DeleteRecListSelection(LHandler* undo_source, std::string_view label, LRecRef record, uint8_t field,
                            const CLRegion& selection, int32_t axis) {
  if (!IsListField(record, field)) return;
  std::vector<uint32_t> indices = RecListSelectionIndices(selection, axis);
  CUndoStrmGroup group(undo_source, label);
  // Going from the highest index down keeps the remaining indices valid, as a deletion shifts only
  // the items behind it.
  for (auto it = indices.rbegin(); it != indices.rend(); ++it) {
    if (*it < record->ItemCount(field)) record.DeleteItem(undo_source, field, *it);
  }
}

uint32_t MoveRecListSelection(LHandler* undo_source, LRecRef record, uint8_t field, const CLRegion& selection,
                              int32_t axis, uint32_t index) {
  if (!IsListField(record, field)) return 0;
  const uint32_t count = record->ItemCount(field);
  std::vector<uint32_t> indices = RecListSelectionIndices(selection, axis);
  // Stale indices go first, so that the count of items before the target below includes only items
  // that are really detached.
  std::erase_if(indices, [count](uint32_t i) { return i >= count; });
  if (indices.empty()) return 0;
  index = std::min(index, count);
  // Take the items out last first, then put them back in order where the
  // index lands once they are gone.
  std::vector<LRecPtr> moving;
  uint32_t before = 0;
  for (auto it = indices.rbegin(); it != indices.rend(); ++it) {
    if (*it < index) ++before;
    moving.push_back(record.DetachItem(undo_source, field, *it));
  }
  std::reverse(moving.begin(), moving.end());
  // Each detached item in front of the target shifts it down by one. Moving items 1 and 3 of A B C
  // D E to index 4 leaves A C E, with before = 2 and at = 2; B goes in at 2 and D at 3, giving A C
  // B D E.
  uint32_t at = index - before;
  uint32_t moved = 0;
  for (LRecPtr& item : moving) {
    if (item && record.InsertItem(undo_source, field, at, std::move(item))) {
      ++at;
      ++moved;
    }
  }
  return moved;
}

void EnableRecListEditCmds(const LEnableCommandFn& enable, const CLRegion& selection, const LScrapFlavor& type) {
  if (!selection.IsNull()) {
    enable(LStdCmd_Cut, LStr());
    enable(LStdCmd_Copy, LStr());
    enable(LStdCmd_Delete, LStr());
  }
  // Paste depends only on the clipboard's type, not on a selection or on whether the payload can
  // be read.
  const LScrap* scrap = LScrap::Current();
  if (scrap && scrap->HasType(type.TypeText())) enable(LStdCmd_Paste, LStr());
}

uint32_t InsertRecListRecords(LHandler* undo_source, LRecRef record, uint8_t field, const LScrapFlavor& type,
                              const LRecScrapSource& source, uint32_t& index, const LRecListCallback& callback) {
  if (!IsListField(record, field) || !source) return 0;
  const std::optional<std::vector<uint8_t>> bytes = source(type);
  if (!bytes) return 0;
  // The caller's index is clamped in place and then advanced past each inserted record. With 3
  // items, index 10 becomes 3; inserting two records leaves it at 5, and the callback gets (3, 2).
  index = std::min(index, record->ItemCount(field));
  LFormStrm reader(*bytes);
  if (!reader.IsValid()) return 0;
  // The whole payload is read before anything is inserted: a payload cut
  // short or holding a record that does not read changes nothing and leaves
  // no undo step.
  std::vector<LRecPtr> items;
  while (LRecPtr item = reader.GetRecord()) {
    if (TakesRecord(*record.Get(), field, *item)) items.push_back(std::move(item));
  }
  // GetRecord answers null both at the end and on a bad record, so the position, taken before
  // Close, tells the two apart.
  const bool complete = reader.AtEnd();
  if (reader.Close() != 0 || !complete || items.empty()) return 0;
  const uint32_t first = index;
  uint32_t inserted = 0;
  {
    // The inner block ends the group before the return and keeps the callback inside it, so
    // changes the callback makes under undo belong to the same step.
    CUndoStrmGroup group(undo_source, {});
    for (LRecPtr& item : items) {
      if (record.InsertItem(undo_source, field, index, std::move(item))) {
        ++index;
        ++inserted;
      }
    }
    if (callback) callback(first, inserted);
  }
  return inserted;
}

uint32_t PasteRecListRecords(LHandler* undo_source, LRecRef record, uint8_t field, const LScrapData& scrap,
                             const LScrapFlavor& type, uint32_t* index) {
  if (!IsListField(record, field)) return 0;
  const std::string text = type.TypeText();
  for (const LScrapItem& item : scrap.Items().Items<LScrapItem>()) {
    // Only the first item of the matching type is used, even if its payload yields nothing.
    if (ScrapItemType(item) != std::string_view(text)) continue;
    uint32_t at = index ? *index : record->ItemCount(field);
    const uint32_t count = InsertRecListRecords(undo_source, record, field, type, BytesScrapSource(item.Bytes()), at);
    if (index) *index = at;
    return count;
  }
  return 0;
}

int32_t DoRecListEditCmd(LHandler* undo_source, LRecRef record, uint8_t field, const CLRegion& selection,
                         int32_t axis, const LScrapFlavor& type, const LCarriesCommandFn& carries, uint32_t* index,
                         const LRecListCallback& callback) {
  // Cut shares the copy path and differs only after the clipboard step.
  const bool cut = carries(LStdCmd_Cut);
  if (cut || carries(LStdCmd_Copy)) {
    if (selection.IsNull()) return 0;
    LScrap* const scrap = LScrap::Current();
    LHandle<LScrapData> data = CopyRecListSelection(type, record, field, selection, axis);
    bool on_clipboard = false;
    if (data && scrap) {
      scrap->Put(data);
      on_clipboard = scrap->HasType(type.TypeText());
    }
    if (!cut) return -1;
    // The records are deleted only once they are safely on the clipboard.
    if (!on_clipboard) return 0;
    DeleteRecListSelection(undo_source, {}, record, field, selection, axis);
    return -1;
  }
  if (carries(LStdCmd_Delete)) {
    if (selection.IsNull()) return 0;
    DeleteRecListSelection(undo_source, {}, record, field, selection, axis);
    return -1;
  }
  if (carries(LStdCmd_Paste)) {
    const LScrap* scrap = LScrap::Current();
    if (!index || !scrap || !scrap->HasType(type.TypeText()) || !IsListField(record, field)) return 0;
    *index = std::min(*index, record->ItemCount(field));
    return static_cast<int32_t>(
        InsertRecListRecords(undo_source, record, field, type, ClipboardScrapSource(), *index, callback));
  }
  return 0;
}

int32_t TrackRecListDragDrop(LHandler* undo_source, LRecRef record, uint8_t field, const CLRegion& selection,
                             int32_t axis, const LScrapFlavor& type, CListDragDropHelper& helper,
                             const LMessage& message, uint32_t* index, uint32_t flags,
                             const LRecListCallback& callback) {
  switch (helper.Track(message)) {
    case CListDragDropHelper::kNormal:
      return 0;
    case CListDragDropHelper::kDragStarts: {
      LHandle<LScrapData> payload = CopyRecListSelection(type, record, field, selection, axis);
      // The flag passed along is true when the selection covers more than one item index.
      helper.SetDragData(std::move(payload), RecListSelectionIndices(selection, axis).size() > 1);
      return -2;
    }
    case CListDragDropHelper::kEntered: {
      if (!index || !LDropReader(helper.Drag()).HasFlavor(type)) return 0;
      // Without the flag, a drag from anywhere is accepted with the offered effect. With it, only
      // a drag from this list gets an effect; a foreign one is consumed without being accepted
      // here.
      if ((flags & CListDragDropHelper::kShiftTargetsCells) == 0) {
        helper.SetEffect(kDropAsOffered);
      } else if (helper.IsOwnDrag()) {
        helper.SetEffect(kDropMove);
      }
      return -1;
    }
    case CListDragDropHelper::kDropped: {
      if (!index || !LDropReader(helper.Drag()).HasFlavor(type)) return 0;
      const CLPoint mark = helper.MarkPosition();
      // A mark of -1, meaning no position, becomes 0. The separate variable is needed because the
      // insert advances it, while *index has to keep the drop position.
      uint32_t at = static_cast<uint32_t>(std::max(axis == LListPane::kRows ? mark.y : mark.x, 0));
      *index = at;
      uint32_t count = 0;
      // An own drag counts as a move only when that effect was chosen; an own drag with copy
      // inserts duplicates from the payload like a foreign one.
      if ((flags & CListDragDropHelper::kShiftTargetsCells) == 0 &&
          !(helper.IsOwnDrag() && helper.ChosenEffect() == kDropMove)) {
        count = InsertRecListRecords(undo_source, record, field, type, DropScrapSource(helper.Drag()), at, callback);
        helper.CListDropHelper::SetEffect(kDropCopy);
      } else {
        // MoveRecListSelection opens no group itself, so this one joins its detaches and inserts
        // into one undo step.
        CUndoStrmGroup group(undo_source, {});
        count = MoveRecListSelection(undo_source, record, field, selection, axis, at);
        helper.CListDropHelper::SetEffect(kDropMove);
      }
      // Zero would hand the message back to the list, so a drop that changed nothing answers -1
      // instead.
      return count > 0 ? static_cast<int32_t>(count) : -1;
    }
    default:
      return -1;
  }
}
