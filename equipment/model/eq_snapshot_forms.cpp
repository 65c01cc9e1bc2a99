/*
 * Turns scenes, effects, effect values and LFOs into byte blocks and back, and holds the switch
 * that decides which implementation the program uses. Each block starts with an op code as its
 * tag, and a reader rejects a block with another tag. Variable parts are preceded by their count,
 * so writer and reader must go through the fields in exactly the same order. A change to one side
 * needs the same change in its partner. EqSnapshotForms returns the installed implementation, or
 * the built-in one when none is set.
 */
#include "equipment/model/eq_snapshot_forms.h"

#include <atomic>

#include "equipment/definitions/definition_text.h"
#include "equipment/definitions/eq_effect_desc.h"
#include "equipment/model/eq_effect.h"
#include "equipment/model/eq_scn_set.h"
#include "equipment/model/eq_scn_set_undo.h"
#include "foundation/text/brace_text.h"

namespace {

using eq_undo::Pack;
using eq_undo::Unpack;

// 1,048,576 items. Counts are checked against it before they size a vector or drive a loop, so a
// damaged count cannot ask for billions of entries.
constexpr uint32_t kMaxSnapshotItems = 1u << 20;  // bound on any count read back

// Private forms: what the set needs to put a scene or an effect back in this
// process, packed like undo commands (host order, never saved).
class BuiltInForms final : public CEqSnapshotForms {
 public:
  // Order: name, loop, mark; unit count; per unit its track count; per track the step count, the
  // steps and the LFO; last the value lists. The result replaces `out`, whereas WriteLfo appends.
  bool WriteScene(const CEqScnSet& set, const CEqScene& scene,
                  std::vector<uint8_t>& out) const override {
    (void)set;
    Pack pack(eq_undo::kOpInsertScene);
    pack.PutText(scene.Name().View()).Put<uint8_t>(scene.Loop()).Put(scene.Mark());
    pack.Put(static_cast<uint32_t>(scene.UnitCount()));
    for (size_t u = 0; u < scene.UnitCount(); ++u) {
      const CEqUnit& unit = *scene.Unit(u);
      pack.Put(static_cast<uint32_t>(unit.size()));
      for (const CEqParamTrack& track : unit) {
        pack.Put(static_cast<uint32_t>(track.StepCount()));
        for (size_t i = 0; i < track.StepCount(); ++i) pack.Put(track.Step(i)->Value());
        pack.Put(track.Lfo().Value());
      }
    }
    pack.Put(static_cast<uint32_t>(scene.ValueListCount()));
    for (size_t e = 0; e < scene.ValueListCount(); ++e) PutValues(pack, scene.Values(e)->Values());
    out = pack.Bytes();
    return true;
  }

  // Fills the units and value lists the scene already has and adds none. After false the scene may
  // be half filled, so the caller should discard it.
  bool ReadScene(const CEqScnSet& set, std::span<const uint8_t> bytes,
                 CEqScene& scene) const override {
    Unpack in(bytes);
    if (in.Get<uint8_t>() != eq_undo::kOpInsertScene) return false;
    scene.SetName(LStr(in.GetText()));
    scene.SetLoop(in.Get<uint8_t>() != 0);
    scene.SetMark(in.Get<uint32_t>());
    const auto units = in.Get<uint32_t>();
    // A short read makes Unpack fail for good, so one check here covers all the reads above it.
    if (!in.Ok() || units > kMaxSnapshotItems) return false;
    for (uint32_t u = 0; u < units; ++u) {
      const auto tracks = in.Get<uint32_t>();
      if (!in.Ok() || tracks > kMaxSnapshotItems) return false;
      for (uint32_t k = 0; k < tracks; ++k) {
        const auto steps = in.Get<uint32_t>();
        if (!in.Ok() || steps > kMaxSnapshotItems) return false;
        // A track the scene lacks is still read, only not stored; skipping its bytes would put
        // every later field out of place.
        CEqParamTrack* track = k < set.ControlCount() ? scene.Track(u, k) : nullptr;
        // A fresh scene's tracks may already hold steps, which would otherwise end up behind the
        // restored ones.
        if (track) track->ClearSteps();
        for (uint32_t i = 0; i < steps; ++i) {
          const auto value = in.Get<CEqStepValue>();
          // After a short read Get returns zeroed values; the check keeps them out of the track.
          if (track && in.Ok()) track->InsertStep(i, value);
        }
        const auto lfo = in.Get<CEqLfoValue>();
        if (track && in.Ok()) track->Lfo().SetValue(lfo);
      }
    }
    const auto lists = in.Get<uint32_t>();
    if (!in.Ok() || lists > kMaxSnapshotItems) return false;
    for (uint32_t e = 0; e < lists; ++e) {
      std::vector<float> values;
      if (!GetValues(in, values)) return false;
      if (e < scene.ValueListCount())
        scene.ReplaceValues(e, std::make_unique<CEqValueList>(values));
    }
    return in.Ok();
  }

  // The parsed parameter description is not stored. ReadEffect rebuilds it from the definition
  // text, so the text must be kept whole.
  bool WriteEffect(const CEqEffect& effect, std::vector<uint8_t>& out) const override {
    Pack pack(eq_undo::kOpInsertEffect);
    pack.PutText(effect.Name().View()).PutText(effect.Text().View()).Put<uint8_t>(effect.Active());
    pack.Put(static_cast<uint32_t>(effect.Instruments().size()));
    for (const uint16_t unit : effect.Instruments()) pack.Put(unit);
    out = pack.Bytes();
    return true;
  }

  std::unique_ptr<CEqEffect> ReadEffect(std::span<const uint8_t> bytes) const override {
    Unpack in(bytes);
    if (in.Get<uint8_t>() != eq_undo::kOpInsertEffect) return nullptr;
    const std::string_view name = in.GetText();
    const std::string_view text = in.GetText();
    const auto active = in.Get<uint8_t>();
    const auto count = in.Get<uint32_t>();
    if (!in.Ok() || count > kMaxSnapshotItems) return nullptr;
    std::vector<uint16_t> units(count);
    for (uint16_t& unit : units) unit = in.Get<uint16_t>();
    // One check after the loop is enough, since a failed read stays failed. Nothing has been built
    // yet, so short input yields null.
    if (!in.Ok()) return nullptr;
    LNodeTree tree;
    (void)ParseDefinitionText(text,
                              tree);  // an effect whose text no longer parses keeps no parameters
    auto effect =
        std::make_unique<CEqEffect>(LStr(name), LStr(text), std::make_unique<CEqEffectDesc>(tree));
    effect->SetActive(active);
    effect->SetInstruments(std::move(units));
    return effect;
  }

  bool WriteEffectValues(std::span<const float> values, std::vector<uint8_t>& out) const override {
    Pack pack(eq_undo::kOpEffectValue);
    PutValues(pack, values);
    out = pack.Bytes();
    return true;
  }

  bool ReadEffectValues(std::span<const uint8_t> bytes, std::vector<float>& values) const override {
    Unpack in(bytes);
    return in.Get<uint8_t>() == eq_undo::kOpEffectValue && GetValues(in, values);
  }

  bool WriteLfo(const CEqLfoValue& lfo, std::vector<uint8_t>& out) const override {
    // Put returns a reference to the temporary Pack, which dies at the end of this statement.
    // Moving it into a named object keeps the bytes alive for the insert.
    const Pack pack = std::move(Pack(eq_undo::kOpSetLfo).Put(lfo));
    out.insert(out.end(), pack.Bytes().begin(), pack.Bytes().end());
    return true;
  }

  // Forms have a fixed size, so they can lie back to back without a count. Two whole forms
  // followed by 3 stray bytes give two LFOs.
  std::vector<CEqLfoValue> ReadLfos(std::span<const uint8_t> bytes) const override {
    std::vector<CEqLfoValue> lfos;
    constexpr size_t kForm = 1 + sizeof(CEqLfoValue);
    while (bytes.size() >= kForm) {
      Unpack in(bytes.first(kForm));
      if (in.Get<uint8_t>() != eq_undo::kOpSetLfo) break;
      lfos.push_back(in.Get<CEqLfoValue>());
      bytes = bytes.subspan(kForm);
    }
    return lfos;
  }

 private:
  // A 32-bit count, then the floats: three values take 4 + 12 = 16 bytes.
  static void PutValues(Pack& pack, std::span<const float> values) {
    pack.Put(static_cast<uint32_t>(values.size()));
    for (const float value : values) pack.Put(value);
  }
  // On false `values` may already be resized and partly zero, so callers must not use it.
  static bool GetValues(Unpack& in, std::vector<float>& values) {
    const auto n = in.Get<uint32_t>();
    if (!in.Ok() || n > kMaxSnapshotItems) return false;
    values.resize(n);
    for (float& value : values) value = in.Get<float>();
    return in.Ok();
  }
};

const BuiltInForms g_built_in;
// Null means the built-in forms. The pointer is not owned.
std::atomic<const CEqSnapshotForms*> g_forms{nullptr};

}  // namespace

const CEqSnapshotForms& EqSnapshotForms() {
  // Pairs with the release store in SetEqSnapshotForms, so whoever sees the pointer also sees the
  // object as it was when installed.
  const CEqSnapshotForms* forms = g_forms.load(std::memory_order_acquire);
  return forms ? *forms : g_built_in;
}

void SetEqSnapshotForms(const CEqSnapshotForms* forms) {
  g_forms.store(forms, std::memory_order_release);
}
