// The undo stream: every undoable edit is one record in a window's undo
// buffer, written through a CUndoStrm and read back through one.
// An edit begins a CUndoStrm with its undo source as parent; the stream finds
// its buffer by sending "CUndoStrm_Find" up the handler chain (the window's
// undo queue answers through CUndoBuffer::AnswerFind), the edit writes the
// values it needs, and destroying the stream commits the record. Undo and
// redo read the record back, backwards and forwards, through a reading
// CUndoStrm and call its restore routine, which applies the last value it
// read: an edit writes the old value, what changed, then the new value.
// Record layout (host byte order; scratch storage only, never a file format):
//   u32 length (header to trailer), 4 unused bytes, u64 restore context,
//   u64 restore routine, u8 merge-barrier flag, 7 zero bytes,
//   the action name (a zero byte, its characters, a zero byte),
//   the values, u32 length again (so the previous record is found from its
//   end).
// The restore routine is stored as an index into a table of registered
// routines (RegisterRestore) and the context as a number the routine maps
// back (for record edits the notifier's id), never as pointers; a record
// whose index is unknown is refused.
// The buffer is a ring of records in an anonymous scratch file (O_TMPFILE or
// memfd): each record starts where the previous one ended, or at 0 once that
// is past the byte limit; writing a record drops every older record whose
// bytes it covers, so the oldest records fall away as the ring fills. The
// buffer keeps the list of records still held: undo steps back through them
// and stops at the oldest one held, redo steps forward to the newest, and a
// new record drops those that could have been redone.
// Records begun while another is open (or a replay runs) are nested inside
// it; a group record replays the records nested in it.
// Main thread only, like everything it records.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string_view>

#include "foundation/containers/grow_buffer.h"
#include "foundation/text/lstr.h"
#include "foundation/runtime/message.h"

class CUndoBuffer;
class LBufForkStrm;
class LScratchFile;

QV_EVENT(CUndoStrm_Find);

class CUndoStrm : public LHandler {
 public:
  // Applies a record: `stream` stands at the start of its values (redo) or
  // at their end (undo).
  using RestoreFn = void (*)(uint64_t context, CUndoStrm& stream, bool redo);

  // Group modes.
  static constexpr uint32_t kGroupNone = 0;
  static constexpr uint32_t kGroupUnchanged = 1;  // nothing changed: recorded only when nested
  static constexpr uint32_t kGroupInside = 2;     // a record holding a group record
  // Merge modes.
  static constexpr uint32_t kMergeBarrier = 0;   // no later record merges with what came before
  static constexpr uint32_t kMergeNone = 1;      // a record of its own
  static constexpr uint32_t kMergeContinue = 2;  // reopen the previous record when it is alike

  // Restore routines every buffer knows.
  static constexpr uint32_t kNoRestore = 0;
  static constexpr uint32_t kReplayGroup = 1;   // replays the records nested in it
  static constexpr uint32_t kReplayNested = 2;  // a before and an after record (see ReplayNested)

  // Adds a restore routine to the process-wide table and returns its index;
  // the same routine always gets the same index.
  static uint32_t RegisterRestore(RestoreFn restore);

  // Begins a record. Nothing is recorded without a source, when no buffer
  // answers, or in group mode 1 outside another record; the stream is then
  // inert and its writes do nothing.
  CUndoStrm(LHandler* source, uint64_t context, uint32_t restore, std::string_view action_name,
            uint32_t group_mode = kGroupNone, uint32_t merge_mode = kMergeNone);
  // Reads the record that the buffer's next undo (redo = false) or redo
  // would replay, without stepping; check IsValid().
  CUndoStrm(CUndoBuffer& buffer, bool redo);
  // Commits a record being written.
  ~CUndoStrm() override;

  // Empties the buffer that answers for `handler`, unless a record is open.
  static void ClearHistory(LHandler* handler);

  // ---- Writing ----
  bool IsRecording() const noexcept { return m_open; }
  // Set while a merged record is walked again: writes move over the stored
  // bytes. The edit clears it before writing its new value.
  bool IsSkipping() const noexcept { return m_skip; }
  void ClearSkip() noexcept { m_skip = false; }

  void WriteBytes(std::span<const uint8_t> bytes);
  void WriteU8(uint8_t value);
  void WriteU16(uint16_t value);
  void WriteU32(uint32_t value);
  void WriteFloat(float value);
  void WriteU64(uint64_t value);
  // A zero byte, the text up to its first NUL, a zero byte.
  void WriteString(std::string_view text);
  // u32 n, the bytes, u32 n: readable in both directions, any bytes.
  void WriteBlock(std::span<const uint8_t> bytes);
  // Writes the position as a placeholder and returns it; when skipping,
  // returns the stored value instead.
  uint64_t XferU64();
  // Stores the position in the placeholder XferU64 returned; when skipping,
  // moves to the stored end instead.
  void PatchSkip(uint64_t placeholder);

  // ---- Reading (a read past the record's values fails: Failed() is then
  // true for good and reads give zeros) ----
  bool IsValid() const noexcept { return m_reading && !m_failed; }
  bool Failed() const noexcept { return m_failed; }
  const LStr& ActionName() const noexcept { return m_name; }
  uint64_t Context() const noexcept { return m_context; }
  uint32_t RestoreIndex() const noexcept { return m_restore; }
  uint8_t FlagByte() const noexcept { return m_flag; }
  uint64_t Position() const noexcept { return m_position; }

  // Forwards (redo).
  bool Read(void* out, size_t n);  // a null `out` skips
  uint8_t ReadU8();
  uint16_t ReadU16();
  uint32_t ReadU32();
  float ReadF32();
  uint64_t ReadU64();
  void SkipU64() { (void)ReadU64(); }
  LStr ReadString();
  // The block's bytes; `block` is emptied when they cannot be held.
  uint32_t ReadBlock(LGrowBuffer<uint8_t>& block);
  // Backwards (undo): each reads the bytes just before the position.
  bool Pop(void* out, size_t n);
  uint8_t PopU8();
  uint16_t PopU16();
  uint32_t PopU32();
  float PopFloat();
  uint64_t PopU64();
  void DropU64() { (void)PopU64(); }
  LStr PopString();
  uint32_t PopBlock(LGrowBuffer<uint8_t>& block);

  // Calls the record's restore routine; false when it has none, its index is
  // unknown or the record could not be read.
  bool CallRestore(bool redo);

  // Restore routine of a record whose values are one or two nested records
  // (a before and an after record): redo applies the after record (a single
  // record is applied in both directions), undo the before record, and both,
  // the after record first, when the after record's flag byte is set.
  static void ReplayNested(uint64_t context, CUndoStrm& stream, bool redo);

 private:
  friend class CUndoBuffer;
  struct ProbeTag {};
  CUndoStrm(LHandler* source, ProbeTag);
  // A reader of the record that starts (redo) or ends (undo) at `at`, which
  // must lie inside [low, high].
  CUndoStrm(CUndoBuffer& buffer, uint64_t at, uint64_t low, uint64_t high, bool redo);

  static RestoreFn Routine(uint32_t index);
  static void AddBuiltins();
  bool Reopen(uint64_t context, uint32_t restore);
  void OpenReader(uint64_t at, uint64_t low, uint64_t high, bool redo);
  void Begin(CUndoBuffer& buffer, uint64_t context, uint32_t restore, std::string_view name,
             uint32_t group_mode, uint32_t merge_mode);
  void Commit();
  void Put(const void* bytes, size_t n);
  void SkipStoredString();
  void SkipStoredBlock();
  void Fail() noexcept;
  static void ReplayGroup(uint64_t context, CUndoStrm& stream, bool redo);

  CUndoBuffer* m_buffer = nullptr;
  std::unique_ptr<CUndoStrm> m_outer;  // group mode 2: the record holding this group

  // Writing.
  uint64_t m_start = 0;
  uint64_t m_old_end = 0;  // a reopened record's end before this edit
  bool m_open = false;
  bool m_skip = false;
  bool m_nested = false;
  bool m_was_busy = false;
  bool m_reopened = false;

  // Reading.
  bool m_reading = false;
  bool m_failed = false;
  uint64_t m_position = 0;
  uint64_t m_record_start = 0;
  uint64_t m_record_end = 0;
  uint64_t m_values_start = 0;
  uint64_t m_values_end = 0;
  uint64_t m_context = 0;
  uint32_t m_restore = kNoRestore;
  uint8_t m_flag = 0;
  LStr m_name;
};

// A record that replays the records written inside it (merge mode 1), so that
// several edits undo and redo as one step.
class CUndoStrmGroup : public CUndoStrm {
 public:
  CUndoStrmGroup(LHandler* source, std::string_view action_name)
      : CUndoStrm(source, 0, kReplayGroup, action_name, kGroupNone, kMergeNone) {}
};

// The ring of undo records of one window (kept by its undo queue).
class CUndoBuffer {
 public:
  static constexpr uint32_t kDefaultLimit = 1048576;
  static constexpr uint32_t kSmallLimit = 65536;
  static constexpr uint32_t kHeaderSize = 32;

  explicit CUndoBuffer(uint32_t limit = kDefaultLimit);
  ~CUndoBuffer();
  CUndoBuffer(const CUndoBuffer&) = delete;
  CUndoBuffer& operator=(const CUndoBuffer&) = delete;

  // False when no scratch storage could be made or it failed; nothing is
  // recorded then.
  bool IsUsable() const noexcept;
  uint32_t Limit() const noexcept { return m_limit; }

  bool CanUndo() const noexcept { return m_done > 0; }
  bool CanRedo() const noexcept { return m_done < m_records.size(); }
  size_t UndoCount() const noexcept { return m_done; }
  size_t RedoCount() const noexcept { return m_records.size() - m_done; }
  // The action name of the next undo or redo step (empty when none).
  LStr NextName(bool redo);

  // One undo or redo step: the record's restore routine runs with nothing
  // recorded meanwhile; afterwards no record merges with an earlier one.
  // False when there was no step or its record was refused (the step is
  // still taken).
  bool Replay(bool redo);
  bool IsReplaying() const noexcept { return m_replaying; }
  // Empties the ring, unless a record is open.
  void Clear();
  // Answers a "CUndoStrm_Find" message: its origin stream records into this
  // buffer, except while a replay runs (nothing is recorded then). True when
  // the message was one (consumed).
  bool AnswerFind(const LMessage& message);

 private:
  friend class CUndoStrm;
  struct Held {
    uint64_t start;
    uint64_t end;
  };

  bool ReadAt(uint64_t position, void* out, size_t n);
  size_t ReadSome(uint64_t position, void* out, size_t n);
  void WriteAt(uint64_t position, const void* bytes, size_t n);
  void DropOverlapping(uint64_t from, uint64_t to);
  uint64_t NextStart() const noexcept;
  void DiscardRedo() noexcept { m_records.resize(m_done); }

  uint32_t m_limit;
  std::unique_ptr<LScratchFile> m_file;
  std::unique_ptr<LBufForkStrm> m_stream;
  std::deque<Held> m_records;  // oldest first; [0, m_done) can be undone
  size_t m_done = 0;
  uint64_t m_cursor = 0;  // write position of the open record
  bool m_barrier = false;
  bool m_busy = false;
  bool m_replaying = false;
};
