/*
 * Turns a scene set and the window values around it into nested tagged chunks, and such chunks
 * back into a set. DocReader walks the top-level chunks once, hands each to a reader by tag and
 * type code, fills the set as it goes and settles the effects' instrument indices at the end. A
 * scene is first read into a CEqSceneImport and then mapped onto the current controls by
 * ApplySceneImport; an effect is first read into a SavedEffect and then resolved by MakeEffect.
 * Documents and standalone forms share the code for scene and effect bodies, so a change of layout
 * there reaches both.
 */
#include "equipment/document/eq_document.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/selsets/sel_set_list.h"
#include "equipment/definitions/eq_ctl_channel_map.h"
#include "equipment/definitions/eq_effect_desc.h"
#include "equipment/document/eq_record_forms.h"
#include "equipment/effects/eq_effect_ref.h"
#include "equipment/model/eq_effect.h"
#include "equipment/model/eq_scn_set.h"
#include "foundation/records/chunk_format.h"
#include "foundation/records/read_faults.h"
#include "foundation/records/rec_schema.h"
#include "foundation/text/brace_text.h"

namespace {

constexpr uint32_t kTagCommon = FourCC("COMN");
constexpr uint32_t kTagTemplate = FourCC("TMPL");
constexpr uint32_t kTagBase = FourCC("BASE");
constexpr uint32_t kTagSelSets = FourCC("SELS");
constexpr uint32_t kInstrumentsList = FourCC("EINS");
constexpr uint32_t kInstrumentForm = FourCC("EINT");
constexpr uint32_t kEffectsList = FourCC("EFXS");
constexpr uint32_t kScenesList = FourCC("ESCS");
constexpr uint32_t kTagEffectName = FourCC("FXNM");
constexpr uint32_t kTagEffectText = FourCC("FXDF");
constexpr uint32_t kTagUnits = FourCC("UNIT");

// The type code of a 'ZOZO' form or a 'LIST', 0 for any other chunk.
uint32_t CodeOf(LChunkReader& chunk) {
  // Reading the code moves the chunk past it, so this may be called only once per chunk;
  // afterwards the reader stands at the first child or at the payload.
  uint32_t code = 0;
  if ((chunk.Tag() != kEqTagForm && chunk.Tag() != kEqTagList) || !chunk.GetU32(code)) return 0;
  return code;
}

void PutText(LChunkWriter& parent, uint32_t tag, std::string_view text) {
  LChunkWriter chunk(parent, tag);
  chunk.PutText(text);
}

// Writes the payload of an effect form whose chunk the caller has opened, so that the nested and
// the standalone form stay alike. The type code must come first, because CodeOf expects it there.
void PutEffect(LChunkWriter& form, const CEqEffect& effect) {
  form.PutU32(kEqEffectForm);
  PutText(form, kTagEffectName, effect.Name().View());
  PutText(form, kTagEffectText, effect.Text().View());
  {
    LChunkWriter parm(form, kEqTagParm);
    parm.PutU16(effect.Active());
  }
  LChunkWriter units(form, kTagUnits);
  for (const uint16_t unit : effect.Instruments()) units.PutU16(unit);
}

// What an 'EFXT' form holds, before its description is resolved.
struct SavedEffect {
  LStr name;
  LStr text;
  bool active = true;
  std::vector<uint16_t> units;
};

// Expects the form's type code to have been read already. Fields may come in any order and each
// may be absent: without a flag chunk the effect counts as active. A repeated name or text
// replaces the earlier one, while repeated unit chunks add to the list.
SavedEffect ReadEffectFields(LChunkReader& form) {
  SavedEffect saved;
  for (;;) {
    LChunkReader chunk(form);
    if (chunk.Tag() == 0) break;
    switch (chunk.Tag()) {
      case kTagEffectName:
        chunk.GetLegacyText(saved.name);
        break;
      case kTagEffectText:
        chunk.GetLegacyText(saved.text);
        break;
      case kEqTagParm: {
        uint32_t active = 0;
        if (chunk.GetU16(active)) saved.active = active != 0;
        break;
      }
      case kTagUnits: {
        uint32_t unit = 0;
        while (chunk.GetU16(unit)) saved.units.push_back(static_cast<uint16_t>(unit));
        break;
      }
      default:
        break;
    }
  }
  return saved;
}

// The effect the record stands for, resolved with the library; when neither
// the stored text nor a library file parses, a placeholder of the stored
// name that keeps the effect's place (and its scenes' value lists).
std::unique_ptr<CEqEffect> MakeEffect(SavedEffect saved) {
  CEqEffectRef ref;
  ref.name = saved.name;
  ref.text = saved.text;
  ref.instruments = std::move(saved.units);
  ref.active = saved.active ? 1 : 0;
  if (std::unique_ptr<CEqEffect> effect = ref.Resolve(true)) return effect;
  const LNodeTree nothing;
  return std::make_unique<CEqEffect>(saved.name, LStr(), std::make_unique<CEqEffectDesc>(nothing));
}

// The channel list and the start addresses are written ahead of the effects and scenes because
// DocReader makes a single pass: a scene takes its channel list from what has been read so far,
// and an effect is first limited to the instruments already added.
void WriteDocBody(LChunkWriter& top, const CEqDocHeader& header, const CEqScnSet& set, const CSelSetList* sets) {
  const CEqCtlChannelMap& map = set.ChannelMap();
  PutText(top, kEqTagEquipmentId, header.equipment_id.View());
  WriteChannelList(top, map);
  {
    LChunkWriter common(top, kTagCommon);
    common.PutU8(set.Common() ? 1 : 0);
  }
  PutText(top, kTagTemplate, header.template_name.View());
  {
    LChunkWriter bases(top, kTagBase);
    for (size_t i = 0; i < set.InstrumentCount(); ++i) bases.PutU16(set.Instrument(i)->Base());
  }
  WriteFrameChunk(top, header.frame);
  {
    LChunkWriter list(top, kEqTagList);
    list.PutU32(kInstrumentsList);
    // One form per instrument, even for an empty name, since ReadNames matches names to
    // instruments by position.
    for (size_t i = 0; i < set.InstrumentCount(); ++i) {
      LChunkWriter form(list, kEqTagForm);
      form.PutU32(kInstrumentForm);
      form.PutText(set.Instrument(i)->Name().View());
    }
  }
  {
    LChunkWriter list(top, kEqTagList);
    list.PutU32(kEffectsList);
    for (size_t i = 0; i < set.EffectCount(); ++i) WriteEffectChunk(list, *set.Effect(i));
  }
  {
    LChunkWriter list(top, kEqTagList);
    list.PutU32(kScenesList);
    for (size_t i = 0; i < set.SceneCount(); ++i) {
      LChunkWriter form(list, kEqTagForm);
      form.PutU32(kEqSceneForm);
      WriteSceneBody(form, map, *set.Scene(i));
    }
  }
  if (sets) {
    LChunkWriter chunk(top, kTagSelSets);
    sets->WriteChunks(chunk, SSelChanInfo{});
  }
  if (header.merge_record) {
    LRec::WriteChunk(top, header.merge_record.get());
  } else {
    LChunkWriter form(top, kEqTagForm);
    form.PutU32(kEqMergeRecordType);
  }
}

// Reads a document's chunks into a set that has been cleared.
class DocReader {
 public:
  // Holds references to the caller's header and set, so both must outlive the reader. `sets` may
  // be null, and then the selection set chunk is skipped.
  DocReader(CEqDocHeader& header, CEqScnSet& set, CSelSetList* sets) : m_header(header), m_set(set), m_sets(sets) {
    m_document.new_step = set.NewStepValue();
  }

  void Read(LChunkReader& top) {
    for (;;) {
      LChunkReader chunk(top);
      if (chunk.Tag() == 0) break;
      ReadChunk(chunk);
    }
    // Must wait until all chunks are read, as start addresses may follow the effects that refer to
    // their instruments.
    DropMissingUnits();
    // Assigned whether or not an id chunk was found, unlike the template name, which keeps its
    // former value when the document has none.
    m_header.equipment_id = m_document.equipment_id;
  }

 private:
  void ReadChunk(LChunkReader& chunk) {
    switch (chunk.Tag()) {
      case kTagTemplate: {
        LStr text;
        if (chunk.GetLegacyText(text)) m_header.template_name = text;
        return;
      }
      case kTagSelSets:
        if (m_sets) m_sets->ReadChunks(chunk, SSelChanInfo{});
        return;
      case kEqTagFrame:
        ReadFrameChunk(chunk, m_header.frame);
        return;
      case kTagBase:
        ReadBases(chunk);
        return;
      case kTagCommon: {
        uint32_t common = 0;
        if (chunk.GetU8(common)) m_set.SetCommon(common != 0);
        return;
      }
      case kEqTagEquipmentId:
      case kEqTagChannels8:
      case kEqTagChannels16:
        // Collected in m_document rather than in the set: the id goes to the header at the end,
        // and the channel list seeds each scene's import.
        m_document.ReadBodyChunk(chunk);
        return;
      case kEqTagForm:
      case kEqTagList:
        break;
      default:
        return;
    }
    const bool is_list = chunk.Tag() == kEqTagList;
    // The code is read here once for all branches, which leaves the chunk at its content for the
    // reader chosen below. Tag and code are tested together, so a list with a form's code is
    // ignored.
    const uint32_t code = CodeOf(chunk);
    if (!is_list && code == kEqMergeRecordType) {
      ReadMergeRecord(chunk);
    } else if (is_list && code == kEffectsList) {
      ReadEffects(chunk);
    } else if (is_list && code == kInstrumentsList) {
      ReadNames(chunk);
    } else if (is_list && code == kScenesList) {
      ReadScenes(chunk);
    }
  }

  void ReadBases(LChunkReader& chunk) {
    // A start address that leaves no room for the fixture still adds the
    // instrument, so that the scenes keep their units, at the free address.
    const int64_t limit = 513 - int64_t{m_set.Footprint()};
    uint32_t base = 0;
    while (chunk.GetU16(base)) {
      // With a footprint of 16 the limit is 497, as 497 + 15 is 512, the last DMX slot; 498 would
      // run past it and goes to the free address. The limit is signed, so a footprint above 512
      // makes it zero or negative and no stored address fits.
      const bool fits = base != 0 && base <= limit;
      if (m_set.AddInstrument(nullptr, -1, fits ? static_cast<uint16_t>(base) : m_set.FindFreeAddress()) < 0) return;
    }
  }

  void ReadNames(LChunkReader& list) {
    size_t index = 0;
    for (;;) {
      LChunkReader form(list);
      // Names beyond the instruments added so far are ignored, so the start addresses have to come
      // before the names.
      if (form.Tag() == 0 || index >= m_set.InstrumentCount()) break;
      if (form.Tag() != kEqTagForm || CodeOf(form) != kInstrumentForm) continue;
      LStr name;
      if (form.GetLegacyText(name)) m_set.SetInstrumentName(nullptr, index, name.View());
      // Counts the form even when its name can't be read, so that the names after it still reach
      // their own instruments. Forms of another type were passed over above without counting.
      ++index;
    }
  }

  void ReadEffects(LChunkReader& list) {
    for (;;) {
      LChunkReader form(list);
      if (form.Tag() == 0) break;
      if (form.Tag() != kEqTagForm || CodeOf(form) != kEqEffectForm) continue;
      std::unique_ptr<CEqEffect> effect = MakeEffect(ReadEffectFields(form));
      // Copied before the effect is limited, so that the stored list survives for
      // DropMissingUnits. With units 0 and 2 stored and one instrument read so far, the effect
      // starts with 0 only and gets 2 back once three instruments exist.
      std::vector<uint16_t> units = effect->Instruments();
      // Until every start address is read, the effect drives only the
      // instruments there are; the whole list is checked again at the end.
      effect->SetInstruments(Existing(units));
      if (m_set.InsertEffect(nullptr, m_set.EffectCount(), std::move(effect)) >= 0) {
        // The effect was inserted at the end, so its index is the new count minus one. Later
        // effects are appended too, which keeps the index valid until DropMissingUnits uses it.
        m_units.emplace_back(m_set.EffectCount() - 1, std::move(units));
      }
    }
  }

  void ReadScenes(LChunkReader& list) {
    for (;;) {
      LChunkReader form(list);
      if (form.Tag() == 0) break;
      if (form.Tag() != kEqTagForm || CodeOf(form) != kEqSceneForm) continue;
      std::unique_ptr<CEqScene> scene = m_set.NewScene();
      if (!scene) continue;
      // A new buffer for each scene keeps one scene's tracks out of the next. Scene forms in a
      // document are written without a channel list, so the seed from m_document supplies it.
      CEqSceneImport import;
      import.SeedFrom(m_document);
      import.ReadBody(form);
      ApplySceneImport(import, m_set.ChannelMap(), *scene);
      m_set.InsertScene(nullptr, m_set.SceneCount(), std::move(scene));
    }
  }

  void ReadMergeRecord(LChunkReader& form) {
    const LRecSchema* schema = LRecSchema::Find(kEqTagForm, kEqMergeRecordType);
    if (!schema) return;
    // Read into a record of its own and moved to the header only on success, so an unknown schema
    // or a failed read leaves the header's former record in place.
    LRecPtr record = LRec::Create(schema);
    if (record && LRec::ReadChunk(form, record.get())) m_header.merge_record = std::move(record);
  }

  std::vector<uint16_t> Existing(const std::vector<uint16_t>& units) const {
    std::vector<uint16_t> kept;
    kept.reserve(units.size());
    for (const uint16_t unit : units) {
      if (unit < m_set.InstrumentCount()) kept.push_back(unit);
    }
    return kept;
  }

  // Filters each stored list again, now against the final instrument count, and changes the set
  // only where the result differs from what the effect already has.
  void DropMissingUnits() {
    for (auto& [index, units] : m_units) {
      std::vector<uint16_t> kept = Existing(units);
      const CEqEffect* effect = m_set.Effect(index);
      if (effect && kept != effect->Instruments()) m_set.SetEffectInstruments(nullptr, index, kept);
    }
  }

  CEqDocHeader& m_header;
  CEqScnSet& m_set;
  CSelSetList* const m_sets;
  CEqSceneImport m_document;  // the document-level id and channel list
  std::vector<std::pair<size_t, std::vector<uint16_t>>> m_units;  // effects' instruments as stored
};

}  // namespace

// ---- Document

void WriteEquipmentDoc(LStrm& stream, const CEqDocHeader& header, const CEqScnSet& set, const CSelSetList* sets) {
  LChunkWriter top(stream, kEqTagForm);
  top.PutU32(kEqDocType);
  WriteDocBody(top, header, set, sets);
}

bool ReadEquipmentDoc(LStrm& stream, CEqDocHeader& header, CEqScnSet& set, CSelSetList* sets) {
  LChunkReader top(stream);
  uint32_t type = 0;
  // The checks come before Clear so that a stream of another kind leaves the caller's set and
  // header as they were.
  if (top.Tag() != kEqTagForm || !top.GetU32(type) || type != kEqDocType) return false;
  set.Clear();
  DocReader(header, set, sets).Read(top);
  return true;
}

bool EquipmentDocNamesFixture(LStrm& stream) {
  LChunkReader top(stream);
  uint32_t type = 0;
  if (top.Tag() != kEqTagForm || !top.GetU32(type) || type != kEqDocType) return false;
  // One non-empty name is enough, and the first one found ends the walk. An empty or unreadable id
  // doesn't settle the matter, as the definition name may still follow.
  for (;;) {
    LChunkReader chunk(top);
    if (chunk.Tag() == 0) {
      // The form ends without naming its fixture.
      LReadFaults::NoteDamage(top.DataEnd());
      return false;
    }
    if (chunk.Tag() != kEqTagEquipmentId && chunk.Tag() != kTagTemplate) continue;
    LStr name;
    if (chunk.GetLegacyText(name) && !name.IsEmpty()) return true;
  }
}

// ---- Scenes

void WriteSceneBody(LChunkWriter& form, const CEqCtlChannelMap& map, const CEqScene& scene) {
  PutText(form, kEqTagName, scene.Name().View());
  {
    LChunkWriter parm(form, kEqTagParm);
    parm.PutU16(scene.Loop() ? 1 : 0);
    parm.PutU16(static_cast<uint16_t>(scene.Mark()));
  }
  {
    LChunkWriter units(form, kEqTagList);
    units.PutU32(kEqUnitsList);
    for (size_t u = 0; u < scene.UnitCount(); ++u) {
      LChunkWriter unit(units, kEqTagForm);
      unit.PutU32(kEqUnitForm);
      LChunkWriter tracks(unit, kEqTagList);
      tracks.PutU32(kEqTracksList);
      // Every control gets a track form, even when the scene has no track for it: then the step
      // list is empty and the LFO has its default value. Readers pair tracks with the channel list
      // by position, so leaving one out would shift all later tracks to the wrong channel.
      for (size_t c = 0; c < map.Count(); ++c) {
        const CEqParamTrack* track = scene.Track(u, c);
        LChunkWriter track_form(tracks, kEqTagForm);
        track_form.PutU32(kEqTrackForm);
        {
          LChunkWriter steps(track_form, kEqTagList);
          steps.PutU32(kEqStepsList);
          for (size_t i = 0; track && i < track->StepCount(); ++i) {
            // The control's channel count goes along with each level, so the map must be the one
            // the scene was made for.
            WriteStepChunk(steps, track->Step(i)->Value(), map.Entry(c).count);
          }
        }
        WriteLfoChunk(track_form, track ? track->Lfo().Value() : CEqLfoValue{});
      }
    }
  }
  LChunkWriter values(form, kEqTagList);
  values.PutU32(kEqEffectValuesList);
  for (size_t e = 0; e < scene.ValueListCount(); ++e) WriteEffectValues(values, scene.Values(e)->Values());
}

void WriteSceneChunk(LStrm& stream, std::string_view equipment_id, const CEqCtlChannelMap& map,
                     const CEqScene& scene) {
  // The id and channel list go with the scene so that it can be mapped by channel when it is read
  // into a set with other controls.
  LChunkWriter form(stream, kEqTagForm);
  form.PutU32(kEqSceneForm);
  PutText(form, kEqTagEquipmentId, equipment_id);
  WriteChannelList(form, map);
  WriteSceneBody(form, map, scene);
}

bool ReadSceneChunk(LStrm& stream, CEqSceneImport& import) {
  LChunkReader form(stream);
  if (form.Tag() != kEqTagForm || CodeOf(form) != kEqSceneForm) return false;
  import.ReadBody(form);
  return true;
}

void ApplySceneImport(const CEqSceneImport& import, const CEqCtlChannelMap& map, CEqScene& scene) {
  scene.SetName(import.name);
  scene.SetLoop(import.loop != 0);
  scene.SetMark(import.mark);
  // The control each saved channel lands on now, found once for all units.
  std::vector<int> control_of(import.channels.size());
  for (size_t j = 0; j < import.channels.size(); ++j) control_of[j] = map.FindChannel(import.channels[j]);
  const CEqSavedTrack empty;
  // Takes the smaller count: saved units beyond the scene's own are dropped, and scene units
  // beyond the saved ones aren't touched.
  const size_t units = std::min(scene.UnitCount(), import.units.size());
  for (size_t u = 0; u < units; ++u) {
    const std::vector<CEqSavedTrack>& saved = import.units[u];
    for (size_t j = 0; j < control_of.size(); ++j) {
      if (control_of[j] < 0) continue;
      const auto c = static_cast<size_t>(control_of[j]);
      CEqParamTrack* track = scene.Track(u, c);
      if (!track) continue;
      // A unit may hold fewer tracks than the list has channels. With 5 channels and 3 tracks,
      // channels 3 and 4 (counted from 0) take the empty track: a default LFO and no steps.
      const CEqSavedTrack& from = j < saved.size() ? saved[j] : empty;
      track->Lfo().SetValue(from.lfo);
      const uint32_t count = map.Entry(c).count;
      // Each step is copied, so narrowing its level leaves the import as read and usable for
      // another scene. Steps are added behind those the track already holds, which is why the
      // scene has to be a new one.
      for (CEqStepValue step : from.steps) {
        step.level = NarrowStepLevel(step.level, count);
        track->InsertStep(track->StepCount(), step);
      }
    }
  }
  // All counts are compared before the first value is set, so the effect values are taken over
  // whole or not at all. A mismatch returns here with the name, flags and tracks already applied.
  if (scene.ValueListCount() != import.effect_values.size()) return;
  for (size_t e = 0; e < import.effect_values.size(); ++e) {
    if (scene.Values(e)->Count() != import.effect_values[e].size()) return;
  }
  for (size_t e = 0; e < import.effect_values.size(); ++e) {
    for (size_t i = 0; i < import.effect_values[e].size(); ++i) scene.Values(e)->Set(i, import.effect_values[e][i]);
  }
}

// ---- Effects

void WriteEffectChunk(LChunkWriter& parent, const CEqEffect& effect) {
  LChunkWriter form(parent, kEqTagForm);
  PutEffect(form, effect);
}

void WriteEffectChunk(LStrm& stream, const CEqEffect& effect) {
  LChunkWriter form(stream, kEqTagForm);
  PutEffect(form, effect);
}

std::unique_ptr<CEqEffect> ReadEffectChunk(LStrm& stream) {
  LChunkReader form(stream);
  // A chunk of another tag or type gives null before any field is read; an effect form gives an
  // effect even when its text can't be resolved, as MakeEffect falls back to a placeholder.
  if (form.Tag() != kEqTagForm || CodeOf(form) != kEqEffectForm) return nullptr;
  return MakeEffect(ReadEffectFields(form));
}
