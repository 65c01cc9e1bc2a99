// Character sources: what every text reader reads from, one byte at a time.
// LCharSrc reads a range of memory and is also the base of the sources over
// strings and streams, which override GetChar, UngetChar and Read. A NUL byte
// ends the text as the end of the range does: GetChar answers false and the
// cursor stays on the NUL, so every later GetChar answers false too.
// LRangeSrc adds a zero-copy read of everything that is left.
// A source is used by one thread at a time; it never owns the bytes it reads.
#pragma once

#include <cstddef>
#include <string_view>

class LCharSrc {
 public:
  LCharSrc() noexcept { SetRange(nullptr, 0); }
  LCharSrc(const void* data, size_t length) noexcept { SetRange(data, length); }
  explicit LCharSrc(std::string_view text) noexcept { SetRange(text.data(), text.size()); }
  virtual ~LCharSrc() = default;
  LCharSrc(const LCharSrc&) = delete;
  LCharSrc& operator=(const LCharSrc&) = delete;

  // Reads `length` bytes from `data`; a null pointer or a length of 0 reads
  // an empty text.
  void SetRange(const void* data, size_t length) noexcept;

  // The next byte, and the cursor moves on; false at the end of the text or
  // at a NUL byte (c is then 0 and the cursor stays where it is).
  virtual bool GetChar(char& c);
  // Steps back one byte, never before the start.
  virtual void UngetChar();
  // Copies up to n bytes (NUL bytes included), advances past them and returns
  // how many were copied.
  virtual size_t Read(void* buffer, size_t n);

  // Bytes not yet read (memory form only).
  size_t Remaining() const noexcept { return static_cast<size_t>(m_end - m_cursor); }

 protected:
  // Read for sources that only know GetChar: stores bytes until GetChar
  // answers false or n bytes are stored; returns the count stored.
  size_t ReadEachChar(void* buffer, size_t n);

  const char* m_start = nullptr;
  const char* m_cursor = nullptr;
  const char* m_end = nullptr;
};

class LRangeSrc : public LCharSrc {
 public:
  LRangeSrc(const void* data, size_t length) noexcept : LCharSrc(data, length) {}
  explicit LRangeSrc(std::string_view text) noexcept : LCharSrc(text) {}

  using LCharSrc::Read;
  // Hands out everything that is left without copying: `pointer` is set to
  // the current position, the cursor moves to the end, and the count of bytes
  // handed out is returned.
  size_t Read(const char*& pointer) noexcept;
};
