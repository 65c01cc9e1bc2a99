// The chunk forms of the equipment document as the scene set's byte forms:
// scene and effect snapshots of its undo entries ('ESCN' with an empty
// equipment id and the set's channel list, 'EFXT'), effect values ('ESXT')
// and LFOs ('ELFO') of its clipboard items. Installed at start-up with
// SetEqSnapshotForms, so that undo snapshots and clipboard items are the
// bytes documents hold.
// Readers take untrusted bytes and stay within them. Main thread.
#pragma once

#include "equipment/model/eq_snapshot_forms.h"

class CEqDocSnapshotForms final : public CEqSnapshotForms {
 public:
  bool WriteScene(const CEqScnSet& set, const CEqScene& scene, std::vector<uint8_t>& out) const override;
  bool ReadScene(const CEqScnSet& set, std::span<const uint8_t> bytes, CEqScene& scene) const override;
  bool WriteEffect(const CEqEffect& effect, std::vector<uint8_t>& out) const override;
  std::unique_ptr<CEqEffect> ReadEffect(std::span<const uint8_t> bytes) const override;
  bool WriteEffectValues(std::span<const float> values, std::vector<uint8_t>& out) const override;
  bool ReadEffectValues(std::span<const uint8_t> bytes, std::vector<float>& values) const override;
  bool WriteLfo(const CEqLfoValue& lfo, std::vector<uint8_t>& out) const override;
  std::vector<CEqLfoValue> ReadLfos(std::span<const uint8_t> bytes) const override;
};

// The one instance the program installs.
const CEqDocSnapshotForms& EqDocSnapshotForms();
