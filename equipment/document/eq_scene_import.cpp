/*
 * Collects the chunks of a scene body into a plain buffer, without touching a live scene. ReadBody
 * hands each chunk to ReadBodyChunk, which stores simple values itself and passes unit lists down
 * through ReadUnits and ReadTrack. The channel list has to be read before the units, because its
 * size limits the tracks of a unit.
 */
#include "equipment/document/eq_scene_import.h"

#include <utility>

#include "equipment/document/eq_record_forms.h"
#include "foundation/records/chunk_format.h"

namespace {

// The type code of a 'ZOZO' form or 'LIST' chunk, 0 for anything else.
uint32_t CodeOf(LChunkReader& chunk, uint32_t tag) {
  // Consumes the type code, so a chunk is asked once and the result kept; a chunk too short for a
  // code gives 0 as well.
  uint32_t code = 0;
  if (chunk.Tag() != tag || !chunk.GetU32(code)) return 0;
  return code;
}

}  // namespace

void CEqSceneImport::SeedFrom(const CEqSceneImport& other) {
  channels = other.channels;
  new_step = other.new_step;
}

void CEqSceneImport::ReadBody(LChunkReader& form) {
  for (;;) {
    LChunkReader chunk(form);
    if (chunk.Tag() == 0) break;
    ReadBodyChunk(chunk);
  }
}

bool CEqSceneImport::ReadBodyChunk(LChunkReader& chunk) {
  switch (chunk.Tag()) {
    case kEqTagEquipmentId: {
      LStr text;
      // Read into a local first, so text that cannot be read leaves the present value.
      if (chunk.GetLegacyText(text)) equipment_id = text;
      return true;
    }
    case kEqTagName: {
      LStr text;
      if (chunk.GetLegacyText(text)) name = text;
      return true;
    }
    case kEqTagParm: {
      uint32_t value = 0;
      if (!chunk.GetU16(value)) return true;
      // Any nonzero flag becomes 1. A chunk that ends after the flag keeps the mark held so far.
      loop = value != 0 ? 1 : 0;
      if (chunk.GetU16(value)) mark = value;
      return true;
    }
    case kEqTagChannels8:
    case kEqTagChannels16:
      ReadChannelList(chunk, channels);
      // The units are dropped even if the new list is empty, since their tracks were counted
      // against the old channels.
      units.clear();
      return true;
    case kEqTagList:
      break;
    default:
      return false;
  }
  const uint32_t kind = CodeOf(chunk, kEqTagList);
  if (kind == kEqUnitsList) {
    ReadUnits(chunk);
    return true;
  }
  if (kind != kEqEffectValuesList) return false;
  for (;;) {
    LChunkReader item(chunk);
    if (item.Tag() == 0) break;
    if (CodeOf(item, kEqTagForm) == kEqEffectValuesForm) effect_values.push_back(ReadEffectValueFields(item));
  }
  return true;
}

void CEqSceneImport::ReadUnits(LChunkReader& list) {
  for (;;) {
    LChunkReader unit_form(list);
    if (unit_form.Tag() == 0) break;
    if (CodeOf(unit_form, kEqTagForm) != kEqUnitForm) continue;
    // Added before its tracks are looked for, so a unit without tracks still takes its place and
    // later units keep their index.
    std::vector<CEqSavedTrack>& unit = units.emplace_back();
    for (;;) {
      LChunkReader tracks(unit_form);
      if (tracks.Tag() == 0) break;
      if (CodeOf(tracks, kEqTagList) != kEqTracksList) continue;
      for (;;) {
        LChunkReader track_form(tracks);
        // With 4 saved channels a fifth track ends this list; with none, no track is taken.
        if (track_form.Tag() == 0 || unit.size() >= channels.size()) break;
        if (CodeOf(track_form, kEqTagForm) != kEqTrackForm) continue;
        ReadTrack(track_form, unit.emplace_back());
      }
    }
  }
}

void CEqSceneImport::ReadTrack(LChunkReader& form, CEqSavedTrack& track) const {
  for (;;) {
    LChunkReader chunk(form);
    if (chunk.Tag() == 0) break;
    const uint32_t code = CodeOf(chunk, chunk.Tag() == kEqTagList ? kEqTagList : kEqTagForm);
    if (chunk.Tag() == kEqTagList && code == kEqStepsList) {
      for (;;) {
        // A fresh start for each step, so one short form does not inherit from the step before it.
        // The copy made at the end of the list is discarded.
        CEqStepValue step = new_step;
        if (!ReadStepChunk(chunk, step)) break;
        track.steps.push_back(step);
      }
    } else if (chunk.Tag() == kEqTagForm && code == kEqLfoForm) {
      // A later LFO form replaces an earlier one.
      track.lfo = ReadLfoFields(chunk);
    }
  }
}
