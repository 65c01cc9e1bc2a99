// The Recorder's document (".dmx", file type 'DMXF'): a flat byte stream, not
// tagged chunks.
//   'DMXF'
//   settings, each of four pieces coded on its own with the frame data coding
//   (no marker, no header): 00 01 00 09 (tag 1, length 9), then loop switch
//   (u8, low 2 bits), loop start and loop end (u32 big-endian, ms);
//   00 02 00 04 (tag 2, length 4), then the sync offset (u32 big-endian, ms)
//   the recording as stored: frame records and the final marker.
// Readers decode the settings as one run of key-frame data up to the first
// marker, as (u16 tag, u16 length, data) chunks: tag 1 counts when it has 9
// bytes or more, tag 2 with 4 or more, other tags are skipped, and a length
// reaching past the decoded bytes ends the settings there. A 'DMXF' whose
// bytes do not hold a document is damaged (random bytes after the lead-in,
// say), and nothing is taken from it: settings that run to the end of the
// file without ending at the end of a chunk (a length reaching past the
// decoded bytes, a header or a literal run cut short), or a first record
// whose header is cut short or whose time bytes lack bit 7. A stream without
// 'DMXF' is a bare recording, taken only when it starts with a marker, as
// every recording does: anything else would play as random levels.
// Used by the thread that owns the streams.
#pragma once

#include <cstdint>

#include "foundation/text/lstr.h"

class LStrm;

inline constexpr uint32_t kRecDocType = 0x444D5846;  // 'DMXF', the document's file type and lead-in

struct SRecSettings {
  uint8_t loop_switch = 0;  // low 2 bits
  uint32_t loop_start_ms = 0;
  uint32_t loop_end_ms = 0;
  uint32_t sync_offset_ms = 0;

  bool operator==(const SRecSettings&) const = default;
};

enum class ERecDocRead : uint8_t {
  kRead,           // records were copied
  kEmpty,          // a document with no recording in it: nothing was copied
  kNotARecording,  // neither 'DMXF' nor a marker at the start: nothing was taken
  kDamaged,        // 'DMXF' with settings that are not whole: nothing was taken,
                   // the fault's offset is noted (LReadFaults)
  kFailed,         // reading the document or writing the recording failed
};

// Reads a document from the current position of `in`: the settings into
// `settings` (left as they were where the document has none; untouched unless
// the result is kRead or kEmpty) and the recording into `recording`, from its
// offset 0, its end set after the bytes copied. On any other result the
// recording stream's contents are undefined: read into a spare file and swap
// it in only on kRead.
ERecDocRead ReadRecDocument(LStrm& in, LStrm& recording, SRecSettings& settings);

// Writes 'DMXF', the settings and the whole of `recording` (read from its
// offset 0 to its end) to `out`; true when neither stream reported an error.
bool WriteRecDocument(LStrm& out, LStrm& recording, const SRecSettings& settings);

// Saves a document to `location` through a temporary file that replaces the
// old one only once written whole. 0 on success, else the save's error code
// (LFileSave::Commit); the old file stays on any failure.
uint32_t SaveRecDocument(const LStr& location, LStrm& recording, const SRecSettings& settings);
