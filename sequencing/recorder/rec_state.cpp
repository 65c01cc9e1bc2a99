/*
 * Stores the recorder panel's settings as a chunk and reads them back, and turns stored time texts
 * into milliseconds. The fields carry no names, so WriteRecState and ReadRecState must keep the
 * same order and widths.
 */
#include "sequencing/recorder/rec_state.h"

#include "engine/timecode/time_value.h"
#include "foundation/records/chunk_format.h"
#include "foundation/text/lstr.h"

namespace {

constexpr uint32_t kFieldRate = 30;  // the rate the fields' texts are read at

bool GetString(LChunkReader& chunk, std::string& out) {
  LStr text;
  if (!chunk.GetText(text)) return false;
  out = text.ToString();
  return true;
}

}  // namespace

void WriteRecState(LChunkWriter& parent, const SRecState& state) {
  LChunkWriter chunk(parent, kRecStateTag);
  chunk.PutText(state.location);
  chunk.PutText(state.sync_offset);
  chunk.PutText(state.loop_start);
  chunk.PutText(state.loop_end);
  chunk.PutU16(state.loop_mode);
  chunk.PutU16(state.sync_source);
  chunk.PutF32(state.fade_seconds);
  chunk.PutU16(state.play_state);
}

bool ReadRecState(LChunkReader& chunk, SRecState& state) {
  if (!GetString(chunk, state.location) || !GetString(chunk, state.sync_offset) ||
      !GetString(chunk, state.loop_start) || !GetString(chunk, state.loop_end)) {
    return false;
  }
  uint32_t value = 0;
  if (!chunk.GetU16(value)) return false;
  // The full value is tested before it is narrowed: a loop mode of 2 stays, 3 becomes 0.
  state.loop_mode = static_cast<uint16_t>(value <= SRecState::kLastLoopMode ? value : 0);
  if (!chunk.GetU16(value)) return false;
  state.sync_source = static_cast<uint16_t>(value <= SRecState::kLastSyncSource ? value : 0);
  float fade = 0.0f;
  if (!chunk.GetF32(fade)) return false;
  // The fade is taken as read; CRecCtlFrame::SetFadeTime brings it into range when the state is
  // applied.
  state.fade_seconds = fade;
  if (!chunk.GetU16(value)) return false;
  state.play_state = static_cast<uint16_t>(value);
  return true;
}

int64_t RecStateTimeMs(std::string_view text) {
  CTimeValue time(kFieldRate);
  const int sign = time.Parse(text);
  // Parse gives the sign apart from the size: a minus before one second and 15 frames makes -1 *
  // 1500 = -1500 ms.
  return int64_t{sign} * time.ToUnits(1000);
}
