/*
 * Moves bytes between callers and either memory or a file descriptor, with one position and one
 * sticky error per stream. The memory stream works on a fixed block or a growable buffer, whose
 * address it fetches again after each resize. The file stream repeats pread or pwrite until the
 * request is done, the data ends or an error is set. The buffered stream builds on the file
 * stream's Read and Write, which use and move the shared position. Its pending bytes must be
 * flushed before the block is replaced, the file is measured or truncated, or the descriptor is
 * closed.
 */
#include "foundation/files/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "foundation/files/location.h"

namespace {

constexpr uint64_t kMaxTransfer = 1u << 30;  // one pread/pwrite moves at most this much

}  // namespace

// ---- LMemStrm ----

LMemStrm::LMemStrm(LGrowBuffer<uint8_t>& buffer)
    : LStrm(kReadWrite), m_capacity(buffer.Capacity()), m_data(buffer.Data()), m_buffer(&buffer) {}

// The whole block counts as data from the start, so it can be read before anything is written.
LMemStrm::LMemStrm(uint8_t* bytes, uint32_t size)
    : LStrm(kReadWrite), m_capacity(bytes ? size : 0), m_length(bytes ? size : 0), m_data(bytes) {}

// A span longer than UINT32_MAX is cut to that length. m_data stays null here, so Data() gives
// null and Read takes its bytes from m_read_only.
LMemStrm::LMemStrm(std::span<const uint8_t> bytes)
    : LStrm(0),
      m_capacity(bytes.data() ? static_cast<uint32_t>(std::min<size_t>(bytes.size(), UINT32_MAX)) : 0),
      m_length(m_capacity),
      m_read_only(bytes.data()) {}

LMemStrm::~LMemStrm() { Close(); }

// Trims the growable buffer by setting the end at the written length: 100 bytes written into a
// capacity of 200 leave a size of 100. After an error the trim is skipped. Clearing m_buffer keeps
// the destructor's call from trimming again.
uint32_t LMemStrm::Close() {
  if (m_buffer && m_error == 0) {
    m_position = m_length;
    SetEOF();
  }
  m_buffer = nullptr;
  return m_error;
}

// Needs a growable buffer. For a need of 1000 it asks for 2000, then 1500, 1250 and so on, down to
// exactly 1000 before it gives up.
bool LMemStrm::Grow(uint64_t need) {
  if (need > UINT32_MAX) return false;
  // At least doubles, so appending stays amortised linear; the slack halves
  // after each failed allocation.
  for (uint64_t slack = need;; slack /= 2) {
    const uint64_t size = std::min<uint64_t>(need + slack, UINT32_MAX);
    if (m_buffer->Resize(static_cast<uint32_t>(size), true)) break;
    if (slack == 0) return false;
  }
  m_capacity = m_buffer->Capacity();
  m_data = m_buffer->Data();
  return true;
}

void LMemStrm::Write(std::span<const uint8_t> bytes) {
  if (m_error != 0) return;
  if (m_mode != kReadWrite) {
    SetError(kReadOnly);
    return;
  }
  const uint64_t end = m_position + bytes.size();
  // The sum wraps for a position near the top of the range, and a wrapped end would pass the
  // capacity tests below.
  if (end < m_position) {
    SetError(kWriteFailed);
    return;
  }
  if (m_buffer && m_capacity < end && !Grow(end)) {
    SetError(kWriteFailed);
    return;
  }
  // A fixed block that is too small refuses the write as a whole; nothing is copied and the
  // position stays.
  if (end > m_capacity) {
    SetError(kWriteFailed);
    return;
  }
  // A gap left by a position past the end reads as zeros, never as old memory.
  if (m_position > m_length) std::memset(m_data + m_length, 0, m_position - m_length);
  if (!bytes.empty()) std::memcpy(m_data + m_position, bytes.data(), bytes.size());
  m_position = end;
  m_length = std::max(m_length, m_position);
}

uint64_t LMemStrm::Read(std::span<uint8_t> out) {
  if (m_error != 0 || m_position >= m_length) return 0;
  const uint64_t count = std::min<uint64_t>(out.size(), m_length - m_position);
  const uint8_t* source = m_read_only ? m_read_only : m_data;
  if (count != 0) std::memcpy(out.data(), source + m_position, count);
  m_position += count;
  return count;
}

// Resizes a growable buffer to the position; a fixed block only moves its length within the
// capacity. Extending clears the new bytes: with length 4 and position 10, bytes 4 to 9 become
// zero.
void LMemStrm::SetEOF() {
  if (m_error != 0) return;
  if (m_buffer) {
    if (m_position > UINT32_MAX) {
      SetError(kWriteFailed);
      return;
    }
    const auto size = static_cast<uint32_t>(m_position);
    if (!m_buffer->Resize(size, true)) {
      SetError(kWriteFailed);
      return;
    }
    m_data = m_buffer->Data();
    m_capacity = m_buffer->Capacity();
    if (m_position > m_length) std::memset(m_data + m_length, 0, m_position - m_length);
    m_length = m_position;
    return;
  }
  if (m_mode != kReadWrite) {
    SetError(kReadOnly);
    return;
  }
  if (m_position > m_capacity) {
    SetError(kWriteFailed);
    return;
  }
  if (m_position > m_length) std::memset(m_data + m_length, 0, m_position - m_length);
  m_length = m_position;
}

// ---- LForkStrm ----

LForkStrm::LForkStrm(const LStr& location, uint32_t mode, uint32_t flags) : LStrm(mode), m_flags(flags) {
  const auto path = LocationToPath(location);
  if (!path || (flags & kResourceFork) != 0) {
    SetError(kOpenFailed);
    return;
  }
  m_descriptor = OpenDataFile(*path, mode == kReadWrite);
  if (m_descriptor < 0) {
    SetError(kOpenFailed);
    return;
  }
  m_owned = true;
}

LForkStrm::LForkStrm(int descriptor, uint32_t mode) : LStrm(mode), m_descriptor(descriptor) {
  if (descriptor < 0) SetError(kOpenFailed);
}

LForkStrm::~LForkStrm() {
  if (m_owned && m_descriptor >= 0) close(m_descriptor);
}

// Releases an owned file even when an error is already set; a caller's descriptor is only
// forgotten. The -1 keeps the destructor from closing the same number twice. EINTR is neither an
// error nor retried, because Linux has released the descriptor by then.
uint32_t LForkStrm::Close() {
  if (m_descriptor >= 0) {
    // Some file systems report a failed write only when the file is closed.
    if (m_owned && close(m_descriptor) != 0 && errno != EINTR) SetError(kWriteFailed);
    m_descriptor = -1;
  }
  return m_error;
}

// To posix_fadvise a length of 0 means up to the end of the file, so an empty transfer must not
// reach the call.
void LForkStrm::Advise(uint64_t offset, uint64_t length) const {
  if ((m_flags & kNoCache) != 0 && length != 0) {
    posix_fadvise(m_descriptor, static_cast<off_t>(offset), static_cast<off_t>(length), POSIX_FADV_DONTNEED);
  }
}

// Continues after a short pwrite from where it stopped. When a later chunk fails, the position
// stays just after the bytes that were written.
void LForkStrm::Write(std::span<const uint8_t> bytes) {
  if (m_error != 0) return;
  if (m_mode != kReadWrite) {
    SetError(kReadOnly);
    return;
  }
  const uint64_t start = m_position;
  size_t done = 0;
  while (done < bytes.size()) {
    if (m_position > static_cast<uint64_t>(LLONG_MAX)) {
      SetError(kWriteFailed);
      break;
    }
    const size_t chunk = static_cast<size_t>(std::min<uint64_t>(bytes.size() - done, kMaxTransfer));
    const ssize_t wrote = pwrite(m_descriptor, bytes.data() + done, chunk, static_cast<off_t>(m_position));
    if (wrote < 0 && errno == EINTR) continue;
    // Zero bytes written counts as a failure too, since repeating such a call might never end.
    if (wrote <= 0) {
      SetError(kWriteFailed);
      break;
    }
    done += static_cast<size_t>(wrote);
    m_position += static_cast<uint64_t>(wrote);
  }
  Advise(start, done);
}

// Repeats pread until `out` is full or the file ends, so a short count without an error means the
// end of the data. A failure restores the position and returns 0, although `out` may already hold
// some bytes.
uint64_t LForkStrm::Read(std::span<uint8_t> out) {
  if (m_error != 0) return 0;
  const uint64_t start = m_position;
  size_t done = 0;
  while (done < out.size()) {
    if (m_position > static_cast<uint64_t>(LLONG_MAX)) break;
    const size_t chunk = static_cast<size_t>(std::min<uint64_t>(out.size() - done, kMaxTransfer));
    const ssize_t got = pread(m_descriptor, out.data() + done, chunk, static_cast<off_t>(m_position));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      SetError(kReadFailed);
      m_position = start;
      return 0;
    }
    if (got == 0) break;  // end of file
    done += static_cast<size_t>(got);
    m_position += static_cast<uint64_t>(got);
  }
  Advise(start, done);
  return done;
}

void LForkStrm::SetEOF() {
  if (m_error != 0) return;
  if (m_mode != kReadWrite) {
    SetError(kReadOnly);
    return;
  }
  if (m_position > static_cast<uint64_t>(LLONG_MAX) || ftruncate(m_descriptor, static_cast<off_t>(m_position)) != 0) {
    SetError(kWriteFailed);
  }
}

// On failure it gives the current position, so SeekToEnd stays where it was.
uint64_t LForkStrm::FileSize() {
  struct stat item {};
  if (fstat(m_descriptor, &item) != 0) {
    SetError(kReadFailed);
    return m_position;
  }
  return static_cast<uint64_t>(item.st_size);
}

uint64_t LForkStrm::SeekToEnd() {
  if (m_error != 0) return m_position;
  m_position = FileSize();
  return m_position;
}

// ---- LBufForkStrm ----

LBufForkStrm::LBufForkStrm(const LStr& location, uint32_t mode) : LForkStrm(location, mode, 0) {}

LBufForkStrm::LBufForkStrm(int descriptor, uint32_t mode) : LForkStrm(descriptor, mode) {}

// The flush must happen here, because the base destructor then closes an owned descriptor. After
// Close nothing is pending.
LBufForkStrm::~LBufForkStrm() { Flush(); }

uint32_t LBufForkStrm::Close() {
  Flush();
  return LForkStrm::Close();
}

// Writes the valid part of the block to its own place in the file and keeps it loaded. The mark is
// cleared first, so a block whose write fails is not tried again.
void LBufForkStrm::Flush() {
  if (!m_dirty) return;
  m_dirty = false;
  const uint64_t saved = m_position;
  m_position = m_buffer_start;
  LForkStrm::Write({m_buffer.data(), m_valid});
  m_position = saved;
}

// Loads the block around the position, overwriting the buffer, so nothing may be pending. With a
// 600-byte file and position 700, the block starts at 512 and 88 bytes arrive; m_valid becomes 188
// for a write, so the zeros up to 700 are stored too, and 88 for a read.
void LBufForkStrm::Fill(bool for_write) {
  const uint64_t block_start = m_position - m_position % kBlockSize;
  const uint64_t saved = m_position;
  m_buffer_start = block_start;
  m_position = block_start;
  const auto got = static_cast<uint32_t>(LForkStrm::Read({m_buffer.data(), kBlockSize}));
  m_position = saved;
  // A write past the file's end leaves a gap of zeros, as in a file; a read
  // sees only the file's bytes.
  std::fill(m_buffer.begin() + got, m_buffer.end(), uint8_t{0});
  m_valid = for_write ? std::max(got, static_cast<uint32_t>(saved - block_start)) : got;
}

// Flushes even when the new position lies in the block. A position just after the last valid byte
// also keeps the block, so the next write can continue it.
void LBufForkStrm::SetPos(uint64_t position) {
  if (m_error != 0) return;
  Flush();
  m_position = position;
  if (!IsInBuffer(position)) {
    m_buffer_start = position;
    m_valid = 0;
  }
}

// Pending bytes go out before the cut; flushed later, they could make the file longer again. The
// block is dropped because it may hold bytes beyond the new end.
void LBufForkStrm::SetEOF() {
  if (m_error != 0) return;
  Flush();
  LForkStrm::SetEOF();
  m_buffer_start = m_position;
  m_valid = 0;
}

// Fills the current block, sends whole blocks directly and buffers the rest. Writing 1100 bytes at
// position 500 puts 12 into the first block and flushes it, writes 1024 directly at 512, and keeps
// 64 in the block at 1536.
void LBufForkStrm::Write(std::span<const uint8_t> bytes) {
  if (m_error != 0) return;
  if (m_mode != kReadWrite) {
    SetError(kReadOnly);
    return;
  }
  while (!bytes.empty() && m_error == 0) {
    if (m_valid != 0 && m_position - m_buffer_start >= kBlockSize) {
      // The buffer is full up to the position: start the next block.
      Flush();
      m_buffer_start = m_position;
      m_valid = 0;
    }
    if (bytes.size() < kBlockSize || m_position % kBlockSize != 0) {
      if (m_valid == 0) Fill(true);
      const auto offset = static_cast<uint32_t>(m_position - m_buffer_start);
      const size_t count = std::min<size_t>(bytes.size(), kBlockSize - offset);
      std::memcpy(m_buffer.data() + offset, bytes.data(), count);
      m_dirty = true;
      m_position += count;
      m_valid = std::max(m_valid, static_cast<uint32_t>(offset + count));
      bytes = bytes.subspan(count);
      if (offset + count < kBlockSize) continue;
    }
    // A full block, or an aligned run of at least one block.
    Flush();
    m_buffer_start = m_position;
    m_valid = 0;
    // The block was flushed and emptied above, so older pending bytes cannot later overwrite this
    // direct run.
    if (bytes.size() >= kBlockSize) {
      const size_t direct = bytes.size() - bytes.size() % kBlockSize;
      LForkStrm::Write(bytes.first(direct));
      bytes = bytes.subspan(direct);
      m_buffer_start = m_position;
    }
  }
}

// Serves what the block holds first, then reads whole blocks straight into `out` or refills the
// block for the remainder.
uint64_t LBufForkStrm::Read(std::span<uint8_t> out) {
  if (m_error != 0) return 0;
  uint64_t delivered = 0;
  while (!out.empty() && m_error == 0) {
    if (m_valid != 0 && IsInBuffer(m_position) && m_position < m_buffer_start + m_valid) {
      const auto offset = static_cast<uint32_t>(m_position - m_buffer_start);
      const size_t count = std::min<size_t>(out.size(), m_valid - offset);
      std::memcpy(out.data(), m_buffer.data() + offset, count);
      m_position += count;
      delivered += count;
      out = out.subspan(count);
      continue;
    }
    // Bytes written but still pending must be in the file before it is read again or the block is
    // replaced.
    Flush();
    if (out.size() >= kBlockSize && m_position % kBlockSize == 0) {
      const size_t direct = out.size() - out.size() % kBlockSize;
      const uint64_t got = LForkStrm::Read(out.first(direct));
      m_buffer_start = m_position;
      m_valid = 0;
      delivered += got;
      out = out.subspan(static_cast<size_t>(got));
      if (got == 0) break;
      continue;
    }
    Fill(false);
    if (m_buffer_start + m_valid <= m_position) break;  // nothing new: end of file
  }
  return delivered;
}

// Flushes first so that the file's size includes the pending bytes. The block stays loaded when
// the end falls inside it, which saves a reload before appending.
uint64_t LBufForkStrm::SeekToEnd() {
  if (m_error != 0) return m_position;
  Flush();
  m_position = FileSize();
  if (!IsInBuffer(m_position)) {
    m_buffer_start = m_position;
    m_valid = 0;
  }
  return m_position;
}
