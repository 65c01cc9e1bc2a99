// The program's string builder and the text-writer interface behind it.
// LTextWriter is anything text can be written to piece by piece (a text
// stream, a fixed buffer, an encoder). LTextStream collects the pieces into
// one NUL-terminated text: it stays in the subclass's inline buffer while
// length + 1 fits there (so short texts never allocate) and moves to a heap
// block otherwise; a heap block that must grow becomes twice the size needed,
// so appending is amortised constant time.
// A stream may be handed its own text to append.
// A failed allocation never throws: the stream sets its error (1), keeps the
// text it had, and stays in error until Clear or Reset.
// LCharBufSink writes into a caller's fixed buffer instead, cutting what does
// not fit and keeping the buffer NUL-terminated.
// A stream or sink is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/containers/grow_buffer.h"
#include "foundation/text/lstr.h"

class LTextWriter {
 public:
  virtual ~LTextWriter() = default;

  virtual void Write(const char* bytes, size_t n) = 0;
  virtual void AppendChar(char c) { Write(&c, 1); }

  void WriteText(std::string_view text) { Write(text.data(), text.size()); }
  // A null text writes nothing.
  void WriteCStr(const char* text);
};

class LTextStream : public LTextWriter {
 public:
  static constexpr uint32_t kAllocFailed = 1;

  ~LTextStream() override = default;
  LTextStream(const LTextStream&) = delete;
  LTextStream& operator=(const LTextStream&) = delete;

  // The text, always NUL-terminated; a static empty text while nothing has
  // been written.
  const char* CStr() const noexcept;
  std::string_view View() const noexcept { return {CStr(), m_length}; }
  LStr ToStr() const { return LStr(CStr(), m_length); }
  uint32_t Length() const noexcept { return m_length; }
  uint32_t Error() const noexcept { return m_error; }
  // True while the text lives in the heap block.
  bool IsOnHeap() const noexcept { return m_length + 1 > m_inline_capacity; }
  uint32_t HeapCapacity() const noexcept { return m_heap.Capacity(); }

  // Empties the text and clears the error; the heap block is kept for reuse.
  void Clear() noexcept;
  // Clear, and the heap block is freed.
  void Reset() noexcept;

  void Write(const char* bytes, size_t n) override;
  void AppendChar(char c) override;

 protected:
  // `inline_data` is the subclass's buffer of `inline_capacity` bytes; it is
  // only used after construction, so it may be a member of the subclass.
  LTextStream(char* inline_data, uint32_t inline_capacity) noexcept
      : m_inline(inline_data), m_inline_capacity(inline_capacity) {}

 private:
  char* m_inline;
  uint32_t m_inline_capacity;
  uint32_t m_length = 0;
  uint32_t m_error = 0;
  LGrowBuffer<char> m_heap;
};

// A text stream whose first kInline bytes (the NUL included) live inside the
// object, usually on the caller's stack.
template <uint32_t kInline>
class LSizedTextStream : public LTextStream {
  static_assert(kInline >= 2, "room for one byte and its NUL");

 public:
  LSizedTextStream() noexcept : LTextStream(m_buffer, kInline) {}

 private:
  char m_buffer[kInline];
};

// The stream most callers build: texts shorter than 64 bytes never allocate.
class LInlineTextStream final : public LSizedTextStream<64> {};

// A text writer into a caller's fixed buffer, always NUL-terminated; a write
// that does not fit is cut and sets the overflow flag.
class LCharBufSink final : public LTextWriter {
 public:
  // `capacity` counts the NUL; a capacity of 0 takes nothing at all.
  LCharBufSink(char* buffer, size_t capacity) noexcept;

  void Write(const char* bytes, size_t n) override;

  bool Overflow() const noexcept { return m_overflow; }
  size_t Length() const noexcept { return m_length; }
  std::string_view View() const noexcept { return {m_buffer, m_length}; }

 private:
  char* m_buffer;
  size_t m_capacity;
  size_t m_length = 0;
  bool m_overflow = false;
};
