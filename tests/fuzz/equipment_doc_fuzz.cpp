// Equipment documents, scene clipboards, undo snapshots and the step, LFO and
// effect-value clipboard items come from disks and other programs. Reading
// any byte string must neither crash nor hang nor leak; a refused document
// leaves the scene set as it was; a document that was read writes out and
// reads back to the same bytes; every value read stays within its range.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "equipment/definitions/eq_ctl_channel_map.h"
#include "equipment/document/eq_document.h"
#include "equipment/document/eq_record_forms.h"
#include "equipment/model/eq_effect.h"
#include "equipment/model/eq_scn_set.h"
#include "foundation/files/stream.h"
#include "foundation/records/chunk_format.h"

namespace {

void Check(bool sound) {
  if (!sound) std::abort();
}

class FreeLock final : public CEqWorkLock {
 public:
  void Lock() override {}
  void Unlock() override {}
};

// Pan on channels 1 and 2 (16 bits), dimmer on channel 3.
CEqCtlChannelMap Map() { return {{1, 2, 1}, {3, 1, 1}}; }

std::vector<uint8_t> Written(const CEqDocHeader& header, const CEqScnSet& set) {
  LGrowBuffer<uint8_t> buffer;
  LMemStrm stream(buffer);
  WriteEquipmentDoc(stream, header, set);
  Check(stream.Error() == 0);
  return {buffer.Data(), buffer.Data() + stream.Length()};
}

// The set's invariants and the ranges of what was read.
void CheckSet(const CEqScnSet& set) {
  const uint32_t limit = 513 - set.Footprint();
  for (size_t i = 0; i < set.InstrumentCount(); ++i) {
    const uint16_t base = set.Instrument(i)->Base();
    Check(base >= 1 && base <= limit);
  }
  for (size_t e = 0; e < set.EffectCount(); ++e) {
    for (const uint16_t unit : set.Effect(e)->Instruments()) Check(unit < set.InstrumentCount());
  }
  for (size_t s = 0; s < set.SceneCount(); ++s) {
    const CEqScene& scene = *set.Scene(s);
    Check(scene.UnitCount() == set.InstrumentCount() && scene.ValueListCount() == set.EffectCount());
    for (size_t u = 0; u < scene.UnitCount(); ++u) {
      for (size_t k = 0; k < set.ControlCount(); ++k) {
        const CEqParamTrack* track = scene.Track(u, k);
        Check(track != nullptr);
        const CEqLfoValue lfo = track->Lfo().Value();
        Check(lfo.phase <= 359 && lfo.depth <= 100 && lfo.symmetry <= 100 && lfo.form <= 2);
        Check(lfo.delay >= 0 && lfo.transition >= 0 && lfo.frequency >= 0);
        for (size_t i = 0; i < track->StepCount(); ++i) {
          const CEqStepValue step = track->Step(i)->Value();
          Check(step.delay <= 9999 && step.fade <= 9999);
          Check(set.ChannelMap().Entry(k).count >= 2 || step.level <= 255);
        }
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  FreeLock lock;
  CEqScnSet set(lock, Map());
  CEqDocHeader header;
  header.equipment_id = "kept";
  set.AddInstrument(nullptr, -1, 7);
  set.InsertScene(nullptr, 0, set.NewScene());
  const std::vector<uint8_t> before = Written(header, set);
  LMemStrm in(bytes);
  if (!ReadEquipmentDoc(in, header, set)) {
    Check(Written(header, set) == before);
  } else {
    CheckSet(set);
    const std::vector<uint8_t> once = Written(header, set);
    CEqScnSet again(lock, Map());
    CEqDocHeader again_header;
    LMemStrm back(once);
    Check(ReadEquipmentDoc(back, again_header, again));
    Check(Written(again_header, again) == once);
  }

  // The standalone readers on the same bytes.
  CEqSceneImport import;
  LMemStrm scene_in(bytes);
  if (ReadSceneChunk(scene_in, import)) {
    std::unique_ptr<CEqScene> scene = set.NewScene();
    if (scene) ApplySceneImport(import, set.ChannelMap(), *scene);
  }
  LMemStrm effect_in(bytes);
  if (std::unique_ptr<CEqEffect> effect = ReadEffectChunk(effect_in)) Check(effect->Name().View().size() < size + 1);
  std::vector<float> values{1.0f};
  LMemStrm values_in(bytes);
  if (!ReadEffectValues(values_in, values)) Check(values.size() == 1);
  LMemStrm lfo_in(bytes);
  CEqLfoValue lfo;
  while (ReadLfoChunk(lfo_in, lfo)) Check(lfo.phase <= 359 && lfo.depth <= 100 && lfo.form <= 2);
  LMemStrm level_in(bytes);
  LChunkReader level(level_in);
  CEqStepValue step;
  while (ReadStepChunk(level, step)) Check(step.delay <= 9999 && step.fade <= 9999);
  LMemStrm pos_in(bytes);
  LChunkReader pos_level(pos_in);
  uint64_t position = 0;
  while (ReadStepPos(pos_level, position)) Check(position >> 48 == 0 && (position & 0xffff0000u) == 0);
  return 0;
}
