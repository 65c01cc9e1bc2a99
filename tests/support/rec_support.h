// Test schemas, an undo host and a tree printer shared by the record, chunk
// form and undo tests.
// The schemas: class QTST, a LEAF with one field of every scalar type, one
// memory-only field and one array of every subtype, and a NODE with scalars,
// a quiet field, a nested LEAF, an optional nested LEAF, a memory-only
// nested LEAF, a list of NODEs and an optional any-schema list.
#pragma once

#include <bit>
#include <cstdio>
#include <string>

#include "foundation/four_cc.h"
#include "foundation/runtime/message.h"
#include "foundation/records/rec.h"
#include "foundation/records/undo_strm.h"

namespace rec_test {

inline constexpr uint32_t kClass = FourCC("QTST");
inline constexpr uint32_t kLeaf = FourCC("LEAF");
inline constexpr uint32_t kNode = FourCC("NODE");

enum LeafField : uint8_t { kInt, kUns, kByte, kFlt, kStr, kMemo, kI32s, kU32s, kBytes, kFlts, kStrs };
inline constexpr LRecField kLeafFields[] = {
    RecI32Field(FourCC("INT "), -5),
    RecU32Field(FourCC("UNS "), 7),
    RecU8Field(FourCC("BYTE"), 1),
    RecFloatField(FourCC("FLT "), 1.5f, 3),
    RecStringField(FourCC("STR "), "leaf"),
    RecU32Field(0, 42),  // memory only
    RecArrayField(FourCC("AI32"), LRecSubtype::kI32),
    RecArrayField(FourCC("AU32"), LRecSubtype::kU32),
    RecArrayField(FourCC("AU8 "), LRecSubtype::kU8),
    RecArrayField(FourCC("AFLT"), LRecSubtype::kFloat, 2),
    RecArrayField(FourCC("ASTR"), LRecSubtype::kString),
};

enum NodeField : uint8_t { kNum, kName, kQuiet, kLeafRec, kOptLeaf, kMemoLeaf, kKids, kAny };
inline constexpr LRecField kNodeFields[] = {
    RecI32Field(FourCC("NUM "), 0),
    RecStringField(FourCC("NAME"), ""),
    RecI32Field(FourCC("QUIT"), 0, kRecQuiet),
    RecNestedField(FourCC("LEAF"), kClass, kLeaf),
    RecNestedField(FourCC("OPTL"), kClass, kLeaf, kRecOptional),
    RecNestedField(0, kClass, kLeaf),  // memory only
    RecListField(FourCC("KIDS"), kClass, kNode),
    RecListField(FourCC("ANY "), kClass, kLeaf, kRecAnySchema | kRecOptional),
};

inline const LRecSchema& LeafSchema() {
  static const LRecSchema schema(kClass, kLeaf, kLeafFields);
  return schema;
}
inline const LRecSchema& NodeSchema() {
  static const LRecSchema schema(kClass, kNode, kNodeFields);
  return schema;
}
inline void RegisterRecTestSchemas() {
  LeafSchema();
  NodeSchema();
}

inline LRecPtr NewLeaf() {
  RegisterRecTestSchemas();
  return LRec::Create(&LeafSchema());
}
inline LRecPtr NewNode() {
  RegisterRecTestSchemas();
  return LRec::Create(&NodeSchema());
}

// A handler whose undo buffer records every entry begun below it.
class UndoHost : public LHandler {
 public:
  explicit UndoHost(uint32_t limit = CUndoBuffer::kDefaultLimit) : buffer(limit) {}
  LMessage Handle(const LMessage& in) override {
    if (buffer.AnswerFind(in)) return LMessage::Empty();
    return LHandler::Handle(in);
  }
  CUndoBuffer buffer;
};

// Every field of a tree, floats by their bits, so that two trees compare
// equal exactly when their contents are equal.
inline void Describe(const LRec* record, std::string& out) {
  if (!record) {
    out += "null";
    return;
  }
  char code[32];
  std::snprintf(code, sizeof code, "%08x/%08x{", record->Schema().ClassCode(), record->Schema().TypeCode());
  out += code;
  for (uint32_t i = 0; i < record->FieldCount(); ++i) {
    const auto field = static_cast<uint8_t>(i);
    switch (record->Schema().Field(i).type) {
      case LRecType::kI32:
      case LRecType::kU32:
      case LRecType::kU8:
      case LRecType::kFloat:
        out += std::to_string(record->Slot(field));
        break;
      case LRecType::kString:
        out += '"' + record->GetString(field).ToString() + '"';
        break;
      case LRecType::kArray: {
        out += '[';
        const uint32_t count = record->ItemCount(field);
        const int subtype = record->ArraySubtype(field);
        for (uint32_t n = 0; n < count; ++n) {
          if (subtype == 0) out += std::to_string(record->I32Items(field)[n]);
          if (subtype == 1) out += std::to_string(record->U32Items(field)[n]);
          if (subtype == 2) out += std::to_string(record->U8Items(field)[n]);
          if (subtype == 3) out += std::to_string(std::bit_cast<uint32_t>(record->FloatItems(field)[n]));
          if (subtype == 4) out += '"' + record->StringItems(field)[n].ToString() + '"';
          out += ',';
        }
        out += ']';
        break;
      }
      case LRecType::kNested:
        Describe(record->GetNested(field), out);
        break;
      case LRecType::kList:
        out += '(';
        for (uint32_t n = 0; n < record->ItemCount(field); ++n) {
          Describe(record->Item(field, n), out);
          out += ',';
        }
        out += ')';
        break;
    }
    out += ';';
  }
  out += '}';
}

inline std::string Describe(const LRec* record) {
  std::string out;
  Describe(record, out);
  return out;
}

}  // namespace rec_test

// Schemas of the chunk form tests and the record-reader fuzz target: class
// QCHK, a GOLD record with every field type and array subtype, a memory-only
// field, an optional nested record and an optional list of ITEMs; a BARE
// record with only a list, and a MUTE record with no tagged field.
namespace chunk_test {

inline constexpr uint32_t kClass = FourCC("QCHK");

// GOLD: every field type and array subtype, a memory-only field, an optional
// nested record and an optional list.
enum GoldField : uint8_t { kSint, kUint, kMemo, kByte, kFlot, kText, kAi32, kAu32, kAu8, kAflt, kAstr, kItem, kOptn, kList };
inline constexpr LRecField kGoldFields[] = {
    RecI32Field(FourCC("SINT")),
    RecU32Field(FourCC("UINT")),
    RecU32Field(0, 99),
    RecU8Field(FourCC("BYTE")),
    RecFloatField(FourCC("FLOT"), 0.0f, 3),
    RecStringField(FourCC("TEXT"), "default"),
    RecArrayField(FourCC("AI32"), LRecSubtype::kI32),
    RecArrayField(FourCC("AU32"), LRecSubtype::kU32),
    RecArrayField(FourCC("AU8 "), LRecSubtype::kU8),
    RecArrayField(FourCC("AFLT"), LRecSubtype::kFloat, 2),
    RecArrayField(FourCC("ASTR"), LRecSubtype::kString),
    RecNestedField(FourCC("ITEM"), kClass, FourCC("ITEM")),
    RecNestedField(FourCC("OPTN"), kClass, FourCC("ITEM"), kRecOptional),
    RecListField(FourCC("LIST"), kClass, FourCC("ITEM"), kRecOptional),
};
inline constexpr LRecField kItemFields[] = {RecU8Field(FourCC("FLAG"))};
// Only compound fields; and no tagged field at all.
inline constexpr LRecField kBareFields[] = {RecListField(FourCC("LIST"), kClass, FourCC("ITEM"))};
inline constexpr LRecField kMuteFields[] = {RecI32Field(0, 5)};

inline const LRecSchema& GoldSchema() {
  static const LRecSchema schema(kClass, FourCC("GOLD"), kGoldFields);
  return schema;
}
inline const LRecSchema& ItemSchema() {
  static const LRecSchema schema(kClass, FourCC("ITEM"), kItemFields);
  return schema;
}
inline const LRecSchema& BareSchema() {
  static const LRecSchema schema(kClass, FourCC("BARE"), kBareFields);
  return schema;
}
inline const LRecSchema& MuteSchema() {
  static const LRecSchema schema(kClass, FourCC("MUTE"), kMuteFields);
  return schema;
}
inline void RegisterChunkTestSchemas() {
  GoldSchema();
  ItemSchema();
  BareSchema();
  MuteSchema();
}

}  // namespace chunk_test
