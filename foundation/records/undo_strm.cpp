/*
 * Records edits into a ring of byte ranges in a scratch file and plays them back. A writing stream
 * gets its buffer from the find message, Begin lays down a header, Put advances the buffer's
 * shared cursor, and Commit adds the trailer, fills in the header and lists the record. A reading
 * stream checks a stored record's bounds, then hands its values to the registered restore routine,
 * which may open further readers on nested records. The buffer's busy, replaying and barrier flags
 * decide whether a new record stands alone, nests, merges or is not recorded. Streams must end in
 * reverse order of their beginning, because nested records share the cursor with the one around
 * them.
 */
#include "foundation/records/undo_strm.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/files/file_temp.h"
#include "foundation/files/stream.h"

namespace {

// Header offsets.
constexpr uint64_t kLengthAt = 0;
constexpr uint64_t kContextAt = 8;
constexpr uint64_t kRestoreAt = 16;
constexpr uint64_t kFlagAt = 24;
constexpr uint64_t kTrailerSize = 4;
// The smallest record: header, an empty name (two zero bytes), trailer.
constexpr uint64_t kMinRecord = CUndoBuffer::kHeaderSize + 2 + kTrailerSize;
constexpr size_t kScanBlock = 32;  // texts are scanned this many bytes at a time

// AddBuiltins touches the table without locking, so its callers take the mutex first.
struct RestoreTable {
  std::recursive_mutex mutex;
  std::vector<CUndoStrm::RestoreFn> routines;  // index i + 1 names routines[i]
};

// A function-local static is built on first use, so a routine can be registered from another
// file's static initializer whatever the initialization order.
RestoreTable& Restores() {
  static RestoreTable table;
  return table;
}

}  // namespace

// ---- Restore routines --------------------------------------------------------

void CUndoStrm::AddBuiltins() {
  RestoreTable& table = Restores();
  // The two built-in routines must take the first two slots, since kReplayGroup (1) and
  // kReplayNested (2) are fixed indices into this table. Both users of the table run this before
  // touching it, so the first routine registered from elsewhere gets index 3.
  if (table.routines.empty()) table.routines = {&CUndoStrm::ReplayGroup, &CUndoStrm::ReplayNested};
}

uint32_t CUndoStrm::RegisterRestore(RestoreFn restore) {
  RestoreTable& table = Restores();
  std::lock_guard lock(table.mutex);
  AddBuiltins();
  const auto found = std::find(table.routines.begin(), table.routines.end(), restore);
  if (found != table.routines.end()) return static_cast<uint32_t>(found - table.routines.begin()) + 1;
  table.routines.push_back(restore);
  return static_cast<uint32_t>(table.routines.size());
}

CUndoStrm::RestoreFn CUndoStrm::Routine(uint32_t index) {
  RestoreTable& table = Restores();
  std::lock_guard lock(table.mutex);
  AddBuiltins();
  // Index 0 and anything past the table give null, which CallRestore turns into a refused record.
  if (index == kNoRestore || index > table.routines.size()) return nullptr;
  return table.routines[index - 1];
}

// ---- Writing -------------------------------------------------------------------

CUndoStrm::CUndoStrm(LHandler* source, uint64_t context, uint32_t restore, std::string_view action_name,
                     uint32_t group_mode, uint32_t merge_mode)
    : LHandler(source) {
  if (!source) return;
  if (group_mode == kGroupInside) {
    // The outer record carries the context, routine and name. It is begun first so that the buffer
    // is already busy and the group begun below becomes nested in it.
    m_outer = std::make_unique<CUndoStrm>(source, context, restore, action_name, kGroupNone, merge_mode);
    if (!m_outer->m_open) {
      m_outer.reset();
      return;
    }
    CUndoBuffer& buffer = *m_outer->m_buffer;
    // A merged outer record is extended rather than rewritten: the cursor goes to its old trailer,
    // which the new group overwrites. If the old record covered 0 to 200, the group starts at 196,
    // and the outer commit later writes a new trailer and length.
    if (m_outer->m_reopened) {
      // The new group follows whatever the merged record already holds.
      buffer.m_cursor = m_outer->m_old_end - kTrailerSize;
      m_outer->m_skip = false;
    }
    Begin(buffer, 0, kReplayGroup, {}, kGroupNone, kMergeNone);
    return;
  }
  LMessage(CUndoStrm_Find, this, source).Send();
  // The answer to the message only lends the buffer. The pointer is cleared here and set again by
  // Begin once the record is accepted, so an inert stream holds none.
  if (CUndoBuffer* buffer = std::exchange(m_buffer, nullptr)) {
    Begin(*buffer, context, restore, action_name, group_mode, merge_mode);
  }
}

// Finds the buffer without beginning a record; m_open stays false, so the destructor commits
// nothing.
CUndoStrm::CUndoStrm(LHandler* source, ProbeTag) : LHandler(source) {
  if (source) LMessage(CUndoStrm_Find, this, source).Send();
}

CUndoStrm::~CUndoStrm() {
  // The group inside must be committed before the outer record, whose trailer belongs where the
  // cursor stands after the group's own trailer.
  Commit();
  m_outer.reset();
}

void CUndoStrm::ClearHistory(LHandler* handler) {
  CUndoStrm probe(handler, ProbeTag{});
  if (CUndoBuffer* buffer = std::exchange(probe.m_buffer, nullptr)) buffer->Clear();
}

void CUndoStrm::Begin(CUndoBuffer& buffer, uint64_t context, uint32_t restore, std::string_view name,
                      uint32_t group_mode, uint32_t merge_mode) {
  if (!buffer.IsUsable()) return;
  // A busy buffer here means that another record is still open, because AnswerFind hands out no
  // buffer during a replay.
  m_nested = buffer.m_busy;
  if (group_mode == kGroupUnchanged && !m_nested) return;
  // Raised by a nested record, the barrier stays up until the next top-level record begins: it
  // sets the flag byte of the records committed meanwhile and keeps that next record from merging.
  // Raised by a top-level record, it is lowered again a few lines below.
  if (merge_mode == kMergeBarrier) buffer.m_barrier = true;
  m_buffer = &buffer;
  // Commit puts this value back, so that closing a nested record leaves the buffer busy for the
  // one around it.
  m_was_busy = buffer.m_busy;
  buffer.m_busy = true;
  m_open = true;
  if (!m_nested) {
    // Undone records must go first: Reopen removes the last list entry and NextStart looks at the
    // last undoable one, and only after this are they the same record.
    buffer.DiscardRedo();
    const bool may_merge = merge_mode == kMergeContinue && !buffer.m_barrier && buffer.m_done > 0;
    buffer.m_barrier = false;
    if (may_merge && Reopen(context, restore)) return;
    m_start = buffer.NextStart();
  } else {
    // A nested record starts at the cursor and so becomes part of the values of the record around
    // it. Its name is dropped and takes just two zero bytes.
    m_start = buffer.m_cursor;
    name = {};
  }
  buffer.m_cursor = m_start;
  // The length and flag byte stay zero until Commit knows them.
  uint8_t header[CUndoBuffer::kHeaderSize] = {};
  const uint64_t restore_word = restore;
  std::memcpy(header + kContextAt, &context, sizeof context);
  std::memcpy(header + kRestoreAt, &restore_word, sizeof restore_word);
  Put(header, sizeof header);
  WriteString(name);
}

// Tries to continue the newest record instead of adding one. It declines without changing anything
// unless the context, the routine and the stored length all agree and the flag byte is zero,
// meaning that no barrier was up when the record was committed.
bool CUndoStrm::Reopen(uint64_t context, uint32_t restore) {
  CUndoBuffer& buffer = *m_buffer;
  const CUndoBuffer::Held previous = buffer.m_records[buffer.m_done - 1];
  uint8_t header[CUndoBuffer::kHeaderSize];
  if (!buffer.ReadAt(previous.start, header, sizeof header)) return false;
  uint32_t length = 0;
  uint64_t stored_context = 0;
  uint64_t stored_restore = 0;
  std::memcpy(&length, header + kLengthAt, sizeof length);
  std::memcpy(&stored_context, header + kContextAt, sizeof stored_context);
  std::memcpy(&stored_restore, header + kRestoreAt, sizeof stored_restore);
  if (length != previous.end - previous.start || stored_context != context || stored_restore != restore ||
      header[kFlagAt] != 0) {
    return false;
  }
  // Walk the stored header and name again; the edit's writes of its old
  // value and identification then move over the stored ones.
  buffer.m_records.pop_back();
  // The record leaves the list while it is being rewritten; Commit adds it again with its new end.
  // Otherwise WriteAt could count it among the records being overwritten.
  --buffer.m_done;
  m_start = previous.start;
  m_old_end = previous.end;
  m_reopened = true;
  m_skip = true;
  // The stored header and name are kept, so a merged step goes on showing the first edit's action
  // name.
  buffer.m_cursor = m_start + CUndoBuffer::kHeaderSize;
  SkipStoredString();
  return true;
}

// Finishes the record: the trailer goes at the cursor, then the length and flag are written back
// into the header.
void CUndoStrm::Commit() {
  if (!m_open) return;
  CUndoBuffer& buffer = *m_buffer;
  // Skipping must be off here, or the trailer would only move the cursor and never be stored.
  m_skip = false;
  // The trailer counts towards the length. An empty name and two u32 values give 32 + 2 + 8 + 4 =
  // 46 bytes.
  const auto length = static_cast<uint32_t>(buffer.m_cursor + kTrailerSize - m_start);
  Put(&length, sizeof length);
  buffer.WriteAt(m_start + kLengthAt, &length, sizeof length);
  const uint8_t flag = buffer.m_barrier ? 1 : 0;
  buffer.WriteAt(m_start + kFlagAt, &flag, 1);
  m_open = false;
  // Only top-level records are listed, and only after their last write, so that WriteAt does not
  // drop the record it is completing. Nested ones are reached through the routine of the record
  // that holds them.
  if (!m_nested) {
    buffer.m_records.push_back({m_start, buffer.m_cursor});
    buffer.m_done = buffer.m_records.size();
  }
  buffer.m_busy = m_was_busy;
  if (!buffer.IsUsable()) {
    // Storage failed (a full disk): what is held can no longer be trusted.
    buffer.m_records.clear();
    buffer.m_done = 0;
  }
}

// The cursor advances even while skipping, so the same sequence of writes walks over fixed-size
// stored values without changing them.
void CUndoStrm::Put(const void* bytes, size_t n) {
  if (!m_open) return;
  CUndoBuffer& buffer = *m_buffer;
  if (!m_skip) buffer.WriteAt(buffer.m_cursor, bytes, n);
  buffer.m_cursor += n;
}

void CUndoStrm::WriteBytes(std::span<const uint8_t> bytes) { Put(bytes.data(), bytes.size()); }
void CUndoStrm::WriteU8(uint8_t value) { Put(&value, sizeof value); }
void CUndoStrm::WriteU16(uint16_t value) { Put(&value, sizeof value); }
void CUndoStrm::WriteU32(uint32_t value) { Put(&value, sizeof value); }
void CUndoStrm::WriteFloat(float value) { Put(&value, sizeof value); }
void CUndoStrm::WriteU64(uint64_t value) { Put(&value, sizeof value); }

void CUndoStrm::WriteString(std::string_view text) {
  if (!m_open) return;
  // The stored text may differ in length from the new one, so the cursor moves by what is stored
  // and not by the argument.
  if (m_skip) {
    SkipStoredString();
    return;
  }
  // Without a NUL, find gives npos and the whole text is kept. With one, "ab", NUL, "cd" is stored
  // as a zero byte, "ab" and a zero byte; PopString relies on there being no zero inside.
  text = text.substr(0, std::min(text.size(), text.find('\0')));
  const uint8_t zero = 0;
  Put(&zero, 1);
  Put(text.data(), text.size());
  Put(&zero, 1);
}

void CUndoStrm::WriteBlock(std::span<const uint8_t> bytes) {
  if (!m_open) return;
  if (m_skip) {
    SkipStoredBlock();
    return;
  }
  const auto n = static_cast<uint32_t>(bytes.size());
  Put(&n, sizeof n);
  Put(bytes.data(), bytes.size());
  Put(&n, sizeof n);
}

// Moves the cursor past a stored string by looking for its closing zero. For an empty string at 32
// the search starts at 33, finds the zero there and leaves the cursor at 34.
void CUndoStrm::SkipStoredString() {
  CUndoBuffer& buffer = *m_buffer;
  uint64_t at = buffer.m_cursor + 1;  // past the leading zero byte
  uint8_t block[kScanBlock];
  for (;;) {
    const size_t got = buffer.ReadSome(at, block, sizeof block);
    const auto* nul = static_cast<const uint8_t*>(std::memchr(block, 0, got));
    if (nul) {
      buffer.m_cursor = at + (nul - block) + 1;
      return;
    }
    at += got;
    if (got == 0) {
      // Only a broken store ends early; the record is then dropped at commit.
      buffer.m_cursor = at;
      return;
    }
  }
}

void CUndoStrm::SkipStoredBlock() {
  CUndoBuffer& buffer = *m_buffer;
  uint32_t n = 0;
  buffer.ReadAt(buffer.m_cursor, &n, sizeof n);
  // Both counts are stepped over as well: a block of 5 bytes takes 4 + 5 + 4 = 13.
  buffer.m_cursor += sizeof n + uint64_t{n} + sizeof n;
}

// Pairs with PatchSkip to bracket a stretch of variable length. A placeholder at 100 followed by
// 40 bytes is patched to 148; when the record is merged, this returns 148 and PatchSkip jumps
// there. Skipping must not be switched off between the two calls, since the value returned means
// the placeholder's own position in one mode and the end of the stretch in the other.
uint64_t CUndoStrm::XferU64() {
  if (!m_open) return 0;
  CUndoBuffer& buffer = *m_buffer;
  if (m_skip) {
    uint64_t stored = 0;
    buffer.ReadAt(buffer.m_cursor, &stored, sizeof stored);
    buffer.m_cursor += sizeof stored;
    return stored;
  }
  const uint64_t placeholder = buffer.m_cursor;
  WriteU64(placeholder);
  return placeholder;
}

void CUndoStrm::PatchSkip(uint64_t placeholder) {
  if (!m_open) return;
  CUndoBuffer& buffer = *m_buffer;
  if (m_skip) {
    buffer.m_cursor = placeholder;
    return;
  }
  const uint64_t end = buffer.m_cursor;
  // This writes back into the record without moving the cursor, so later values still follow the
  // stretch.
  buffer.WriteAt(placeholder, &end, sizeof end);
}

// ---- Reading -------------------------------------------------------------------

CUndoStrm::CUndoStrm(CUndoBuffer& buffer, bool redo) : LHandler(nullptr) {
  m_buffer = &buffer;
  m_reading = true;
  if (redo ? !buffer.CanRedo() : !buffer.CanUndo()) {
    m_failed = true;
    return;
  }
  // With three records held and m_done at 2, undo opens entry 1 and redo opens entry 2.
  const CUndoBuffer::Held record = buffer.m_records[redo ? buffer.m_done : buffer.m_done - 1];
  OpenReader(redo ? record.start : record.end, record.start, record.end, redo);
}

CUndoStrm::CUndoStrm(CUndoBuffer& buffer, uint64_t at, uint64_t low, uint64_t high, bool redo)
    : LHandler(nullptr) {
  m_buffer = &buffer;
  m_reading = true;
  OpenReader(at, low, high, redo);
}

void CUndoStrm::OpenReader(uint64_t at, uint64_t low, uint64_t high, bool redo) {
  CUndoBuffer& buffer = *m_buffer;
  // The reader counts as failed until all checks have passed, so each early return leaves it
  // invalid.
  m_failed = true;
  uint32_t length = 0;
  uint64_t start = at;
  if (redo) {
    if (at < low || !buffer.ReadAt(at, &length, sizeof length)) return;
  } else {
    if (at > high || at < low + kTrailerSize || !buffer.ReadAt(at - kTrailerSize, &length, sizeof length)) {
      return;
    }
    // This is compared before the subtraction below, because a length larger than the space before
    // `at` would wrap the unsigned start.
    if (length > at - low) return;
    start = at - length;
  }
  // A record takes at least 32 + 2 + 4 = 38 bytes, which also keeps the start of the values from
  // lying behind their end.
  if (length < kMinRecord || start < low || length > high - start) return;
  const uint64_t end = start + length;
  uint8_t header[CUndoBuffer::kHeaderSize];
  uint32_t stored_length = 0;
  uint32_t trailer = 0;
  if (!buffer.ReadAt(start, header, sizeof header) ||
      !buffer.ReadAt(end - kTrailerSize, &trailer, sizeof trailer)) {
    return;
  }
  std::memcpy(&stored_length, header + kLengthAt, sizeof stored_length);
  uint64_t restore_word = 0;
  std::memcpy(&m_context, header + kContextAt, sizeof m_context);
  std::memcpy(&restore_word, header + kRestoreAt, sizeof restore_word);
  // Both copies of the length must agree, and the routine index must fit in 32 bits before it is
  // narrowed.
  if (stored_length != length || trailer != length || restore_word > UINT32_MAX) return;
  m_restore = static_cast<uint32_t>(restore_word);
  m_flag = header[kFlagAt];
  m_record_start = start;
  m_record_end = end;
  m_values_start = start + CUndoBuffer::kHeaderSize;
  m_values_end = end - kTrailerSize;
  m_position = m_values_start;
  m_failed = false;
  // The name is read with the ordinary reader, so the position and the failure flag have to be set
  // up first. The start of the values then moves past it, which stops backward reads from running
  // into the name. In a 46-byte record at 0 with an empty name the values are 34 to 42, and undo
  // starts at 42.
  m_name = ReadString();
  if (m_failed) return;
  m_values_start = m_position;
  if (!redo) m_position = m_values_end;
}

// Failure is permanent, since Read and Pop both test the flag before anything else.
void CUndoStrm::Fail() noexcept {
  m_failed = true;
  m_position = m_values_start;
}

bool CUndoStrm::Read(void* out, size_t n) {
  // The size is compared with the space left rather than added to the position, so a huge n cannot
  // wrap round. On failure the output is zeroed, which is why the typed readers return 0.
  if (!m_reading || m_failed || n > m_values_end - m_position ||
      (out && !m_buffer->ReadAt(m_position, out, n))) {
    if (out) std::memset(out, 0, n);
    Fail();
    return false;
  }
  m_position += n;
  return true;
}

// The bytes come back in stored order, only the position moves backwards. Values must therefore be
// popped in the reverse order of writing: WriteU32 then WriteU16 is undone by PopU16 then PopU32.
bool CUndoStrm::Pop(void* out, size_t n) {
  if (!m_reading || m_failed || n > m_position - m_values_start ||
      (out && !m_buffer->ReadAt(m_position - n, out, n))) {
    if (out) std::memset(out, 0, n);
    Fail();
    return false;
  }
  m_position -= n;
  return true;
}

namespace {

template <typename T>
T ReadValue(CUndoStrm& stream) {
  T value{};
  stream.Read(&value, sizeof value);
  return value;
}

template <typename T>
T PopValue(CUndoStrm& stream) {
  T value{};
  stream.Pop(&value, sizeof value);
  return value;
}

}  // namespace

uint8_t CUndoStrm::ReadU8() { return ReadValue<uint8_t>(*this); }
uint16_t CUndoStrm::ReadU16() { return ReadValue<uint16_t>(*this); }
uint32_t CUndoStrm::ReadU32() { return ReadValue<uint32_t>(*this); }
float CUndoStrm::ReadF32() { return ReadValue<float>(*this); }
uint64_t CUndoStrm::ReadU64() { return ReadValue<uint64_t>(*this); }
uint8_t CUndoStrm::PopU8() { return PopValue<uint8_t>(*this); }
uint16_t CUndoStrm::PopU16() { return PopValue<uint16_t>(*this); }
uint32_t CUndoStrm::PopU32() { return PopValue<uint32_t>(*this); }
float CUndoStrm::PopFloat() { return PopValue<float>(*this); }
uint64_t CUndoStrm::PopU64() { return PopValue<uint64_t>(*this); }

LStr CUndoStrm::ReadString() {
  if (ReadU8() != 0) {
    Fail();
    return LStr();
  }
  std::string text;
  uint8_t block[kScanBlock];
  while (!m_failed) {
    // The block is cut at the end of the values, so a string without its closing zero fails
    // instead of running on into the trailer.
    const size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof block, m_values_end - m_position));
    if (n == 0 || !m_buffer->ReadAt(m_position, block, n)) {
      Fail();
      break;
    }
    const auto* nul = static_cast<const uint8_t*>(std::memchr(block, 0, n));
    const size_t taken = nul ? static_cast<size_t>(nul - block) : n;
    text.append(reinterpret_cast<const char*>(block), taken);
    m_position += taken;
    if (nul) {
      ++m_position;
      return LStr(text);
    }
  }
  return LStr();
}

LStr CUndoStrm::PopString() {
  if (PopU8() != 0) {
    Fail();
    return LStr();
  }
  const uint64_t end = m_position;
  uint8_t block[kScanBlock];
  while (!m_failed) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof block, m_position - m_values_start));
    if (n == 0 || !m_buffer->ReadAt(m_position - n, block, n)) {
      Fail();
      break;
    }
    // Searches backwards for the leading zero. With "ab" stored from 50 to 53 and values starting
    // at 34, the closing zero is popped first and leaves 53; the 19 bytes before it are read, the
    // zero turns up at index 16, the text is taken from 51, and the position ends at 50.
    size_t i = n;
    while (i > 0 && block[i - 1] != 0) --i;
    if (i > 0) {
      // block[i - 1] is the leading zero byte.
      m_position -= n - i;
      std::string text(static_cast<size_t>(end - m_position), '\0');
      if (!text.empty() && !m_buffer->ReadAt(m_position, text.data(), text.size())) {
        Fail();
        break;
      }
      --m_position;
      return LStr(text);
    }
    m_position -= n;
  }
  return LStr();
}

uint32_t CUndoStrm::ReadBlock(LGrowBuffer<uint8_t>& block) {
  const uint32_t n = ReadU32();
  // The count is checked against the bytes left, with room for the closing count, before memory is
  // asked for. Widening to 64 bits keeps the sum from wrapping.
  if (m_failed || uint64_t{n} + sizeof n > m_values_end - m_position) {
    Fail();
    block.Free();
    return 0;
  }
  // When the memory cannot be had, the bytes are still stepped over, so the values after the block
  // can be read normally.
  if (n == 0 || !block.Resize(n, false)) {
    block.Free();
    Read(nullptr, n);
  } else {
    Read(block.Data(), n);
  }
  if (ReadU32() != n || m_failed) {
    Fail();
    block.Free();
    return 0;
  }
  return block.Data() ? n : 0;
}

// Works like ReadBlock from the other end: the closing count is popped first, and the opening
// count must match it.
uint32_t CUndoStrm::PopBlock(LGrowBuffer<uint8_t>& block) {
  const uint32_t n = PopU32();
  if (m_failed || uint64_t{n} + sizeof n > m_position - m_values_start) {
    Fail();
    block.Free();
    return 0;
  }
  if (n == 0 || !block.Resize(n, false)) {
    block.Free();
    Pop(nullptr, n);
  } else {
    Pop(block.Data(), n);
  }
  if (PopU32() != n || m_failed) {
    Fail();
    block.Free();
    return 0;
  }
  return block.Data() ? n : 0;
}

bool CUndoStrm::CallRestore(bool redo) {
  if (!IsValid()) return false;
  const RestoreFn restore = Routine(m_restore);
  if (!restore) return false;
  // The result says only that the routine ran; values that could not be read show up in the
  // stream's Failed().
  restore(m_context, *this, redo);
  return true;
}

// Redo walks the nested records from first to last and undo from last to first, so that each edit
// is reverted on top of the state it left. An unreadable record ends the walk, because its length
// is needed to find the next one; a record that is merely refused is passed over.
void CUndoStrm::ReplayGroup(uint64_t, CUndoStrm& stream, bool redo) {
  CUndoBuffer& buffer = *stream.m_buffer;
  const uint64_t low = stream.m_values_start;
  const uint64_t high = stream.m_values_end;
  if (redo) {
    for (uint64_t at = low; at < high;) {
      CUndoStrm inner(buffer, at, low, high, true);
      if (!inner.IsValid()) break;
      inner.CallRestore(true);
      at = inner.m_record_end;
    }
  } else {
    for (uint64_t at = high; at > low;) {
      CUndoStrm inner(buffer, at, low, high, false);
      if (!inner.IsValid()) break;
      inner.CallRestore(false);
      at = inner.m_record_start;
    }
  }
}

void CUndoStrm::ReplayNested(uint64_t, CUndoStrm& stream, bool redo) {
  CUndoBuffer& buffer = *stream.m_buffer;
  const uint64_t low = stream.m_values_start;
  const uint64_t high = stream.m_values_end;
  if (redo) {
    CUndoStrm first(buffer, low, low, high, true);
    if (!first.IsValid()) return;
    // The first record ends before the values do only when a second one follows it.
    const bool another_follows = first.m_record_end < high;
    if (!another_follows) {
      first.CallRestore(true);
      return;
    }
    CUndoStrm after(buffer, first.m_record_end, low, high, true);
    after.CallRestore(true);
  } else {
    CUndoStrm last(buffer, high, low, high, false);
    if (!last.IsValid()) return;
    const bool another_precedes = last.m_record_start > low;
    // The later record is undone first, and only when its flag byte is set or it stands alone. The
    // earlier one, if there is one, is undone after it.
    if (last.m_flag != 0 || !another_precedes) last.CallRestore(false);
    if (!another_precedes) return;
    CUndoStrm before(buffer, last.m_record_start, low, high, false);
    before.CallRestore(false);
  }
}

// ---- Buffer --------------------------------------------------------------------

CUndoBuffer::CUndoBuffer(uint32_t limit) : m_limit(limit) {
  m_file = std::make_unique<LScratchFile>("undo ring");
  // Without a file there is no stream, and IsUsable stays false. The stream works on the file's
  // descriptor; it is declared after the file and so is destroyed before it.
  if (m_file->IsOpen()) m_stream = std::make_unique<LBufForkStrm>(m_file->Descriptor(), LStrm::kReadWrite);
}

// Defined here because the header only forward-declares the types that the unique_ptr members
// delete.
CUndoBuffer::~CUndoBuffer() = default;

bool CUndoBuffer::IsUsable() const noexcept { return m_stream && m_stream->Error() == 0; }

uint64_t CUndoBuffer::NextStart() const noexcept {
  if (m_done == 0) return 0;
  const uint64_t end = m_records[m_done - 1].end;
  // The limit bounds where a record starts, not where it ends. With a limit of 65536, a record
  // ending at 65000 is followed by one at 65000, which may run to 66000; the one after that starts
  // at 0.
  return end >= m_limit ? 0 : end;
}

void CUndoBuffer::DropOverlapping(uint64_t from, uint64_t to) {
  // The held records lie one after the other from the oldest, wrapping at
  // most once, and the write position is always just past the newest: the
  // first held bytes ahead of it belong to the oldest record.
  while (!m_records.empty() && m_records.front().start < to && from < m_records.front().end) {
    m_records.pop_front();
    // m_done counts from the oldest record, so it shrinks together with the front of the list.
    if (m_done > 0) --m_done;
  }
}

size_t CUndoBuffer::ReadSome(uint64_t position, void* out, size_t n) {
  if (!IsUsable()) return 0;
  // Appends, header updates and reads share one stream position, so each access first moves to its
  // own offset.
  if (m_stream->Pos() != position) m_stream->SetPos(position);
  const uint64_t got = m_stream->Read({static_cast<uint8_t*>(out), n});
  return m_stream->Error() == 0 ? static_cast<size_t>(got) : 0;
}

bool CUndoBuffer::ReadAt(uint64_t position, void* out, size_t n) { return ReadSome(position, out, n) == n; }

void CUndoBuffer::WriteAt(uint64_t position, const void* bytes, size_t n) {
  if (!IsUsable() || n == 0) return;
  // Records are unlisted before their bytes are overwritten, so undo does not reach a
  // half-replaced one.
  DropOverlapping(position, position + n);
  if (m_stream->Pos() != position) m_stream->SetPos(position);
  m_stream->Write({static_cast<const uint8_t*>(bytes), n});
}

LStr CUndoBuffer::NextName(bool redo) {
  CUndoStrm reader(*this, redo);
  return reader.IsValid() ? reader.ActionName() : LStr();
}

bool CUndoBuffer::Replay(bool redo) {
  if (m_busy || (redo ? !CanRedo() : !CanUndo())) return false;
  // The replaying flag keeps edits made by the restore routine from being recorded, and the busy
  // flag turns away Clear and a second Replay until it returns.
  m_replaying = true;
  m_busy = true;
  bool ran = false;
  {
    CUndoStrm reader(*this, redo);
    ran = reader.CallRestore(redo);
  }
  // The step is counted only after the reader is gone, because the reader uses m_done to choose
  // its record.
  if (redo) {
    ++m_done;
  } else {
    --m_done;
  }
  m_busy = false;
  m_replaying = false;
  m_barrier = true;
  return ran;
}

void CUndoBuffer::Clear() {
  // An open stream still holds its start position and would commit into the emptied ring.
  if (m_busy) return;
  m_records.clear();
  m_done = 0;
  m_cursor = 0;
  m_barrier = false;
  if (IsUsable()) {
    m_stream->SetPos(0);
    m_stream->SetEOF();
  }
}

bool CUndoBuffer::AnswerFind(const LMessage& message) {
  if (!message.Is(CUndoStrm_Find)) return false;
  // The message counts as answered even when no buffer is handed out; the asking stream then keeps
  // its null pointer and stays inert.
  if (m_replaying || !IsUsable()) return true;
  if (auto* stream = dynamic_cast<CUndoStrm*>(message.Origin())) stream->m_buffer = this;
  return true;
}
