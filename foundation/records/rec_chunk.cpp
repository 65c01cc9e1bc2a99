// The chunk form of records.
// A record is one chunk tagged with its class code: the type code (u32),
// then an optional UDPR chunk holding the tagged scalar fields positionally
// up to the first compound field (integers as u32, bytes as one byte, floats
// as number texts with the field's precision, strings as texts), then one
// chunk per tagged compound field in field order, each starting with the
// field's tag: UDPA for a non-empty array (items to the end of the chunk),
// UDUD for a nested record (its record chunk), UDAR for a non-empty list (one
// record chunk per item). A null record is the chunk YUND holding UDNL.
// Reading matches compound fields by tag, skips what it does not know, reads
// lists in place where class and type match, and resets every tagged field
// the data does not mention, so older and newer schemas read each other's
// data.
#include <algorithm>
#include <bit>
#include <bitset>
#include <cstring>
#include <optional>
#include <vector>

#include "foundation/records/chunk_format.h"
#include "foundation/four_cc.h"
#include "foundation/log.h"
#include "foundation/text/numbers.h"
#include "foundation/records/rec.h"
#include "foundation/files/stream.h"

namespace {

constexpr uint32_t kScalarChunk = FourCC("UDPR");
constexpr uint32_t kArrayChunk = FourCC("UDPA");
constexpr uint32_t kNestedChunk = FourCC("UDUD");
constexpr uint32_t kListChunk = FourCC("UDAR");
constexpr size_t kByteBlock = 4096;  // byte arrays are read this many bytes at a time

// ---- Writing -------------------------------------------------------------------

// `depth` is the number of records above `record` in what is written. A
// record at the depth limit could never be read back: the stream fails
// instead (its first such record logs one line).
void WriteRecord(LStrm& stream, const LRec* record, uint32_t depth) {
  if (record && depth >= LRec::kMaxDepth) {
    if (stream.Error() == 0) {
      LogLine("A record tree nested " + std::string(FormatULong(LRec::kMaxDepth).View()) +
              " levels deep or deeper cannot be written");
    }
    stream.SetError(LStrm::kWriteFailed);
    return;
  }
  if (!record) {
    LChunkWriter chunk(stream, kRecNullClass);
    chunk.PutU32(kRecNullType);
    return;
  }
  const LRecSchema& schema = record->Schema();
  LChunkWriter chunk(stream, schema.ClassCode());
  chunk.PutU32(schema.TypeCode());
  {
    std::optional<LChunkWriter> scalars;
    for (uint32_t i = 0; i < schema.FirstCompound(); ++i) {
      const LRecField& field = schema.Field(i);
      if (field.tag == 0 || !field.IsScalar()) continue;
      if (!scalars) scalars.emplace(chunk, kScalarChunk);
      const auto index = static_cast<uint8_t>(i);
      switch (field.type) {
        case LRecType::kI32:
        case LRecType::kU32:
          scalars->PutU32(record->GetU32(index));
          break;
        case LRecType::kU8:
          scalars->PutU8(record->GetU8(index));
          break;
        case LRecType::kFloat:
          scalars->PutText(FormatNum(record->GetFloat(index), field.Decimals()).View());
          break;
        default:
          scalars->PutText(record->GetString(index).View());
          break;
      }
    }
  }
  for (uint32_t i = schema.FirstCompound(); i < schema.FieldCount(); ++i) {
    const LRecField& field = schema.Field(i);
    const auto index = static_cast<uint8_t>(i);
    if (field.tag == 0) continue;
    if (field.type == LRecType::kArray && record->ItemCount(index) > 0) {
      LChunkWriter array(chunk, kArrayChunk);
      array.PutU32(field.tag);
      switch (static_cast<LRecSubtype>(field.subtype)) {
        case LRecSubtype::kI32:
          for (int32_t item : record->I32Items(index)) array.PutU32(static_cast<uint32_t>(item));
          break;
        case LRecSubtype::kU32:
          for (uint32_t item : record->U32Items(index)) array.PutU32(item);
          break;
        case LRecSubtype::kU8:
          array.PutBytes(record->U8Items(index));
          break;
        case LRecSubtype::kFloat:
          for (float item : record->FloatItems(index)) array.PutText(FormatNum(item, field.Decimals()).View());
          break;
        case LRecSubtype::kString:
          for (const LStr& item : record->StringItems(index)) array.PutText(item.View());
          break;
      }
    } else if (field.type == LRecType::kNested && record->GetNested(index)) {
      LChunkWriter nested(chunk, kNestedChunk);
      nested.PutU32(field.tag);
      WriteRecord(stream, record->GetNested(index), depth + 1);
    } else if (field.type == LRecType::kList && record->ItemCount(index) > 0) {
      LChunkWriter list(chunk, kListChunk);
      list.PutU32(field.tag);
      for (uint32_t n = 0; n < record->ItemCount(index); ++n) {
        WriteRecord(stream, record->Item(index, n), depth + 1);
      }
    }
  }
}

// ---- Reading -------------------------------------------------------------------

struct ReadContext {
  CRecNotifier* notifier = nullptr;
  void* chooser_context = nullptr;
  LRecSchemaChooser chooser = nullptr;

  const LRecSchema* Choose(uint32_t class_code, uint32_t type_code, const LRec* parent, uint8_t field) const {
    if (notifier) return notifier->SchemaFor(class_code, type_code, parent, field);
    if (chooser) return chooser(chooser_context, class_code, type_code);
    return LRecSchema::Find(class_code, type_code);
  }
};

bool ReadData(LChunkReader& chunk, LRec* record, const ReadContext& context, uint32_t depth);

enum class Obtained { kNone, kMade, kFailed };

// A new record at `depth` for a chunk of (class, type) whose type code has
// been read: read from the chunk when the chosen schema is the chunk's own,
// left at its defaults when a newer schema was substituted. The null record
// chunk, and a chunk whose schema is unknown, give none.
Obtained NewRecord(LChunkReader& chunk, uint32_t class_code, uint32_t type_code, const ReadContext& context,
                   uint32_t depth, LRecPtr& out) {
  if (class_code == kRecNullClass && type_code == kRecNullType) return Obtained::kNone;
  const LRecSchema* schema = context.Choose(class_code, type_code, nullptr, kRecNoField);
  if (!schema) return Obtained::kNone;
  out = LRec::CreateAt(schema, depth);
  if (!out) return Obtained::kFailed;
  if (out->Is(class_code, type_code) && !ReadData(chunk, out.get(), context, depth)) {
    out.reset();
    return Obtained::kFailed;
  }
  return Obtained::kMade;
}

void ReadScalars(LChunkReader& chunk, LRec* record, std::bitset<kRecMaxFields>& seen) {
  const LRecSchema& schema = record->Schema();
  LRecRef ref(record);
  for (uint32_t i = 0; i < schema.FirstCompound(); ++i) {
    const LRecField& field = schema.Field(i);
    const auto index = static_cast<uint8_t>(i);
    if (field.tag == 0 || !field.IsScalar()) continue;
    switch (field.type) {
      case LRecType::kI32:
      case LRecType::kU32: {
        uint32_t value = 0;
        if (!chunk.GetU32(value)) return;
        ref.SetU32(nullptr, index, value);
        break;
      }
      case LRecType::kU8: {
        uint32_t value = 0;
        if (!chunk.GetU8(value)) return;
        ref.SetU8(nullptr, index, static_cast<uint8_t>(value));
        break;
      }
      case LRecType::kFloat: {
        LStr text;
        if (!chunk.GetText(text)) return;
        ref.SetFloat(nullptr, index, static_cast<float>(TextToDouble(text.CStr())));
        break;
      }
      default: {
        LStr text;
        if (!chunk.GetText(text)) return;
        ref.SetString(nullptr, index, text);
        break;
      }
    }
    seen.set(i);
  }
}

template <typename T>
bool SameItems(std::span<const T> old, const std::vector<T>& items) {
  return old.size() == items.size() && (items.empty() || std::memcmp(old.data(), items.data(), sizeof(T) * items.size()) == 0);
}

void ReadArray(LChunkReader& chunk, LRec* record, uint8_t field) {
  bool changed = false;
  switch (static_cast<LRecSubtype>(record->ArraySubtype(field))) {
    case LRecSubtype::kI32:
    case LRecSubtype::kU32:
    case LRecSubtype::kFloat: {
      std::vector<uint32_t> items;
      if (record->ArraySubtype(field) == static_cast<int>(LRecSubtype::kFloat)) {
        LStr text;
        while (chunk.GetText(text)) items.push_back(std::bit_cast<uint32_t>(static_cast<float>(TextToDouble(text.CStr()))));
      } else {
        uint32_t value = 0;
        while (chunk.GetU32(value)) items.push_back(value);
      }
      const auto* old = static_cast<const uint32_t*>(record->ItemData(field));
      changed = !SameItems<uint32_t>({old, old ? record->ItemCount(field) : 0}, items);
      if (changed) (void)record->SetArray(field, items.data(), static_cast<uint32_t>(items.size()));
      break;
    }
    case LRecSubtype::kU8: {
      std::vector<uint8_t> items;
      uint8_t block[kByteBlock];
      for (;;) {
        uint64_t got = 0;
        const bool full = chunk.GetBytes(block, &got);
        items.insert(items.end(), block, block + got);
        if (!full) break;
      }
      changed = !SameItems(record->U8Items(field), items);
      if (changed) (void)record->SetArray(field, items.data(), static_cast<uint32_t>(items.size()));
      break;
    }
    case LRecSubtype::kString: {
      std::vector<LStr> items;
      LStr text;
      while (chunk.GetText(text)) items.push_back(text);
      const std::span<const LStr> old = record->StringItems(field);
      changed = !std::equal(old.begin(), old.end(), items.begin(), items.end());
      if (changed) (void)record->SetArray(field, items.data(), static_cast<uint32_t>(items.size()));
      break;
    }
  }
  if (changed) record->Announce(nullptr, LRecChangeKind::kValue, field, -1, record->IndexInParent());
}

bool ReadNested(LChunkReader& chunk, LRec* record, uint8_t field, const ReadContext& context,
                uint32_t depth) {
  const LRecField& descriptor = record->Schema().Field(field);
  LRecRef ref(record);
  LChunkReader inner(chunk);
  uint32_t type_code = 0;
  if (inner.Tag() == 0 || !inner.GetU32(type_code)) {
    if (descriptor.Has(kRecOptional)) ref.SetNested(nullptr, field, nullptr);
    return true;
  }
  const uint32_t class_code = inner.Tag();
  if (LRec* current = record->GetNested(field); current && current->Is(class_code, type_code)) {
    return ReadData(inner, current, context, depth + 1);
  }
  if (!descriptor.Has(kRecAnySchema) &&
      (class_code != descriptor.item_class || type_code != descriptor.item_type)) {
    return true;
  }
  LRecPtr fresh;
  const Obtained obtained = NewRecord(inner, class_code, type_code, context, depth + 1, fresh);
  if (obtained == Obtained::kFailed) return false;
  if (obtained == Obtained::kMade || descriptor.Has(kRecOptional)) ref.SetNested(nullptr, field, std::move(fresh));
  return true;
}

bool ReadList(LChunkReader& chunk, LRec* record, uint8_t field, const ReadContext& context, uint32_t depth) {
  const bool optional = record->Schema().Field(field).Has(kRecOptional);
  LRecRef ref(record);
  uint32_t position = 0;
  for (;;) {
    LChunkReader item(chunk);
    if (item.Tag() == 0) break;
    uint32_t type_code = 0;
    if (!item.GetU32(type_code)) continue;
    const uint32_t class_code = item.Tag();
    LRec* existing = record->Item(field, position);
    if (existing && existing->Is(class_code, type_code)) {
      if (!ReadData(item, existing, context, depth + 1)) return false;
      ++position;
      continue;
    }
    LRecPtr fresh;
    const Obtained obtained = NewRecord(item, class_code, type_code, context, depth + 1, fresh);
    if (obtained == Obtained::kFailed) return false;
    if (obtained == Obtained::kNone && !optional) continue;
    const bool exists = position < record->ItemCount(field);
    if (exists && !existing && !fresh) {  // a null item stays as it is
      ++position;
      continue;
    }
    if (exists) ref.DeleteItem(nullptr, field, position);
    if (!ref.InsertItem(nullptr, field, position, std::move(fresh))) return false;
    ++position;
  }
  while (record->ItemCount(field) > position) ref.DeleteItem(nullptr, field, record->ItemCount(field) - 1);
  return true;
}

// `depth` is the number of records above `record` (a root's is 0). A record
// at the depth limit fails the whole read.
bool ReadData(LChunkReader& chunk, LRec* record, const ReadContext& context, uint32_t depth) {
  if (depth >= LRec::kMaxDepth) {
    LogLine("A record tree nested " + std::string(FormatULong(LRec::kMaxDepth).View()) +
            " levels deep or deeper was refused");
    return false;
  }
  const LRecSchema& schema = record->Schema();
  std::bitset<kRecMaxFields> seen;
  for (;;) {
    LChunkReader part(chunk);
    const uint32_t tag = part.Tag();
    if (tag == 0) break;
    if (tag == kScalarChunk) {
      ReadScalars(part, record, seen);
      continue;
    }
    if (tag != kArrayChunk && tag != kNestedChunk && tag != kListChunk) continue;
    uint32_t field_tag = 0;
    if (!part.GetU32(field_tag)) continue;
    const int found = schema.FieldWithTag(field_tag);
    if (found < 0) continue;
    const auto field = static_cast<uint8_t>(found);
    const LRecType type = schema.Field(field).type;
    bool read = true;
    if (tag == kArrayChunk && type == LRecType::kArray) {
      ReadArray(part, record, field);
    } else if (tag == kNestedChunk && type == LRecType::kNested) {
      read = ReadNested(part, record, field, context, depth);
    } else if (tag == kListChunk && type == LRecType::kList) {
      read = ReadList(part, record, field, context, depth);
    } else {
      continue;
    }
    seen.set(field);
    if (!read) return false;
  }
  for (uint32_t i = schema.FieldCount(); i-- > 0;) {
    if (!seen.test(i) && schema.Field(i).tag != 0) LRecRef(record).ResetField(static_cast<uint8_t>(i));
  }
  return true;
}

LRecPtr ReadNew(LStrm& stream, const ReadContext& context) {
  LChunkReader chunk(stream);
  uint32_t type_code = 0;
  if (chunk.Tag() == 0 || !chunk.GetU32(type_code)) return nullptr;
  LRecPtr record;
  if (NewRecord(chunk, chunk.Tag(), type_code, context, 0, record) != Obtained::kMade) {
    return nullptr;
  }
  return record;
}

}  // namespace

void LRec::WriteChunk(LChunkWriter& parent, const LRec* record) {
  WriteRecord(parent.Stream(), record, 0);
}

void LRec::WriteChunkTop(LStrm& stream, const LRec* record) {
  stream.SetEOF();
  WriteRecord(stream, record, 0);
}

bool LRec::ReadChunk(LChunkReader& chunk, LRec* record) {
  return record && ReadData(chunk, record, ReadContext{}, 0);
}

bool LRec::ReadChunkInto(LChunkReader& chunk, uint32_t type_code, CRecNotifier& notifier) {
  // The document is reset first (its schema told), so that a read that fails
  // part way leaves what was read and defaults, never parts of the document
  // that was there before.
  LRec* root = notifier.Root();
  if (!root || !root->Is(chunk.Tag(), type_code)) return false;
  LRecRef(root).Reset();
  return ReadData(chunk, root, ReadContext{&notifier}, 0);
}

bool LRec::ReadNextChunk(LChunkReader& chunk, CRecNotifier& notifier) {
  uint32_t type_code = 0;
  return chunk.GetU32(type_code) && ReadChunkInto(chunk, type_code, notifier);
}

bool LRec::ReadNextChunkFromStream(LStrm& stream, CRecNotifier& notifier) {
  LChunkReader chunk(stream);
  return chunk.Tag() != 0 && ReadNextChunk(chunk, notifier);
}

LRecPtr LRec::ReadFromStream(LStrm& stream, void* context, LRecSchemaChooser chooser) {
  return ReadNew(stream, ReadContext{nullptr, context, chooser});
}

LRecPtr LRec::ReadFromBytes(std::span<const uint8_t> bytes) {
  LMemStrm stream(bytes);
  return ReadFromStream(stream);
}
