// The byte forms the scene set keeps of scenes, effects, effect values and
// LFOs: scene and effect snapshots in undo entries, effect values and LFOs
// on the clipboard. The equipment document's chunk forms are the ones the
// program installs (SetEqSnapshotForms at start-up); until then, and in
// tests of the model alone, a built-in private form stands in that only
// this process reads back.
// Readers take untrusted bytes: they bound every length and refuse short
// input. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "equipment/model/eq_lfo.h"

class CEqEffect;
class CEqScene;
class CEqScnSet;

class CEqSnapshotForms {
 public:
  virtual ~CEqSnapshotForms() = default;

  // A scene with the set's channel list ('ESCN'); false when it cannot be
  // written.
  virtual bool WriteScene(const CEqScnSet& set, const CEqScene& scene,
                          std::vector<uint8_t>& out) const = 0;
  // Fills `scene`, fresh from set.NewScene(), from such bytes.
  virtual bool ReadScene(const CEqScnSet& set, std::span<const uint8_t> bytes,
                         CEqScene& scene) const = 0;
  // One effect ('EFXT').
  virtual bool WriteEffect(const CEqEffect& effect, std::vector<uint8_t>& out) const = 0;
  virtual std::unique_ptr<CEqEffect> ReadEffect(std::span<const uint8_t> bytes) const = 0;
  // One value list ('ESXT').
  virtual bool WriteEffectValues(std::span<const float> values,
                                 std::vector<uint8_t>& out) const = 0;
  virtual bool ReadEffectValues(std::span<const uint8_t> bytes,
                                std::vector<float>& values) const = 0;
  // LFOs ('ELFO'): Write appends one form; Read takes the forms in order and
  // stops at the first that is not a whole one.
  virtual bool WriteLfo(const CEqLfoValue& lfo, std::vector<uint8_t>& out) const = 0;
  virtual std::vector<CEqLfoValue> ReadLfos(std::span<const uint8_t> bytes) const = 0;
};

// The forms in use; SetEqSnapshotForms(nullptr) returns to the built-in
// ones. The object must outlive its use.
const CEqSnapshotForms& EqSnapshotForms();
void SetEqSnapshotForms(const CEqSnapshotForms* forms);
