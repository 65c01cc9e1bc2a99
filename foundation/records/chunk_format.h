// Tagged chunks: the container format of every document, clipboard and drag
// payload.
// A chunk is a four-character tag, a big-endian u32 length of the data that
// follows (not counting the 8-byte header or the pad), the data, and one zero
// pad byte when the length is odd. Data holds fields (big-endian integers,
// IEEE floats most significant byte first, NUL-terminated texts with every
// CR and CR LF written as LF, raw bytes) and complete nested chunks; a
// parent's length covers its children and their pads.
// LChunkWriter writes one chunk on an LStrm, LChunkReader reads one; nesting
// opens a writer or reader inside an open one. Neither reports stream
// failures: they land in the stream's sticky error. Readers are tolerant: a
// nested length is cut to its parent, a field that does not fit fails
// (false) and moves to the data end, fewer than 8 header bytes give tag 0,
// and leaving a reader always goes to the next chunk, so unknown, partly
// read and truncated chunks are skipped without further code:
//   for (;;) {
//     LChunkReader child(parent);
//     if (child.Tag() == 0) break;
//     ... dispatch on child.Tag(); unknown tags are simply not read
//   }
// What a reader skips as cut short or malformed is noted, with its offset, to
// the thread's read-fault scopes (read_faults.h), for the message of a reader
// that then refuses the file.
// Writers and readers are short-lived stack objects whose lifetimes nest like
// their chunks; one thread per stream.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "foundation/text/lstr.h"

class LStrm;

class LChunkWriter {
 public:
  static constexpr uint32_t kHeaderSize = 8;

  // Opens a chunk at the stream position: the tag and a length of 0.
  LChunkWriter(LStrm& stream, uint32_t tag);
  // Opens a chunk inside `parent`, which must be the innermost open writer.
  LChunkWriter(LChunkWriter& parent, uint32_t tag);
  ~LChunkWriter() { Close(); }
  LChunkWriter(const LChunkWriter&) = delete;
  LChunkWriter& operator=(const LChunkWriter&) = delete;

  // Fills in the length and writes the pad byte after an odd length. Later
  // calls do nothing. A chunk past 4 GiB sets the stream's error 4.
  void Close();

  void PutU8(uint8_t value);
  void PutU16(uint16_t value);
  void PutU32(uint32_t value);  // also for signed values (two's complement)
  void PutF32(float value);
  // The text up to its first NUL, with CR and CR LF written as LF, then NUL.
  void PutText(std::string_view text);
  void PutBytes(std::span<const uint8_t> bytes);

  LStrm& Stream() const noexcept { return *m_stream; }

 private:
  LStrm* m_stream;
  uint64_t m_start;
  bool m_open = true;
};

class LChunkReader {
 public:
  // Reads the header at the stream position.
  explicit LChunkReader(LStrm& stream);
  // Reads the next header inside `parent`, cut to the parent's data.
  explicit LChunkReader(LChunkReader& parent);
  // Leaves: the stream goes to the next offset.
  ~LChunkReader();
  LChunkReader(const LChunkReader&) = delete;
  LChunkReader& operator=(const LChunkReader&) = delete;

  // 0 when there is no further chunk.
  uint32_t Tag() const noexcept { return m_tag; }
  // Stream offset just past the last data byte, and of the following chunk.
  uint64_t DataEnd() const noexcept { return m_data_end; }
  uint64_t NextOffset() const noexcept { return m_next; }
  // Data bytes left from the stream position.
  uint64_t Remaining() const noexcept;
  LStrm& Stream() const noexcept { return *m_stream; }

  // One field each; false, the out value untouched and the position at the
  // data end, when the data ends first.
  bool GetU8(uint32_t& value);
  bool GetU16(uint32_t& value);
  bool GetI16(int32_t& value);  // sign-extended
  bool GetU32(uint32_t& value);
  bool GetI32(int32_t& value);
  bool GetF32(float& value);
  // Reads min(out.size(), bytes left); `count` (when given) receives the bytes
  // read. True when all were read.
  bool GetBytes(std::span<uint8_t> out, uint64_t* count = nullptr);
  // Reads out.size() bytes, the first byte read into the last place (a
  // big-endian field into host order on little-endian machines).
  bool GetBytesReversed(std::span<uint8_t> out);
  // A NUL-terminated text, every line end made one LF. False (text
  // untouched) when the data ends before a NUL. GetText keeps the bytes as they are;
  // GetLegacyText converts text that is not well-formed UTF-8 from the
  // legacy encoding.
  bool GetText(LStr& text);
  bool GetLegacyText(LStr& text);

 private:
  void ReadHeader(uint64_t limit, bool nested);
  bool Fetch(std::span<uint8_t> out);
  bool GetRawText(std::string& bytes);

  LStrm* m_stream;
  uint64_t m_data_end = 0;
  uint64_t m_next = 0;
  uint32_t m_tag = 0;
};
