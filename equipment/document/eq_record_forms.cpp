/*
 * Writes and reads the small chunk forms that hold steps, LFOs, step positions, effect values,
 * channel lists and DMX frames. For the typed forms a Put helper fills an open chunk, and a pair
 * of overloads opens that chunk on a stream or inside a parent, so both places get the same
 * layout. Reading mostly mirrors this: the type code is consumed first, then a field reader takes
 * the values in stored order. Channel lists and frames are plain chunks, recognised by their tag
 * alone.
 */
#include "equipment/document/eq_record_forms.h"

#include <algorithm>
#include <array>
#include <utility>

#include "engine/dmx/dmx_frame.h"
#include "equipment/definitions/eq_ctl_channel_map.h"
#include "foundation/records/chunk_format.h"

namespace {

// Steps count delay and fade in tenths: a delay of 25 goes out as 2.5 s.
constexpr float kTenth = 0.1f;

// A form's type code read from the start of its data.
bool IsForm(LChunkReader& chunk, uint32_t type) {
  // Consumes the type code, so on success the reader stands at the first field. A chunk can be
  // tested once this way; a second call would compare the bytes after the code.
  uint32_t code = 0;
  return chunk.Tag() == kEqTagForm && chunk.GetU32(code) && code == type;
}

// Seconds in a file: zero for anything not above zero, NaN included.
float NonNegative(float value) { return value > 0.0f ? value : 0.0f; }

void PutStep(LChunkWriter& form, const CEqStepValue& step, uint32_t channel_count) {
  form.PutU32(kEqStepForm);
  form.PutF32(static_cast<float>(step.delay) * kTenth);
  form.PutF32(static_cast<float>(step.fade) * kTenth);
  // For a one-channel control level 200 becomes (200 << 8) | 200 = 51400, whose high byte gives
  // 200 back. With two or more channels the level goes out unchanged.
  form.PutU16(WidenStepLevel(step.level, channel_count));
}

void PutLfo(LChunkWriter& form, const CEqLfoValue& lfo) {
  form.PutU32(kEqLfoForm);
  form.PutF32(lfo.delay);
  form.PutF32(lfo.transition);
  form.PutF32(lfo.frequency);
  form.PutU16(lfo.phase);
  form.PutU16(lfo.depth);
  form.PutU16(lfo.symmetry);
  form.PutU16(lfo.form);
}

void PutStepPos(LChunkWriter& form, uint16_t unit, uint16_t step) {
  form.PutU32(kEqStepPosForm);
  form.PutU16(unit);
  form.PutU16(step);
}

void PutEffectValues(LChunkWriter& form, const std::vector<float>& values) {
  form.PutU32(kEqEffectValuesForm);
  // The inner chunk's writer goes out of scope at the end of this function, before the form around
  // it, which the caller owns.
  LChunkWriter floats(form, kEqTagEffectValues);
  for (const float value : values) floats.PutF32(value);
}

}  // namespace

// ---- 'EENV' ----

void WriteStepChunk(LChunkWriter& parent, const CEqStepValue& step, uint32_t channel_count) {
  LChunkWriter form(parent, kEqTagForm);
  PutStep(form, step, channel_count);
}

void WriteStepChunk(LStrm& stream, const CEqStepValue& step, uint32_t channel_count) {
  LChunkWriter form(stream, kEqTagForm);
  PutStep(form, step, channel_count);
}

void ReadStepFields(LChunkReader& form, CEqStepValue& step) {
  // Each field is stored as soon as it is read, so a form cut after the delay changes the delay
  // and leaves fade and level as the caller preset them.
  float seconds = 0.0f;
  if (!form.GetF32(seconds)) return;
  step.delay = CEqStep::TenthsFromSeconds(seconds);
  if (!form.GetF32(seconds)) return;
  step.fade = CEqStep::TenthsFromSeconds(seconds);
  uint32_t level = 0;
  // The level stays in its stored 16 bits, because the channel count needed to narrow it is not
  // known here.
  if (form.GetU16(level)) step.level = static_cast<uint16_t>(level);
}

bool ReadStepChunk(LChunkReader& parent, CEqStepValue& step) {
  for (;;) {
    LChunkReader chunk(parent);
    if (chunk.Tag() == 0) return false;
    // Other chunks are passed over, so steps are found among unknown data; a tag of 0 ends the
    // search.
    if (!IsForm(chunk, kEqStepForm)) continue;
    ReadStepFields(chunk, step);
    return true;
  }
}

// ---- 'ELFO' ----

void WriteLfoChunk(LChunkWriter& parent, const CEqLfoValue& lfo) {
  LChunkWriter form(parent, kEqTagForm);
  PutLfo(form, lfo);
}

void WriteLfoChunk(LStrm& stream, const CEqLfoValue& lfo) {
  LChunkWriter form(stream, kEqTagForm);
  PutLfo(form, lfo);
}

CEqLfoValue ReadLfoFields(LChunkReader& form) {
  CEqLfoValue lfo;
  float seconds = 0.0f;
  // A missing field returns what has been gathered so far, the rest still at the defaults of
  // CEqLfoValue.
  if (!form.GetF32(seconds)) return lfo;
  lfo.delay = NonNegative(seconds);
  if (!form.GetF32(seconds)) return lfo;
  lfo.transition = NonNegative(seconds);
  if (!form.GetF32(seconds)) return lfo;
  lfo.frequency = NonNegative(seconds);
  int32_t phase = 0;
  if (!form.GetI16(phase)) return lfo;
  // The phase is read as signed, so a stored 0xFFFF counts as -1 and becomes 0 instead of the
  // largest phase.
  lfo.phase = static_cast<uint16_t>(std::clamp<int32_t>(phase, 0, CEqLfo::kMaxPhase));
  uint32_t value = 0;
  // Depth and symmetry were percent bytes widened to 16 bits: the low byte
  // is the value.
  if (!form.GetU16(value)) return lfo;
  // A stored 0x0132 gives 0x32, that is 50; the high byte is ignored, and the cap applies to the
  // low byte alone.
  lfo.depth = std::min<uint8_t>(static_cast<uint8_t>(value & 0xFF), CEqLfo::kMaxPercent);
  if (!form.GetU16(value)) return lfo;
  lfo.symmetry = std::min<uint8_t>(static_cast<uint8_t>(value & 0xFF), CEqLfo::kMaxPercent);
  if (!form.GetU16(value)) return lfo;
  // Unlike depth and symmetry the form is limited as a full 16-bit number, so 256 becomes kMaxForm
  // and not 0.
  lfo.form = static_cast<uint16_t>(std::min<uint32_t>(value, CEqLfo::kMaxForm));
  return lfo;
}

bool ReadLfoChunk(LStrm& stream, CEqLfoValue& lfo) {
  LChunkReader chunk(stream);
  if (!IsForm(chunk, kEqLfoForm)) return false;
  lfo = ReadLfoFields(chunk);
  return true;
}

bool ReadLfoChunk(LChunkReader& parent, CEqLfoValue& lfo) {
  LChunkReader chunk(parent);
  if (!IsForm(chunk, kEqLfoForm)) return false;
  lfo = ReadLfoFields(chunk);
  return true;
}

// ---- 'PSTN' ----

void WriteStepPos(LChunkWriter& parent, uint16_t unit, uint16_t step) {
  LChunkWriter form(parent, kEqTagForm);
  PutStepPos(form, unit, step);
}

void WriteStepPos(LStrm& stream, uint16_t unit, uint16_t step) {
  LChunkWriter form(stream, kEqTagForm);
  PutStepPos(form, unit, step);
}

bool ReadStepPos(LChunkReader& parent, uint64_t& position) {
  for (;;) {
    LChunkReader chunk(parent);
    if (chunk.Tag() == 0) return false;
    if (!IsForm(chunk, kEqStepPosForm)) continue;
    uint32_t unit = 0;
    uint32_t step = 0;
    // A form too short for both numbers is skipped and the search goes on, so `position` is never
    // set from half a pair.
    if (!chunk.GetU16(unit) || !chunk.GetU16(step)) continue;
    // Unit 3 and step 2 pack to 0x0000000200000003, so comparing packed values orders them by step
    // first, then by unit.
    position = (uint64_t{step} << 32) | unit;
    return true;
  }
}

// ---- 'ESXT' ----

void WriteEffectValues(LChunkWriter& parent, const std::vector<float>& values) {
  LChunkWriter form(parent, kEqTagForm);
  PutEffectValues(form, values);
}

void WriteEffectValues(LStrm& stream, const std::vector<float>& values) {
  LChunkWriter form(stream, kEqTagForm);
  PutEffectValues(form, values);
}

std::vector<float> ReadEffectValueFields(LChunkReader& form) {
  std::vector<float> values;
  for (;;) {
    LChunkReader chunk(form);
    if (chunk.Tag() == 0) break;
    // Several value chunks in one form are joined in their order; a rest of fewer than four bytes
    // at the end of one adds nothing.
    if (chunk.Tag() != kEqTagEffectValues) continue;
    float value = 0.0f;
    while (chunk.GetF32(value)) values.push_back(value);
  }
  return values;
}

bool ReadEffectValues(LStrm& stream, std::vector<float>& values) {
  LChunkReader chunk(stream);
  if (!IsForm(chunk, kEqEffectValuesForm)) return false;
  values = ReadEffectValueFields(chunk);
  return true;
}

bool ReadEffectValues(LChunkReader& parent, std::vector<float>& values) {
  LChunkReader chunk(parent);
  if (!IsForm(chunk, kEqEffectValuesForm)) return false;
  values = ReadEffectValueFields(chunk);
  return true;
}

// ---- 'PRCH' / 'PRCW' ----

void WriteChannelList(LChunkWriter& parent, const CEqCtlChannelMap& map) {
  // One channel of 256 or above makes the whole list 16 bits wide, since the reader learns the
  // width from the tag. Channels 1 and 255 take two bytes in all, 1 and 256 take four.
  const bool narrow = std::all_of(map.Entries().begin(), map.Entries().end(),
                                  [](const CEqChannelEntry& entry) { return entry.channel < 256; });
  LChunkWriter list(parent, narrow ? kEqTagChannels8 : kEqTagChannels16);
  for (const CEqChannelEntry& entry : map.Entries()) {
    if (narrow) {
      list.PutU8(static_cast<uint8_t>(entry.channel));
    } else {
      list.PutU16(entry.channel);
    }
  }
}

bool ReadChannelList(LChunkReader& chunk, std::vector<uint16_t>& channels) {
  const bool narrow = chunk.Tag() == kEqTagChannels8;
  if (!narrow && chunk.Tag() != kEqTagChannels16) return false;
  // Gathered apart and moved over at the end, so the old list is replaced as a whole and not added
  // to. A chunk without entries gives an empty list.
  std::vector<uint16_t> read;
  uint32_t channel = 0;
  while (narrow ? chunk.GetU8(channel) : chunk.GetU16(channel)) read.push_back(static_cast<uint16_t>(channel));
  channels = std::move(read);
  return true;
}

// ---- 'TURN' ----

void WriteFrameChunk(LChunkWriter& parent, const CDmxFrame& frame) {
  LChunkWriter chunk(parent, kEqTagFrame);
  // The start code is the first byte of the frame's data and counts in its length, so it goes out
  // with the slots.
  chunk.PutBytes(frame.Data().first(frame.Length()));
}

bool ReadFrameChunk(LChunkReader& chunk, CDmxFrame& frame) {
  uint32_t start_code = 0;
  if (!chunk.GetU8(start_code)) return false;
  std::array<uint8_t, CDmxFrame::kMaxSlots> slots{};
  uint64_t count = 0;
  // Fewer bytes than the array holds is the normal case, so `count` and not the call's result says
  // how many slots came.
  chunk.GetBytes(slots, &count);  // bytes past the last slot stay unread
  // The added 1 is the start code's place: a chunk of the bytes 0, 10, 20 gives count 2, length 3
  // and slot values at indices 1 and 2.
  frame.SetLength(static_cast<uint32_t>(1 + count));
  std::copy_n(slots.begin(), count, frame.Data().begin() + 1);
  return true;
}
