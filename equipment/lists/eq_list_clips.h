// What the equipment lists put on the clipboard and into drags, and the
// arithmetic their edits share.
// Items (each an item of one clipboard entry; numbers big-endian unless
// said otherwise):
//   "org.quorvane.eqsteppos"  a 'FORM' chunk of 'ZOZO' 'PSTN' forms
//                             (u16 column, u16 row), one per copied step
//   "org.quorvane.eqstep"     a 'FORM' chunk of 'ZOZO' 'EENV' forms in the
//                             same order (levels of one-channel controls as
//                             (l << 8) | l)
//   'EQSN'  one 'ZOZO' 'ESCN' form per scene: 'EQID' module name, the set's
//           channel list, then the scene body
//   'EQFX'  24 bytes: process identity (8), native window (8), row (u32),
//           4 bytes of zeros; only the list that made it takes it back
// Every reader takes untrusted bytes: a block whose chunks do not end
// exactly at its end is refused whole, before anything is changed.
// Main thread (the scene-set edits); the pure functions on any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "equipment/document/eq_scene_import.h"
#include "equipment/model/eq_step.h"
#include "foundation/four_cc.h"

class CEqScnSet;
class LHandler;

inline constexpr std::string_view kEqStepItem = "org.quorvane.eqstep";
inline constexpr std::string_view kEqStepPosItem = "org.quorvane.eqsteppos";
inline constexpr uint32_t kEqSceneItem = FourCC("EQSN");
inline constexpr uint32_t kEqFxDragItem = FourCC("EQFX");
inline constexpr size_t kEqFxDragSize = 24;

// ---- Steps
// One copied step: where it was (column = instrument, row = step index)
// and its values, the level as the control holds it.
struct SEqStepClip {
  uint16_t column = 0;
  uint16_t row = 0;
  CEqStepValue step;
  bool operator==(const SEqStepClip&) const = default;
};

struct SEqStepClipBytes {
  std::vector<uint8_t> positions;  // the "eqsteppos" item
  std::vector<uint8_t> steps;      // the "eqstep" item
};
// `channel_count` below 2: one-channel levels (widened as they are written).
SEqStepClipBytes WriteStepClip(std::span<const SEqStepClip> cells, uint32_t channel_count);
// Pairs the positions with the steps in order, stopping at the first
// position without a step. Nothing when either block is malformed.
std::optional<std::vector<SEqStepClip>> ReadStepClip(std::span<const uint8_t> positions,
                                                     std::span<const uint8_t> steps,
                                                     uint32_t channel_count);
// Moves the copied cells so that their top-left corner (smallest column,
// smallest row) lands on `origin`; (0, 0) without one. Cells that would
// land left of or above 0 are dropped.
std::vector<SEqStepClip> PlaceStepClip(std::span<const SEqStepClip> cells,
                                       std::optional<std::array<int32_t, 2>> origin);

// ---- Levels
// How the step grid shows levels.
enum class EqLevelUnit : uint32_t { kRaw = 0, kPercent = 1, kCoarseFine = 2 };
// The level an entry of `x` in `unit` gives on a control of `channel_count`
// channels, held within the control's range.
uint32_t EqLevelFromEntry(double x, EqLevelUnit unit, uint32_t channel_count);
// What a cell shows for a level.
double EqLevelShown(uint32_t level, EqLevelUnit unit, uint32_t channel_count);
// own + delta, held within 0..255 (one channel) or 0..65535.
uint32_t EqRelativeLevel(int64_t own, int64_t delta, uint32_t channel_count);

// ---- Gang edits
// Gang modes: 0 relative to the selection, 1 relative along the row of the
// shown control, 2 relative along the row of every control; 4, 5, 6 the
// same, absolute. A mode below 4 is relative.
struct SEqGangCell {
  int32_t column = 0;
  int32_t row = 0;
  int32_t control = 0;
  bool relative = false;
  bool operator==(const SEqGangCell&) const = default;
};
// The cells one edit of `edited` (in control `control`) reaches, the edited
// cell last and always absolute.
std::vector<SEqGangCell> EqGangTargets(std::array<int32_t, 2> edited, int32_t control,
                                       std::span<const std::array<int32_t, 2>> selection,
                                       int32_t mode, int32_t columns, int32_t controls);

// ---- Scenes
// The mark colour of a scene's mark word (above 5 counts as 5); nothing for
// mark 0 (no swatch).
std::optional<std::array<uint8_t, 3>> EqSceneMarkColor(uint32_t mark);
// The 'EQSN' item of these scenes of the set, under `module_name`.
std::vector<uint8_t> WriteSceneClip(const CEqScnSet& set, std::span<const size_t> scenes,
                                    std::string_view module_name);
// The scenes of an 'EQSN' item; nothing when it is malformed. Chunks other
// than 'ESCN' forms end the list.
std::optional<std::vector<CEqSceneImport>> ReadSceneClip(std::span<const uint8_t> bytes);
// Inserts the scenes at `row`, `row` + 1, ... until one fails; the rows
// inserted.
std::vector<size_t> InsertSceneClip(CEqScnSet& set, LHandler* undo, size_t row,
                                    std::span<const CEqSceneImport> scenes);
// Replace drop: scene i's LFOs go into scene row + i while that exists, for
// scenes of this module name and control count. The rows reached (the
// target rows, whether written or not).
std::vector<size_t> ReplaceSceneLfos(CEqScnSet& set, LHandler* undo, size_t row,
                                     std::span<const CEqSceneImport> scenes,
                                     std::string_view module_name);
// Where a move inside one list inserts the dropped rows once the selected
// rows above `row` are gone.
size_t EqMoveDropRow(size_t row, std::span<const size_t> selected_rows);
// The first visible row after selecting row `next`, given the previous
// selection `previous` (-1 none), the first visible row, the number of
// fully visible rows and the row count.
int32_t EqSceneScrollRow(int32_t next, int32_t previous, int32_t first_visible,
                         int32_t visible_rows, int32_t rows);

// ---- Effects
struct SEqFxDrag {
  uint64_t process = 0;
  uint64_t window = 0;
  uint32_t row = 0;
  std::array<uint8_t, kEqFxDragSize> Encode() const noexcept;
  // Nothing for fewer than kEqFxDragSize bytes.
  static std::optional<SEqFxDrag> Decode(std::span<const uint8_t> bytes) noexcept;
};
// A drop of row `source` at gap `gap`: the row selected afterwards, or
// nothing when the row would stay where it is.
std::optional<size_t> EqFxDropRow(size_t source, size_t gap);

// What the clicks on the effect list do: a double click on the row of the
// previous click toggles the effect (first), then keeps it on and makes it
// the current effect; any other click clears the current effect.
class CEqFxClicks {
 public:
  enum class Act { kClearCurrent, kToggle, kActivateCurrent };
  Act Click(int32_t row, bool double_click);

 private:
  int32_t m_previous_row = -1;
  uint8_t m_state = 0;
};
