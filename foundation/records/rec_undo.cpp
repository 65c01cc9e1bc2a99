// The undo entries of record edits: how each is laid out in the undo stream,
// how it is replayed, and whole-record snapshots.
// Every entry names its record by a path of (field, index in parent) pairs
// from the record up to the root, framed so that it reads in both
// directions: u8 field, u32 0xFFFFFFFF, the pairs (u8 field, u32 index),
// u8 255. Variable-length values (strings, arrays) are written as undo
// blocks (u32 n, bytes, u32 n), so that they read in both directions and a
// merged entry can step over them. Redo reads an entry forwards from its
// start and undo backwards from its end, through one routine per kind of
// entry that takes the direction: where the entry is symmetric (old value,
// path, new value) both directions take the same steps and apply the value
// met last.
// Main thread only, like the records and the undo stream.
#include "foundation/records/rec_undo.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "foundation/records/undo_strm.h"

using rec_undo::ArrayValue;
using rec_undo::IsByte;
using rec_undo::IsFloat;
using rec_undo::IsString;
using rec_undo::ItemValue;

namespace {

constexpr uint32_t kPathMark = 0xFFFFFFFFu;
constexpr size_t kMaxPathSteps = 4096;  // deeper paths are refused as garbled

// ---- Merge memory (main thread) -----------------------------------------------

// The undo parent is remembered too: the same record edited under another
// parent files its entry in another window's buffer, whose last entry
// (another record's, perhaps) it must not merge into.
struct MergeMemory {
  const LHandler* undo_parent = nullptr;
  const LRec* record = nullptr;
  const LRecSchema* schema = nullptr;
  uintptr_t owner_word = 0;
  int32_t list_index = 0;
  uint8_t field = 0;
  bool has_item = false;
  uint32_t item = 0;
};

MergeMemory& Memory() {
  static MergeMemory memory;
  return memory;
}

uint32_t MergeMode(const LHandler* undo_parent, const LRec* record, uint8_t field, uint32_t merge,
                   std::optional<uint32_t> item) {
  const MergeMemory now{
      undo_parent,
      record,
      &record->Schema(),
      record->Parent() ? record->FieldInParent() : reinterpret_cast<uintptr_t>(record->Owner()),
      record->IndexInParent(),
      field,
      item.has_value(),
      item.value_or(0)};
  MergeMemory& last = Memory();
  const bool continues = (merge & 1) != 0 && last.undo_parent == now.undo_parent &&
                         last.record == now.record && last.schema == now.schema &&
                         last.owner_word == now.owner_word && last.list_index == now.list_index &&
                         last.field == now.field && last.has_item == now.has_item &&
                         last.item == now.item;
  if (continues) return CUndoStrm::kMergeContinue;
  last = now;
  return CUndoStrm::kMergeNone;
}

// ---- Fixed-size values, read forwards (redo) or popped from the end (undo) ----

uint8_t TakeU8(CUndoStrm& stream, bool forwards) {
  return forwards ? stream.ReadU8() : stream.PopU8();
}
uint32_t TakeU32(CUndoStrm& stream, bool forwards) {
  return forwards ? stream.ReadU32() : stream.PopU32();
}
uint64_t TakeU64(CUndoStrm& stream, bool forwards) {
  return forwards ? stream.ReadU64() : stream.PopU64();
}
float TakeFloat(CUndoStrm& stream, bool forwards) {
  return forwards ? stream.ReadF32() : stream.PopFloat();
}

// ---- Paths ------------------------------------------------------------------

struct Path {
  uint8_t field = 0;
  std::vector<std::pair<uint8_t, uint32_t>> steps;  // the record first, the root's child last
};

void WritePath(CUndoStrm& stream, const LRec* record, uint8_t field) {
  stream.WriteU8(field);
  stream.WriteU32(kPathMark);
  for (const LRec* at = record; at->Parent(); at = at->Parent()) {
    stream.WriteU8(at->FieldInParent());
    stream.WriteU32(static_cast<uint32_t>(at->IndexInParent()));
  }
  stream.WriteU8(kRecNoField);
}

// Forwards the frame opens with the field and the mark and closes with field
// number 255; backwards it opens with the 255 and each pair comes index first,
// until the mark, which the field follows.
bool TakePath(CUndoStrm& stream, bool forwards, Path& path) {
  if (forwards) {
    path.field = stream.ReadU8();
    if (stream.ReadU32() != kPathMark) return false;
  } else if (stream.PopU8() != kRecNoField) {
    return false;
  }
  std::vector<std::pair<uint8_t, uint32_t>> steps;  // in the order taken
  bool closed = false;
  while (!closed && !stream.Failed() && steps.size() < kMaxPathSteps) {
    if (forwards) {
      const uint8_t field = stream.ReadU8();
      if (field == kRecNoField) {
        closed = true;
      } else {
        steps.emplace_back(field, stream.ReadU32());
      }
    } else {
      const uint32_t index = stream.PopU32();
      if (index == kPathMark) {
        path.field = stream.PopU8();
        closed = true;
      } else {
        steps.emplace_back(stream.PopU8(), index);
      }
    }
  }
  if (!closed || stream.Failed()) return false;
  if (!forwards) std::reverse(steps.begin(), steps.end());
  path.steps = std::move(steps);
  return true;
}

// The record a path names in the tree of the entry's notifier, or null.
LRec* Resolve(uint64_t context, const Path& path) {
  CRecNotifier* notifier = CRecNotifier::FromId(context);
  LRec* at = notifier ? notifier->Root() : nullptr;
  for (auto step = path.steps.rbegin(); at && step != path.steps.rend(); ++step) {
    const auto [field, index] = *step;
    if (field >= at->FieldCount()) return nullptr;
    const LRecType type = at->Schema().Field(field).type;
    if (type == LRecType::kNested) {
      at = at->GetNested(field);
    } else if (type == LRecType::kList) {
      at = at->Item(field, index);
    } else {
      return nullptr;
    }
  }
  return at;
}

// ---- Values -------------------------------------------------------------------

void WriteText(CUndoStrm& stream, const LStr& text) {
  stream.WriteBlock({reinterpret_cast<const uint8_t*>(text.CStr()), text.Length()});
}

uint32_t TakeBlock(CUndoStrm& stream, bool forwards, LGrowBuffer<uint8_t>& block) {
  return forwards ? stream.ReadBlock(block) : stream.PopBlock(block);
}

LStr TakeText(CUndoStrm& stream, bool forwards) {
  LGrowBuffer<uint8_t> block;
  const uint32_t n = TakeBlock(stream, forwards, block);
  return n == 0 ? LStr() : LStr(reinterpret_cast<const char*>(block.Data()), n);
}

void WriteItem(CUndoStrm& stream, const ItemValue& item, uint8_t subtype) {
  if (IsString(subtype)) {
    WriteText(stream, item.text);
  } else if (IsByte(subtype)) {
    stream.WriteU8(item.byte);
  } else {
    stream.WriteU32(item.word);
  }
}

ItemValue TakeItem(CUndoStrm& stream, bool forwards, uint8_t subtype) {
  ItemValue item;
  if (IsString(subtype)) {
    item.text = TakeText(stream, forwards);
  } else if (IsByte(subtype)) {
    item.byte = TakeU8(stream, forwards);
  } else {
    item.word = TakeU32(stream, forwards);
  }
  return item;
}

// The array form inside one undo block: u32 count, the items (4 or 1 bytes;
// a string as u32 length and its bytes), u32 count.
void AppendHostU32(std::vector<uint8_t>& out, uint32_t value) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
  out.insert(out.end(), bytes, bytes + sizeof value);
}

void WriteArray(CUndoStrm& stream, const ArrayValue& value) {
  std::vector<uint8_t> form;
  const uint32_t count = value.Count();
  AppendHostU32(form, count);
  if (IsString(value.subtype)) {
    for (const LStr& text : value.texts) {
      AppendHostU32(form, text.Length());
      form.insert(form.end(), text.CStr(), text.CStr() + text.Length());
    }
  } else if (IsByte(value.subtype)) {
    form.insert(form.end(), value.bytes.begin(), value.bytes.end());
  } else {
    for (uint32_t word : value.words) AppendHostU32(form, word);
  }
  AppendHostU32(form, count);
  stream.WriteBlock(form);
}

bool NextU32(std::span<const uint8_t>& in, uint32_t& value) {
  if (in.size() < sizeof value) return false;
  std::memcpy(&value, in.data(), sizeof value);
  in = in.subspan(sizeof value);
  return true;
}

bool DecodeArray(std::span<const uint8_t> in, uint8_t subtype, ArrayValue& value) {
  value = ArrayValue{};
  value.subtype = subtype;
  uint32_t count = 0;
  if (!NextU32(in, count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    if (IsString(subtype)) {
      uint32_t length = 0;
      if (!NextU32(in, length) || in.size() < length) return false;
      value.texts.emplace_back(reinterpret_cast<const char*>(in.data()), length);
      in = in.subspan(length);
    } else if (IsByte(subtype)) {
      if (in.empty()) return false;
      value.bytes.push_back(in[0]);
      in = in.subspan(1);
    } else {
      uint32_t word = 0;
      if (!NextU32(in, word)) return false;
      value.words.push_back(word);
    }
  }
  uint32_t again = 0;
  return NextU32(in, again) && again == count && in.empty();
}

bool TakeArray(CUndoStrm& stream, bool forwards, uint8_t subtype, ArrayValue& value) {
  LGrowBuffer<uint8_t> block;
  const uint32_t n = TakeBlock(stream, forwards, block);
  return !stream.Failed() && DecodeArray({block.Data(), n}, subtype, value);
}

ArrayValue ArrayOf(const LRec& record, uint8_t field) {
  const int subtype = record.ArraySubtype(field);
  return rec_undo::ArrayFrom(static_cast<uint8_t>(subtype < 0 ? 0 : subtype),
                             record.ItemData(field), record.ItemCount(field));
}

// ---- Snapshots ------------------------------------------------------------------

void WriteSnap(CUndoStrm& stream, const LRec* record) {
  if (!record) {
    stream.WriteU64(0);
    return;
  }
  const uint64_t id = record->Schema().Id();
  stream.WriteU64(id);
  for (uint32_t i = 0; i < record->FieldCount(); ++i) {
    const auto field = static_cast<uint8_t>(i);
    switch (record->Schema().Field(i).type) {
      case LRecType::kI32:
      case LRecType::kU32:
      case LRecType::kU8:
      case LRecType::kFloat:
        stream.WriteU64(record->Slot(field));
        break;
      case LRecType::kString:
        WriteText(stream, record->GetString(field));
        break;
      case LRecType::kArray:
        WriteArray(stream, ArrayOf(*record, field));
        break;
      case LRecType::kNested:
        WriteSnap(stream, record->GetNested(field));
        break;
      case LRecType::kList: {
        const uint32_t count = record->ItemCount(field);
        stream.WriteU32(count);
        for (uint32_t n = 0; n < count; ++n) WriteSnap(stream, record->Item(field, n));
        stream.WriteU32(count);
        break;
      }
    }
  }
  stream.WriteU64(id);
}

// Takes one snapshot (forwards or backwards); builds the record only when
// `out` is given, else steps over it.
bool TakeSnap(CUndoStrm& stream, bool forwards, LRecPtr* out, uint32_t depth) {
  if (depth >= LRec::kMaxDepth) return false;
  const uint64_t id = TakeU64(stream, forwards);
  if (stream.Failed()) return false;
  if (id == 0) {
    if (out) out->reset();
    return true;
  }
  const LRecSchema* schema = LRecSchema::FromId(id);
  if (!schema) return false;
  LRecPtr record;
  if (out) {
    record = LRec::Create(schema);
    if (!record) return false;
  }
  const uint32_t count = schema->FieldCount();
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t i = forwards ? k : count - 1 - k;
    const auto field = static_cast<uint8_t>(i);
    const LRecField& descriptor = schema->Field(i);
    switch (descriptor.type) {
      case LRecType::kI32:
      case LRecType::kU32:
      case LRecType::kU8:
      case LRecType::kFloat: {
        const uint64_t raw = TakeU64(stream, forwards);
        if (record) record->SetSlotRaw(field, raw);
        break;
      }
      case LRecType::kString: {
        const LStr text = TakeText(stream, forwards);
        if (record) record->SetStringRaw(field, text);
        break;
      }
      case LRecType::kArray: {
        ArrayValue value;
        if (!TakeArray(stream, forwards, descriptor.subtype, value)) return false;
        if (record && !record->SetArray(field, value.Data(), value.Count())) return false;
        break;
      }
      case LRecType::kNested: {
        LRecPtr child;
        if (!TakeSnap(stream, forwards, record ? &child : nullptr, depth + 1)) return false;
        if (record) (void)record->SetNestedRaw(field, std::move(child));
        break;
      }
      case LRecType::kList: {
        const uint32_t items = TakeU32(stream, forwards);
        for (uint32_t n = 0; n < items && !stream.Failed(); ++n) {
          LRecPtr item;
          if (!TakeSnap(stream, forwards, record ? &item : nullptr, depth + 1)) return false;
          if (record && !record->InsertItemRaw(field, forwards ? n : 0, std::move(item))) {
            return false;
          }
        }
        if (TakeU32(stream, forwards) != items) return false;
        break;
      }
    }
    if (stream.Failed()) return false;
  }
  if (TakeU64(stream, forwards) != id || stream.Failed()) return false;
  if (out) *out = std::move(record);
  return true;
}

// ---- Replay helpers ---------------------------------------------------------------

// Moves the item at `at` so that it lands at `target`, with MoveItem's
// argument rule.
void MoveBack(LRecRef ref, uint8_t field, uint32_t at, uint32_t target) {
  ref.MoveItem(nullptr, field, at, at < target ? target + 1 : target);
}

void ApplyArray(LRec* record, uint8_t field, const ArrayValue& value) {
  LRecRef ref(record);
  while (record->ItemCount(field) > value.Count()) {
    ref.RemoveArrayItem(nullptr, field, record->ItemCount(field) - 1);
  }
  for (uint32_t i = 0; i < value.Count(); ++i) {
    if (i < record->ItemCount(field)) {
      ref.SetArrayItem(nullptr, field, i, value.At(i));
    } else if (!ref.InsertArrayItem(nullptr, field, i, value.At(i))) {
      return;
    }
  }
}

}  // namespace

// ---- Replays --------------------------------------------------------------------
// Each routine's `redo` is also its direction: forwards for redo.

// The replay routines, as friends of LRecRef.
struct LRecApply {
  // u64 old, path, u64 new.
  static void Slot(uint64_t context, CUndoStrm& stream, bool redo) {
    Path path;
    (void)TakeU64(stream, redo);
    if (!TakePath(stream, redo, path)) return;
    const uint64_t value = TakeU64(stream, redo);
    if (stream.Failed()) return;
    if (LRec* record = Resolve(context, path)) {
      LRecRef(record).SetSlot(nullptr, path.field, value, 0);
    }
  }

  // f32 old, path, f32 new.
  static void Float(uint64_t context, CUndoStrm& stream, bool redo) {
    Path path;
    (void)TakeFloat(stream, redo);
    if (!TakePath(stream, redo, path)) return;
    const float value = TakeFloat(stream, redo);
    if (stream.Failed()) return;
    if (LRec* record = Resolve(context, path)) LRecRef(record).SetFloat(nullptr, path.field, value);
  }

  // Text old, path, text new.
  static void String(uint64_t context, CUndoStrm& stream, bool redo) {
    Path path;
    (void)TakeText(stream, redo);
    if (!TakePath(stream, redo, path)) return;
    const LStr value = TakeText(stream, redo);
    if (stream.Failed()) return;
    if (LRec* record = Resolve(context, path)) {
      LRecRef(record).SetString(nullptr, path.field, value);
    }
  }

  // Path, array old, array new, path.
  static void Array(uint64_t context, CUndoStrm& stream, bool redo) {
    Path path;
    const bool read = TakePath(stream, redo, path);
    // The subtype is not stored: the block decodes against the field's own.
    LGrowBuffer<uint8_t> replaced;
    LGrowBuffer<uint8_t> applied;
    (void)TakeBlock(stream, redo, replaced);
    const uint32_t applied_size = TakeBlock(stream, redo, applied);
    if (!read || stream.Failed()) return;
    LRec* record = Resolve(context, path);
    if (!record || record->ArraySubtype(path.field) < 0) return;
    const auto subtype = static_cast<uint8_t>(record->ArraySubtype(path.field));
    ArrayValue value;
    if (DecodeArray({applied.Data(), applied_size}, subtype, value)) {
      ApplyArray(record, path.field, value);
    }
  }

  // u8 subtype, item old, item new, u8 subtype, u32 n, path: undo meets the
  // path and n first.
  static void ArrayItem(uint64_t context, CUndoStrm& stream, bool redo) {
    Path path;
    uint32_t n = 0;
    if (!redo) {
      if (!TakePath(stream, false, path)) return;
      n = TakeU32(stream, false);
    }
    const uint8_t subtype = TakeU8(stream, redo);
    (void)TakeItem(stream, redo, subtype);
    const ItemValue value = TakeItem(stream, redo, subtype);
    if (TakeU8(stream, redo) != subtype) return;
    if (redo) {
      n = TakeU32(stream, true);
      if (!TakePath(stream, true, path)) return;
    }
    if (stream.Failed()) return;
    LRec* record = Resolve(context, path);
    if (record && record->ArraySubtype(path.field) == subtype) {
      LRecRef(record).SetArrayItem(nullptr, path.field, n, value.Address(subtype));
    }
  }

  // Insertion: u8 subtype, item, u8 subtype, u32 n, path.
  static void InsertArrayItem(uint64_t context, CUndoStrm& stream, bool redo) {
    PutArrayItem(context, stream, redo, redo);
  }

  // Removal: the mirror image, path, u32 n, u8 subtype, item, u8 subtype.
  static void RemoveArrayItem(uint64_t context, CUndoStrm& stream, bool redo) {
    PutArrayItem(context, stream, redo, !redo);
  }

  // Insertion: snapshot, u32 n, path.
  static void InsertItem(uint64_t context, CUndoStrm& stream, bool redo) {
    PutItem(context, stream, redo, redo);
  }

  // Removal: the mirror image, path, u32 n, snapshot.
  static void DetachItem(uint64_t context, CUndoStrm& stream, bool redo) {
    PutItem(context, stream, redo, !redo);
  }

  // Path, u32 from, u32 end (MoveItem's clipped `to`).
  static void MoveItem(uint64_t context, CUndoStrm& stream, bool redo) {
    Path path;
    if (redo && !TakePath(stream, true, path)) return;
    const uint32_t near = TakeU32(stream, redo);
    const uint32_t far = TakeU32(stream, redo);
    if (!redo && !TakePath(stream, false, path)) return;
    if (stream.Failed()) return;
    LRec* record = Resolve(context, path);
    if (!record) return;
    const uint32_t from = redo ? near : far;
    const uint32_t to = redo ? far : near;
    if (redo) {
      LRecRef(record).MoveItem(nullptr, path.field, from, to);
    } else {
      const uint32_t destination = from < to ? to - 1 : to;
      MoveBack(record, path.field, destination, from);
    }
  }

  // Snapshot old, path, snapshot new.
  static void Nested(uint64_t context, CUndoStrm& stream, bool redo) {
    Path path;
    LRecPtr value;
    if (!TakeSnap(stream, redo, nullptr, 0)) return;
    if (!TakePath(stream, redo, path)) return;
    if (!TakeSnap(stream, redo, &value, 0)) return;
    if (stream.Failed()) return;
    if (LRec* record = Resolve(context, path)) {
      LRecRef(record).SetNested(nullptr, path.field, std::move(value));
    }
  }

 private:
  // An array item entry read from its item's end (insert: the item, n, the
  // path) puts the item back; read from its path's end (the path, n) it
  // removes the item.
  static void PutArrayItem(uint64_t context, CUndoStrm& stream, bool forwards, bool insert) {
    Path path;
    uint8_t subtype = 0;
    uint32_t n = 0;
    ItemValue value;
    if (insert) {
      subtype = TakeU8(stream, forwards);
      value = TakeItem(stream, forwards, subtype);
      if (TakeU8(stream, forwards) != subtype) return;
      n = TakeU32(stream, forwards);
      if (!TakePath(stream, forwards, path)) return;
    } else {
      if (!TakePath(stream, forwards, path)) return;
      n = TakeU32(stream, forwards);
    }
    if (stream.Failed()) return;
    LRec* record = Resolve(context, path);
    if (!record) return;
    if (!insert) {
      LRecRef(record).RemoveArrayItem(nullptr, path.field, n);
    } else if (record->ArraySubtype(path.field) == subtype) {
      LRecRef(record).InsertArrayItem(nullptr, path.field, n, value.Address(subtype));
    }
  }

  // The same for list items, with a snapshot of the item.
  static void PutItem(uint64_t context, CUndoStrm& stream, bool forwards, bool insert) {
    Path path;
    LRecPtr item;
    uint32_t n = 0;
    if (insert) {
      if (!TakeSnap(stream, forwards, &item, 0)) return;
      n = TakeU32(stream, forwards);
      if (!TakePath(stream, forwards, path)) return;
    } else {
      if (!TakePath(stream, forwards, path)) return;
      n = TakeU32(stream, forwards);
    }
    if (stream.Failed()) return;
    LRec* record = Resolve(context, path);
    if (!record) return;
    if (insert) {
      LRecRef(record).InsertItem(nullptr, path.field, n, std::move(item));
    } else {
      LRecRef(record).DeleteItem(nullptr, path.field, n);
    }
  }
};

// ---- Values shared with the edits ----------------------------------------------------

namespace rec_undo {

ItemValue LoadItem(const void* value, uint8_t subtype) {
  ItemValue item;
  if (!value) return item;
  if (IsString(subtype)) {
    item.text = *static_cast<const LStr*>(value);
  } else if (IsByte(subtype)) {
    item.byte = *static_cast<const uint8_t*>(value);
  } else {
    std::memcpy(&item.word, value, sizeof item.word);
  }
  return item;
}

ItemValue ItemOf(const LRec& record, uint8_t field, uint32_t n, uint8_t subtype) {
  const size_t width = IsString(subtype) ? sizeof(LStr) : IsByte(subtype) ? 1 : 4;
  return LoadItem(static_cast<const uint8_t*>(record.ItemData(field)) + width * n, subtype);
}

bool SameItem(const ItemValue& a, const ItemValue& b, uint8_t subtype) {
  if (IsString(subtype)) return a.text == b.text;
  if (IsByte(subtype)) return a.byte == b.byte;
  if (IsFloat(subtype)) return std::bit_cast<float>(a.word) == std::bit_cast<float>(b.word);
  return a.word == b.word;
}

ArrayValue ArrayFrom(uint8_t subtype, const void* items, uint32_t n) {
  ArrayValue value;
  value.subtype = subtype;
  if (!items || n == 0) return value;
  if (IsString(subtype)) {
    const auto* texts = static_cast<const LStr*>(items);
    value.texts.assign(texts, texts + n);
  } else if (IsByte(subtype)) {
    const auto* bytes = static_cast<const uint8_t*>(items);
    value.bytes.assign(bytes, bytes + n);
  } else {
    value.words.resize(n);
    std::memcpy(value.words.data(), items, sizeof(uint32_t) * n);
  }
  return value;
}

// ---- Entry writers ---------------------------------------------------------------------

namespace {

// The notifier whose id the entry keeps, or null when nothing is recorded.
CRecNotifier* RecordingNotifier(LHandler* undo_parent, const LRec& record) {
  return undo_parent ? record.RootOwner() : nullptr;
}

uint32_t Restore(CUndoStrm::RestoreFn routine) { return CUndoStrm::RegisterRestore(routine); }

uint32_t GroupMode(bool changed) {
  return changed ? CUndoStrm::kGroupNone : CUndoStrm::kGroupUnchanged;
}

// An entry that sets one scalar or text field: the old value, the field's
// path, then (past the skip mark) the new value, each written by `write`.
template <class Value, class Write>
void WriteValueEntry(LHandler* undo_parent, const LRec& record, uint8_t field, CUndoStrm::RestoreFn routine,
                     const Value& old, const Value& value, uint32_t merge, Write write) {
  CRecNotifier* notifier = RecordingNotifier(undo_parent, record);
  if (!notifier) return;
  CUndoStrm entry(undo_parent, notifier->Id(), Restore(routine), {}, GroupMode(old != value),
                  MergeMode(undo_parent, &record, field, merge, std::nullopt));
  write(entry, old);
  WritePath(entry, &record, field);
  entry.ClearSkip();
  write(entry, value);
}

}  // namespace

void WriteSlotEntry(LHandler* undo_parent, const LRec& record, uint8_t field, uint64_t old,
                    uint64_t value, uint32_t merge) {
  WriteValueEntry(undo_parent, record, field, &LRecApply::Slot, old, value, merge,
                  [](CUndoStrm& entry, uint64_t slot) { entry.WriteU64(slot); });
}

void WriteFloatEntry(LHandler* undo_parent, const LRec& record, uint8_t field, float old,
                     float value, uint32_t merge) {
  WriteValueEntry(undo_parent, record, field, &LRecApply::Float, old, value, merge,
                  [](CUndoStrm& entry, float number) { entry.WriteFloat(number); });
}

void WriteStringEntry(LHandler* undo_parent, const LRec& record, uint8_t field, const LStr& old,
                      const LStr& text, uint32_t merge) {
  WriteValueEntry(undo_parent, record, field, &LRecApply::String, old, text, merge,
                  [](CUndoStrm& entry, const LStr& value) { WriteText(entry, value); });
}

void WriteArrayEntry(LHandler* undo_parent, const LRec& record, uint8_t field,
                     const ArrayValue& value, uint32_t merge) {
  CRecNotifier* notifier = RecordingNotifier(undo_parent, record);
  if (!notifier) return;
  CUndoStrm entry(undo_parent, notifier->Id(), Restore(&LRecApply::Array), {},
                  CUndoStrm::kGroupNone,
                  MergeMode(undo_parent, &record, field, merge, std::nullopt));
  WritePath(entry, &record, field);
  WriteArray(entry, ArrayOf(record, field));
  entry.ClearSkip();
  WriteArray(entry, value);
  WritePath(entry, &record, field);
}

void WriteArrayItemEntry(LHandler* undo_parent, const LRec& record, uint8_t field, uint32_t n,
                         uint8_t subtype, const ItemValue& old, const ItemValue& item,
                         uint32_t merge) {
  CRecNotifier* notifier = RecordingNotifier(undo_parent, record);
  if (!notifier) return;
  CUndoStrm entry(undo_parent, notifier->Id(), Restore(&LRecApply::ArrayItem), {},
                  GroupMode(!SameItem(old, item, subtype)),
                  MergeMode(undo_parent, &record, field, merge, n));
  entry.WriteU8(subtype);
  WriteItem(entry, old, subtype);
  entry.ClearSkip();
  WriteItem(entry, item, subtype);
  entry.WriteU8(subtype);
  entry.WriteU32(n);
  WritePath(entry, &record, field);
}

void WriteInsertArrayItemEntry(LHandler* undo_parent, const LRec& record, uint8_t field, uint32_t n,
                               uint8_t subtype, const ItemValue& item) {
  CRecNotifier* notifier = RecordingNotifier(undo_parent, record);
  if (!notifier) return;
  CUndoStrm entry(undo_parent, notifier->Id(), Restore(&LRecApply::InsertArrayItem), {},
                  CUndoStrm::kGroupNone, CUndoStrm::kMergeBarrier);
  entry.WriteU8(subtype);
  WriteItem(entry, item, subtype);
  entry.WriteU8(subtype);
  entry.WriteU32(n);
  WritePath(entry, &record, field);
}

void WriteRemoveArrayItemEntry(LHandler* undo_parent, const LRec& record, uint8_t field, uint32_t n,
                               uint8_t subtype) {
  CRecNotifier* notifier = RecordingNotifier(undo_parent, record);
  if (!notifier) return;
  const ItemValue old = ItemOf(record, field, n, subtype);
  CUndoStrm entry(undo_parent, notifier->Id(), Restore(&LRecApply::RemoveArrayItem), {},
                  CUndoStrm::kGroupNone, CUndoStrm::kMergeBarrier);
  WritePath(entry, &record, field);
  entry.WriteU32(n);
  entry.WriteU8(subtype);
  WriteItem(entry, old, subtype);
  entry.WriteU8(subtype);
}

void WriteInsertItemEntry(LHandler* undo_parent, const LRec& record, uint8_t field, uint32_t n,
                          const LRec* item) {
  CRecNotifier* notifier = RecordingNotifier(undo_parent, record);
  if (!notifier) return;
  CUndoStrm entry(undo_parent, notifier->Id(), Restore(&LRecApply::InsertItem), {},
                  CUndoStrm::kGroupNone, CUndoStrm::kMergeBarrier);
  WriteSnap(entry, item);
  entry.WriteU32(n);
  WritePath(entry, &record, field);
}

void WriteDetachItemEntry(LHandler* undo_parent, const LRec& record, uint8_t field, uint32_t n,
                          const LRec* item) {
  CRecNotifier* notifier = RecordingNotifier(undo_parent, record);
  if (!notifier) return;
  CUndoStrm entry(undo_parent, notifier->Id(), Restore(&LRecApply::DetachItem), {},
                  CUndoStrm::kGroupNone, CUndoStrm::kMergeBarrier);
  WritePath(entry, &record, field);
  entry.WriteU32(n);
  WriteSnap(entry, item);
}

void WriteMoveItemEntry(LHandler* undo_parent, const LRec& record, uint8_t field, uint32_t from,
                        uint32_t end) {
  CRecNotifier* notifier = RecordingNotifier(undo_parent, record);
  if (!notifier) return;
  CUndoStrm entry(undo_parent, notifier->Id(), Restore(&LRecApply::MoveItem), {},
                  CUndoStrm::kGroupNone, CUndoStrm::kMergeBarrier);
  WritePath(entry, &record, field);
  entry.WriteU32(from);
  entry.WriteU32(end);
}

void WriteNestedEntry(LHandler* undo_parent, const LRec& record, uint8_t field, const LRec* old,
                      const LRec* nested) {
  CRecNotifier* notifier = RecordingNotifier(undo_parent, record);
  if (!notifier) return;
  CUndoStrm entry(undo_parent, notifier->Id(), Restore(&LRecApply::Nested), {},
                  CUndoStrm::kGroupNone, CUndoStrm::kMergeBarrier);
  WriteSnap(entry, old);
  WritePath(entry, &record, field);
  WriteSnap(entry, nested);
}

}  // namespace rec_undo

// ---- Merge memory -------------------------------------------------------------------

void LRecRef::ForgetMerge() noexcept { Memory() = MergeMemory{}; }

void LRecRef::ForgetMerge(const LRec* record) noexcept {
  if (Memory().record == record) ForgetMerge();
}

// ---- Snapshots -----------------------------------------------------------------------------

void LRecRef::WriteSnapshot(CUndoStrm& stream, const LRec* record) { WriteSnap(stream, record); }

bool LRecRef::ReadSnapshot(CUndoStrm& stream, LRecPtr& out) {
  return TakeSnap(stream, true, &out, 0);
}

bool LRecRef::ReadSnapshotBack(CUndoStrm& stream, LRecPtr& out) {
  return TakeSnap(stream, false, &out, 0);
}
