// The Recorder's two editors as rewrites of a recording into another file:
// the level editor forces one channel (or a 16-bit pair) to a level over a
// time range with linear fades at both ends, optionally only where the old
// level lies near a reference; the time editor maps a source range onto a
// destination range, moving or keeping the rest of the recording.
// Both read every record and write it again with its (new) time, a key
// frame every 60th; records stay in time order. The time editor drops a
// moved frame that would follow the last written one by less than 23 ms;
// the last frame of such a dropped run is written where it keeps the order
// and the spacing (23 ms after the last written frame, at least 23 ms before
// the next), else it is dropped, the next frame showing the later state.
// Frames of an alternate start code carrying data are copied untouched.
// A fine level never writes past slot 512.
// Used by the thread that owns the streams.
#pragma once

#include <cstdint>

class LStrm;

struct SRecLevelEdit {
  int64_t start_ms = 0;
  int64_t end_ms = 0;
  uint32_t fade_in_ms = 0;
  uint32_t fade_out_ms = 0;
  uint32_t channel = 1;  // 1..512
  bool fine = false;     // channel holds the high byte, channel + 1 the low byte
  bool match = false;    // change only records whose level lies within reference +- tolerance
  uint32_t reference = 0;
  uint32_t tolerance = 0;
  uint32_t level = 0;  // 0..255, or 0..65535 when fine
};

struct SRecTimeEdit {
  static constexpr int64_t kMinSpacingMs = 23;  // one DMX frame time: closer frames say nothing new

  int64_t source_start_ms = 0;
  int64_t source_end_ms = 0;
  int64_t dest_start_ms = 0;
  int64_t dest_end_ms = 0;
  bool keep_rest = false;  // the rest stays in place, squeezed or stretched over the settle time
  int64_t settle_ms = 0;
};

// Each writes the edited recording to `out` from its start. False when a
// read or a write failed: then `out` holds nothing usable.
bool RecEditLevels(LStrm& in, LStrm& out, const SRecLevelEdit& edit) noexcept;
bool RecEditTimes(LStrm& in, LStrm& out, const SRecTimeEdit& edit) noexcept;
