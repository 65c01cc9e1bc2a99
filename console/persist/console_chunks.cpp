/*
 * Turns a console's state, controls, scenes and selection sets into tagged chunks and back.
 * WriteSettings and ReadSettings are two halves of one unlabelled item list: position alone says
 * what a value is, so both must change together. SettingsReader takes one item per call, bounds it
 * and stores it in the controls or the state record, and its bool result lets a chain of calls
 * stop where a short chunk ends. The chunk walk in ReadConsoleChunks goes by tag and calls the
 * host between steps, when the values it needs are in place.
 */
#include "console/persist/console_chunks.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "console/persist/console_controls.h"
#include "console/scenes/scene_set.h"
#include "console/scenes/scene_xfer.h"
#include "console/state/console_state.h"
#include "console/window/console_context.h"
#include "engine/selsets/sel_set_suite.h"
#include "foundation/files/location.h"
#include "foundation/four_cc.h"
#include "foundation/records/chunk_format.h"
#include "foundation/records/rec.h"

namespace {

constexpr uint32_t kTagModes = FourCC("EXCL");
constexpr uint32_t kTagMainLevels = FourCC("FDRP");
constexpr uint32_t kTagSubLevels = FourCC("FDRS");
constexpr uint32_t kTagSettings = FourCC("CNSL");
// Needed by the reader alone: the type word that tells a whole scene-set record from a plain scene
// body under the same class tag.
constexpr uint32_t kTypeSceneSet = FourCC("CSNS");
constexpr uint8_t kMaxSeparateFade = 2;

uint16_t StateItem(const CCslState& state, uint8_t field) { return state.Root()->GetU8(field); }
// Keeps the low 16 bits. The two fields written this way are bounded on reading to 0..0xFFFF and
// 1..512, so both fit; 65536 would come out as 0.
uint16_t StateI32Item(const CCslState& state, uint8_t field) {
  return static_cast<uint16_t>(state.Root()->GetI32(field));
}

void PutFlag(LChunkWriter& out, bool flag) { out.PutU16(flag ? 1 : 0); }

// The 'CNSL' items in their order; reading stops at the first one missing.
class SettingsReader {
 public:
  SettingsReader(LChunkReader& chunk, CCslState& state) : m_chunk(chunk), m_state(state) {}

  bool Number(uint32_t& value) { return m_chunk.GetU16(value); }
  // Clamps, so a stored 300 becomes 256. Like the other readers here, it leaves the target as it
  // was when the item is absent.
  bool Slider(uint32_t& value) {
    uint32_t read = 0;
    if (!m_chunk.GetU16(read)) return false;
    value = std::min(read, kCslSliderMax);
    return true;
  }
  // A value past `max` takes `fallback`.
  bool Bounded(uint32_t& value, uint32_t max, uint32_t fallback) {
    // Replaces instead of clamping, for values that are choices and not amounts: a master type of
    // 5 becomes 0, not the highest type.
    uint32_t read = 0;
    if (!m_chunk.GetU16(read)) return false;
    value = read <= max ? read : fallback;
    return true;
  }
  bool Flag(bool& flag) {
    uint32_t read = 0;
    if (!m_chunk.GetU16(read)) return false;
    flag = read != 0;
    return true;
  }
  bool Time(float& seconds) { return m_chunk.GetF32(seconds); }
  // A slot of 600 becomes 0, no assignment; clamping would tie the control to slot 512 instead.
  bool Slot(uint32_t& slot) { return Bounded(slot, kCslSlotMax, 0); }
  // A state field of one byte.
  bool StateByte(uint8_t field, uint32_t max = 255) {
    // Takes the low byte first and applies the limit after: with a limit of 2, 0x0103 gives 3 and
    // then 2, while 0x0100 gives 0.
    uint32_t read = 0;
    if (!m_chunk.GetU16(read)) return false;
    LRecRef(m_state.Root()).SetU8(nullptr, field, static_cast<uint8_t>(std::min(read & 0xFF, max)));
    return true;
  }
  bool StateI32(uint8_t field, uint32_t min, uint32_t max) {
    uint32_t read = 0;
    if (!m_chunk.GetU16(read)) return false;
    // The item is unsigned, so the clamp sees no negative numbers. A channel count of 0 becomes 1,
    // and 600 becomes 512.
    LRecRef(m_state.Root()).SetI32(nullptr, field, static_cast<int32_t>(std::clamp(read, min, max)));
    return true;
  }
  // The item holds 1 - snmd.
  bool SceneDisplay() {
    uint32_t read = 0;
    if (!m_chunk.GetU16(read)) return false;
    // Undoes the writer's subtraction: display 1 is stored as 0 and read as 1, display 0 is stored
    // as 1 and read as 0. Any other stored number gives 0.
    LRecRef(m_state.Root()).SetU8(nullptr, kCslSceneDisplay, read == 0 ? 1 : 0);
    return true;
  }
  bool Text(LStr& text) { return m_chunk.GetLegacyText(text); }

 private:
  LChunkReader& m_chunk;
  CCslState& m_state;
};

bool IsFile(const LStr& location) {
  const auto path = LocationToPath(location);
  struct stat info {};
  // The path is tested first because it may be empty. stat follows symbolic links, so a link to a
  // regular file counts, and a directory does not.
  return path && stat(path->c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The stored location when it names a file; else its file name beside the
// document; else none.
LStr ResolveSceneFile(const LStr& text, const LStr& document) {
  if (text.IsEmpty()) return {};
  LStr stored;
  // The last argument aside, the parse must succeed before the file test, since `stored` is filled
  // by it.
  if (FileSpecFromURLText(text.View(), stored, false) && IsFile(stored)) return stored;
  const std::string name = URLLastSegment(text.View());
  if (name.empty() || document.IsEmpty()) return {};
  // Resolving changes its first argument, so it works on a copy and the document's own location
  // stays intact. The name goes in escaped, to be taken as one path segment.
  LStr beside = document;
  ResolveRelativePath(beside, EscapeURLSegmentStr(name));
  return IsFile(beside) ? beside : LStr();
}

// The order of these calls is the format. A new item can go only at the end, with its read at the
// end of ReadSettings; one put in between would shift every later value in existing documents.
void WriteSettings(LChunkWriter& out, const CCslState& state, const SCslControls& c) {
  out.PutU16(static_cast<uint16_t>(c.master_slider));
  PutFlag(out, c.bypass);
  PutFlag(out, c.simple);
  out.PutU16(static_cast<uint16_t>(1 - StateItem(state, kCslSceneDisplay)));
  PutFlag(out, c.auto_load);
  PutFlag(out, c.scene_time);
  PutFlag(out, c.auto_fade);
  out.PutU16(static_cast<uint16_t>(c.xfade_slider));
  for (const float seconds : {c.up_delay, c.up_fade, c.down_delay, c.down_fade}) out.PutF32(seconds);
  PutFlag(out, c.link);
  PutFlag(out, c.scene_mix);
  out.PutU16(StateI32Item(state, kCslSliderHeight));
  out.PutU16(StateItem(state, kCslShowValues));
  out.PutU16(StateItem(state, kCslShowPercent));
  // ReadSettings consumes this item into a throwaway variable. Without it, the next item would be
  // read as the reserved one and all that follow would be off by one.
  out.PutU16(0);  // reserved
  out.PutU16(StateItem(state, kCslShowNames));
  out.PutU16(StateItem(state, kCslSingleView));
  PutFlag(out, c.number_mode);
  PutFlag(out, c.relative_edit);
  out.PutU16(StateItem(state, kCslShowSliders));
  PutFlag(out, c.auto_step);
  out.PutU16(static_cast<uint16_t>(c.master_type));
  PutFlag(out, c.dual_crossfader);
  out.PutU16(static_cast<uint16_t>(c.sub_xfade_slider));
  for (const uint32_t slot : {c.master_slot, c.main_xfade_slot, c.sub_xfade_slot, c.scene_mix_slot}) {
    out.PutU16(static_cast<uint16_t>(slot));
  }
  PutFlag(out, c.command_input_shown);
  // The one item of variable length; those after it can be found only by reading through its end.
  out.PutText(FileSpecToURLText(c.scene_file).View());
  out.PutU16(StateItem(state, kCslShowMeters));
  out.PutU16(StateItem(state, kCslSeparateFade));
  out.PutU16(StateItem(state, kCslUseWait));
  out.PutF32(c.wait);
  out.PutU16(static_cast<uint16_t>(c.automatic_slot));
  PutFlag(out, c.automatic_toggle);
  out.PutU16(StateI32Item(state, kCslChannelCount));
  out.PutU16(StateItem(state, kCslAllModes));
}

void ReadSettings(LChunkReader& chunk, CCslState& state, SCslControls& c, const LStr& document) {
  // The && chains below are what keeps the order: evaluation runs left to right and ends at the
  // first failed read, so later targets keep their present values.
  SettingsReader in(chunk, state);
  uint32_t reserved = 0;
  LStr scene_file;
  // Each item only when all before it were there: an older, shorter chunk
  // sets its leading items.
  const bool to_text =
      in.Slider(c.master_slider) && in.Flag(c.bypass) && in.Flag(c.simple) && in.SceneDisplay() &&
      in.Flag(c.auto_load) && in.Flag(c.scene_time) && in.Flag(c.auto_fade) && in.Slider(c.xfade_slider) &&
      in.Time(c.up_delay) && in.Time(c.up_fade) && in.Time(c.down_delay) && in.Time(c.down_fade) &&
      in.Flag(c.link) && in.Flag(c.scene_mix) && in.StateI32(kCslSliderHeight, 0, 0xFFFF) &&
      in.StateByte(kCslShowValues) && in.StateByte(kCslShowPercent) && in.Number(reserved) &&
      in.StateByte(kCslShowNames) && in.StateByte(kCslSingleView) && in.Flag(c.number_mode) &&
      in.Flag(c.relative_edit) && in.StateByte(kCslShowSliders) && in.Flag(c.auto_step) &&
      in.Bounded(c.master_type, kCslMasterTypeMax, 0) && in.Flag(c.dual_crossfader) && in.Slider(c.sub_xfade_slider) &&
      in.Slot(c.master_slot) && in.Slot(c.main_xfade_slot) && in.Slot(c.sub_xfade_slot) &&
      in.Slot(c.scene_mix_slot) && in.Flag(c.command_input_shown) && in.Text(scene_file);
  // A chunk that ends before or inside the text leaves c.scene_file as it was. A text that is
  // present but empty goes on and clears it.
  if (!to_text) return;
  c.scene_file = ResolveSceneFile(scene_file, document);
  (void)(in.StateByte(kCslShowMeters) && in.StateByte(kCslSeparateFade, kMaxSeparateFade) &&
         in.StateByte(kCslUseWait) && in.Time(c.wait) && in.Slot(c.automatic_slot) && in.Flag(c.automatic_toggle) &&
         in.StateI32(kCslChannelCount, 1, kConsoleChannels) && in.StateByte(kCslAllModes));
}

}  // namespace

void WriteConsoleChunks(LChunkWriter& parent, const CConsoleContext& context, const SCslControls& controls,
                        CPlomSelSetSuit* sels) {
  const CCslState& state = *context.state;
  {
    // The braces matter: each chunk's writer is destroyed before the next one is opened on the
    // same parent.
    LChunkWriter modes(parent, kTagModes);
    for (uint32_t c = 0; c < kConsoleChannels; ++c) modes.PutU8(state.GetChannelMode(c));
  }
  for (const uint32_t group : {0u, 1u}) {
    LChunkWriter levels(parent, group == 0 ? kTagMainLevels : kTagSubLevels);
    for (uint32_t c = 0; c < kConsoleChannels; ++c) levels.PutU16(state.GetGroupLevel(group, c));
  }
  {
    LChunkWriter settings(parent, kTagSettings);
    WriteSettings(settings, state, controls);
  }
  // Mode 0 stores scenes and selection sets as separate chunks. The other modes store the scene
  // set's record in one piece, and `sels` is not consulted.
  if (StateItem(state, kCslSeparateFade) == 0) {
    {
      LChunkWriter scenes(parent, kSceneClass);
      // ReadConsoleChunks reads this word before the body and passes it on to
      // CSceneXfer::ReadChunk, so it must come first.
      scenes.PutU32(kSceneDocType);
      CSceneXfer::WriteChunk(scenes, *context.scenes);
    }
    LChunkWriter sets(parent, kTagSelSets);
    if (sels) sels->WriteChunk(sets);
  } else {
    LRec::WriteChunk(parent, context.scenes->Root());
  }
}

void ReadConsoleChunks(LChunkReader& parent, const CConsoleContext& context, SCslControls& controls,
                       CPlomSelSetSuit* sels, CConsoleChunkHost& host, const LStr& document) {
  CCslState& state = *context.state;
  for (;;) {
    // Each turn opens the next chunk inside the parent, and a tag of 0 ends the walk. The reader
    // lives for one turn, so a branch may leave bytes unread.
    LChunkReader chunk(parent);
    const uint32_t tag = chunk.Tag();
    if (tag == 0) break;
    if (tag == kTagModes) {
      uint32_t mode = 0;
      // The channel is tested before the read, so no 513th byte is fetched. When the chunk runs
      // out, the remaining channels keep their modes.
      for (uint32_t c = 0; c < kConsoleChannels && chunk.GetU8(mode); ++c) {
        state.SetChannelMode(nullptr, c, static_cast<uint8_t>(mode));
      }
    } else if (tag == kTagMainLevels || tag == kTagSubLevels) {
      const uint32_t group = tag == kTagMainLevels ? 0 : 1;
      uint32_t level = 0;
      for (uint32_t c = 0; c < kConsoleChannels && chunk.GetU16(level); ++c) {
        // Levels take 16 bits in the chunk but one byte in the state; the high byte is dropped, so
        // 0x01FF gives 255 and 256 gives 0.
        state.SetGroupLevel(nullptr, group, c, static_cast<uint8_t>(level & 0xFF));
      }
    } else if (tag == kTagSettings) {
      ReadSettings(chunk, state, controls, document);
      // Called inside the walk, once the controls are filled. In the order WriteConsoleChunks
      // uses, the stored scenes come later, so they are read after whatever the host does here.
      host.AfterSettings();
    } else if (tag == kSceneClass) {
      uint32_t type = 0;
      // A chunk too short for its type word, or with another type, is passed over and the scene
      // set stays as it is.
      if (chunk.GetU32(type) && (type == kSceneDocType || type == kTypeSceneSet)) {
        CSceneXfer::ReadChunk(chunk, type, *context.scenes);
      }
    } else if (tag == kTagSelSets) {
      if (sels) sels->ReadChunk(chunk);
    } else {
      host.OtherChunk(chunk);
    }
  }
  // Runs once per call, even when the parent held no chunks.
  host.AfterChunks();
}
