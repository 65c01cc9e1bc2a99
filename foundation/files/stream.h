// Byte streams under every persistent format: memory, file, and buffered file.
// Each stream keeps a sticky error code; the first failure wins and every
// later operation on a failed stream does nothing (a read gives 0 bytes), so
// a writer writes a whole document and tests the error once. Codes:
//   1 the file could not be opened
//   2 write or truncate on a read-only stream
//   3 a read or a size query failed (end of file is not a failure)
//   4 a write failed, memory could not grow, or the size could not be set
// Close() writes what is buffered, releases the file and returns the error:
// a writer calls it before it reports success (the destructor's flush is a
// fallback whose failure nobody sees).
// LBufForkStrm keeps one 512-byte block: small reads and writes go through
// it, block-aligned runs of 512 bytes or more go straight to the file.
// Reads and writes are positioned (pread/pwrite) at the stream's position.
// A stream is used by the thread that made it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "foundation/containers/grow_buffer.h"
#include "foundation/text/lstr.h"

class LStrm {
 public:
  static constexpr uint32_t kOpenFailed = 1;
  static constexpr uint32_t kReadOnly = 2;
  static constexpr uint32_t kReadFailed = 3;
  static constexpr uint32_t kWriteFailed = 4;
  static constexpr uint32_t kReadWrite = 1;  // mode: any other value is read-only

  virtual ~LStrm() = default;
  LStrm(const LStrm&) = delete;
  LStrm& operator=(const LStrm&) = delete;

  virtual void SetPos(uint64_t position) = 0;
  // Makes the current position the end of the data.
  virtual void SetEOF() = 0;
  virtual void Write(std::span<const uint8_t> bytes) = 0;
  // Returns the bytes read; fewer than asked at the end of the data.
  virtual uint64_t Read(std::span<uint8_t> out) = 0;
  // Finishes the stream and returns its error; later operations fail.
  virtual uint32_t Close() { return m_error; }

  void WriteText(std::string_view text) {
    Write({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  }

  uint64_t Pos() const noexcept { return m_position; }
  uint32_t Mode() const noexcept { return m_mode; }
  uint32_t Error() const noexcept { return m_error; }
  // Keeps `code` only while the stream is healthy.
  void SetError(uint32_t code) noexcept {
    if (m_error == 0) m_error = code;
  }

 protected:
  explicit LStrm(uint32_t mode) noexcept : m_mode(mode) {}

  uint64_t m_position = 0;
  uint32_t m_mode;
  uint32_t m_error = 0;
};

// A stream over memory: a caller's fixed block, or a growable buffer that
// ends exactly at the written data when the stream is closed or destroyed.
class LMemStrm final : public LStrm {
 public:
  // Writes from the start of the buffer (its old contents are overwritten).
  explicit LMemStrm(LGrowBuffer<uint8_t>& buffer);
  // Reads or overwrites a caller's block; a null block has no room at all.
  LMemStrm(uint8_t* bytes, uint32_t size);
  // Reads a caller's block; writing gives error 2.
  explicit LMemStrm(std::span<const uint8_t> bytes);
  ~LMemStrm() override;

  void SetPos(uint64_t position) override { if (m_error == 0) m_position = position; }
  void SetEOF() override;
  void Write(std::span<const uint8_t> bytes) override;
  uint64_t Read(std::span<uint8_t> out) override;
  uint32_t Close() override;

  uint64_t Length() const noexcept { return m_length; }
  const uint8_t* Data() const noexcept { return m_data; }

 private:
  bool Grow(uint64_t need);

  uint32_t m_capacity = 0;
  uint64_t m_length = 0;
  uint8_t* m_data = nullptr;
  const uint8_t* m_read_only = nullptr;
  LGrowBuffer<uint8_t>* m_buffer = nullptr;
};

// A stream over an open file.
class LForkStrm : public LStrm {
 public:
  static constexpr uint32_t kResourceFork = 4;  // there are no resource forks: opening fails
  static constexpr uint32_t kNoCache = 2;       // drop the pages from the cache after each transfer

  // Opens the file a location names, read-write when `mode` is 1, else
  // read-only; the file must exist and be a regular file or a character
  // device (a FIFO, socket or folder is refused without waiting on it).
  // Any failure sets error 1.
  LForkStrm(const LStr& location, uint32_t mode, uint32_t flags);
  // Uses an open descriptor (a scratch or temporary file) that stays the
  // caller's: Close and destruction leave it open.
  LForkStrm(int descriptor, uint32_t mode);
  ~LForkStrm() override;

  void SetPos(uint64_t position) override { if (m_error == 0) m_position = position; }
  void SetEOF() override;
  void Write(std::span<const uint8_t> bytes) override;
  uint64_t Read(std::span<uint8_t> out) override;
  uint32_t Close() override;
  // Moves to the end of the file and returns the position.
  virtual uint64_t SeekToEnd();

  bool IsOpen() const noexcept { return m_descriptor >= 0; }

 protected:
  uint64_t FileSize();

 private:
  void Advise(uint64_t offset, uint64_t length) const;

  int m_descriptor = -1;
  uint32_t m_flags = 0;
  bool m_owned = false;
};

// A file stream with a 512-byte block buffer in front of it.
class LBufForkStrm final : public LForkStrm {
 public:
  static constexpr uint32_t kBlockSize = 512;

  LBufForkStrm(const LStr& location, uint32_t mode);
  LBufForkStrm(int descriptor, uint32_t mode);
  ~LBufForkStrm() override;

  void SetPos(uint64_t position) override;
  void SetEOF() override;
  void Write(std::span<const uint8_t> bytes) override;
  uint64_t Read(std::span<uint8_t> out) override;
  uint32_t Close() override;
  uint64_t SeekToEnd() override;

 private:
  void Flush();
  void Fill(bool for_write);
  bool IsInBuffer(uint64_t position) const noexcept {
    return m_buffer_start <= position && position <= m_buffer_start + m_valid;
  }

  uint64_t m_buffer_start = 0;
  uint32_t m_valid = 0;
  bool m_dirty = false;
  std::array<uint8_t, kBlockSize> m_buffer{};
};
