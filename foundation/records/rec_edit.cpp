// The LRecRef edits: each checks its field, writes its undo entry
// (rec_undo.h) when given an undo parent inside a tree with a notifier,
// changes the record and announces the change through the root's notifier.
// Main thread only (or whichever thread owns the tree).
#include <algorithm>
#include <bit>
#include <optional>
#include <utility>

#include "foundation/records/rec.h"
#include "foundation/records/rec_undo.h"
#include "foundation/records/undo_strm.h"

using rec_undo::ArrayValue;
using rec_undo::IsByte;
using rec_undo::IsString;
using rec_undo::ItemValue;

// ---- Value edits ---------------------------------------------------------------------

void LRecRef::SetSlot(LHandler* undo_parent, uint8_t field, uint64_t value, uint32_t merge) {
  LRec* record = m_record;
  if (!record || field >= record->FieldCount()) return;
  const LRecType type = record->Schema().Field(field).type;
  if (type != LRecType::kI32 && type != LRecType::kU32 && type != LRecType::kU8) return;
  if (type == LRecType::kU8) value &= 0xFFu;
  const uint64_t old = record->ValueAt(field).raw;
  // Runs before the equality test, so the writer also gets pairs of equal values; only the slot
  // and the listeners are then left alone.
  rec_undo::WriteSlotEntry(undo_parent, *record, field, old, value, merge);
  if (old == value) return;
  record->ValueAt(field).raw = value;
  record->Announce(undo_parent, LRecChangeKind::kValue, field, 0, record->IndexInParent());
}

void LRecRef::SetI32(LHandler* undo_parent, uint8_t field, int32_t value, uint32_t merge) {
  // The cast through uint32_t stops sign extension: -1 goes in as 0x00000000FFFFFFFF, the same
  // form ResetField passes from default_bits, so equal values compare equal as 64-bit slots.
  SetSlot(undo_parent, field, static_cast<uint32_t>(value), merge);
}

void LRecRef::SetU32(LHandler* undo_parent, uint8_t field, uint32_t value, uint32_t merge) {
  SetSlot(undo_parent, field, value, merge);
}

void LRecRef::SetU8(LHandler* undo_parent, uint8_t field, uint8_t value, uint32_t merge) {
  SetSlot(undo_parent, field, value, merge);
}

void LRecRef::SetFloat(LHandler* undo_parent, uint8_t field, float value, uint32_t merge) {
  LRec* record = m_record;
  if (!record || !record->FieldOf(field, LRecType::kFloat)) return;
  const float old = record->GetFloat(field);
  // Numeric comparison, not bitwise: writing -0.0 over 0.0 counts as no change and leaves the old
  // bits, while a NaN equals nothing, itself included, and is stored and announced each time.
  const bool same = old == value;
  rec_undo::WriteFloatEntry(undo_parent, *record, field, old, value, merge);
  if (same) return;
  record->ValueAt(field).raw = std::bit_cast<uint32_t>(value);
  record->Announce(undo_parent, LRecChangeKind::kValue, field, 0, record->IndexInParent());
}

void LRecRef::SetString(LHandler* undo_parent, uint8_t field, const LStr& text, uint32_t merge) {
  LRec* record = m_record;
  if (!record || !record->FieldOf(field, LRecType::kString)) return;
  const LStr old = record->ValueAt(field).text;
  const bool same = old == text;
  rec_undo::WriteStringEntry(undo_parent, *record, field, old, text, merge);
  if (same) return;
  record->ValueAt(field).text = text;
  record->Announce(undo_parent, LRecChangeKind::kValue, field, 0, record->IndexInParent());
}

void LRecRef::SetArrayUndo(LHandler* undo_parent, uint8_t field, const void* items, uint32_t n,
                           uint32_t merge) {
  LRec* record = m_record;
  if (!record || record->ArraySubtype(field) < 0) return;
  const auto subtype = static_cast<uint8_t>(record->ArraySubtype(field));
  // A copy first: the items may be the array's own.
  const ArrayValue value = rec_undo::ArrayFrom(subtype, items, n);
  // The writer is given only the new items, so it has to run while the record still holds the old
  // ones.
  rec_undo::WriteArrayEntry(undo_parent, *record, field, value, merge);
  (void)record->SetArray(field, value.Data(), value.Count());
  // Item -1 means the array as a whole. There is no equality test here, so setting identical
  // contents is announced too.
  record->Announce(undo_parent, LRecChangeKind::kValue, field, -1, record->IndexInParent());
}

void LRecRef::SetArrayItem(LHandler* undo_parent, uint8_t field, uint32_t n, const void* value,
                           uint32_t merge) {
  LRec* record = m_record;
  if (!record || !value || record->ArraySubtype(field) < 0 || n >= record->ItemCount(field)) return;
  const auto subtype = static_cast<uint8_t>(record->ArraySubtype(field));
  const ItemValue old = rec_undo::ItemOf(*record, field, n, subtype);
  const ItemValue item = rec_undo::LoadItem(value, subtype);
  const bool same = rec_undo::SameItem(old, item, subtype);
  rec_undo::WriteArrayItemEntry(undo_parent, *record, field, n, subtype, old, item, merge);
  if (same) return;
  record->SetItemRaw(field, item.Address(subtype), n);
  record->Announce(undo_parent, LRecChangeKind::kValue, field, static_cast<int32_t>(n),
                   record->IndexInParent());
}

bool LRecRef::InsertArrayItem(LHandler* undo_parent, uint8_t field, uint32_t n, const void* value) {
  ForgetMerge();
  LRec* record = m_record;
  if (!record || !value || record->ArraySubtype(field) < 0) return false;
  const auto subtype = static_cast<uint8_t>(record->ArraySubtype(field));
  // Past the end means append: with 3 items, n = 10 becomes 3, and the entry and the announcement
  // carry the 3.
  n = std::min(n, record->ItemCount(field));
  const ItemValue item = rec_undo::LoadItem(value, subtype);
  // The insertion can fail, so it comes first and the undo entry follows only on success.
  if (!record->InsertArrayItemRaw(field, n, item.Address(subtype))) return false;
  rec_undo::WriteInsertArrayItemEntry(undo_parent, *record, field, n, subtype, item);
  record->Announce(undo_parent, LRecChangeKind::kInsert, field, static_cast<int32_t>(n),
                   record->IndexInParent());
  return true;
}

void LRecRef::RemoveArrayItem(LHandler* undo_parent, uint8_t field, uint32_t n) {
  ForgetMerge();
  LRec* record = m_record;
  if (!record || record->ArraySubtype(field) < 0 || n >= record->ItemCount(field)) return;
  const auto subtype = static_cast<uint8_t>(record->ArraySubtype(field));
  // Removal runs the other way round from insertion: the writer gets just the index, so the item
  // must still be in the array at this point.
  rec_undo::WriteRemoveArrayItemEntry(undo_parent, *record, field, n, subtype);
  record->RemoveArrayItemRaw(field, n);
  record->Announce(undo_parent, LRecChangeKind::kRemove, field, static_cast<int32_t>(n),
                   record->IndexInParent());
}

void LRecRef::AppendArrayItems(LHandler* undo_parent, uint8_t field, const void* value, uint32_t n) {
  LRec* record = m_record;
  // n is the length to reach, not the number to add: an array of 2 with n = 5 gets three copies of
  // the value, at 2, 3 and 4, and one that already has 5 is left alone.
  if (!record || !value || record->ArraySubtype(field) < 0 || record->ItemCount(field) >= n) return;
  std::optional<CUndoStrmGroup> group;
  // One group spans the separate insert entries of the loop. It is opened only with both an undo
  // parent and a root notifier, and lives until the function returns.
  if (undo_parent && record->RootOwner()) group.emplace(undo_parent, std::string_view());
  for (uint32_t count = record->ItemCount(field); count < n; ++count) {
    if (!InsertArrayItem(undo_parent, field, count, value)) break;
  }
}

void LRecRef::SetQuad(LHandler* undo_parent, uint8_t field, const Quad& value) {
  const int subtype = m_record ? m_record->ArraySubtype(field) : -1;
  if (subtype < 0 || IsString(static_cast<uint8_t>(subtype)) || IsByte(static_cast<uint8_t>(subtype))) return;
  SetArrayUndo(undo_parent, field, value.data(), static_cast<uint32_t>(value.size()), 1);
}

LRecRef::Quad LRecRef::GetQuad(uint8_t field) const noexcept {
  Quad quad{};
  const int subtype = m_record ? m_record->ArraySubtype(field) : -1;
  if (subtype < 0 || IsString(static_cast<uint8_t>(subtype)) || IsByte(static_cast<uint8_t>(subtype))) {
    return quad;
  }
  const auto* items = static_cast<const uint32_t*>(m_record->ItemData(field));
  // Up to four items are copied as raw 32-bit units; a shorter array leaves the rest at zero, so
  // items 7, 9 give 7, 9, 0, 0, and a longer one is cut.
  const uint32_t count = std::min<uint32_t>(m_record->ItemCount(field), 4);
  for (uint32_t i = 0; i < count; ++i) quad[i] = items[i];
  return quad;
}

// ---- Structural edits ------------------------------------------------------------------

namespace {

// Null counts as detached, which lets null list items and a cleared nested field through. A record
// with a parent or an owner must not gain a second one.
bool IsDetached(const LRec* record) { return !record || (!record->Parent() && !record->Owner()); }

}  // namespace

bool LRecRef::InsertItem(LHandler* undo_parent, uint8_t field, uint32_t n, LRecPtr item) {
  ForgetMerge();
  if (!IsDetached(item.get())) {
    (void)item.release();  // another tree owns it: neither taken nor destroyed
    return false;
  }
  LRec* record = m_record;
  // Unlike the refusal above, this return still holds the item, so it is destroyed together with
  // the LRecPtr.
  if (!record || !record->ListOf(field)) return false;
  const bool quiet = record->Schema().Field(field).Has(kRecQuiet);
  CRecNotifier* notifier = record->RootOwner();
  n = std::min(n, record->ItemCount(field));
  if (item && notifier && !quiet) {
    // Callbacks may redirect the insertion.
    record->Adopt(item.get(), field, -1);
    // The item is adopted with index -1 for just this call, so that its announcement can climb to
    // the root's notifier before the list holds it; Orphan then undoes the link.
    const LRecChange change =
        item->Announce(undo_parent, LRecChangeKind::kWillInsert, kRecNoField, static_cast<int32_t>(n), -1);
    LRec::Orphan(item.get());
    // The listeners' answer comes back in change.item. It is clamped against a freshly read count,
    // as callbacks may have altered the list: with 3 items, 7 becomes 3 and -2 becomes 0.
    n = static_cast<uint32_t>(std::clamp<int64_t>(change.item, 0, record->ItemCount(field)));
  }
  LRec* inserted = item.get();
  if (!record->InsertItemRaw(field, n, std::move(item))) return false;
  rec_undo::WriteInsertItemEntry(undo_parent, *record, field, n, inserted);
  if (inserted && !quiet) inserted->AnnounceAttach(undo_parent);
  record->Announce(undo_parent, LRecChangeKind::kInsert, field, static_cast<int32_t>(n), -1);
  return true;
}

LRecPtr LRecRef::DetachItem(LHandler* undo_parent, uint8_t field, uint32_t n) {
  ForgetMerge();
  LRec* record = m_record;
  LArray<LRec*>* list = record ? record->ListOf(field) : nullptr;
  if (!list || n >= list->Count()) return nullptr;
  const bool quiet = record->Schema().Field(field).Has(kRecQuiet);
  LRec* item = (*list)[n];
  rec_undo::WriteDetachItemEntry(undo_parent, *record, field, n, item);
  if (item && !quiet) {
    item->Announce(undo_parent, LRecChangeKind::kWillRemove, kRecNoField, static_cast<int32_t>(n), -1);
  }
  // A listener may have changed the list meanwhile.
  list = record->ListOf(field);
  // Go on only if the same pointer still sits at n, since removing by a stale index would take out
  // a different item.
  if (!list || n >= list->Count() || (*list)[n] != item) return nullptr;
  list->Remove(n);
  if (item) item->m_list_index = -1;
  // Items after the gap have moved down by one and need their stored index corrected: removing
  // item 1 from a list of 4 renumbers positions 1 and 2.
  record->Renumber(*list, n, list->Count());
  record->Announce(undo_parent, LRecChangeKind::kRemove, field, static_cast<int32_t>(n), -1);
  // The detach notice goes out before Orphan, while the item can still reach the notifier through
  // its parent.
  if (item && !quiet) item->AnnounceDetach(undo_parent);
  if (item) LRec::Orphan(item);
  // Ownership passes to the caller. A null list item also yields null, so null alone does not mean
  // failure.
  return LRecPtr(item);
}

void LRecRef::MoveItem(LHandler* undo_parent, uint8_t field, uint32_t from, uint32_t to) {
  ForgetMerge();
  LRec* record = m_record;
  if (!record || !record->ListOf(field)) return;
  const uint32_t count = record->ItemCount(field);
  const uint32_t end = std::min(to, count);
  // The target is a gap counted with the item still in place, so moving forwards loses one: in a
  // list of 5, from 1 to 4 ends at index 3, while from 3 to 1 ends at 1. A target of from or from
  // + 1 changes nothing.
  const uint32_t destination = from < end ? end - 1 : end;
  if (from >= count || destination == from) return;
  rec_undo::WriteMoveItemEntry(undo_parent, *record, field, from, end);
  record->MoveItemRaw(field, from, destination);
  record->Announce(undo_parent, LRecChangeKind::kMove, field, static_cast<int32_t>(from),
                   static_cast<int32_t>(destination));
}

void LRecRef::SetNested(LHandler* undo_parent, uint8_t field, LRecPtr nested) {
  (void)SwapNested(undo_parent, field, std::move(nested));
}

LRecPtr LRecRef::SwapNested(LHandler* undo_parent, uint8_t field, LRecPtr nested) {
  ForgetMerge();
  LRec* record = m_record;
  if (!record || !record->FieldOf(field, LRecType::kNested)) return nullptr;
  LRec* old = record->ValueAt(field).nested;
  // Without the release, nested would destroy on return the record that the field still points to.
  if (nested.get() == old) {
    (void)nested.release();  // already there
    return nullptr;
  }
  if (!IsDetached(nested.get())) {
    (void)nested.release();
    return nullptr;
  }
  const bool quiet = record->Schema().Field(field).Has(kRecQuiet);
  rec_undo::WriteNestedEntry(undo_parent, *record, field, old, nested.get());
  LRec* fresh = nested.release();
  record->ValueAt(field).nested = fresh;
  if (fresh) record->Adopt(fresh, field, -1);
  if (old) {
    if (!quiet) old->AnnounceDetach(undo_parent);
    LRec::Orphan(old);
  }
  if (fresh && !quiet) fresh->AnnounceAttach(undo_parent);
  record->Announce(undo_parent, LRecChangeKind::kValue, field, 0, record->IndexInParent());
  return LRecPtr(old);
}

// ---- Reset ---------------------------------------------------------------------------------

void LRecRef::ResetField(uint8_t field) {
  LRec* record = m_record;
  if (!record || field >= record->FieldCount()) return;
  const LRecField& descriptor = record->Schema().Field(field);
  switch (descriptor.type) {
    case LRecType::kI32:
    case LRecType::kU32:
    case LRecType::kU8:
      SetSlot(nullptr, field, descriptor.default_bits, 0);
      break;
    case LRecType::kFloat:
      SetFloat(nullptr, field, std::bit_cast<float>(descriptor.default_bits));
      break;
    case LRecType::kString:
      SetString(nullptr, field, LStr(descriptor.default_text));
      break;
    case LRecType::kArray:
      // SetArrayUndo announces even when nothing changes, so an empty array is skipped.
      if (record->ItemCount(field) > 0) SetArrayUndo(nullptr, field, nullptr, 0);
      break;
    case LRecType::kNested:
      if (descriptor.Has(kRecOptional)) {
        SetNested(nullptr, field, nullptr);
      } else if (LRec* child = record->GetNested(field)) {
        LRecRef(child).Reset();
      } else {
        SetNested(nullptr, field, LRec::Create(LRecSchema::Find(descriptor.item_class, descriptor.item_type)));
      }
      break;
    case LRecType::kList:
      // From the end, so no deletion shifts an item still to come: 3 items go as 2, 1, 0, and an
      // empty list skips the loop.
      for (uint32_t n = record->ItemCount(field); n-- > 0;) DeleteItem(nullptr, field, n);
      break;
  }
}

void LRecRef::Reset() {
  LRec* record = m_record;
  if (!record) return;
  for (uint32_t i = record->FieldCount(); i-- > 0;) {
    if (record->Schema().Field(i).tag != 0) ResetField(static_cast<uint8_t>(i));
  }
  // Runs last, so the callback sees the default values; its answer is ignored, as a veto counts
  // only at creation.
  record->Schema().Call(LRecEvent::kCreated, record, nullptr);
}
