// The small chunk forms of equipment data, shared by the document, the scene
// and effect clipboards, the undo snapshots and the step and LFO clipboards.
// Every form is a 'ZOZO' chunk whose data starts with a u32 form type;
// numbers are big-endian, floats IEEE single:
//   'EENV' f32 delay s, f32 fade s, u16 level      (one envelope step)
//   'ELFO' f32 delay, f32 transition, f32 frequency,
//          u16 phase, u16 depth, u16 symmetry, u16 form   (one LFO)
//   'PSTN' u16 unit, u16 step                      (where a copied step was)
//   'ESXT' { 'FXPR' f32 per value }                (one effect's values)
// and two plain chunks of the document and the scene forms:
//   'PRCH' u8 per control channel, or 'PRCW' u16 per channel when one is 256
//          or above (the channels a scene's tracks belong to)
//   'TURN' the base-level frame: start code, then the slots (1..513 bytes)
// Levels are always stored 16 bits wide: a step of a one-channel control
// (0..255) is written as level x 257, and narrowed back by taking the high
// byte. Delay and fade go out as seconds and come back as tenths, rounded
// half away from zero and kept within 0..9999. LFO fields are clamped as
// they are read, and fields missing at the end of a form keep the defaults.
// Readers stay inside their chunk and leave their out values untouched when
// the chunk is not the form they read. Lists grow with the values actually
// read, never with the length a chunk claims (a cut file may claim 4 GiB).
// Any thread; one thread per stream.
#pragma once

#include <cstdint>
#include <vector>

#include "equipment/model/eq_lfo.h"
#include "equipment/model/eq_step.h"
#include "foundation/four_cc.h"

class CDmxFrame;
class CEqCtlChannelMap;
class LChunkReader;
class LChunkWriter;
class LStrm;

inline constexpr uint32_t kEqTagForm = FourCC("ZOZO");
inline constexpr uint32_t kEqTagList = FourCC("LIST");
inline constexpr uint32_t kEqStepForm = FourCC("EENV");
inline constexpr uint32_t kEqLfoForm = FourCC("ELFO");
inline constexpr uint32_t kEqStepPosForm = FourCC("PSTN");
inline constexpr uint32_t kEqEffectValuesForm = FourCC("ESXT");
inline constexpr uint32_t kEqTagEffectValues = FourCC("FXPR");
inline constexpr uint32_t kEqTagChannels8 = FourCC("PRCH");
inline constexpr uint32_t kEqTagChannels16 = FourCC("PRCW");
inline constexpr uint32_t kEqTagFrame = FourCC("TURN");

// The stored 16-bit level of a step of a control of `channel_count` channels.
constexpr uint16_t WidenStepLevel(uint16_t level, uint32_t channel_count) noexcept {
  return channel_count < 2 ? static_cast<uint16_t>(((level & 0xFF) << 8) | (level & 0xFF)) : level;
}
// The level of such a step from its stored 16-bit form.
constexpr uint16_t NarrowStepLevel(uint16_t stored, uint32_t channel_count) noexcept {
  return channel_count < 2 ? static_cast<uint16_t>(stored >> 8) : stored;
}

// ---- 'EENV' ----
void WriteStepChunk(LChunkWriter& parent, const CEqStepValue& step, uint32_t channel_count);
void WriteStepChunk(LStrm& stream, const CEqStepValue& step, uint32_t channel_count);
// The next 'EENV' form of the level `parent` reads, skipping other chunks;
// false at the end of the level. The level comes as stored (16 bits); the
// fields a short form lacks keep the values `step` holds.
bool ReadStepChunk(LChunkReader& parent, CEqStepValue& step);
// The fields of an 'EENV' form whose type code has been read.
void ReadStepFields(LChunkReader& form, CEqStepValue& step);

// ---- 'ELFO' ----
void WriteLfoChunk(LChunkWriter& parent, const CEqLfoValue& lfo);
void WriteLfoChunk(LStrm& stream, const CEqLfoValue& lfo);
// The chunk at the stream position, or the next chunk inside `parent`;
// false (lfo untouched) when it is not an 'ELFO' form.
bool ReadLfoChunk(LStrm& stream, CEqLfoValue& lfo);
bool ReadLfoChunk(LChunkReader& parent, CEqLfoValue& lfo);
// The clamped fields of an 'ELFO' form whose type code has been read, the
// missing ones at their defaults.
CEqLfoValue ReadLfoFields(LChunkReader& form);

// ---- 'PSTN' ----
void WriteStepPos(LChunkWriter& parent, uint16_t unit, uint16_t step);
void WriteStepPos(LStrm& stream, uint16_t unit, uint16_t step);
// The next whole 'PSTN' form of the level, skipping other chunks and short
// forms: the unit in the low half, the step in the high half. False at the
// end of the level.
bool ReadStepPos(LChunkReader& parent, uint64_t& position);

// ---- 'ESXT' ----
void WriteEffectValues(LChunkWriter& parent, const std::vector<float>& values);
void WriteEffectValues(LStrm& stream, const std::vector<float>& values);
// The chunk at the stream position or the next one inside `parent`: its
// 'FXPR' floats, in order. False (values untouched) when it is no 'ESXT'.
bool ReadEffectValues(LStrm& stream, std::vector<float>& values);
bool ReadEffectValues(LChunkReader& parent, std::vector<float>& values);
// The floats of an 'ESXT' form whose type code has been read.
std::vector<float> ReadEffectValueFields(LChunkReader& form);

// ---- 'PRCH' / 'PRCW' ----
// 'PRCH' when every entry's channel is below 256 (an empty map too).
void WriteChannelList(LChunkWriter& parent, const CEqCtlChannelMap& map);
// A 'PRCH' or 'PRCW' chunk's channels (whole entries only); false for
// another tag.
bool ReadChannelList(LChunkReader& chunk, std::vector<uint16_t>& channels);

// ---- 'TURN' ----
void WriteFrameChunk(LChunkWriter& parent, const CDmxFrame& frame);
// The start code is read and not kept (the frame keeps its own); each
// further byte i sets slot i and makes the length i + 1 up to 513, bytes
// beyond are dropped. False (frame untouched) for an empty chunk.
bool ReadFrameChunk(LChunkReader& chunk, CDmxFrame& frame);
