// The Recorder window's saved state, the 'RECD' chunk of the module list
// document: the recording's location text, the texts of the sync offset,
// loop start and loop end fields (each NUL-terminated), then u16 loop mode,
// u16 sync source, f32 fade time (seconds) and u16 play state, big-endian.
// Reading is tolerant: a value the engine cannot take reads as its default
// (a loop mode past 2 or a sync source past 4 as 0), and a time text that
// does not parse reads as 0 ms.
// A plain value; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/four_cc.h"

class LChunkReader;
class LChunkWriter;

inline constexpr uint32_t kRecStateTag = FourCC("RECD");

struct SRecState {
  static constexpr uint32_t kLastLoopMode = 2;
  static constexpr uint32_t kLastSyncSource = 4;

  std::string location;     // the ".dmx" document, as a location text
  std::string sync_offset;  // field texts, timecode at 30 frames a second
  std::string loop_start;
  std::string loop_end;
  uint16_t loop_mode = 0;
  uint16_t sync_source = 0;
  float fade_seconds = 0.0f;
  uint16_t play_state = 0;  // the engine's play state when the state was written

  bool operator==(const SRecState&) const = default;
};

// Writes the 'RECD' chunk inside `parent`.
void WriteRecState(LChunkWriter& parent, const SRecState& state);
// Reads the fields of a 'RECD' chunk already opened; false when it was cut
// short (what was read is kept, the rest keeps its defaults).
bool ReadRecState(LChunkReader& chunk, SRecState& state);
// A field's time text as milliseconds (timecode read at 30 frames a second;
// "-" first gives a negative time); 0 for a text that does not parse.
int64_t RecStateTimeMs(std::string_view text);
