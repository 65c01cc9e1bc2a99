/*
 * Turns scenes, effects, effect values and LFOs into byte vectors and back by running the
 * document's chunk writers and readers over memory streams. Each writer goes through
 * AppendWritten, which works in a private buffer and passes the bytes on when the stream reports
 * no error. The readers wrap the caller's span in a stream and leave the parsing to the shared
 * chunk functions.
 */
#include "equipment/document/eq_document_snapshots.h"

#include "equipment/document/eq_document.h"
#include "equipment/document/eq_record_forms.h"
#include "equipment/model/eq_effect.h"
#include "equipment/model/eq_scn_set.h"
#include "foundation/files/stream.h"
#include "foundation/records/chunk_format.h"

namespace {

// Three f32 and four u16 values, 3 x 4 + 4 x 2 = 20 bytes, counted after the type code.
constexpr uint64_t kLfoFieldBytes = 20;

// Runs `write` on a stream over a fresh buffer and appends what it wrote.
template <class Write>
bool AppendWritten(std::vector<uint8_t>& out, Write write) {
  LGrowBuffer<uint8_t> buffer;
  LMemStrm stream(buffer);
  write(stream);
  if (stream.Error() != 0) return false;
  out.insert(out.end(), buffer.Data(), buffer.Data() + stream.Length());
  return true;
}

}  // namespace

bool CEqDocSnapshotForms::WriteScene(const CEqScnSet& set, const CEqScene& scene, std::vector<uint8_t>& out) const {
  out.clear();
  return AppendWritten(out, [&](LStrm& stream) { WriteSceneChunk(stream, "", set.ChannelMap(), scene); });
}

bool CEqDocSnapshotForms::ReadScene(const CEqScnSet& set, std::span<const uint8_t> bytes, CEqScene& scene) const {
  // Starts from the set's own step values, so a step form that lacks fields is completed with
  // them.
  CEqSceneImport import;
  import.new_step = set.NewStepValue();
  LMemStrm stream(bytes);
  if (!ReadSceneChunk(stream, import)) return false;
  // Reached after the whole form was read, so a failed read leaves `scene` as it was.
  ApplySceneImport(import, set.ChannelMap(), scene);
  return true;
}

bool CEqDocSnapshotForms::WriteEffect(const CEqEffect& effect, std::vector<uint8_t>& out) const {
  out.clear();
  return AppendWritten(out, [&](LStrm& stream) { WriteEffectChunk(stream, effect); });
}

std::unique_ptr<CEqEffect> CEqDocSnapshotForms::ReadEffect(std::span<const uint8_t> bytes) const {
  LMemStrm stream(bytes);
  return ReadEffectChunk(stream);
}

bool CEqDocSnapshotForms::WriteEffectValues(std::span<const float> values, std::vector<uint8_t>& out) const {
  out.clear();
  const std::vector<float> list(values.begin(), values.end());
  return AppendWritten(out, [&](LStrm& stream) { ::WriteEffectValues(stream, list); });
}

bool CEqDocSnapshotForms::ReadEffectValues(std::span<const uint8_t> bytes, std::vector<float>& values) const {
  LMemStrm stream(bytes);
  return ::ReadEffectValues(stream, values);
}

bool CEqDocSnapshotForms::WriteLfo(const CEqLfoValue& lfo, std::vector<uint8_t>& out) const {
  // Appends without clearing, unlike the other writers: calls in a row build the run of LFO forms
  // that ReadLfos takes apart.
  return AppendWritten(out, [&](LStrm& stream) { WriteLfoChunk(stream, lfo); });
}

std::vector<CEqLfoValue> CEqDocSnapshotForms::ReadLfos(std::span<const uint8_t> bytes) const {
  std::vector<CEqLfoValue> lfos;
  LMemStrm stream(bytes);
  for (;;) {
    LChunkReader chunk(stream);
    uint32_t type = 0;
    // The end check refuses a chunk that claims more than the span holds. The first chunk that
    // fails any test ends the list, and the LFOs before it are kept.
    if (chunk.Tag() != kEqTagForm || chunk.DataEnd() > bytes.size() || !chunk.GetU32(type) || type != kEqLfoForm ||
        chunk.Remaining() < kLfoFieldBytes) {
      break;
    }
    lfos.push_back(ReadLfoFields(chunk));
  }
  return lfos;
}

const CEqDocSnapshotForms& EqDocSnapshotForms() {
  static const CEqDocSnapshotForms forms;
  return forms;
}
