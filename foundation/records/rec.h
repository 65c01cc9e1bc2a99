// Typed records in memory: LRec, the record trees they form, and the
// CRecNotifier that owns a tree's root and announces every change in it.
// A record holds one value per field of its schema (rec_schema.h). A nested
// field owns one child record, a list field an ordered list of child records;
// children know their parent, the parent's field that holds them and their
// list index (kept right after every insertion, removal and move).
// Reading works on a plain LRec*; LRecRef wraps one and carries the writes:
// the raw writes here change values without undo or announcement; the edits
// (LRecRef::Set..., InsertItem, ...) record an undo entry when given an undo
// parent and announce each real change through the root's notifier, which
// marks the document modified unless the change lies under a field of tag 0.
// The edits live in rec_edit.cpp, their undo entries, the replay of those
// and whole-record snapshots in rec_undo.cpp, and the chunk form of records
// in rec_chunk.cpp; all are declared here.
// Ownership: LRec::Create hands out an LRecPtr; a record in a tree belongs to
// its parent field or to the notifier; a detached record belongs to whoever
// took it out.
// Not thread-safe: callers serialise all access to one tree (the main thread
// for documents). Listeners run synchronously inside the edit that caused
// them and may add or remove listeners while they run.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "foundation/containers/array.h"
#include "foundation/text/lstr.h"
#include "foundation/records/rec_schema.h"
#include "foundation/records/rec_str_array.h"

class CRecNotifier;
class CUndoStrm;
class LChunkReader;
class LChunkWriter;
class LCharSrc;
class LHandler;
class LPrefNode;
class LRecRef;
class LStrm;

struct LRecDeleter {
  void operator()(LRec* record) const noexcept;
};
using LRecPtr = std::unique_ptr<LRec, LRecDeleter>;

// What changed (given to listeners and to the root schema's callback).
enum class LRecChangeKind : uint32_t {
  kValue = 0,       // a field's value (item: array item, -1 whole array, 0 otherwise)
  kInsert = 1,      // an item was inserted into an array or list (item: new index)
  kRemove = 2,      // an item was removed (item: old index)
  kMove = 3,        // a list item moved (item: source, extra: destination)
  kAttach = 4,      // the record joined the tree (parents before children)
  kDetach = 5,      // the record is leaving the tree (children before parents)
  kWillInsert = 6,  // record is about to be inserted at item; callbacks may change item
  kWillRemove = 7,  // the list item record is about to be removed
};

struct LRecChange {
  LHandler* undo_parent = nullptr;  // null for edits without undo
  LRec* record = nullptr;           // the record the change is about
  LRecChangeKind kind = LRecChangeKind::kValue;
  uint8_t field = kRecNoField;  // kRecNoField for kinds 4 to 7
  int32_t item = 0;
  // kValue and array insertions/removals: the record's own IndexInParent;
  // kMove: the destination; kAttach/kDetach: the record's list index; -1
  // otherwise.
  int32_t extra = -1;
};

// Chooses the schema of a record about to be read (class and type as found
// in the data); null refuses it.
using LRecSchemaChooser = const LRecSchema* (*)(void* context, uint32_t class_code, uint32_t type_code);

class LRec {
 public:
  // A record's depth is the number of records above it (a root's is 0). Every
  // form (chunks, XML, preferences, undo snapshots) and creation counts it
  // so and stops at a record of depth kMaxDepth: the deepest tree has
  // kMaxDepth levels. Writing a deeper tree fails rather than make a
  // document that cannot be read back.
  static constexpr uint32_t kMaxDepth = 200;

  // A record with every field at its default, then the schema's callback
  // (kCreated) asked. Null for a null schema, a schema with an array subtype
  // past kString, an unregistered schema of a non-optional nested field, a
  // failed allocation or a veto; nothing is left behind then.
  static LRecPtr Create(const LRecSchema* schema);
  // Create for a record that is to sit at `depth` in a tree (the readers
  // make records so): null, with one line logged, when it or a nested
  // record its defaults make would lie at the depth limit.
  static LRecPtr CreateAt(const LRecSchema* schema, uint32_t depth);
  // Releases every field value (last to first) and the record. The record
  // must not be in a tree.
  static void Destroy(LRec* record) noexcept;

  LRec(const LRec&) = delete;
  LRec& operator=(const LRec&) = delete;

  const LRecSchema& Schema() const noexcept { return *m_schema; }
  uint32_t FieldCount() const noexcept { return m_schema->FieldCount(); }
  bool Is(uint32_t class_code, uint32_t type_code) const noexcept {
    return m_schema->ClassCode() == class_code && m_schema->TypeCode() == type_code;
  }
  // Null for a root or a detached record.
  LRec* Parent() const noexcept { return m_parent; }
  // The parent's field that holds this record (0 for a root).
  uint8_t FieldInParent() const noexcept { return m_field_in_parent; }
  // Position in the parent's list; -1 when not in a list.
  int32_t ListIndex() const noexcept { return m_list_index; }
  // 0 for a root or a nested record, the list index for a list item, -1 when
  // the parent does not hold it.
  int32_t IndexInParent() const noexcept;
  // The notifier of the tree's root, or null.
  CRecNotifier* RootOwner() const noexcept;
  // The notifier that owns this record as its root, or null.
  CRecNotifier* Owner() const noexcept { return m_parent ? nullptr : m_owner; }

  // ---- Reading (a field index out of range or of another type gives 0, empty
  // or null) ----
  // The raw 8-byte value of a field of type 0 to 3 (upper bytes 0).
  uint64_t Slot(uint8_t field) const noexcept;
  int32_t GetI32(uint8_t field) const noexcept;
  uint32_t GetU32(uint8_t field) const noexcept;
  uint8_t GetU8(uint8_t field) const noexcept;
  float GetFloat(uint8_t field) const noexcept;
  LStr GetString(uint8_t field) const;
  LRec* GetNested(uint8_t field) const noexcept;
  // Items of an array or list field; 0 when it has none.
  uint32_t ItemCount(uint8_t field) const noexcept;
  // Item n of a list field; null when out of range (or a null item).
  LRec* Item(uint8_t field, uint32_t n) const noexcept;
  // The items of an array field (4-byte or 1-byte elements, or LStr handles
  // for strings); null when there are none.
  const void* ItemData(uint8_t field) const noexcept;
  std::span<const int32_t> I32Items(uint8_t field) const noexcept;
  std::span<const uint32_t> U32Items(uint8_t field) const noexcept;
  std::span<const uint8_t> U8Items(uint8_t field) const noexcept;
  std::span<const float> FloatItems(uint8_t field) const noexcept;
  std::span<const LStr> StringItems(uint8_t field) const noexcept;
  // The field's array subtype, or -1 when it is no array field.
  int ArraySubtype(uint8_t field) const noexcept;

  // ---- Writes without undo or announcement ----
  // Replaces an array's items with n items of its subtype's width (LStr
  // handles for strings). False when memory runs out.
  bool SetArray(uint8_t field, const void* items, uint32_t n) noexcept;
  // Stores item n in place when n is inside the array.
  void SetItemRaw(uint8_t field, const void* value, uint32_t n) noexcept;
  // Inserts one item (passed as for SetItemRaw) at min(n, count); false when
  // memory runs out.
  bool InsertArrayItemRaw(uint8_t field, uint32_t n, const void* value) noexcept;
  // Removes item n when it is inside the array.
  void RemoveArrayItemRaw(uint8_t field, uint32_t n) noexcept;
  // Stores a scalar's raw slot (types 0 to 3).
  void SetSlotRaw(uint8_t field, uint64_t value) noexcept;
  void SetStringRaw(uint8_t field, const LStr& text) noexcept;
  // Stores a child (setting its parent words) and hands back the previous
  // one, detached. The child must be detached.
  LRecPtr SetNestedRaw(uint8_t field, LRecPtr child) noexcept;
  // Inserts at min(n, count) and renumbers. False (the child destroyed) when
  // memory runs out or the field is no list.
  bool InsertItemRaw(uint8_t field, uint32_t n, LRecPtr child) noexcept;
  // Removes item n (when inside the list), renumbers and hands it back
  // detached.
  LRecPtr TakeItemRaw(uint8_t field, uint32_t n) noexcept;
  // Removes item n (when inside the list) and destroys it.
  void DeleteItemRaw(uint8_t field, uint32_t n) noexcept;
  // Deletes every item, last first.
  void ClearListRaw(uint8_t field) noexcept;
  // Moves list item `from` to index `to` and renumbers between them.
  void MoveItemRaw(uint8_t field, uint32_t from, uint32_t to) noexcept;

  // ---- Announcements (nothing without a notifier) ----
  // Marks the document modified (unless under a field of tag 0) and, unless
  // the field is quiet, asks the root schema and tells the listeners. The
  // change is handed back: kWillInsert callbacks may have changed its item.
  LRecChange Announce(LHandler* undo_parent, LRecChangeKind kind, uint8_t field, int32_t item,
                      int32_t extra);
  // kAttach for this record and then its subtree, parents first.
  void AnnounceAttach(LHandler* undo_parent);
  // kDetach for the subtree and then this record, children first.
  void AnnounceDetach(LHandler* undo_parent);

  // ---- Chunk form (see rec_chunk.cpp) ----
  // Writes the record chunk (or the null record chunk) inside `parent`. A
  // tree nested to the depth limit sets the stream's error 4 (one line
  // logged) instead.
  static void WriteChunk(LChunkWriter& parent, const LRec* record);
  // Cuts the stream at its position and writes the record chunk there.
  static void WriteChunkTop(LStrm& stream, const LRec* record);
  // Reads a record chunk's data (the reader stands after the type code) into
  // the record; records made on the way come from LRecSchema::Find.
  static bool ReadChunk(LChunkReader& chunk, LRec* record);
  // When the notifier's root has the chunk's class and `type_code`, resets
  // it (LRecRef::Reset) and reads into it, the notifier's SchemaFor choosing
  // the schemas of new records.
  static bool ReadChunkInto(LChunkReader& chunk, uint32_t type_code, CRecNotifier& notifier);
  // Reads the type code of `chunk` (a record chunk at the start of its data),
  // then ReadChunkInto.
  static bool ReadNextChunk(LChunkReader& chunk, CRecNotifier& notifier);
  // Opens the chunk at the stream position, ReadNextChunk, and leaves it.
  static bool ReadNextChunkFromStream(LStrm& stream, CRecNotifier& notifier);
  // A new record read from the chunk at the stream position (the chunk is
  // left afterwards); null when there is none, its schema is unknown, or
  // creating or reading it fails (a record at the depth limit logs one line).
  static LRecPtr ReadFromStream(LStrm& stream, void* context = nullptr,
                                LRecSchemaChooser chooser = nullptr);
  static LRecPtr ReadFromBytes(std::span<const uint8_t> bytes);

  // The XML form (rec_xml.cpp; see rec_xml.h for the rules).
  static void WriteXml(LStrm& stream, const LRec* record);
  static bool ReadXml(LCharSrc& source, LRecRef record);
  // The preference-store form (pref_rec.cpp; see pref_rec.h for the rules).
  static void SaveToPrefs(LPrefNode& node, const LRec* record);
  static void LoadFromPrefs(LPrefNode& node, LRecRef record);

 private:
  friend class LRecRef;
  friend class CRecNotifier;

  union FieldValue {
    uint64_t raw;
    LStr text;
    void* array;  // LArray<int32_t/uint32_t/uint8_t/float>* or LStrArray*
    LRec* nested;
    LArray<LRec*>* list;
    FieldValue() noexcept : raw(0) {}
    ~FieldValue() {}
  };

  explicit LRec(const LRecSchema& schema) noexcept : m_schema(&schema) {}
  ~LRec() = default;

  bool InitFields(uint32_t depth);
  void DestroyFields(uint32_t count) noexcept;
  void DestroyField(uint32_t index) noexcept;
  FieldValue& ValueAt(uint32_t index) noexcept { return reinterpret_cast<FieldValue*>(this + 1)[index]; }
  const FieldValue& ValueAt(uint32_t index) const noexcept {
    return reinterpret_cast<const FieldValue*>(this + 1)[index];
  }
  const LRecField* FieldOf(uint8_t field, LRecType type) const noexcept;
  LArray<LRec*>* ListOf(uint8_t field) const noexcept;
  void Adopt(LRec* child, uint8_t field, int32_t list_index) noexcept;
  static void Orphan(LRec* child) noexcept;
  void Renumber(LArray<LRec*>& list, uint32_t from, uint32_t to) noexcept;

  const LRecSchema* m_schema;
  LRec* m_parent = nullptr;
  CRecNotifier* m_owner = nullptr;  // root only
  uint8_t m_field_in_parent = 0;
  int32_t m_list_index = -1;
  // The slots follow the object in the same block.
};

// A record being read or edited. Every edit takes an undo parent (the handler
// under which the undo entry is filed, null for none), records one undo entry
// when given one inside a tree with a notifier, and announces real changes.
// A merge flag with bit 0 set lets a value edit merge into the previous undo
// entry when it edits the same field of the same record.
class LRecRef {
 public:
  LRecRef(LRec* record) noexcept : m_record(record) {}  // NOLINT: a view of the record

  LRec* Get() const noexcept { return m_record; }
  explicit operator bool() const noexcept { return m_record != nullptr; }
  LRec* operator->() const noexcept { return m_record; }

  // The raw slot; item n of a list field.
  uint64_t Field(uint8_t field) const noexcept { return m_record ? m_record->Slot(field) : 0; }
  LRec* Item(uint8_t field, uint32_t n) const noexcept {
    return m_record ? m_record->Item(field, n) : nullptr;
  }

  // Back to the default, announced without undo: scalars and strings take
  // it, arrays empty, optional nested records become null, other nested
  // records reset (or are made when missing), lists empty last first.
  void ResetField(uint8_t field);
  // Every field of non-zero tag, last to first, then the schema callback
  // (kCreated). Nothing for a null record.
  void Reset();

  // Value edits. Types 0-2 are compared and stored as 8-byte slots.
  void SetI32(LHandler* undo_parent, uint8_t field, int32_t value, uint32_t merge = 0);
  void SetU32(LHandler* undo_parent, uint8_t field, uint32_t value, uint32_t merge = 0);
  void SetU8(LHandler* undo_parent, uint8_t field, uint8_t value, uint32_t merge = 0);
  void SetU8Twin(LHandler* undo_parent, uint8_t field, uint8_t value, uint32_t merge = 0) {
    SetU8(undo_parent, field, value, merge);
  }
  void SetFloat(LHandler* undo_parent, uint8_t field, float value, uint32_t merge = 0);
  void SetString(LHandler* undo_parent, uint8_t field, const LStr& text, uint32_t merge = 0);
  // Replaces an array's items (n items of the subtype's width, LStr handles
  // for strings); always announced.
  void SetArrayUndo(LHandler* undo_parent, uint8_t field, const void* items, uint32_t n,
                    uint32_t merge = 0);
  // One item, passed by address in the subtype's width (an LStr for strings).
  // Nothing when n is outside the array.
  void SetArrayItem(LHandler* undo_parent, uint8_t field, uint32_t n, const void* value,
                    uint32_t merge = 0);
  // Inserts at min(n, count).
  bool InsertArrayItem(LHandler* undo_parent, uint8_t field, uint32_t n, const void* value);
  void RemoveArrayItem(LHandler* undo_parent, uint8_t field, uint32_t n);
  // Appends copies of `value` until the array holds n items, as one undo step.
  void AppendArrayItems(LHandler* undo_parent, uint8_t field, const void* value, uint32_t n);
  // The first four 4-byte items as one value (zeros for missing items), and
  // their replacement (merge flag 1).
  using Quad = std::array<uint32_t, 4>;
  void SetQuad(LHandler* undo_parent, uint8_t field, const Quad& value);
  Quad GetQuad(uint8_t field) const noexcept;

  // Structural edits of list and nested fields. A record handed in must be
  // detached; it is owned from then on (destroyed on failure).
  // Inserts at min(n, count); callbacks told of kWillInsert may redirect it.
  bool InsertItem(LHandler* undo_parent, uint8_t field, uint32_t n, LRecPtr record);
  // The removed item (its parent words cleared), or null when n is outside.
  LRecPtr DetachItem(LHandler* undo_parent, uint8_t field, uint32_t n);
  void DeleteItem(LHandler* undo_parent, uint8_t field, uint32_t n) {
    (void)DetachItem(undo_parent, field, n);
  }
  // The item at `from` goes to min(to, count) - 1 when from is before it,
  // else to min(to, count).
  void MoveItem(LHandler* undo_parent, uint8_t field, uint32_t from, uint32_t to);
  // Replaces the nested record (destroying the old one); nothing when it is
  // the one already there.
  void SetNested(LHandler* undo_parent, uint8_t field, LRecPtr record);
  // The same, handing the old one back.
  LRecPtr SwapNested(LHandler* undo_parent, uint8_t field, LRecPtr record);

  // Whole-record snapshots in an undo stream (null records included).
  static void WriteSnapshot(CUndoStrm& stream, const LRec* record);
  // Rebuild a record read forwards / backwards; false (nothing built) when the
  // snapshot cannot be rebuilt.
  static bool ReadSnapshot(CUndoStrm& stream, LRecPtr& out);
  static bool ReadSnapshotBack(CUndoStrm& stream, LRecPtr& out);

  // Forgets the last value edit, so that the next one starts a new entry;
  // with a record, only when the last edit was of that record.
  static void ForgetMerge() noexcept;
  static void ForgetMerge(const LRec* record) noexcept;

 private:
  void SetSlot(LHandler* undo_parent, uint8_t field, uint64_t value, uint32_t merge);
  friend struct LRecApply;

  LRec* m_record;
};

using LRecListener = void (*)(void* context, LRecChange& change);

// Owner of a tree's root record: announces every change to its listeners,
// keeps the modified flag and change count, and chooses the schemas of
// records made while reading.
class CRecNotifier {
 public:
  explicit CRecNotifier(LRecPtr root = nullptr);
  // Announces kDetach for the whole tree, deepest first, then destroys it.
  virtual ~CRecNotifier();
  CRecNotifier(const CRecNotifier&) = delete;
  CRecNotifier& operator=(const CRecNotifier&) = delete;

  LRec* Root() const noexcept { return m_root; }
  // Calls every listener in order; listeners may be added or removed
  // meanwhile.
  virtual void Notify(LRecChange& change);
  // The schema for a record of (class, type) about to be read. `parent` and
  // `field` name the field that will hold it, or parent is null for a record
  // read on its own. Default: with a parent field that is nested or a list
  // and lacks kRecAnySchema, the field's own item schema; else Find.
  virtual const LRecSchema* SchemaFor(uint32_t class_code, uint32_t type_code, const LRec* parent,
                                      uint8_t field);

  bool AddListener(void* context, LRecListener listener) { return m_listeners.Add(context, listener); }
  bool RemoveListener(void* context, LRecListener listener) {
    return m_listeners.Remove(context, listener);
  }

  bool Modified() const noexcept { return m_modified; }
  void SetModified(bool modified) noexcept { m_modified = modified; }
  uint32_t ChangeCount() const noexcept { return m_change_count; }
  void ResetChangeCount() noexcept { m_change_count = 0; }

  // A number naming this notifier while it lives (undo entries keep it, not
  // a pointer); FromId gives null once the notifier is gone.
  uint64_t Id() const noexcept { return m_id; }
  static CRecNotifier* FromId(uint64_t id);

 private:
  friend class LRec;

  LRec* m_root = nullptr;
  LListenerArray<LRecListener> m_listeners;
  bool m_modified = false;
  uint32_t m_change_count = 0;
  uint64_t m_id = 0;
};
