// Character sources that parsers read text from:
//   LStrCharSrc    the bytes of a string, kept alive while reading
//   LStrmCharSrc   a UTF-8 stream; a byte-order mark (EF BB BF) at the start
//                  is skipped
//   LLineReader    a stream in a legacy encoding, handed out as UTF-8 one
//                  converted character at a time; the file is read in 4,096-
//                  byte blocks, refilled while fewer than 4 unread bytes
//                  remain so that no character is split at a block end. A
//                  character without a Unicode form reads as U+FFFD and
//                  reading goes on to the real end.
// UngetChar steps back one byte (one level is enough for the text readers).
// Used by the thread that made them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "foundation/text/char_src.h"
#include "foundation/text/encoding.h"
#include "foundation/text/lstr.h"
#include "foundation/files/stream.h"

class LStrCharSrc final : public LCharSrc {
 public:
  explicit LStrCharSrc(const LStr& text) : m_text(text) { SetRange(m_text.CStr(), m_text.Length()); }

 private:
  LStr m_text;
};

class LStrmCharSrc final : public LCharSrc {
 public:
  explicit LStrmCharSrc(LStrm& stream);

  bool GetChar(char& c) override;
  void UngetChar() override;
  size_t Read(void* buffer, size_t n) override;

 private:
  LStrm& m_stream;
};

class LLineReader final : public LCharSrc {
 public:
  static constexpr size_t kBlockSize = 4096;
  static constexpr size_t kLongestCharacter = 4;  // the unread tail that forces a refill

  explicit LLineReader(LStrm& stream, const LLegacyEncoding& encoding = AppTextEncoding());
  // Leaves the stream just after the last byte that was consumed.
  ~LLineReader() override;

  bool GetChar(char& c) override;
  void UngetChar() override;
  size_t Read(void* buffer, size_t n) override { return ReadEachChar(buffer, n); }

 private:
  bool ConvertNext();
  bool Refill();

  LStrm& m_stream;
  const LLegacyEncoding& m_encoding;
  uint64_t m_block_position;  // stream position of the raw buffer's first byte
  std::array<uint8_t, kBlockSize> m_raw{};
  size_t m_fill = 0;
  size_t m_cursor = 0;
  std::array<char, 8> m_converted{};  // the UTF-8 bytes of the current character
  size_t m_converted_count = 0;
  size_t m_converted_index = 0;
  size_t m_mark_cursor = 0;
  size_t m_mark_index = 0;
};
