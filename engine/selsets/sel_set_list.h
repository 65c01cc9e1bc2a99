// Selection sets: named sets of DMX channels that a channel module keeps to
// select the same channels again, their list, and their chunk forms.
// Records (class 'ZOZO'): a set is type 'SELE' with its name ('name') and
// the run bytes of its channels ('srgn', sel_run_bytes.h); a list is type
// 'SELS' whose 'sels' field lists the sets. CSelSetList owns a 'SELS' root
// record or views one that lives in an owner's document record; its edits
// are undoable record edits filed under the undo parent it was given, so
// they take part in the owner's undo.
// Chunk forms (tagged chunks, chunk_format.h):
//   single set  'ZOZO' { u32 'SELE', 'NAME' text, 'REGN' run bytes }
//               (the drag and clipboard item of type 'SELE'; inside, the two
//               chunks in any order, others skipped)
//   list        'LIST' { u32 'SELS', one single-set chunk per set }, then,
//               with a channel-information callback, 'NAMS' (u16 index,
//               NUL-terminated name per named channel) and 'COLS' (u16 index,
//               colour byte per coloured channel), both in index order.
// Reading a list first removes every set and, with a callback, clears every
// channel name and colour; then it takes the first 'LIST' of kind 'SELS'
// (inner chunks of another kind are skipped), the names and the colours. A
// truncated entry ends its chunk's loop without error. Channel indexes past
// 511 and run bytes past channel 511 are dropped, so an owner's 512-entry
// tables are never written out of range, whatever the bytes say.
// Main thread only (the records and undo are main-thread objects).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "foundation/four_cc.h"
#include "foundation/records/rec.h"
#include "foundation/text/lstr.h"
#include "ui/geometry/region.h"

class LChunkReader;
class LChunkWriter;
class LHandler;
class LStrm;

inline constexpr uint32_t kSelClass = FourCC("ZOZO");
inline constexpr uint32_t kSelSetType = FourCC("SELE");
inline constexpr uint32_t kSelListType = FourCC("SELS");
// The tag of a chunk that holds a set or a list: the class, then the type.
inline constexpr uint32_t kSelChunkTag = FourCC("ZOZO");

// Field indexes of the two schemas.
inline constexpr uint8_t kSelName = 0;   // 'name' of a 'SELE' record
inline constexpr uint8_t kSelRegion = 1;  // 'srgn' of a 'SELE' record
inline constexpr uint8_t kSelSets = 0;    // 'sels' of a 'SELS' record

const LRecSchema& SelSetSchema();
const LRecSchema& SelSetListSchema();
void RegisterSelSetSchemas();

// The owner's channel names and colours. Mode kGet: from `index` on, find
// the first channel (<= 511) with a non-empty name (color null) or a
// non-zero colour (color given), move `index` there, return it in `name` or
// `*color` and answer true; false when there is none. Mode kSet: an empty
// name (colour 0) clears all names (colours); otherwise sets the channel's
// name (colour); answers true.
using CSelChanInfoFn = bool (*)(void* context, int32_t mode, uint32_t& index, LStr& name, uint8_t* color);
inline constexpr int32_t kSelInfoSet = 0;
inline constexpr int32_t kSelInfoGet = 1;

// A callback with its context; no function means the owner has no names.
struct SSelChanInfo {
  void* context = nullptr;
  CSelChanInfoFn fn = nullptr;

  explicit operator bool() const noexcept { return fn != nullptr; }
  // The next named channel (color null) or coloured channel from `from` on:
  // moves `from` there and answers true; false past channel 511, when there
  // is none, or when the owner answers an index behind the one asked for.
  bool Next(uint32_t& from, LStr& name, uint8_t* color) const;
  // Sets one name or colour unless the index lies past channel 511.
  void SetName(uint32_t index, const LStr& name) const;
  void SetColor(uint32_t index, uint8_t color) const;
  void ClearAll() const;
};

// One set in plain form: its name and run bytes.
struct CSelSetRec {
  LStr name;
  std::vector<uint8_t> bytes;

  // The single-set chunk at the stream position.
  void Write(LStrm& stream) const;
  // Reads the single-set chunk at the stream position; false (nothing
  // changed) unless it is 'ZOZO' with first word 'SELE'. Run bytes are kept
  // in their bounded form (decoded within 0..511 and encoded again).
  bool Read(LStrm& stream);
  // The same over bytes (a drag or clipboard item).
  bool ReadBytes(std::span<const uint8_t> bytes);
  std::vector<uint8_t> WriteBytes() const;
};

class CSelSetList {
 public:
  // A list with a root record of its own.
  explicit CSelSetList(LHandler* undo_parent);
  // A view on a 'SELS' record that lives elsewhere (not owned).
  CSelSetList(LHandler* undo_parent, LRec* sets);
  ~CSelSetList();
  CSelSetList(const CSelSetList&) = delete;
  CSelSetList& operator=(const CSelSetList&) = delete;

  LRec* Record() const noexcept { return m_record; }
  LHandler* UndoParent() const noexcept { return m_undo_parent; }
  // The set at index i, or null when out of range.
  LRec* SetRecord(int32_t i) const noexcept;

  int32_t Count() const noexcept;
  LStr GetName(int32_t i) const;
  void SetName(int32_t i, std::string_view name);
  CLRegion GetChannels(int32_t i) const;
  void SetChannels(int32_t i, const CLRegion& channels);
  bool GetSet(int32_t i, CSelSetRec& set) const;
  void SetSet(int32_t i, const CSelSetRec& set);
  // A new empty set at min(i, count) (i < 0 appends); its index, or -1.
  int32_t InsertNew(int32_t i);
  void Remove(int32_t i);
  // Last first.
  void RemoveAll();

  // Listeners of the record tree the list lives in (every change of that
  // tree reaches them; those of this list name Record() or one of its sets).
  bool AddListener(void* context, LRecListener listener);
  bool RemoveListener(void* context, LRecListener listener);

  // The list chunks inside `parent`; names and colours only with a callback.
  void WriteChunks(LChunkWriter& parent, const SSelChanInfo& info) const;
  // Reads the list chunks that follow inside `parent` (see above).
  void ReadChunks(LChunkReader& parent, const SSelChanInfo& info);

 private:
  std::unique_ptr<CRecNotifier> m_own;
  LRec* m_record = nullptr;
  LHandler* const m_undo_parent;
};

// Writes or reads a whole set list as 'ZOZO' { u32 'SELS', list chunks }.
class CSelSetFile {
 public:
  static constexpr std::string_view kDefaultName = "untitled.sel";

  // At the stream position; the stream's sticky error tells a failed write.
  static void Write(LStrm& stream, const CSelSetList& sets, const SSelChanInfo& info);
  // Reads the stream to its end. False (nothing changed) unless it starts
  // with 'ZOZO' whose first word is 'SELS' and holds a 'LIST' of 'SELS'.
  // A cut or damaged file is read as far as it goes, as the chunk readers
  // do; `whole`, when given, tells whether every chunk lay within its
  // parent (false also when nothing was read).
  static bool Read(LStrm& stream, CSelSetList& sets, const SSelChanInfo& info, bool* whole = nullptr);
};
