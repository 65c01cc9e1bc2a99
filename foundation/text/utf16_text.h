// A UTF-16 copy of a UTF-8 text, for comparisons and system calls that take
// UTF-16 code units (machine byte order, no byte-order mark, no terminating
// zero). A text that is not strict UTF-8 converts to nothing: the holder keeps
// what it held (empty when new), so a comparison sees an empty text rather
// than a guess.
// Any thread; one object is used by one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class LUtf16Text {
 public:
  LUtf16Text() = default;
  explicit LUtf16Text(std::string_view utf8) { Assign(utf8); }
  explicit LUtf16Text(const char* utf8) { Assign(utf8); }

  // Converts again, replacing what was held; invalid UTF-8 changes nothing.
  void Assign(std::string_view utf8);
  void Assign(const char* utf8) { Assign(utf8 ? std::string_view(utf8) : std::string_view()); }

  // Code units; Data() is never null (the shared empty text when Length() is 0).
  const char16_t* Data() const noexcept { return m_units.c_str(); }
  uint32_t Length() const noexcept { return static_cast<uint32_t>(m_units.size()); }
  uint32_t ByteCount() const noexcept { return Length() * 2; }
  std::u16string_view View() const noexcept { return m_units; }

 private:
  std::u16string m_units;
};
