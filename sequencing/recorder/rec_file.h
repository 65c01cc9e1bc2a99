// Recordings read and written record by record on positioned streams (the
// recorder's scratch files), and the merge of a recorded pass into the
// recording.
// The reader decodes whole frames from 64 kB reads; the writer codes frames
// with a key frame every 60th, gathers the records into 64 kB writes, and
// checks every write and the final size, so a full disk shows as a failed
// write instead of a short recording. A recording near the size limit thus
// takes a thousand reads and writes, not one for each of its frames.
// Merging: the old recording's frames before the pass's first one, then the
// whole pass, then the old frames from the first one at or after the pass's
// last time; every frame is decoded and coded again, so key frames are spaced
// anew. The result goes to a third file: on failure the old recording is
// untouched and the caller keeps it.
// The writer's check sees what reached the stream: give it an unbuffered one
// (an LForkStrm over the scratch file's descriptor), or Close a buffered one
// and check that too.
// Used by the thread that owns the streams.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "sequencing/recorder/rec_coding.h"

class LStrm;

class CRecFileReader {
 public:
  static constexpr uint32_t kBlockBytes = 65536;

  // Reads `file` from `offset` on.
  explicit CRecFileReader(LStrm& file, uint64_t offset = 0) noexcept;

  // Moves to the next complete frame; false at the end of the recording or
  // on a read error (Failed() tells which).
  bool Next() noexcept;
  std::span<const uint8_t> Frame() const noexcept { return m_decoder.Frame(); }
  uint32_t Time() const noexcept { return m_decoder.FrameTime(); }
  bool Failed() const noexcept { return m_failed; }

 private:
  LStrm& m_file;
  uint64_t m_offset;
  CRecDecoder m_decoder;
  std::array<uint8_t, kBlockBytes> m_block{};
  uint32_t m_block_used = 0;
  uint32_t m_block_size = 0;
  bool m_failed = false;
};

class CRecFileWriter {
 public:
  static constexpr uint32_t kBlockBytes = 65536;

  // Writes a new recording into `file` from offset 0.
  explicit CRecFileWriter(LStrm& file) noexcept;

  void Add(std::span<const uint8_t> frame, uint32_t time_ms) noexcept;
  // Writes what is gathered and the final marker, and ends the file there.
  // True when every write went through and the file holds exactly what was
  // written.
  bool Finish() noexcept;

  // The recording's bytes so far, those still gathered included.
  uint64_t BytesWritten() const noexcept { return m_written + m_gathered; }

 private:
  void Gather(std::span<const uint8_t> bytes) noexcept;
  void Flush() noexcept;

  LStrm& m_file;
  CRecEncoder m_encoder;
  uint64_t m_written = 0;  // bytes that reached the stream
  uint32_t m_gathered = 0;
  std::array<uint8_t, kBlockBytes> m_block{};
};

// Merges the pass `pass` into the recording `recording`, writing the result
// to `merged`. False when reading either or writing the result failed: then
// `merged` holds nothing usable.
bool MergePass(LStrm& pass, LStrm& recording, LStrm& merged) noexcept;
