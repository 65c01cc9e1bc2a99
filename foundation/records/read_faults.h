// Where a document read found its data cut short or malformed, so that a
// reader that refuses a file can say why without carrying offsets itself.
// An LReadFaults scope collects what the chunk reader (chunk_format.h) meets
// on its thread while the scope lives; readers with checks of their own note
// them the same way. The first fault wins. A fault is a read that starts with
// data left in its chunk and cannot finish:
//   - data cut short: the stream ends inside a chunk header or field that
//     the enclosing chunk says is there; the offset is where the data ends
//     (where the readable data ends, when a chunk skipped whole has taken
//     the reading past the end);
//   - malformed data: a field or a nested chunk header that does not fit in
//     what is left of its chunk, or a text without its NUL; the offset is
//     where that field or header starts.
// A read at the very end of a chunk's data is the normal end of a list, and
// a top-level header cut short is no fault: a file of fewer than 8 bytes
// cannot be told from another kind's. A stream that fails (a read error) is
// noted apart: it says nothing about the content.
// Readers' tolerance is unchanged: a fault is only noted, and the reader
// reads on as before.
// The thread that reads; scopes nest, and a fault is noted in every live
// scope of the thread.
#pragma once

#include <cstdint>

// Why a file that opened was not read as a document of a kind.
struct LReadRefusal {
  enum class Kind : uint8_t {
    kUnknown,  // the reader cannot tell
    kForeign,  // not a document of this kind (its leading tag or type is another's)
    kDamaged,  // a document of this kind with a fault at `offset`
  };
  Kind kind = Kind::kUnknown;
  uint64_t offset = 0;  // kDamaged: the byte offset in the file

  static LReadRefusal Foreign() noexcept { return {Kind::kForeign, 0}; }
  static LReadRefusal Damaged(uint64_t at) noexcept { return {Kind::kDamaged, at}; }
  bool operator==(const LReadRefusal&) const = default;
};

class LReadFaults {
 public:
  LReadFaults() noexcept;
  ~LReadFaults();
  LReadFaults(const LReadFaults&) = delete;
  LReadFaults& operator=(const LReadFaults&) = delete;

  // Tells every live scope of the thread: data was read up to `end`; the
  // data a chunk says is there is missing from `position`; the data is
  // malformed at `offset`; the stream failed.
  static void NoteRead(uint64_t end) noexcept;
  static void NoteCut(uint64_t position) noexcept;
  static void NoteDamage(uint64_t offset) noexcept;
  static void NoteStreamFailure() noexcept;

  bool HasDamage() const noexcept { return m_first == First::kDamage; }
  uint64_t DamageOffset() const noexcept { return m_offset; }
  // The refusal of a reader that refused a file it could open: damaged at
  // the first fault; unknown when the stream failed first; else
  // `otherwise` (a form reader whose only other refusal is a leading tag or
  // type of another kind gives Foreign()).
  LReadRefusal Refusal(LReadRefusal otherwise = LReadRefusal::Foreign()) const noexcept;

 private:
  enum class First : uint8_t { kNone, kDamage, kStreamFailure };

  LReadFaults* m_outer;
  First m_first = First::kNone;
  uint64_t m_offset = 0;
  uint64_t m_read_end = 0;  // the furthest end of data read
};
