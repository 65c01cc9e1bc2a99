// Undoable record edits, their undo entries and the routines that replay
// them, and whole-record snapshots.
// Every entry names its record by a path of (field, index in parent) pairs
// from the record up to the root, framed so that it reads in both
// directions: u8 field, u32 0xFFFFFFFF, the pairs (u8 field, u32 index),
// u8 255. Variable-length values (strings, arrays) are written as undo
// blocks (u32 n, bytes, u32 n), so that they read in both directions and a
// merged entry can step over them.
#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "foundation/records/rec.h"
#include "foundation/records/undo_strm.h"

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
  const MergeMemory now{undo_parent,
                        record,
                        &record->Schema(),
                        record->Parent() ? record->FieldInParent()
                                         : reinterpret_cast<uintptr_t>(record->Owner()),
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

bool ReadPath(CUndoStrm& stream, Path& path) {
  path.field = stream.ReadU8();
  if (stream.ReadU32() != kPathMark) return false;
  while (!stream.Failed() && path.steps.size() < kMaxPathSteps) {
    const uint8_t field = stream.ReadU8();
    if (field == kRecNoField) return !stream.Failed();
    path.steps.emplace_back(field, stream.ReadU32());
  }
  return false;
}

bool PopPath(CUndoStrm& stream, Path& path) {
  if (stream.PopU8() != kRecNoField) return false;
  std::vector<std::pair<uint8_t, uint32_t>> root_first;
  while (!stream.Failed() && root_first.size() < kMaxPathSteps) {
    const uint32_t index = stream.PopU32();
    if (index == kPathMark) {
      path.field = stream.PopU8();
      path.steps.assign(root_first.rbegin(), root_first.rend());
      return !stream.Failed();
    }
    const uint8_t field = stream.PopU8();
    root_first.emplace_back(field, index);
  }
  return false;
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

LStr BlockText(const LGrowBuffer<uint8_t>& block, uint32_t n) {
  return n == 0 ? LStr() : LStr(reinterpret_cast<const char*>(block.Data()), n);
}

// One block, read forwards (redo) or popped from the end (undo).
uint32_t TakeBlock(CUndoStrm& stream, bool forwards, LGrowBuffer<uint8_t>& block) {
  return forwards ? stream.ReadBlock(block) : stream.PopBlock(block);
}

LStr TakeText(CUndoStrm& stream, bool forwards) {
  LGrowBuffer<uint8_t> block;
  const uint32_t n = TakeBlock(stream, forwards, block);
  return BlockText(block, n);
}

LStr ReadText(CUndoStrm& stream) { return TakeText(stream, true); }
LStr PopText(CUndoStrm& stream) { return TakeText(stream, false); }

bool IsString(uint8_t subtype) { return subtype == static_cast<uint8_t>(LRecSubtype::kString); }
bool IsByte(uint8_t subtype) { return subtype == static_cast<uint8_t>(LRecSubtype::kU8); }
bool IsFloat(uint8_t subtype) { return subtype == static_cast<uint8_t>(LRecSubtype::kFloat); }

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

bool SameItem(const ItemValue& a, const ItemValue& b, uint8_t subtype) {
  if (IsString(subtype)) return a.text == b.text;
  if (IsByte(subtype)) return a.byte == b.byte;
  if (IsFloat(subtype)) return std::bit_cast<float>(a.word) == std::bit_cast<float>(b.word);
  return a.word == b.word;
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

ItemValue TakeItem(CUndoStrm& stream, uint8_t subtype, bool forwards) {
  ItemValue item;
  if (IsString(subtype)) {
    item.text = TakeText(stream, forwards);
  } else if (IsByte(subtype)) {
    item.byte = forwards ? stream.ReadU8() : stream.PopU8();
  } else {
    item.word = forwards ? stream.ReadU32() : stream.PopU32();
  }
  return item;
}

ItemValue ReadItem(CUndoStrm& stream, uint8_t subtype) { return TakeItem(stream, subtype, true); }
ItemValue PopItem(CUndoStrm& stream, uint8_t subtype) { return TakeItem(stream, subtype, false); }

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

// The array form inside one undo block: u32 count, the items (4 or 1 bytes;
// a string as u32 length and its bytes), u32 count.
void AppendU32(std::vector<uint8_t>& out, uint32_t value) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
  out.insert(out.end(), bytes, bytes + sizeof value);
}

void WriteArray(CUndoStrm& stream, const ArrayValue& value) {
  std::vector<uint8_t> form;
  const uint32_t count = value.Count();
  AppendU32(form, count);
  if (IsString(value.subtype)) {
    for (const LStr& text : value.texts) {
      AppendU32(form, text.Length());
      form.insert(form.end(), text.CStr(), text.CStr() + text.Length());
    }
  } else if (IsByte(value.subtype)) {
    form.insert(form.end(), value.bytes.begin(), value.bytes.end());
  } else {
    for (uint32_t word : value.words) AppendU32(form, word);
  }
  AppendU32(form, count);
  stream.WriteBlock(form);
}

bool TakeU32(std::span<const uint8_t>& in, uint32_t& value) {
  if (in.size() < sizeof value) return false;
  std::memcpy(&value, in.data(), sizeof value);
  in = in.subspan(sizeof value);
  return true;
}

bool DecodeArray(std::span<const uint8_t> in, uint8_t subtype, ArrayValue& value) {
  value = ArrayValue{};
  value.subtype = subtype;
  uint32_t count = 0;
  if (!TakeU32(in, count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    if (IsString(subtype)) {
      uint32_t length = 0;
      if (!TakeU32(in, length) || in.size() < length) return false;
      value.texts.emplace_back(reinterpret_cast<const char*>(in.data()), length);
      in = in.subspan(length);
    } else if (IsByte(subtype)) {
      if (in.empty()) return false;
      value.bytes.push_back(in[0]);
      in = in.subspan(1);
    } else {
      uint32_t word = 0;
      if (!TakeU32(in, word)) return false;
      value.words.push_back(word);
    }
  }
  uint32_t again = 0;
  return TakeU32(in, again) && again == count && in.empty();
}

bool TakeArray(CUndoStrm& stream, bool forwards, uint8_t subtype, ArrayValue& value) {
  LGrowBuffer<uint8_t> block;
  const uint32_t n = TakeBlock(stream, forwards, block);
  return !stream.Failed() && DecodeArray({block.Data(), n}, subtype, value);
}

ArrayValue ArrayOf(const LRec& record, uint8_t field) {
  const int subtype = record.ArraySubtype(field);
  return ArrayFrom(static_cast<uint8_t>(subtype < 0 ? 0 : subtype), record.ItemData(field),
                   record.ItemCount(field));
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

// Reads one snapshot (forwards or backwards); builds the record only when
// `out` is given, else steps over it.
bool ReadSnap(CUndoStrm& stream, bool forwards, LRecPtr* out, uint32_t depth) {
  if (depth > LRec::kMaxDepth) return false;
  const uint64_t id = forwards ? stream.ReadU64() : stream.PopU64();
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
        const uint64_t raw = forwards ? stream.ReadU64() : stream.PopU64();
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
        if (!ReadSnap(stream, forwards, record ? &child : nullptr, depth + 1)) return false;
        if (record) (void)record->SetNestedRaw(field, std::move(child));
        break;
      }
      case LRecType::kList: {
        const uint32_t items = forwards ? stream.ReadU32() : stream.PopU32();
        for (uint32_t n = 0; n < items && !stream.Failed(); ++n) {
          LRecPtr item;
          if (!ReadSnap(stream, forwards, record ? &item : nullptr, depth + 1)) return false;
          if (record && !record->InsertItemRaw(field, forwards ? n : 0, std::move(item))) return false;
        }
        if ((forwards ? stream.ReadU32() : stream.PopU32()) != items) return false;
        break;
      }
    }
    if (stream.Failed()) return false;
  }
  if ((forwards ? stream.ReadU64() : stream.PopU64()) != id || stream.Failed()) return false;
  if (out) *out = std::move(record);
  return true;
}

// ---- Replays --------------------------------------------------------------------

uint32_t Restore(CUndoStrm::RestoreFn routine) { return CUndoStrm::RegisterRestore(routine); }

bool IsRecorded(LHandler* undo_parent, const LRec* record, CRecNotifier*& notifier) {
  notifier = undo_parent ? record->RootOwner() : nullptr;
  return notifier != nullptr;
}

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

// The replay routines, as friends of LRecRef.
struct LRecApply {
  static void Slot(uint64_t context, CUndoStrm& stream, bool redo) {
    Path path;
    uint64_t value = 0;
    if (redo) {
      stream.SkipU64();
      if (!ReadPath(stream, path)) return;
      value = stream.ReadU64();
    } else {
      stream.DropU64();
      if (!PopPath(stream, path)) return;
      value = stream.PopU64();
    }
    if (stream.Failed()) return;
    if (LRec* record = Resolve(context, path)) LRecRef(record).SetSlot(nullptr, path.field, value, 0);
  }

  static void Float(uint64_t context, CUndoStrm& stream, bool redo) {
    Path path;
    float value = 0;
    if (redo) {
      (void)stream.ReadF32();
      if (!ReadPath(stream, path)) return;
      value = stream.ReadF32();
    } else {
      (void)stream.PopFloat();
      if (!PopPath(stream, path)) return;
      value = stream.PopFloat();
    }
    if (stream.Failed()) return;
    if (LRec* record = Resolve(context, path)) LRecRef(record).SetFloat(nullptr, path.field, value);
  }

  static void String(uint64_t context, CUndoStrm& stream, bool redo) {
    Path path;
    LStr value;
    if (redo) {
      (void)ReadText(stream);
      if (!ReadPath(stream, path)) return;
      value = ReadText(stream);
    } else {
      (void)PopText(stream);
      if (!PopPath(stream, path)) return;
      value = PopText(stream);
    }
    if (stream.Failed()) return;
    if (LRec* record = Resolve(context, path)) LRecRef(record).SetString(nullptr, path.field, value);
  }

  static void Array(uint64_t context, CUndoStrm& stream, bool redo) {
    Path path;
    ArrayValue value;
    bool read = false;
    // The subtype is not stored: the block decodes against the field's own.
    LGrowBuffer<uint8_t> first;
    LGrowBuffer<uint8_t> second;
    uint32_t first_size = 0;
    uint32_t second_size = 0;
    if (redo) {
      read = ReadPath(stream, path);
      first_size = stream.ReadBlock(first);
      second_size = stream.ReadBlock(second);
    } else {
      read = PopPath(stream, path);
      second_size = stream.PopBlock(second);
      first_size = stream.PopBlock(first);
    }
    if (!read || stream.Failed()) return;
    LRec* record = Resolve(context, path);
    if (!record || record->ArraySubtype(path.field) < 0) return;
    const auto subtype = static_cast<uint8_t>(record->ArraySubtype(path.field));
    const bool decoded = redo ? DecodeArray({second.Data(), second_size}, subtype, value)
                              : DecodeArray({first.Data(), first_size}, subtype, value);
    if (decoded) ApplyArray(record, path.field, value);
  }

  static void ArrayItem(uint64_t context, CUndoStrm& stream, bool redo) {
    Path path;
    uint8_t subtype = 0;
    uint32_t n = 0;
    ItemValue value;
    if (redo) {
      subtype = stream.ReadU8();
      (void)ReadItem(stream, subtype);
      value = ReadItem(stream, subtype);
      if (stream.ReadU8() != subtype) return;
      n = stream.ReadU32();
      if (!ReadPath(stream, path)) return;
    } else {
      if (!PopPath(stream, path)) return;
      n = stream.PopU32();
      subtype = stream.PopU8();
      (void)PopItem(stream, subtype);
      value = PopItem(stream, subtype);
      if (stream.PopU8() != subtype) return;
    }
    if (stream.Failed()) return;
    LRec* record = Resolve(context, path);
    if (record && record->ArraySubtype(path.field) == subtype) {
      LRecRef(record).SetArrayItem(nullptr, path.field, n, value.Address(subtype));
    }
  }

  static void InsertArrayItem(uint64_t context, CUndoStrm& stream, bool redo) {
    Path path;
    uint8_t subtype = 0;
    uint32_t n = 0;
    ItemValue value;
    if (redo) {
      subtype = stream.ReadU8();
      value = ReadItem(stream, subtype);
      if (stream.ReadU8() != subtype) return;
      n = stream.ReadU32();
      if (!ReadPath(stream, path)) return;
    } else {
      if (!PopPath(stream, path)) return;
      n = stream.PopU32();
    }
    if (stream.Failed()) return;
    LRec* record = Resolve(context, path);
    if (!record) return;
    if (!redo) {
      LRecRef(record).RemoveArrayItem(nullptr, path.field, n);
    } else if (record->ArraySubtype(path.field) == subtype) {
      LRecRef(record).InsertArrayItem(nullptr, path.field, n, value.Address(subtype));
    }
  }

  static void RemoveArrayItem(uint64_t context, CUndoStrm& stream, bool redo) {
    Path path;
    uint8_t subtype = 0;
    uint32_t n = 0;
    ItemValue value;
    if (redo) {
      if (!ReadPath(stream, path)) return;
      n = stream.ReadU32();
    } else {
      subtype = stream.PopU8();
      value = PopItem(stream, subtype);
      if (stream.PopU8() != subtype) return;
      n = stream.PopU32();
      if (!PopPath(stream, path)) return;
    }
    if (stream.Failed()) return;
    LRec* record = Resolve(context, path);
    if (!record) return;
    if (redo) {
      LRecRef(record).RemoveArrayItem(nullptr, path.field, n);
    } else if (record->ArraySubtype(path.field) == subtype) {
      LRecRef(record).InsertArrayItem(nullptr, path.field, n, value.Address(subtype));
    }
  }

  static void InsertItem(uint64_t context, CUndoStrm& stream, bool redo) {
    Path path;
    LRecPtr item;
    uint32_t n = 0;
    if (redo) {
      if (!ReadSnap(stream, true, &item, 0)) return;
      n = stream.ReadU32();
      if (!ReadPath(stream, path)) return;
    } else {
      if (!PopPath(stream, path)) return;
      n = stream.PopU32();
    }
    if (stream.Failed()) return;
    LRec* record = Resolve(context, path);
    if (!record) return;
    if (redo) {
      LRecRef(record).InsertItem(nullptr, path.field, n, std::move(item));
    } else {
      LRecRef(record).DeleteItem(nullptr, path.field, n);
    }
  }

  static void DetachItem(uint64_t context, CUndoStrm& stream, bool redo) {
    Path path;
    LRecPtr item;
    uint32_t n = 0;
    if (redo) {
      if (!ReadPath(stream, path)) return;
      n = stream.ReadU32();
    } else {
      if (!ReadSnap(stream, false, &item, 0)) return;
      n = stream.PopU32();
      if (!PopPath(stream, path)) return;
    }
    if (stream.Failed()) return;
    LRec* record = Resolve(context, path);
    if (!record) return;
    if (redo) {
      LRecRef(record).DeleteItem(nullptr, path.field, n);
    } else {
      LRecRef(record).InsertItem(nullptr, path.field, n, std::move(item));
    }
  }

  static void MoveItem(uint64_t context, CUndoStrm& stream, bool redo) {
    Path path;
    uint32_t from = 0;
    uint32_t to = 0;
    if (redo) {
      if (!ReadPath(stream, path)) return;
      from = stream.ReadU32();
      to = stream.ReadU32();
    } else {
      to = stream.PopU32();
      from = stream.PopU32();
      if (!PopPath(stream, path)) return;
    }
    if (stream.Failed()) return;
    LRec* record = Resolve(context, path);
    if (!record) return;
    if (redo) {
      LRecRef(record).MoveItem(nullptr, path.field, from, to);
    } else {
      const uint32_t destination = from < to ? to - 1 : to;
      MoveBack(record, path.field, destination, from);
    }
  }

  static void Nested(uint64_t context, CUndoStrm& stream, bool redo) {
    Path path;
    LRecPtr value;
    if (redo) {
      if (!ReadSnap(stream, true, nullptr, 0)) return;
      if (!ReadPath(stream, path)) return;
      if (!ReadSnap(stream, true, &value, 0)) return;
    } else {
      if (!ReadSnap(stream, false, nullptr, 0)) return;
      if (!PopPath(stream, path)) return;
      if (!ReadSnap(stream, false, &value, 0)) return;
    }
    if (stream.Failed()) return;
    if (LRec* record = Resolve(context, path)) {
      LRecRef(record).SetNested(nullptr, path.field, std::move(value));
    }
  }
};

// ---- Merge memory -------------------------------------------------------------------

void LRecRef::ForgetMerge() noexcept { Memory() = MergeMemory{}; }

void LRecRef::ForgetMerge(const LRec* record) noexcept {
  if (Memory().record == record) ForgetMerge();
}

// ---- Value edits ---------------------------------------------------------------------

void LRecRef::SetSlot(LHandler* undo_parent, uint8_t field, uint64_t value, uint32_t merge) {
  LRec* record = m_record;
  if (!record || field >= record->FieldCount()) return;
  const LRecType type = record->Schema().Field(field).type;
  if (type != LRecType::kI32 && type != LRecType::kU32 && type != LRecType::kU8) return;
  if (type == LRecType::kU8) value &= 0xFFu;
  const uint64_t old = record->ValueAt(field).raw;
  CRecNotifier* notifier = nullptr;
  if (IsRecorded(undo_parent, record, notifier)) {
    CUndoStrm entry(undo_parent, notifier->Id(), Restore(&LRecApply::Slot), {},
                    old == value ? CUndoStrm::kGroupUnchanged : CUndoStrm::kGroupNone,
                    MergeMode(undo_parent, record, field, merge, std::nullopt));
    entry.WriteU64(old);
    WritePath(entry, record, field);
    entry.ClearSkip();
    entry.WriteU64(value);
  }
  if (old == value) return;
  record->ValueAt(field).raw = value;
  record->Announce(undo_parent, LRecChangeKind::kValue, field, 0, record->IndexInParent());
}

void LRecRef::SetI32(LHandler* undo_parent, uint8_t field, int32_t value, uint32_t merge) {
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
  const bool same = old == value;
  CRecNotifier* notifier = nullptr;
  if (IsRecorded(undo_parent, record, notifier)) {
    CUndoStrm entry(undo_parent, notifier->Id(), Restore(&LRecApply::Float), {},
                    same ? CUndoStrm::kGroupUnchanged : CUndoStrm::kGroupNone,
                    MergeMode(undo_parent, record, field, merge, std::nullopt));
    entry.WriteFloat(old);
    WritePath(entry, record, field);
    entry.ClearSkip();
    entry.WriteFloat(value);
  }
  if (same) return;
  record->ValueAt(field).raw = std::bit_cast<uint32_t>(value);
  record->Announce(undo_parent, LRecChangeKind::kValue, field, 0, record->IndexInParent());
}

void LRecRef::SetString(LHandler* undo_parent, uint8_t field, const LStr& text, uint32_t merge) {
  LRec* record = m_record;
  if (!record || !record->FieldOf(field, LRecType::kString)) return;
  const LStr old = record->ValueAt(field).text;
  const bool same = old == text;
  CRecNotifier* notifier = nullptr;
  if (IsRecorded(undo_parent, record, notifier)) {
    CUndoStrm entry(undo_parent, notifier->Id(), Restore(&LRecApply::String), {},
                    same ? CUndoStrm::kGroupUnchanged : CUndoStrm::kGroupNone,
                    MergeMode(undo_parent, record, field, merge, std::nullopt));
    WriteText(entry, old);
    WritePath(entry, record, field);
    entry.ClearSkip();
    WriteText(entry, text);
  }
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
  const ArrayValue value = ArrayFrom(subtype, items, n);
  CRecNotifier* notifier = nullptr;
  if (IsRecorded(undo_parent, record, notifier)) {
    CUndoStrm entry(undo_parent, notifier->Id(), Restore(&LRecApply::Array), {}, CUndoStrm::kGroupNone,
                    MergeMode(undo_parent, record, field, merge, std::nullopt));
    WritePath(entry, record, field);
    WriteArray(entry, ArrayOf(*record, field));
    entry.ClearSkip();
    WriteArray(entry, value);
    WritePath(entry, record, field);
  }
  (void)record->SetArray(field, value.Data(), value.Count());
  record->Announce(undo_parent, LRecChangeKind::kValue, field, -1, record->IndexInParent());
}

void LRecRef::SetArrayItem(LHandler* undo_parent, uint8_t field, uint32_t n, const void* value,
                           uint32_t merge) {
  LRec* record = m_record;
  if (!record || !value || record->ArraySubtype(field) < 0 || n >= record->ItemCount(field)) return;
  const auto subtype = static_cast<uint8_t>(record->ArraySubtype(field));
  const ItemValue old = LoadItem(static_cast<const uint8_t*>(record->ItemData(field)) +
                                     (IsString(subtype) ? sizeof(LStr) : IsByte(subtype) ? 1 : 4) * n,
                                 subtype);
  const ItemValue item = LoadItem(value, subtype);
  const bool same = SameItem(old, item, subtype);
  CRecNotifier* notifier = nullptr;
  if (IsRecorded(undo_parent, record, notifier)) {
    CUndoStrm entry(undo_parent, notifier->Id(), Restore(&LRecApply::ArrayItem), {},
                    same ? CUndoStrm::kGroupUnchanged : CUndoStrm::kGroupNone,
                    MergeMode(undo_parent, record, field, merge, n));
    entry.WriteU8(subtype);
    WriteItem(entry, old, subtype);
    entry.ClearSkip();
    WriteItem(entry, item, subtype);
    entry.WriteU8(subtype);
    entry.WriteU32(n);
    WritePath(entry, record, field);
  }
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
  n = std::min(n, record->ItemCount(field));
  const ItemValue item = LoadItem(value, subtype);
  if (!record->InsertArrayItemRaw(field, n, item.Address(subtype))) return false;
  CRecNotifier* notifier = nullptr;
  if (IsRecorded(undo_parent, record, notifier)) {
    CUndoStrm entry(undo_parent, notifier->Id(), Restore(&LRecApply::InsertArrayItem), {},
                    CUndoStrm::kGroupNone, CUndoStrm::kMergeBarrier);
    entry.WriteU8(subtype);
    WriteItem(entry, item, subtype);
    entry.WriteU8(subtype);
    entry.WriteU32(n);
    WritePath(entry, record, field);
  }
  record->Announce(undo_parent, LRecChangeKind::kInsert, field, static_cast<int32_t>(n),
                   record->IndexInParent());
  return true;
}

void LRecRef::RemoveArrayItem(LHandler* undo_parent, uint8_t field, uint32_t n) {
  ForgetMerge();
  LRec* record = m_record;
  if (!record || record->ArraySubtype(field) < 0 || n >= record->ItemCount(field)) return;
  const auto subtype = static_cast<uint8_t>(record->ArraySubtype(field));
  CRecNotifier* notifier = nullptr;
  if (IsRecorded(undo_parent, record, notifier)) {
    const ItemValue old = LoadItem(static_cast<const uint8_t*>(record->ItemData(field)) +
                                       (IsString(subtype) ? sizeof(LStr) : IsByte(subtype) ? 1 : 4) * n,
                                   subtype);
    CUndoStrm entry(undo_parent, notifier->Id(), Restore(&LRecApply::RemoveArrayItem), {},
                    CUndoStrm::kGroupNone, CUndoStrm::kMergeBarrier);
    WritePath(entry, record, field);
    entry.WriteU32(n);
    entry.WriteU8(subtype);
    WriteItem(entry, old, subtype);
    entry.WriteU8(subtype);
  }
  record->RemoveArrayItemRaw(field, n);
  record->Announce(undo_parent, LRecChangeKind::kRemove, field, static_cast<int32_t>(n),
                   record->IndexInParent());
}

void LRecRef::AppendArrayItems(LHandler* undo_parent, uint8_t field, const void* value, uint32_t n) {
  LRec* record = m_record;
  if (!record || !value || record->ArraySubtype(field) < 0 || record->ItemCount(field) >= n) return;
  std::optional<CUndoStrmGroup> group;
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
  const uint32_t count = std::min<uint32_t>(m_record->ItemCount(field), 4);
  for (uint32_t i = 0; i < count; ++i) quad[i] = items[i];
  return quad;
}

// ---- Structural edits ------------------------------------------------------------------

namespace {

bool IsDetached(const LRec* record) { return !record || (!record->Parent() && !record->Owner()); }

}  // namespace

bool LRecRef::InsertItem(LHandler* undo_parent, uint8_t field, uint32_t n, LRecPtr item) {
  ForgetMerge();
  if (!IsDetached(item.get())) {
    (void)item.release();  // another tree owns it: neither taken nor destroyed
    return false;
  }
  LRec* record = m_record;
  if (!record || !record->ListOf(field)) return false;
  const bool quiet = record->Schema().Field(field).Has(kRecQuiet);
  CRecNotifier* notifier = record->RootOwner();
  n = std::min(n, record->ItemCount(field));
  if (item && notifier && !quiet) {
    // Callbacks may redirect the insertion.
    record->Adopt(item.get(), field, -1);
    const LRecChange change =
        item->Announce(undo_parent, LRecChangeKind::kWillInsert, kRecNoField, static_cast<int32_t>(n), -1);
    LRec::Orphan(item.get());
    n = static_cast<uint32_t>(std::clamp<int64_t>(change.item, 0, record->ItemCount(field)));
  }
  LRec* inserted = item.get();
  if (!record->InsertItemRaw(field, n, std::move(item))) return false;
  if (undo_parent && notifier) {
    CUndoStrm entry(undo_parent, notifier->Id(), Restore(&LRecApply::InsertItem), {}, CUndoStrm::kGroupNone,
                    CUndoStrm::kMergeBarrier);
    WriteSnap(entry, inserted);
    entry.WriteU32(n);
    WritePath(entry, record, field);
  }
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
  CRecNotifier* notifier = record->RootOwner();
  LRec* item = (*list)[n];
  if (undo_parent && notifier) {
    CUndoStrm entry(undo_parent, notifier->Id(), Restore(&LRecApply::DetachItem), {}, CUndoStrm::kGroupNone,
                    CUndoStrm::kMergeBarrier);
    WritePath(entry, record, field);
    entry.WriteU32(n);
    WriteSnap(entry, item);
  }
  if (item && !quiet) {
    item->Announce(undo_parent, LRecChangeKind::kWillRemove, kRecNoField, static_cast<int32_t>(n), -1);
  }
  // A listener may have changed the list meanwhile.
  list = record->ListOf(field);
  if (!list || n >= list->Count() || (*list)[n] != item) return nullptr;
  list->Remove(n);
  if (item) item->m_list_index = -1;
  record->Renumber(*list, n, list->Count());
  record->Announce(undo_parent, LRecChangeKind::kRemove, field, static_cast<int32_t>(n), -1);
  if (item && !quiet) item->AnnounceDetach(undo_parent);
  if (item) LRec::Orphan(item);
  return LRecPtr(item);
}

void LRecRef::MoveItem(LHandler* undo_parent, uint8_t field, uint32_t from, uint32_t to) {
  ForgetMerge();
  LRec* record = m_record;
  if (!record || !record->ListOf(field)) return;
  const uint32_t count = record->ItemCount(field);
  const uint32_t end = std::min(to, count);
  const uint32_t destination = from < end ? end - 1 : end;
  if (from >= count || destination == from) return;
  CRecNotifier* notifier = nullptr;
  if (IsRecorded(undo_parent, record, notifier)) {
    CUndoStrm entry(undo_parent, notifier->Id(), Restore(&LRecApply::MoveItem), {}, CUndoStrm::kGroupNone,
                    CUndoStrm::kMergeBarrier);
    WritePath(entry, record, field);
    entry.WriteU32(from);
    entry.WriteU32(end);
  }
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
  if (nested.get() == old) {
    (void)nested.release();  // already there
    return nullptr;
  }
  if (!IsDetached(nested.get())) {
    (void)nested.release();
    return nullptr;
  }
  const bool quiet = record->Schema().Field(field).Has(kRecQuiet);
  CRecNotifier* notifier = nullptr;
  if (IsRecorded(undo_parent, record, notifier)) {
    CUndoStrm entry(undo_parent, notifier->Id(), Restore(&LRecApply::Nested), {}, CUndoStrm::kGroupNone,
                    CUndoStrm::kMergeBarrier);
    WriteSnap(entry, old);
    WritePath(entry, record, field);
    WriteSnap(entry, nested.get());
  }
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
  record->Schema().Call(LRecEvent::kCreated, record, nullptr);
}

// ---- Snapshots -----------------------------------------------------------------------------

void LRecRef::WriteSnapshot(CUndoStrm& stream, const LRec* record) { WriteSnap(stream, record); }

bool LRecRef::ReadSnapshot(CUndoStrm& stream, LRecPtr& out) { return ReadSnap(stream, true, &out, 0); }

bool LRecRef::ReadSnapshotBack(CUndoStrm& stream, LRecPtr& out) {
  return ReadSnap(stream, false, &out, 0);
}
