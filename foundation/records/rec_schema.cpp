/*
 * Keeps the process-wide list of record schemas and answers lookups on it. A schema scans its
 * field table once during construction, then takes a fresh number and joins the list under the
 * registry's lock; its destructor leaves the list under the same lock. Lookups by codes or by
 * number hold that lock only while they search, so the pointer they return is good for as long as
 * that schema lives.
 */
#include "foundation/records/rec_schema.h"

#include <algorithm>
#include <mutex>

namespace {

struct Registry {
  std::recursive_mutex mutex;
  SSLinkList schemas;  // in registration order
  uint64_t last_id = 0;
};

// Built on first use (the first schema to register), so it outlives every
// schema that registers after it starts.
Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

LRecSchema::LRecSchema(uint32_t class_code, uint32_t type_code, std::span<const LRecField> fields,
                       Callback callback)
    : m_class_code(class_code),
      m_type_code(type_code),
      m_fields(fields.first(std::min<size_t>(fields.size(), kRecMaxFields))),
      m_callback(callback) {
  // FieldCount() doubles as the mark for none found yet, so the loop records just the first
  // compound field: kI32, kString, kArray, kList give 2.
  m_first_compound = FieldCount();
  for (uint32_t i = 0; i < FieldCount(); ++i) {
    const LRecField& field = m_fields[i];
    if (field.IsCompound() && m_first_compound == FieldCount()) m_first_compound = i;
    if (field.type == LRecType::kArray && field.subtype > static_cast<uint8_t>(LRecSubtype::kString)) {
      m_instantiable = false;
    }
  }
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  // Incremented before use, so numbering starts at 1 and 0 stays free for FromId to reject.
  m_id = ++registry.last_id;
  registry.schemas.PushBack(this);
}

LRecSchema::~LRecSchema() {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  registry.schemas.Remove(this);
}

const LRecSchema* LRecSchema::Find(uint32_t class_code, uint32_t type_code) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  for (const LRecSchema& schema : registry.schemas.Items<LRecSchema>()) {
    if (schema.m_class_code == class_code && schema.m_type_code == type_code) return &schema;
  }
  return nullptr;
}

int LRecSchema::FieldWithTag(uint32_t tag) const noexcept {
  if (tag == 0) return -1;
  for (uint32_t i = 0; i < FieldCount(); ++i) {
    if (m_fields[i].tag == tag) return static_cast<int>(i);
  }
  return -1;
}

const LRecSchema* LRecSchema::FromId(uint64_t id) {
  if (id == 0) return nullptr;
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  for (const LRecSchema& schema : registry.schemas.Items<LRecSchema>()) {
    if (schema.m_id == id) return &schema;
  }
  return nullptr;
}
