// Finding a time in a recording without reading it from the start.
// A binary search over byte offsets finds the first record later than the
// time (from any offset the next marker begins a record, as the coding never
// makes 00 00 01 inside one); from there a backward scan finds the key frame
// before it, and decoding forward from that key frame gives the frame at the
// time and the decoder state right after the header of the first later
// record: where playback reading continues. Times are the records' own time
// stamps (the base time, the first record's, is reported apart).
// Reads go through 1024-byte blocks; on a damaged file every search still
// ends, at worst after reading the file a few times over.
// Used by the thread that owns the stream.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "sequencing/recorder/rec_coding.h"

class LStrm;

class CRecIndex {
 public:
  static constexpr uint32_t kBlockBytes = 1024;

  struct SPosition {
    uint64_t offset = 0;    // where reading goes on: just after the first later record's header, or the end
    CRecDecoder decoder;    // the state to go on with from there
    std::array<uint8_t, kRecMaxFrameLength> frame{};  // the frame at the time
    uint32_t frame_length = 0;                        // 0: no record at or before the time
  };

  // Attaches to a recording of `size` bytes and reads its base time.
  void Attach(LStrm* file, uint64_t size) noexcept;
  void Detach() noexcept { Attach(nullptr, 0); }

  uint32_t BaseTime() const noexcept { return m_base_time; }
  uint64_t Size() const noexcept { return m_size; }

  // The time stamp of the first record whose header starts at or after byte
  // `offset`; none past the last one.
  std::optional<uint32_t> TimeAtOffset(uint64_t offset) noexcept;

  // Where playback of time `time_ms` (a time stamp, not relative to the
  // base) reads on, and the frame it shows.
  SPosition DecodeAt(uint32_t time_ms) noexcept;
  uint64_t Find(uint32_t time_ms) noexcept { return DecodeAt(time_ms).offset; }

 private:
  struct SHeader {
    uint64_t marker;  // the offset of its marker
    uint32_t time;
    uint8_t type;
  };
  std::optional<SHeader> HeaderAtOrAfter(uint64_t offset) noexcept;
  uint64_t KeyFrameBefore(uint64_t marker) noexcept;
  uint32_t ReadAt(uint64_t offset, std::span<uint8_t> out) noexcept;

  LStrm* m_file = nullptr;
  uint64_t m_size = 0;
  uint32_t m_base_time = 0;
  // The last scan: from `from`, the first header found was the one at `found`.
  uint64_t m_cached_from = 1;
  uint64_t m_cached_to = 0;
  std::optional<SHeader> m_cached;
  std::array<uint8_t, kBlockBytes> m_block{};
};
