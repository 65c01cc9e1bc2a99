// Streams a recording pass to its file while it is recorded, so that the
// worker never waits on the disk.
// Each frame is coded as a record (a key frame every 60th) into one of two
// buffers of 16384 bytes; a full buffer is written asynchronously at the
// pass's write offset while the other fills, and a record may run on from one
// buffer into the next. A frame that arrives while the previous record still
// waits for a free buffer is not recorded: it is counted. Every write is
// checked: a failed or short write (a full disk) stops the pass and marks it
// failed, so that it is never merged.
// Worker thread under the work lock; the file's completions arrive there.
// Close the file (which waits for the write in flight) before the writer goes.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "foundation/files/file_async.h"
#include "sequencing/recorder/rec_coding.h"

class CRecPassWriter {
 public:
  static constexpr uint32_t kBufferBytes = 16384;

  // Writes through `file`, which must be open for writing and outlive the writer.
  explicit CRecPassWriter(CMacAsyncPB& file) noexcept;
  ~CRecPassWriter() = default;
  CRecPassWriter(const CRecPassWriter&) = delete;
  CRecPassWriter& operator=(const CRecPassWriter&) = delete;

  // Starts a new pass: empties the file and the counters. Only while idle;
  // false when the file cannot be emptied.
  bool Arm() noexcept;

  // Records a frame; false when it was not (no free buffer, or the pass failed).
  bool Add(std::span<const uint8_t> frame, uint32_t time_ms) noexcept;

  // Ends the pass: the final marker follows the last record and the last
  // buffer is written, full or not. Wait for IsIdle before using the file.
  void Finish() noexcept;

  // Called (worker, under the lock) once a finished pass is written whole or
  // has failed, from Finish or from the completion of its last write.
  void SetFinishedCallback(void (*finished)(void* context), void* context) noexcept {
    m_finished = finished;
    m_finished_context = context;
  }

  // Nothing waits to be written and no write is in flight.
  bool IsIdle() const noexcept;
  bool WriteInFlight() const noexcept { return m_writing != kNone; }
  bool Failed() const noexcept { return m_failed; }
  uint32_t DroppedFrames() const noexcept { return m_dropped; }
  // Bytes the file holds from the pass so far (completed writes).
  uint64_t BytesWritten() const noexcept { return m_offset; }

 private:
  struct SBuffer {
    std::array<uint8_t, kBufferBytes> bytes{};
    uint32_t used = 0;
    bool queued = false;  // full (or last), waiting for or in its write
    LAsyncFileRequest request;
  };
  static constexpr int kNone = -1;

  void Emit() noexcept;
  void TellIfFinished() noexcept;
  void StartWrite() noexcept;
  int FreeBuffer() const noexcept;
  static void Written(void* context, LAsyncFileRequest* request);

  CMacAsyncPB& m_file;
  CRecEncoder m_encoder;
  std::array<SBuffer, 2> m_buffers;
  int m_current = kNone;  // the buffer being filled
  int m_writing = kNone;  // the buffer whose write is in flight
  int m_next = kNone;     // a full buffer waiting for the write in flight
  std::span<const uint8_t> m_pending;  // record bytes not yet in a buffer
  bool m_marker_pending = false;
  bool m_finishing = false;
  bool m_failed = false;
  uint32_t m_dropped = 0;
  uint64_t m_offset = 0;
  void (*m_finished)(void* context) = nullptr;
  void* m_finished_context = nullptr;
};
