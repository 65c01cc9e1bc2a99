// The Recorder's frame coding: DMX frames as time-stamped records in one byte
// stream, the unit of every recording and of the ".dmx" document.
// Record: sync marker 00 00 01; h0 = type << 5 | L >> 8 and h1 = L & 0xFF
// (type 0 key frame, 1 delta frame, 2..7 skipped by readers; L = frame bytes
// with the start code, 0..513, clamped by readers); four time bytes holding
// 28 bits of milliseconds in big-endian groups of 7, each with bit 7 set;
// then the coded data. A recording is its records in time order followed by
// one lone marker; a record ends where the next marker begins.
// Data coding: 0x01..0x7F n literals follow (a key frame stores them, a delta
// frame subtracts them from the previous frame; the last one becomes the last
// delta); 0x80..0xFF repeats (code & 0x7F) + 1 times (key: the previous
// output byte; delta: subtracts the last delta again); 0x00 covers two
// positions (key: zeros; delta: unchanged, last delta 0). Delta data are
// old - new per byte, a byte beyond the previous frame's length counting as 0.
// The encoder splits the data with a seven-state scan (zero / new / repeated
// bytes) so that its output is byte for byte the stored form, and that form
// never holds 00 00 01.
// A value of each class is used by one thread at a time; none allocates.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr uint32_t kRecMaxFrameLength = 513;    // start code plus 512 slots
inline constexpr uint32_t kRecMaxTimeMs = (1u << 28) - 1;  // about 74.5 hours: the largest stamp that fits
inline constexpr uint32_t kRecKeyFrameCycle = 60;      // a key frame every 60th recorded frame
inline constexpr uint32_t kRecHeaderBytes = 6;         // h0, h1 and the four time bytes
inline constexpr std::array<uint8_t, 3> kRecSyncMarker = {0x00, 0x00, 0x01};

enum class ERecType : uint8_t { kKey = 0, kDelta = 1 };

// The most bytes the data coding makes of `count` data bytes: one count byte
// per literal piece of 127 at most, and at most one more for the last piece.
constexpr size_t RecCodedDataBound(size_t count) noexcept { return count + count / 127 + 2; }
inline constexpr size_t kRecMaxRecordBytes =
    kRecSyncMarker.size() + kRecHeaderBytes + RecCodedDataBound(kRecMaxFrameLength);

// Codes `data` as one key-frame-style piece (the settings of a document are
// coded so, each piece on its own). Returns the bytes written to `out`, which
// must hold RecCodedDataBound(data.size()) bytes; 0 when it does not.
size_t RecCodeData(std::span<const uint8_t> data, std::span<uint8_t> out) noexcept;

// Makes records of successive frames. The first frame after construction or
// Reset is a key frame, then every 60th; the others are deltas against the
// frame before.
class CRecEncoder {
 public:
  CRecEncoder() noexcept { Reset(); }

  // Forgets the previous frame: the next record is a key frame.
  void Reset() noexcept;

  // Codes `frame` (at most 513 bytes are taken) stamped with `time_ms`
  // (clamped to kRecMaxTimeMs). The record is valid until the next call.
  std::span<const uint8_t> Encode(std::span<const uint8_t> frame, uint32_t time_ms) noexcept;
  // The same with the kind chosen by the caller; does not move the key cycle.
  std::span<const uint8_t> EncodeAs(ERecType type, std::span<const uint8_t> frame, uint32_t time_ms) noexcept;

  // The recorded frames since the last key frame, 0..59 (0: the next is a key frame).
  uint32_t KeyCounter() const noexcept { return m_key_counter; }

 private:
  std::array<uint8_t, kRecMaxRecordBytes> m_record{};
  std::array<uint8_t, kRecMaxFrameLength> m_previous{};  // zeros beyond its length
  std::array<uint8_t, kRecMaxFrameLength> m_delta{};
  uint32_t m_key_counter = 0;
};

// Reads a recording byte stream, fed in pieces of any size. Bytes before the
// first marker are skipped; a record completes when the next marker arrives,
// provided it is a key frame, or a delta frame after a key frame was seen.
// Data past the record's length (or 513) are dropped. Two zeros followed by
// 01 are always a marker: a zero before them is data. A copy of a decoder is
// a saved position in the stream.
class CRecDecoder {
 public:
  enum class EEvent : uint8_t {
    kNone,    // every byte given was taken
    kHeader,  // the six header bytes of a record were read: RecordTime, RecordType
    kFrame,   // a record completed: Frame, FrameTime
  };

  // Takes bytes up to and including the one that raised an event and
  // returns how many it took; Event() tells which.
  size_t Feed(std::span<const uint8_t> bytes) noexcept;
  EEvent Event() const noexcept { return m_event; }

  // The record whose header was read last (its data may still be coming).
  uint32_t RecordTime() const noexcept { return m_record_time; }
  uint8_t RecordType() const noexcept { return m_record_type; }
  uint32_t RecordLength() const noexcept { return m_record_length; }

  // The frame of the last completed record, and its time stamp.
  std::span<const uint8_t> Frame() const noexcept { return {m_frame.data(), m_frame_length}; }
  uint32_t FrameTime() const noexcept { return m_frame_time; }
  uint8_t FrameType() const noexcept { return m_frame_type; }

  bool KeyFrameSeen() const noexcept { return m_key_seen; }
  // A marker was read and no header byte after it yet.
  bool AtRecordStart() const noexcept { return m_synced && m_header_count == 0; }

 private:
  void TakeByte(uint8_t byte) noexcept;
  void StartRecord() noexcept;
  void EndRecord() noexcept;
  void HeaderByte(uint8_t byte) noexcept;
  void DataByte(uint8_t byte) noexcept;
  void Put(uint8_t value) noexcept;

  EEvent m_event = EEvent::kNone;
  bool m_synced = false;
  uint8_t m_zeros = 0;  // zeros held back: they may begin a marker
  uint8_t m_header_count = 0;
  std::array<uint8_t, kRecHeaderBytes> m_header{};
  // The record being read.
  uint8_t m_record_type = 0;
  uint32_t m_record_length = 0;
  uint32_t m_record_time = 0;
  bool m_applies = false;  // its data change the frame
  uint32_t m_literals = 0;
  uint32_t m_position = 0;
  uint8_t m_last_output = 0;
  uint8_t m_last_delta = 0;
  bool m_key_seen = false;
  // The frame as the records so far made it.
  uint32_t m_frame_length = 0;
  uint32_t m_frame_time = 0;
  uint8_t m_frame_type = 0;
  std::array<uint8_t, kRecMaxFrameLength> m_frame{};
};
