/*
 * Converts steps and scenes to clipboard bytes and back, and works out level entries, gang edit
 * targets, scene row moves and effect drags. A step paste runs from ReadStepClip, which checks
 * both blocks and pairs their entries, to PlaceStepClip, which shifts the cells to the target. A
 * scene paste runs from ReadSceneClip to InsertSceneClip, which adds scenes, or to
 * ReplaceSceneLfos, which changes LFOs in existing ones. The readers return nothing for a block
 * whose chunk lengths do not add up, but keep the entries read so far when a later one fails. Only
 * CEqFxClicks carries state from one call to the next.
 */
#include "equipment/lists/eq_list_clips.h"

#include <algorithm>
#include <cmath>

#include "equipment/document/eq_document.h"
#include "equipment/document/eq_record_forms.h"
#include "equipment/model/eq_scn_set.h"
#include "foundation/byte_order.h"
#include "foundation/containers/grow_buffer.h"
#include "foundation/files/stream.h"
#include "foundation/records/chunk_format.h"
#include "foundation/records/undo_strm.h"

namespace {

constexpr uint32_t kTagList = FourCC("FORM");
constexpr size_t kChunkHeader = 8;  // tag, then the big-endian data length

// The offsets of the chunks that fill `bytes` exactly (a pad byte after an
// odd length, which the last chunk may lack); nothing when one claims more
// than is there or leaves a stray tail.
std::optional<std::vector<size_t>> ChunkOffsets(std::span<const uint8_t> bytes) {
  std::vector<size_t> offsets;
  size_t at = 0;
  while (at < bytes.size()) {
    // Checked first, so that the length can be read at offset 4 and the subtraction in the next
    // test cannot wrap below zero.
    if (bytes.size() - at < kChunkHeader) return std::nullopt;
    const uint64_t length = GetBigU32(&bytes[at + 4]);
    if (length > bytes.size() - at - kChunkHeader) return std::nullopt;
    offsets.push_back(at);
    at += kChunkHeader + static_cast<size_t>(length);
    // With a length of 5, a chunk at 0 ends at 13 and the next one starts at 14.
    if ((length & 1) != 0 && at < bytes.size()) ++at;
  }
  return offsets;
}

// The data of the one 'FORM' chunk that is the whole block, its children
// checked as well.
std::optional<std::span<const uint8_t>> ListBody(std::span<const uint8_t> bytes) {
  const auto top = ChunkOffsets(bytes);
  // An empty block yields no offsets and is refused here; exactly one offset also guarantees the
  // eight header bytes read next.
  if (!top || top->size() != 1 || GetBigU32(bytes.data()) != kTagList) return std::nullopt;
  const auto body = bytes.subspan(kChunkHeader, GetBigU32(&bytes[4]));
  if (!ChunkOffsets(body)) return std::nullopt;
  return body;
}

std::vector<uint8_t> Bytes(LGrowBuffer<uint8_t>& buffer, uint64_t length) {
  return {buffer.Data(), buffer.Data() + length};
}

uint32_t MaxLevel(uint32_t channel_count) { return channel_count < 2 ? 255 : 65535; }

}  // namespace

// ---- Steps

SEqStepClipBytes WriteStepClip(std::span<const SEqStepClip> cells, uint32_t channel_count) {
  SEqStepClipBytes out;
  LGrowBuffer<uint8_t> positions;
  LGrowBuffer<uint8_t> steps;
  uint64_t positions_length = 0;
  uint64_t steps_length = 0;
  {
    LMemStrm position_stream(positions);
    LMemStrm step_stream(steps);
    {
      LChunkWriter position_list(position_stream, kTagList);
      LChunkWriter step_list(step_stream, kTagList);
      for (const SEqStepClip& cell : cells) {
        // Each cell adds one entry to both lists, and nothing but this shared order ties a
        // position to its step when they are read back.
        WriteStepPos(position_list, cell.column, cell.row);
        WriteStepChunk(step_list, cell.step, channel_count);
      }
    }
    // Both list writers have ended with the inner block, so whatever they write on closing is
    // covered by the error checks and lengths. On an error both blocks come back empty, never just
    // one.
    if (position_stream.Error() != 0 || step_stream.Error() != 0) return out;
    positions_length = position_stream.Length();
    steps_length = step_stream.Length();
  }
  out.positions = Bytes(positions, positions_length);
  out.steps = Bytes(steps, steps_length);
  return out;
}

std::optional<std::vector<SEqStepClip>> ReadStepClip(std::span<const uint8_t> positions,
                                                     std::span<const uint8_t> steps,
                                                     uint32_t channel_count) {
  if (!ListBody(positions) || !ListBody(steps)) return std::nullopt;
  LMemStrm position_stream(positions);
  LMemStrm step_stream(steps);
  LChunkReader position_list(position_stream);
  LChunkReader step_list(step_stream);
  std::vector<SEqStepClip> cells;
  uint64_t position = 0;
  while (ReadStepPos(position_list, position)) {
    CEqStepValue step;
    // Pairing stops at the shorter list or at the first step that cannot be read; the complete
    // pairs before it are kept.
    if (!ReadStepChunk(step_list, step)) break;
    step.level = NarrowStepLevel(step.level, channel_count);
    // The column sits in the low 16 bits and the row from bit 32 up: 0x0000000300000005 is column
    // 5, row 3.
    cells.push_back({static_cast<uint16_t>(position & 0xFFFF), static_cast<uint16_t>(position >> 32), step});
  }
  return cells;
}

// Shifts the cells together so that the top left corner of their bounding box lands on the origin,
// or on 0, 0 without one. Cells (3, 2) and (5, 1) with origin (10, 4) have the corner (3, 1) and
// become (10, 5) and (12, 4).
std::vector<SEqStepClip> PlaceStepClip(std::span<const SEqStepClip> cells,
                                       std::optional<std::array<int32_t, 2>> origin) {
  std::vector<SEqStepClip> placed;
  if (cells.empty()) return placed;
  int32_t left = cells.front().column;
  int32_t top = cells.front().row;
  for (const SEqStepClip& cell : cells) {
    left = std::min<int32_t>(left, cell.column);
    top = std::min<int32_t>(top, cell.row);
  }
  const std::array<int32_t, 2> to = origin.value_or(std::array<int32_t, 2>{0, 0});
  for (SEqStepClip cell : cells) {
    const int32_t column = cell.column + (to[0] - left);
    const int32_t row = cell.row + (to[1] - top);
    // A cell pushed outside the 16-bit range is dropped rather than clamped, which could lay it
    // over another cell; the rest keep their spacing.
    if (column < 0 || row < 0 || column > UINT16_MAX || row > UINT16_MAX) continue;
    cell.column = static_cast<uint16_t>(column);
    cell.row = static_cast<uint16_t>(row);
    placed.push_back(cell);
  }
  return placed;
}

// ---- Levels

uint32_t EqLevelFromEntry(double x, EqLevelUnit unit, uint32_t channel_count) {
  const bool wide = channel_count >= 2;
  double level = 0;
  switch (unit) {
    case EqLevelUnit::kCoarseFine:
      // In the wide case the whole part is the high byte and the fraction the low one: 1.5 becomes
      // 384.
      level = std::trunc(wide ? x * 256 : x);
      break;
    case EqLevelUnit::kPercent:
      if (wide) {
        level = std::round(x * 655.35);
      } else {
        // Integer steps, so that 50 % lands on 128 as on the fader.
        const double scaled = std::trunc(x * 167117);
        // Rounds in 16.16 fixed point: 50 gives 8355850, plus 32768 and divided by 65536 that is
        // just over 128; 100 gives 255.
        level = std::floor((scaled + 32768) / 65536);
      }
      break;
    case EqLevelUnit::kRaw:
      level = std::trunc(x);
      break;
  }
  if (!(level > 0)) return 0;  // negative or not a number
  // The limit is applied while the value is still a double, because converting one beyond the
  // uint32_t range is undefined.
  return static_cast<uint32_t>(std::min<double>(level, MaxLevel(channel_count)));
}

// The way back from EqLevelFromEntry. Narrow percentages are whole numbers, so it is not exact:
// 127 and 128 both show 50, and entering 50 gives 128.
double EqLevelShown(uint32_t level, EqLevelUnit unit, uint32_t channel_count) {
  const bool wide = channel_count >= 2;
  switch (unit) {
    case EqLevelUnit::kCoarseFine:
      return wide ? level / 256.0 : level;
    case EqLevelUnit::kPercent:
      return wide ? level * 100.0 / 65535 : static_cast<double>((uint64_t{level} * 25700 + 32768) >> 16);
    case EqLevelUnit::kRaw:
      break;
  }
  return level;
}

uint32_t EqRelativeLevel(int64_t own, int64_t delta, uint32_t channel_count) {
  return static_cast<uint32_t>(std::clamp<int64_t>(own + delta, 0, MaxLevel(channel_count)));
}

// ---- Gang edits

std::vector<SEqGangCell> EqGangTargets(std::array<int32_t, 2> edited, int32_t control,
                                       std::span<const std::array<int32_t, 2>> selection,
                                       int32_t mode, int32_t columns, int32_t controls) {
  std::vector<SEqGangCell> targets;
  // Modes below 4 are relative, and the remainder by 4 picks the reach: mode 5 is absolute with
  // reach 1. The reach counts only when the edited cell lies outside the selection; inside it, the
  // selected cells follow instead, for the same control.
  const bool relative = mode < 4;
  const bool in_selection = std::find(selection.begin(), selection.end(), edited) != selection.end();
  if (!in_selection) {
    // The remainder of a negative mode is negative in C++, so it is brought back into 0 to 3: -1
    // becomes 3. Reach 1 takes all columns of the edited row for one control, reach 2 does so for
    // every control, and 0 and 3 add nothing.
    const int32_t reach = ((mode % 4) + 4) % 4;
    const int32_t first_control = reach == 2 ? 0 : control;
    const int32_t end_control = reach == 2 ? controls : control + 1;
    if (reach == 1 || reach == 2) {
      for (int32_t k = first_control; k < end_control; ++k) {
        for (int32_t column = 0; column < columns; ++column) {
          if (column == edited[0] && k == control) continue;
          targets.push_back({column, edited[1], k, relative});
        }
      }
    }
  } else {
    for (const auto& cell : selection) {
      if (cell != edited) targets.push_back({cell[0], cell[1], control, relative});
    }
  }
  // The edited cell was skipped above, so it appears exactly once, last, and takes its value
  // absolutely even in a relative mode.
  targets.push_back({edited[0], edited[1], control, false});
  return targets;
}

// ---- Scenes

std::optional<std::array<uint8_t, 3>> EqSceneMarkColor(uint32_t mark) {
  static constexpr std::array<std::array<uint8_t, 3>, 6> kMarks = {{
      {0, 0, 0},        // none
      {255, 0, 0},      // red
      {0, 255, 0},      // green
      {0, 0, 255},      // blue
      {255, 255, 0},    // yellow
      {128, 128, 128},  // grey, and every mark above
  }};
  if (mark == 0) return std::nullopt;
  return kMarks[std::min<uint32_t>(mark, 5)];
}

std::vector<uint8_t> WriteSceneClip(const CEqScnSet& set, std::span<const size_t> scenes,
                                    std::string_view module_name) {
  LGrowBuffer<uint8_t> buffer;
  uint64_t length = 0;
  {
    LMemStrm stream(buffer);
    for (const size_t index : scenes) {
      // Scene chunks follow one another without an enclosing list, unlike steps; an index without
      // a scene is skipped.
      if (const CEqScene* scene = set.Scene(index)) WriteSceneChunk(stream, module_name, set.ChannelMap(), *scene);
    }
    if (stream.Error() != 0) return {};
    length = stream.Length();
  }
  return Bytes(buffer, length);
}

std::optional<std::vector<CEqSceneImport>> ReadSceneClip(std::span<const uint8_t> bytes) {
  const auto offsets = ChunkOffsets(bytes);
  if (!offsets) return std::nullopt;
  std::vector<CEqSceneImport> scenes;
  for (size_t n = 0; n < offsets->size(); ++n) {
    const size_t start = (*offsets)[n];
    // Each chunk gets a stream of its own, pad byte included, so reading one scene cannot run into
    // the next.
    const size_t end = n + 1 < offsets->size() ? (*offsets)[n + 1] : bytes.size();
    LMemStrm stream(bytes.subspan(start, end - start));
    CEqSceneImport scene;
    if (!ReadSceneChunk(stream, scene)) break;
    scenes.push_back(std::move(scene));
  }
  return scenes;
}

std::vector<size_t> InsertSceneClip(CEqScnSet& set, LHandler* undo, size_t row,
                                    std::span<const CEqSceneImport> scenes) {
  std::vector<size_t> rows;
  // A row past the end appends: row 9 in a set of four scenes starts at 4.
  size_t at = std::min(row, set.SceneCount());
  for (const CEqSceneImport& import : scenes) {
    std::unique_ptr<CEqScene> scene = set.NewScene();
    if (!scene) break;
    ApplySceneImport(import, set.ChannelMap(), *scene);
    const int32_t used = set.InsertScene(undo, at, std::move(scene));
    if (used < 0) break;
    rows.push_back(static_cast<size_t>(used));
    // Continues from the row InsertScene reported rather than the one asked for, which keeps the
    // clip's order. If a later scene fails, those already inserted stay.
    at = static_cast<size_t>(used) + 1;
  }
  return rows;
}

std::vector<size_t> ReplaceSceneLfos(CEqScnSet& set, LHandler* undo, size_t row,
                                     std::span<const CEqSceneImport> scenes,
                                     std::string_view module_name) {
  std::vector<size_t> rows;
  for (size_t i = 0; i < scenes.size() && row + i < set.SceneCount(); ++i) {
    const CEqSceneImport& import = scenes[i];
    // Recorded before the checks, so the result also names rows whose LFOs are left alone because
    // the module or the control count differs.
    rows.push_back(row + i);
    if (import.equipment_id.View() != module_name || import.channels.size() != set.ControlCount()) continue;
    std::unique_ptr<CEqScene> fresh = set.NewScene();
    if (!fresh) continue;
    // The import is applied to a scratch scene that never enters the set; it only lays the tracks
    // out by this set's channel map, so that their LFOs can be copied by unit and control.
    ApplySceneImport(import, set.ChannelMap(), *fresh);
    for (size_t k = 0; k < set.ControlCount(); ++k) {
      for (size_t u = 0; u < set.InstrumentCount() && u < fresh->UnitCount(); ++u) {
        if (const CEqParamTrack* track = fresh->Track(u, k)) set.SetLfo(undo, row + i, u, k, track->Lfo().Value());
      }
    }
  }
  return rows;
}

// The target row once the selected rows are taken out: row 5 with 1, 3 and 7 selected becomes 3,
// as only rows above it shift it.
size_t EqMoveDropRow(size_t row, std::span<const size_t> selected_rows) {
  const auto above = std::count_if(selected_rows.begin(), selected_rows.end(), [row](size_t r) { return r < row; });
  return row - static_cast<size_t>(above);
}

int32_t EqSceneScrollRow(int32_t next, int32_t previous, int32_t first_visible, int32_t visible_rows,
                         int32_t rows) {
  int32_t keep = 2;  // where a row comes to stand when the old one was out of view
  const int32_t shown = previous - first_visible;
  if (previous >= 0 && shown >= 0 && shown < visible_rows) {
    keep = shown;
    if (previous > next && shown >= 3) keep = shown - 1;
    else if (previous < next && shown <= 1) keep = shown + 1;
  }
  // The inner max keeps the upper bound from going negative when all rows fit, which std::clamp
  // requires; the result is then 0.
  return std::clamp(next - keep, 0, std::max(rows - visible_rows, 0));
}

// ---- Effects

std::array<uint8_t, kEqFxDragSize> SEqFxDrag::Encode() const noexcept {
  std::array<uint8_t, kEqFxDragSize> bytes{};
  // Decode reads the same big-endian layout: process at 0, window at 8, row at 16. It ignores
  // bytes beyond the expected size.
  PutBigU64(&bytes[0], process);
  PutBigU64(&bytes[8], window);
  PutBigU32(&bytes[16], row);
  return bytes;
}

std::optional<SEqFxDrag> SEqFxDrag::Decode(std::span<const uint8_t> bytes) noexcept {
  if (bytes.size() < kEqFxDragSize) return std::nullopt;
  return SEqFxDrag{GetBigU64(&bytes[0]), GetBigU64(&bytes[8]), GetBigU32(&bytes[16])};
}

// Gaps are counted before the row is taken out, so both gaps touching it mean no move. Row 1
// dropped in gap 4 ends at 3; row 4 dropped in gap 1 ends at 1.
std::optional<size_t> EqFxDropRow(size_t source, size_t gap) {
  if (gap == source || gap == source + 1) return std::nullopt;
  return source < gap ? gap - 1 : gap;
}

// On one row a click clears, the first double click toggles, and further ones activate. A single
// click, or a double click on another row, starts over.
CEqFxClicks::Act CEqFxClicks::Click(int32_t row, bool double_click) {
  Act act = Act::kClearCurrent;
  if (double_click && row == m_previous_row) {
    act = m_state == 0 ? Act::kToggle : Act::kActivateCurrent;
    m_state = m_state == 0 ? 1 : 2;
  } else {
    m_state = 0;
  }
  m_previous_row = row;
  return act;
}
