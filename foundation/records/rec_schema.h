// Record schemas and the process-wide schema registry.
// A schema fixes the shape of one record type: a class code (the family,
// normally the file class of the document), a type code, and a table of
// fields, each a four-character tag, a type and a default. The generic record
// code (typed records, their chunk form, undo) works from the schema alone.
// Field order rule: scalar fields (types 0 to 4) come first, then arrays,
// nested records and record lists; the external forms write the scalars
// positionally up to the first compound field. A field of tag 0 lives in
// memory only: never written, never reset by a read, never marks a document
// modified.
// Registration: each library keeps its schemas in function-local statics and
// registers them from its explicit Register...() call at start-up, so that no
// schema is lost to static-library linking:
//   const LRecSchema& SceneSchema() {
//     static const LRecSchema schema(FourCC("CNSL"), FourCC("SCNE"), kSceneFields);
//     return schema;
//   }
//   void RegisterConsoleSchemas() { SceneSchema(); }
// Lookups are linear scans in registration order; when two schemas share class
// and type, the earlier one wins. Registration and lookup may happen on any
// thread (the registry is locked); the schemas themselves never change.
#pragma once

#include <bit>
#include <cstdint>
#include <span>

#include "foundation/containers/link_list.h"
#include "foundation/four_cc.h"

class LRec;
struct LRecChange;

// Field types; a field of any other code gets an empty slot and is skipped by
// every operation.
enum class LRecType : uint8_t {
  kI32 = 0,     // signed 32-bit integer
  kU32 = 1,     // unsigned 32-bit integer
  kU8 = 2,      // byte (flags, booleans)
  kFloat = 3,   // single-precision float
  kString = 4,  // LStr
  kArray = 5,   // array of the field's subtype
  kNested = 6,  // one owned record, or null
  kList = 7,    // ordered list of owned records (items may be null)
};

// Element kinds of an array field. A schema with an array of another
// subtype cannot be instantiated.
enum class LRecSubtype : uint8_t {
  kI32 = 0,
  kU32 = 1,
  kU8 = 2,
  kFloat = 3,
  kString = 4,
};

// Field flags.
inline constexpr uint8_t kRecQuiet = 1;      // changes are not announced; attach/detach notices stop here
inline constexpr uint8_t kRecAnySchema = 2;  // nested record or list items may be of any schema
inline constexpr uint8_t kRecOptional = 4;   // nested record not made with its parent; null list items kept

inline constexpr uint32_t kRecMaxFields = 255;  // fields are addressed by an 8-bit index
inline constexpr uint8_t kRecNoField = 255;      // "no field" in change records and undo paths
inline constexpr uint8_t kRecMaxPrecision = 15;  // decimals beyond this have no effect
// Class and type codes that stand for a null record in stored files.
inline constexpr uint32_t kRecNullClass = FourCC("YUND");
inline constexpr uint32_t kRecNullType = FourCC("UDNL");

// One field descriptor. Build them with the Rec...Field helpers below.
struct LRecField {
  uint32_t tag = 0;  // four-character code; 0 = memory only
  LRecType type = LRecType::kI32;
  uint8_t flags = 0;
  uint8_t precision = 0;  // decimals of a float's text form
  uint8_t subtype = 0;    // LRecSubtype of an array field
  uint32_t default_bits = 0;          // types 0-3: the default value's 32 bits
  const char* default_text = nullptr;  // type 4: the default text
  uint32_t item_class = 0;  // types 6, 7: class and type of the nested record or items
  uint32_t item_type = 0;

  bool IsScalar() const noexcept { return type <= LRecType::kString; }
  bool IsCompound() const noexcept {
    return type == LRecType::kArray || type == LRecType::kNested || type == LRecType::kList;
  }
  bool IsKnown() const noexcept { return type <= LRecType::kList; }
  bool Has(uint8_t flag) const noexcept { return (flags & flag) != 0; }
  // Decimals of a float's text form, at most kRecMaxPrecision.
  int Decimals() const noexcept {
    return precision < kRecMaxPrecision ? precision : kRecMaxPrecision;
  }
};

constexpr LRecField RecI32Field(uint32_t tag, int32_t value = 0, uint8_t flags = 0) {
  return {tag, LRecType::kI32, flags, 0, 0, static_cast<uint32_t>(value), nullptr, 0, 0};
}
constexpr LRecField RecU32Field(uint32_t tag, uint32_t value = 0, uint8_t flags = 0) {
  return {tag, LRecType::kU32, flags, 0, 0, value, nullptr, 0, 0};
}
constexpr LRecField RecU8Field(uint32_t tag, uint8_t value = 0, uint8_t flags = 0) {
  return {tag, LRecType::kU8, flags, 0, 0, value, nullptr, 0, 0};
}
constexpr LRecField RecFloatField(uint32_t tag, float value, uint8_t precision, uint8_t flags = 0) {
  return {tag, LRecType::kFloat, flags, precision, 0, std::bit_cast<uint32_t>(value), nullptr, 0, 0};
}
constexpr LRecField RecStringField(uint32_t tag, const char* value = "", uint8_t flags = 0) {
  return {tag, LRecType::kString, flags, 0, 0, 0, value, 0, 0};
}
constexpr LRecField RecArrayField(uint32_t tag, LRecSubtype subtype, uint8_t precision = 0,
                                  uint8_t flags = 0) {
  return {tag, LRecType::kArray, flags, precision, static_cast<uint8_t>(subtype), 0, nullptr, 0, 0};
}
constexpr LRecField RecNestedField(uint32_t tag, uint32_t item_class, uint32_t item_type,
                                   uint8_t flags = 0) {
  return {tag, LRecType::kNested, flags, 0, 0, 0, nullptr, item_class, item_type};
}
constexpr LRecField RecListField(uint32_t tag, uint32_t item_class, uint32_t item_type,
                                 uint8_t flags = 0) {
  return {tag, LRecType::kList, flags, 0, 0, 0, nullptr, item_class, item_type};
}

// What a schema callback is told.
enum class LRecEvent : uint32_t {
  kCreated = 0,   // record: made with its defaults, or just reset; non-zero at creation vetoes it
  kAnnounce = 1,  // change: about to be announced for the tree whose root has this schema;
                  // non-zero keeps it from the listeners
};

class LRecSchema : public SSLink {
 public:
  // `record` is set for kCreated, `change` for kAnnounce.
  using Callback = int32_t (*)(LRecEvent event, LRec* record, LRecChange* change);

  // Registers the schema (appends it to the registry). The field table must
  // outlive the schema; at most kRecMaxFields fields are used. No callback
  // means one that always answers 0.
  LRecSchema(uint32_t class_code, uint32_t type_code, std::span<const LRecField> fields,
             Callback callback = nullptr);
  // Unregisters it.
  ~LRecSchema() override;
  LRecSchema(const LRecSchema&) = delete;
  LRecSchema& operator=(const LRecSchema&) = delete;

  // The first registered schema with both codes, or null.
  static const LRecSchema* Find(uint32_t class_code, uint32_t type_code);
  // The registered schema with this identity (see Id), or null.
  static const LRecSchema* FromId(uint64_t id);

  uint32_t ClassCode() const noexcept { return m_class_code; }
  uint32_t TypeCode() const noexcept { return m_type_code; }
  uint32_t FieldCount() const noexcept { return static_cast<uint32_t>(m_fields.size()); }
  std::span<const LRecField> Fields() const noexcept { return m_fields; }
  // Unchecked: index < FieldCount().
  const LRecField& Field(uint32_t index) const noexcept { return m_fields[index]; }
  // Index of the first field with this tag; -1 when none or for tag 0.
  int FieldWithTag(uint32_t tag) const noexcept;
  // Index of the first array, nested or list field; FieldCount() when none.
  uint32_t FirstCompound() const noexcept { return m_first_compound; }
  // False when an array field has a subtype past kString: such a schema
  // cannot be instantiated.
  bool IsInstantiable() const noexcept { return m_instantiable; }
  // A number that names this schema within the running process (never 0,
  // never reused).
  uint64_t Id() const noexcept { return m_id; }

  int32_t Call(LRecEvent event, LRec* record, LRecChange* change) const {
    return m_callback ? m_callback(event, record, change) : 0;
  }

 private:
  uint32_t m_class_code;
  uint32_t m_type_code;
  std::span<const LRecField> m_fields;
  Callback m_callback;
  uint32_t m_first_compound = 0;
  bool m_instantiable = true;
  uint64_t m_id = 0;
};
