/*
 * Builds, reads, edits and destroys trees of schema-described records, each one malloc block with
 * its field slots directly behind the record. CreateAt fills the slots from the schema and
 * recurses into required nested fields; Destroy undoes this from the last field to the first. The
 * raw writes change data and keep the tree words (parent, field, list index) in step with the
 * slots, but announce nothing. Announce is the separate step that climbs to the root, marks its
 * notifier modified and calls the listeners. A CRecNotifier owns the root and can be looked up by
 * number while it lives.
 */
#include "foundation/records/rec.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>

#include "foundation/log.h"
#include "foundation/text/numbers.h"

namespace {

// A string shares its slot with numbers and pointers, and DestroyField clears the slot through the
// 64-bit raw member, so a handle of another size would break that.
static_assert(sizeof(LStr) == sizeof(uint64_t), "a string handle fits a record slot");

template <typename T>
LArray<T>* NewArray() noexcept {
  // Running out of memory gives null instead of an exception, which lets InitFields roll back the
  // fields already made.
  return new (std::nothrow) LArray<T>();
}

// Element width of an array subtype; 0 for strings (handles) and unknown ones.
uint32_t SubtypeWidth(uint8_t subtype) noexcept {
  switch (static_cast<LRecSubtype>(subtype)) {
    case LRecSubtype::kI32:
    case LRecSubtype::kU32:
    case LRecSubtype::kFloat:
      return 4;
    case LRecSubtype::kU8:
      return 1;
    default:
      return 0;
  }
}

// Maps numbers to live notifiers. Numbers count up from 1 and are not handed out again, so the
// number of a destroyed notifier finds nothing, even if a new notifier sits at the same address.
struct NotifierRegistry {
  std::recursive_mutex mutex;
  std::unordered_map<uint64_t, CRecNotifier*> live;
  uint64_t last_id = 0;
};

// Built on first use, so a notifier made during the static initialization of another source file
// finds the registry ready.
NotifierRegistry& Notifiers() {
  static NotifierRegistry registry;
  return registry;
}

}  // namespace

// Records are malloc blocks with slots behind them, so an LRecPtr has to release them through
// Destroy; a plain delete would neither release the fields nor match the allocation.
void LRecDeleter::operator()(LRec* record) const noexcept { LRec::Destroy(record); }

// ---- Creation and destruction ----------------------------------------------

LRecPtr LRec::Create(const LRecSchema* schema) { return CreateAt(schema, 0); }

// Gives null, with everything made so far released, when the schema is missing or not
// instantiable, the tree is too deep, memory runs out or the kCreated handler answers non-zero.
// Required children are complete, with their own kCreated calls made, before the parent's call.
LRecPtr LRec::CreateAt(const LRecSchema* schema, uint32_t depth) {
  if (!schema || !schema->IsInstantiable()) return nullptr;
  // A schema that requires a nested record of its own type would recurse without end. The limit
  // makes the innermost creation fail, and that failure unwinds the levels above it.
  if (depth >= kMaxDepth) {
    LogLine("A record tree nested " + std::string(FormatULong(kMaxDepth).View()) +
            " levels deep or deeper was refused");
    return nullptr;
  }
  // The slots start at offset sizeof(LRec) in the block, so that size must be a multiple of their
  // alignment.
  static_assert(sizeof(LRec) % alignof(FieldValue) == 0);
  const size_t bytes = sizeof(LRec) + sizeof(FieldValue) * schema->FieldCount();
  void* block = std::malloc(bytes);
  if (!block) return nullptr;
  LRec* record = new (block) LRec(*schema);
  for (uint32_t i = 0; i < schema->FieldCount(); ++i) new (&record->ValueAt(i)) FieldValue();
  if (!record->InitFields(depth)) {
    // InitFields has already released its fields, so only the record and the block are left;
    // Destroy here would release the fields twice.
    record->~LRec();
    std::free(block);
    return nullptr;
  }
  // From here the pointer owns the record, so a non-zero answer to kCreated destroys it and its
  // children on return.
  LRecPtr made(record);
  if (schema->Call(LRecEvent::kCreated, record, nullptr) != 0) return nullptr;
  return made;
}

bool LRec::InitFields(uint32_t depth) {
  const uint32_t count = FieldCount();
  for (uint32_t i = 0; i < count; ++i) {
    const LRecField& field = m_schema->Field(i);
    FieldValue& slot = ValueAt(i);
    bool made = true;
    switch (field.type) {
      case LRecType::kI32:
      case LRecType::kU32:
      case LRecType::kFloat:
        // Defaults are kept as bits: 1.0 in a float field is 0x3F800000, which GetFloat turns back
        // into a float.
        slot.raw = field.default_bits;
        break;
      case LRecType::kU8:
        slot.raw = field.default_bits & 0xFFu;
        break;
      case LRecType::kString:
        // Constructed in place, because assigning would treat the slot's bits as an existing
        // handle.
        new (&slot.text) LStr(field.default_text);
        break;
      case LRecType::kArray:
        switch (static_cast<LRecSubtype>(field.subtype)) {
          case LRecSubtype::kI32: slot.array = NewArray<int32_t>(); break;
          case LRecSubtype::kU32: slot.array = NewArray<uint32_t>(); break;
          case LRecSubtype::kU8: slot.array = NewArray<uint8_t>(); break;
          case LRecSubtype::kFloat: slot.array = NewArray<float>(); break;
          case LRecSubtype::kString: slot.array = new (std::nothrow) LStrArray(); break;
        }
        made = slot.array != nullptr;
        break;
      case LRecType::kNested:
        // An optional child stays null until SetNestedRaw puts one in; a required child that
        // cannot be made fails the whole record.
        if (!field.Has(kRecOptional)) {
          LRecPtr child = CreateAt(LRecSchema::Find(field.item_class, field.item_type), depth + 1);
          if (child) {
            Adopt(child.get(), static_cast<uint8_t>(i), -1);
            slot.nested = child.release();
          } else {
            made = false;
          }
        }
        break;
      case LRecType::kList:
        // The container exists even while the list is empty, so the list writes never have to
        // create it.
        slot.list = NewArray<LRec*>();
        made = slot.list != nullptr;
        break;
    }
    if (!made) {
      // Counts the failed field too: a failure at field 2 releases fields 2, 1 and 0 and leaves
      // the later slots alone. An array or list that could not be allocated is null there, which
      // DestroyField accepts.
      DestroyFields(i + 1);
      return false;
    }
  }
  return true;
}

// Undoes CreateAt: fields, record, block. It neither announces anything nor clears the parent's
// slot, so the caller must take the record out of its parent or clear that slot itself.
void LRec::Destroy(LRec* record) noexcept {
  if (!record) return;
  record->DestroyFields(record->FieldCount());
  record->~LRec();
  std::free(record);
}

void LRec::DestroyFields(uint32_t count) noexcept {
  for (uint32_t i = count; i-- > 0;) DestroyField(i);
  LRecRef::ForgetMerge(this);  // a new record at this address must not merge with it
}

void LRec::DestroyField(uint32_t index) noexcept {
  const LRecField& field = m_schema->Field(index);
  FieldValue& slot = ValueAt(index);
  switch (field.type) {
    case LRecType::kString:
      slot.text.~LStr();
      break;
    case LRecType::kArray:
      // The slot holds an untyped pointer, so the subtype picks the type to delete; otherwise the
      // container's destructor would not run.
      switch (static_cast<LRecSubtype>(field.subtype)) {
        case LRecSubtype::kI32: delete static_cast<LArray<int32_t>*>(slot.array); break;
        case LRecSubtype::kU32: delete static_cast<LArray<uint32_t>*>(slot.array); break;
        case LRecSubtype::kU8: delete static_cast<LArray<uint8_t>*>(slot.array); break;
        case LRecSubtype::kFloat: delete static_cast<LArray<float>*>(slot.array); break;
        case LRecSubtype::kString: delete static_cast<LStrArray*>(slot.array); break;
      }
      break;
    case LRecType::kNested:
      if (slot.nested) {
        // Unlinked first, so that the child has no parent to climb to while its own fields are
        // released.
        Orphan(slot.nested);
        Destroy(slot.nested);
      }
      break;
    case LRecType::kList:
      if (slot.list) {
        // The container holds bare pointers, so deleting it alone would leak the items.
        ClearListRaw(static_cast<uint8_t>(index));
        delete slot.list;
      }
      break;
    default:
      break;
  }
  slot.raw = 0;
}

// ---- Tree words ------------------------------------------------------------

void LRec::Adopt(LRec* child, uint8_t field, int32_t list_index) noexcept {
  child->m_parent = this;
  // Only the root of a tree carries a notifier: RootOwner climbs to the top and reads m_owner
  // there.
  child->m_owner = nullptr;
  child->m_field_in_parent = field;
  child->m_list_index = list_index;
}

void LRec::Orphan(LRec* child) noexcept {
  child->m_parent = nullptr;
  child->m_owner = nullptr;
  child->m_field_in_parent = 0;
  child->m_list_index = -1;
}

// Rewrites the stored positions in the half-open range from..to after items have shifted. Null
// items are allowed in a list and are skipped.
void LRec::Renumber(LArray<LRec*>& list, uint32_t from, uint32_t to) noexcept {
  if (to > list.Count()) to = list.Count();
  for (uint32_t i = from; i < to; ++i) {
    if (list[i]) list[i]->m_list_index = static_cast<int32_t>(i);
  }
}

// A record without a parent answers 0. Otherwise the stored place is believed only if the parent's
// slot really holds this record there; -1 means the two disagree.
int32_t LRec::IndexInParent() const noexcept {
  if (!m_parent) return 0;
  const uint8_t field = m_field_in_parent;
  if (field >= m_parent->FieldCount()) return -1;
  const LRecField& descriptor = m_parent->m_schema->Field(field);
  const FieldValue& slot = m_parent->ValueAt(field);
  if (descriptor.type == LRecType::kNested) return slot.nested == this ? 0 : -1;
  if (descriptor.type == LRecType::kList && slot.list && m_list_index >= 0 &&
      static_cast<uint32_t>(m_list_index) < slot.list->Count() &&
      (*slot.list)[static_cast<uint32_t>(m_list_index)] == this) {
    return m_list_index;
  }
  return -1;
}

CRecNotifier* LRec::RootOwner() const noexcept {
  const LRec* record = this;
  while (record->m_parent) record = record->m_parent;
  return record->m_owner;
}

// ---- Reading ---------------------------------------------------------------

const LRecField* LRec::FieldOf(uint8_t field, LRecType type) const noexcept {
  // The guard behind the typed accessors: a field number out of range or a field of another type
  // gives null, and the accessor then returns its empty value instead of misreading the slot.
  if (field >= FieldCount()) return nullptr;
  const LRecField& descriptor = m_schema->Field(field);
  return descriptor.type == type ? &descriptor : nullptr;
}

LArray<LRec*>* LRec::ListOf(uint8_t field) const noexcept {
  return FieldOf(field, LRecType::kList) ? ValueAt(field).list : nullptr;
}

uint64_t LRec::Slot(uint8_t field) const noexcept {
  // Relies on the scalar types standing before kString, kArray, kNested and kList in LRecType; a
  // pointer or handle is never given out as a number.
  if (field >= FieldCount() || m_schema->Field(field).type > LRecType::kFloat) return 0;
  return ValueAt(field).raw;
}

int32_t LRec::GetI32(uint8_t field) const noexcept { return static_cast<int32_t>(Slot(field)); }
uint32_t LRec::GetU32(uint8_t field) const noexcept { return static_cast<uint32_t>(Slot(field)); }
uint8_t LRec::GetU8(uint8_t field) const noexcept { return static_cast<uint8_t>(Slot(field)); }

// Checks the exact type, unlike the integer getters: an integer field reads as 0.0 here, while
// GetI32 on a float field gives its bits, 1065353216 for 1.0.
float LRec::GetFloat(uint8_t field) const noexcept {
  if (!FieldOf(field, LRecType::kFloat)) return 0.0f;
  return std::bit_cast<float>(static_cast<uint32_t>(ValueAt(field).raw));
}

LStr LRec::GetString(uint8_t field) const {
  if (!FieldOf(field, LRecType::kString)) return LStr();
  return ValueAt(field).text;
}

LRec* LRec::GetNested(uint8_t field) const noexcept {
  return FieldOf(field, LRecType::kNested) ? ValueAt(field).nested : nullptr;
}

int LRec::ArraySubtype(uint8_t field) const noexcept {
  const LRecField* descriptor = FieldOf(field, LRecType::kArray);
  return descriptor ? descriptor->subtype : -1;
}

// Serves lists and arrays alike; a field of another type counts as 0, as does one without a
// container.
uint32_t LRec::ItemCount(uint8_t field) const noexcept {
  if (field >= FieldCount()) return 0;
  const LRecField& descriptor = m_schema->Field(field);
  const FieldValue& slot = ValueAt(field);
  if (descriptor.type == LRecType::kList) return slot.list ? slot.list->Count() : 0;
  if (descriptor.type != LRecType::kArray || !slot.array) return 0;
  switch (static_cast<LRecSubtype>(descriptor.subtype)) {
    case LRecSubtype::kI32: return static_cast<LArray<int32_t>*>(slot.array)->Count();
    case LRecSubtype::kU32: return static_cast<LArray<uint32_t>*>(slot.array)->Count();
    case LRecSubtype::kU8: return static_cast<LArray<uint8_t>*>(slot.array)->Count();
    case LRecSubtype::kFloat: return static_cast<LArray<float>*>(slot.array)->Count();
    case LRecSubtype::kString: return static_cast<LStrArray*>(slot.array)->Count();
  }
  return 0;
}

// Null means either that n is past the end or that the list holds a null item there; compare with
// ItemCount to tell them apart.
LRec* LRec::Item(uint8_t field, uint32_t n) const noexcept {
  const LArray<LRec*>* list = ListOf(field);
  return list && n < list->Count() ? (*list)[n] : nullptr;
}

// Null for an empty array as well as for a field that is no array. The pointer leads into the
// record's own storage, so do not keep it across a write to the field.
const void* LRec::ItemData(uint8_t field) const noexcept {
  const LRecField* descriptor = FieldOf(field, LRecType::kArray);
  if (!descriptor || !ValueAt(field).array || ItemCount(field) == 0) return nullptr;
  void* array = ValueAt(field).array;
  switch (static_cast<LRecSubtype>(descriptor->subtype)) {
    case LRecSubtype::kI32: return static_cast<LArray<int32_t>*>(array)->Data();
    case LRecSubtype::kU32: return static_cast<LArray<uint32_t>*>(array)->Data();
    case LRecSubtype::kU8: return static_cast<LArray<uint8_t>*>(array)->Data();
    case LRecSubtype::kFloat: return static_cast<LArray<float>*>(array)->Data();
    case LRecSubtype::kString: return static_cast<LStrArray*>(array)->Items().data();
  }
  return nullptr;
}

namespace {

template <typename T>
std::span<const T> ItemsAs(const LRec& record, uint8_t field, LRecSubtype subtype) {
  // ArraySubtype gives -1 for a field that is no array, which matches no subtype, so the cast
  // below happens only for items of type T.
  if (record.ArraySubtype(field) != static_cast<int>(subtype)) return {};
  const void* data = record.ItemData(field);
  if (!data) return {};
  return {static_cast<const T*>(data), record.ItemCount(field)};
}

}  // namespace

std::span<const int32_t> LRec::I32Items(uint8_t field) const noexcept {
  return ItemsAs<int32_t>(*this, field, LRecSubtype::kI32);
}
std::span<const uint32_t> LRec::U32Items(uint8_t field) const noexcept {
  return ItemsAs<uint32_t>(*this, field, LRecSubtype::kU32);
}
std::span<const uint8_t> LRec::U8Items(uint8_t field) const noexcept {
  return ItemsAs<uint8_t>(*this, field, LRecSubtype::kU8);
}
std::span<const float> LRec::FloatItems(uint8_t field) const noexcept {
  return ItemsAs<float>(*this, field, LRecSubtype::kFloat);
}
std::span<const LStr> LRec::StringItems(uint8_t field) const noexcept {
  return ItemsAs<LStr>(*this, field, LRecSubtype::kString);
}

// ---- Raw writes ------------------------------------------------------------

bool LRec::SetArray(uint8_t field, const void* items, uint32_t n) noexcept {
  const LRecField* descriptor = FieldOf(field, LRecType::kArray);
  if (!descriptor || !ValueAt(field).array) return false;
  // With no items the caller's pointer is dropped, so it need not be valid.
  if (n == 0) items = nullptr;
  void* array = ValueAt(field).array;
  switch (static_cast<LRecSubtype>(descriptor->subtype)) {
    case LRecSubtype::kI32:
      return static_cast<LArray<int32_t>*>(array)->SetAll(static_cast<const int32_t*>(items), n);
    case LRecSubtype::kU32:
      return static_cast<LArray<uint32_t>*>(array)->SetAll(static_cast<const uint32_t*>(items), n);
    case LRecSubtype::kU8:
      return static_cast<LArray<uint8_t>*>(array)->SetAll(static_cast<const uint8_t*>(items), n);
    case LRecSubtype::kFloat:
      return static_cast<LArray<float>*>(array)->SetAll(static_cast<const float*>(items), n);
    case LRecSubtype::kString:
      return static_cast<LStrArray*>(array)->Assign({static_cast<const LStr*>(items), n});
  }
  return false;
}

void LRec::SetItemRaw(uint8_t field, const void* value, uint32_t n) noexcept {
  // The value must point to an item of the field's own subtype, since nothing here can check it.
  // An index past the end is ignored; this write never grows the array.
  const LRecField* descriptor = FieldOf(field, LRecType::kArray);
  if (!descriptor || !value || n >= ItemCount(field)) return;
  void* array = ValueAt(field).array;
  const uint32_t width = SubtypeWidth(descriptor->subtype);
  if (descriptor->subtype == static_cast<uint8_t>(LRecSubtype::kString)) {
    static_cast<LStrArray*>(array)->Set(n, *static_cast<const LStr*>(value));
  } else if (width == 1) {
    (*static_cast<LArray<uint8_t>*>(array))[n] = *static_cast<const uint8_t*>(value);
  } else {
    // Signed, unsigned and float items share this copy of 4 bytes; the bits move unchanged, with
    // no numeric conversion.
    std::memcpy(static_cast<LArray<uint32_t>*>(array)->Data() + n, value, 4);
  }
}

// False when the field is no array, the value is null or the container refuses the insertion. The
// index goes to the container as given, not clamped here as InsertItemRaw does.
bool LRec::InsertArrayItemRaw(uint8_t field, uint32_t n, const void* value) noexcept {
  const LRecField* descriptor = FieldOf(field, LRecType::kArray);
  if (!descriptor || !value || !ValueAt(field).array) return false;
  void* array = ValueAt(field).array;
  switch (static_cast<LRecSubtype>(descriptor->subtype)) {
    case LRecSubtype::kI32:
      return static_cast<LArray<int32_t>*>(array)->Insert(n, *static_cast<const int32_t*>(value));
    case LRecSubtype::kU32:
      return static_cast<LArray<uint32_t>*>(array)->Insert(n, *static_cast<const uint32_t*>(value));
    case LRecSubtype::kU8:
      return static_cast<LArray<uint8_t>*>(array)->Insert(n, *static_cast<const uint8_t*>(value));
    case LRecSubtype::kFloat:
      return static_cast<LArray<float>*>(array)->Insert(n, *static_cast<const float*>(value));
    case LRecSubtype::kString:
      return static_cast<LStrArray*>(array)->Insert(n, *static_cast<const LStr*>(value));
  }
  return false;
}

void LRec::RemoveArrayItemRaw(uint8_t field, uint32_t n) noexcept {
  const LRecField* descriptor = FieldOf(field, LRecType::kArray);
  if (!descriptor || !ValueAt(field).array) return;
  void* array = ValueAt(field).array;
  switch (static_cast<LRecSubtype>(descriptor->subtype)) {
    case LRecSubtype::kI32: static_cast<LArray<int32_t>*>(array)->Remove(n); break;
    case LRecSubtype::kU32: static_cast<LArray<uint32_t>*>(array)->Remove(n); break;
    case LRecSubtype::kU8: static_cast<LArray<uint8_t>*>(array)->Remove(n); break;
    case LRecSubtype::kFloat: static_cast<LArray<float>*>(array)->Remove(n); break;
    case LRecSubtype::kString: static_cast<LStrArray*>(array)->RemoveAt(n); break;
  }
}

// Stores the bits as given, without fitting them to the field's type: 0x1FF put into a kU8 field
// reads back through GetU8 as 0xFF.
void LRec::SetSlotRaw(uint8_t field, uint64_t value) noexcept {
  if (field >= FieldCount() || m_schema->Field(field).type > LRecType::kFloat) return;
  ValueAt(field).raw = value;
}

void LRec::SetStringRaw(uint8_t field, const LStr& text) noexcept {
  if (FieldOf(field, LRecType::kString)) ValueAt(field).text = text;
}

// Hands the replaced child to the caller, already orphaned, so it can be kept for undo or dropped
// to destroy it. If the field is not a nested one, the new child itself comes back untouched.
LRecPtr LRec::SetNestedRaw(uint8_t field, LRecPtr child) noexcept {
  if (!FieldOf(field, LRecType::kNested)) return child;
  LRecPtr previous(ValueAt(field).nested);
  if (previous) Orphan(previous.get());
  if (child) Adopt(child.get(), field, -1);
  ValueAt(field).nested = child.release();
  return previous;
}

// An index past the end appends. On failure the child is destroyed along with the parameter, since
// ownership passed in with the call.
bool LRec::InsertItemRaw(uint8_t field, uint32_t n, LRecPtr child) noexcept {
  LArray<LRec*>* list = ListOf(field);
  if (!list) return false;
  if (n > list->Count()) n = list->Count();
  if (!list->Insert(n, child.get())) return false;
  // Ownership is released only after the list has taken the pointer; releasing it earlier would
  // leak the child when Insert fails.
  if (child) Adopt(child.release(), field, static_cast<int32_t>(n));
  Renumber(*list, n + 1, list->Count());
  return true;
}

// Moves ownership of the item to the caller and closes the gap: taking item 1 of a, b, c returns b
// and renumbers c from 2 to 1. Null also comes back when the item itself was null.
LRecPtr LRec::TakeItemRaw(uint8_t field, uint32_t n) noexcept {
  LArray<LRec*>* list = ListOf(field);
  if (!list || n >= list->Count()) return nullptr;
  LRecPtr item((*list)[n]);
  list->Remove(n);
  if (item) Orphan(item.get());
  Renumber(*list, n, list->Count());
  return item;
}

void LRec::DeleteItemRaw(uint8_t field, uint32_t n) noexcept { (void)TakeItemRaw(field, n); }

void LRec::ClearListRaw(uint8_t field) noexcept {
  LArray<LRec*>* list = ListOf(field);
  if (!list) return;
  // Goes from the last item to the first, so no remaining item shifts and no renumbering is
  // needed. Each item leaves the list before it is destroyed, so the list never holds a dead
  // pointer.
  while (list->Count() > 0) {
    const uint32_t last = list->Count() - 1;
    LRec* item = (*list)[last];
    list->Remove(last);
    if (item) {
      Orphan(item);
      Destroy(item);
    }
  }
}

void LRec::MoveItemRaw(uint8_t field, uint32_t from, uint32_t to) noexcept {
  LArray<LRec*>* list = ListOf(field);
  if (!list || from >= list->Count() || to >= list->Count() || from == to) return;
  list->Move(from, to);
  // Only the items between the two positions shift. Moving 4 to 2 renumbers 2, 3 and 4; the end is
  // exclusive, hence the + 1.
  Renumber(*list, from < to ? from : to, (from < to ? to : from) + 1);
}

// ---- Announcements ---------------------------------------------------------

LRecChange LRec::Announce(LHandler* undo_parent, LRecChangeKind kind, uint8_t field, int32_t item,
                          int32_t extra) {
  // Works on the tree as it stands: a record with no notifier at its root gets the change back
  // with nobody told. Listeners receive the change by reference, so the returned copy carries
  // whatever they wrote into it.
  LRecChange change{undo_parent, this, kind, field, item, extra};
  CRecNotifier* notifier = RootOwner();
  if (!notifier) return change;
  const LRecField* descriptor = field < FieldCount() ? &m_schema->Field(field) : nullptr;
  // A change counts as a modification only if the changed field and each field on the way up to
  // the root have a non-zero tag. One field with tag 0 anywhere on the path stops the climb below
  // the root, and the counter stays as it was.
  if (descriptor && descriptor->tag != 0) {
    const LRec* walk = this;
    while (walk->m_parent && walk->m_field_in_parent < walk->m_parent->FieldCount() &&
           walk->m_parent->m_schema->Field(walk->m_field_in_parent).tag != 0) {
      walk = walk->m_parent;
    }
    if (!walk->m_parent) {
      notifier->m_modified = true;
      ++notifier->m_change_count;
    }
  }
  // Comes after the counting above, so a quiet field still marks the tree modified although no
  // listener hears of it.
  if (descriptor && descriptor->Has(kRecQuiet)) return change;
  LRec* root = notifier->m_root;
  // The root's schema sees the change before the listeners do, and a non-zero answer keeps it from
  // them.
  if (root && root->m_schema->Call(LRecEvent::kAnnounce, nullptr, &change) != 0) return change;
  notifier->Notify(change);
  return change;
}

void LRec::AnnounceAttach(LHandler* undo_parent) {
  // The parent is announced before its children, so listeners meet a record before its contents.
  // Subtrees under quiet fields are left out.
  Announce(undo_parent, LRecChangeKind::kAttach, kRecNoField, -1, m_list_index);
  for (uint32_t i = 0; i < FieldCount(); ++i) {
    const LRecField& field = m_schema->Field(i);
    if (field.Has(kRecQuiet)) continue;
    if (field.type == LRecType::kNested) {
      if (LRec* child = ValueAt(i).nested) child->AnnounceAttach(undo_parent);
    } else if (field.type == LRecType::kList && ValueAt(i).list) {
      for (uint32_t n = 0; n < ValueAt(i).list->Count(); ++n) {
        if (LRec* item = (*ValueAt(i).list)[n]) item->AnnounceAttach(undo_parent);
      }
    }
  }
}

void LRec::AnnounceDetach(LHandler* undo_parent) {
  // Mirrors AnnounceAttach backwards: last field and last item first, the record itself at the
  // end, so listeners let go of the contents while their parent is still in place.
  for (uint32_t i = FieldCount(); i-- > 0;) {
    const LRecField& field = m_schema->Field(i);
    if (field.Has(kRecQuiet)) continue;
    if (field.type == LRecType::kList && ValueAt(i).list) {
      for (uint32_t n = ValueAt(i).list->Count(); n-- > 0;) {
        if (n >= ValueAt(i).list->Count()) continue;  // a listener may have shortened it
        if (LRec* item = (*ValueAt(i).list)[n]) item->AnnounceDetach(undo_parent);
      }
    } else if (field.type == LRecType::kNested) {
      if (LRec* child = ValueAt(i).nested) child->AnnounceDetach(undo_parent);
    }
  }
  Announce(undo_parent, LRecChangeKind::kDetach, kRecNoField, -1, m_list_index);
}

// ---- Notifier --------------------------------------------------------------

CRecNotifier::CRecNotifier(LRecPtr root) : m_root(root.release()) {
  if (m_root) {
    // Must come before m_owner is set, because Orphan clears that word too.
    LRec::Orphan(m_root);
    m_root->m_owner = this;
  }
  NotifierRegistry& registry = Notifiers();
  std::lock_guard lock(registry.mutex);
  m_id = ++registry.last_id;
  registry.live.emplace(m_id, this);
}

CRecNotifier::~CRecNotifier() {
  {
    NotifierRegistry& registry = Notifiers();
    std::lock_guard lock(registry.mutex);
    // The number goes first, so a listener called by the detach announcements below can no longer
    // find this notifier through FromId.
    registry.live.erase(m_id);
  }
  if (m_root) {
    // Needs m_owner still in place: Announce reaches the listeners through the root's owner, so
    // clearing it earlier would silence the whole detach.
    m_root->AnnounceDetach(nullptr);
    m_root->m_owner = nullptr;
    LRec::Destroy(m_root);
    m_root = nullptr;
  }
}

void CRecNotifier::Notify(LRecChange& change) {
  LArrayCursor<LRecListener> cursor(m_listeners);
  LListener<LRecListener> listener;
  while (cursor.Next(listener)) listener.callback(listener.context, change);
}

const LRecSchema* CRecNotifier::SchemaFor(uint32_t class_code, uint32_t type_code, const LRec* parent,
                                          uint8_t field) {
  // A field that fixes its item schema overrides the codes passed in. The codes decide only when
  // there is no such parent field or the field is marked kRecAnySchema.
  if (parent && field < parent->FieldCount()) {
    const LRecField& descriptor = parent->Schema().Field(field);
    if ((descriptor.type == LRecType::kNested || descriptor.type == LRecType::kList) &&
        !descriptor.Has(kRecAnySchema)) {
      return LRecSchema::Find(descriptor.item_class, descriptor.item_type);
    }
  }
  return LRecSchema::Find(class_code, type_code);
}

// Lets a caller hold a number instead of a pointer and learn by null that the notifier is gone. 0
// is never handed out, so it can stand for no notifier.
CRecNotifier* CRecNotifier::FromId(uint64_t id) {
  NotifierRegistry& registry = Notifiers();
  std::lock_guard lock(registry.mutex);
  const auto found = registry.live.find(id);
  return found == registry.live.end() ? nullptr : found->second;
}
