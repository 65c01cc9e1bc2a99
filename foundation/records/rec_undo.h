// The undo entries of record edits, between the LRecRef edits (rec_edit.cpp)
// that write one per change and the encoding and replay routines
// (rec_undo.cpp). Included only by those two files.
// An edit passes the values before and after the change; rec_undo.cpp lays
// them out so that redo reads the entry forwards and undo backwards, names
// the record by its path from the root, and registers one replay routine per
// kind of entry. Array items travel as ItemValue and whole arrays as
// ArrayValue, copies that stay valid while the record changes.
// Main thread only, like the records and the undo stream.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/records/rec.h"
#include "foundation/text/lstr.h"

namespace rec_undo {

constexpr bool IsString(uint8_t subtype) {
  return subtype == static_cast<uint8_t>(LRecSubtype::kString);
}
constexpr bool IsByte(uint8_t subtype) { return subtype == static_cast<uint8_t>(LRecSubtype::kU8); }
constexpr bool IsFloat(uint8_t subtype) {
  return subtype == static_cast<uint8_t>(LRecSubtype::kFloat);
}

// One array item of any subtype.
struct ItemValue {
  uint32_t word = 0;  // 4-byte subtypes (a float's bits)
  uint8_t byte = 0;
  LStr text;

  const void* Address(uint8_t subtype) const {
    if (IsString(subtype)) return &text;
    if (IsByte(subtype)) return &byte;
    return &word;
  }
};

// The item at `value` (in the subtype's width, an LStr for strings); a
// zero item for null.
ItemValue LoadItem(const void* value, uint8_t subtype);
// Item n of an array field whose subtype is `subtype`; n must be inside.
ItemValue ItemOf(const LRec& record, uint8_t field, uint32_t n, uint8_t subtype);
// Floats compare as floats (0 equals -0), the rest by value.
bool SameItem(const ItemValue& a, const ItemValue& b, uint8_t subtype);

// A whole array's items.
struct ArrayValue {
  uint8_t subtype = 0;
  std::vector<uint32_t> words;
  std::vector<uint8_t> bytes;
  std::vector<LStr> texts;

  uint32_t Count() const {
    if (IsString(subtype)) return static_cast<uint32_t>(texts.size());
    if (IsByte(subtype)) return static_cast<uint32_t>(bytes.size());
    return static_cast<uint32_t>(words.size());
  }
  const void* Data() const {
    if (IsString(subtype)) return texts.data();
    if (IsByte(subtype)) return bytes.data();
    return words.data();
  }
  const void* At(uint32_t n) const {
    if (IsString(subtype)) return &texts[n];
    if (IsByte(subtype)) return &bytes[n];
    return &words[n];
  }
};

// A copy of n items at `items` (none for null).
ArrayValue ArrayFrom(uint8_t subtype, const void* items, uint32_t n);

// The entry writers, one per kind of edit. Each writes its entry when the
// edit has an undo parent and the record lies in a tree with a notifier, and
// nothing otherwise. The value edits (`merge` as LRecRef takes it) may merge
// into the previous entry and, when old and new value are the same, are kept
// only inside another entry (a group); the others end any merging.
void WriteSlotEntry(LHandler* undo_parent, const LRec& record, uint8_t field, uint64_t old,
                    uint64_t value, uint32_t merge);
void WriteFloatEntry(LHandler* undo_parent, const LRec& record, uint8_t field, float old,
                     float value, uint32_t merge);
void WriteStringEntry(LHandler* undo_parent, const LRec& record, uint8_t field, const LStr& old,
                      const LStr& text, uint32_t merge);
// Before the array takes `value`: the old items come from the record.
void WriteArrayEntry(LHandler* undo_parent, const LRec& record, uint8_t field,
                     const ArrayValue& value, uint32_t merge);
void WriteArrayItemEntry(LHandler* undo_parent, const LRec& record, uint8_t field, uint32_t n,
                         uint8_t subtype, const ItemValue& old, const ItemValue& item,
                         uint32_t merge);
// After the item is inserted at n.
void WriteInsertArrayItemEntry(LHandler* undo_parent, const LRec& record, uint8_t field, uint32_t n,
                               uint8_t subtype, const ItemValue& item);
// Before item n is removed: the item comes from the record.
void WriteRemoveArrayItemEntry(LHandler* undo_parent, const LRec& record, uint8_t field, uint32_t n,
                               uint8_t subtype);
// After `item` is inserted at n (a snapshot of it, null included).
void WriteInsertItemEntry(LHandler* undo_parent, const LRec& record, uint8_t field, uint32_t n,
                          const LRec* item);
// Before `item` is taken out of n.
void WriteDetachItemEntry(LHandler* undo_parent, const LRec& record, uint8_t field, uint32_t n,
                          const LRec* item);
// `end` as MoveItem clipped its `to`.
void WriteMoveItemEntry(LHandler* undo_parent, const LRec& record, uint8_t field, uint32_t from,
                        uint32_t end);
void WriteNestedEntry(LHandler* undo_parent, const LRec& record, uint8_t field, const LRec* old,
                      const LRec* nested);

}  // namespace rec_undo
