// The reading buffer of one equipment scene: what an 'ESCN' form holds, kept
// by the channels its tracks were saved for, before it is mapped onto the
// current fixture definition.
// Scene body (chunks of the 'ESCN' form, any order, unknown ones skipped):
//   'EQID' text; 'NAME' text (read as Mac OS Roman when it is not UTF-8);
//   'PARM' u16 loop flag, u16 mark; 'PRCH'/'PRCW' the saved channels;
//   'LIST' 'EUNS' { 'ZOZO' 'EUNT' { 'LIST' 'EPRS' { 'ZOZO' 'EPRM' {
//       'LIST' 'EENS' { 'EENV' forms }, 'ELFO' form } } } }  tracks by unit
//   'LIST' 'ESXS' { 'ESXT' forms }                           effect values
// A channel list discards the units read before it; a unit takes at most as
// many tracks as there are saved channels. Tracks hold levels as stored (16
// bits); narrowing to the current controls happens when the buffer is
// applied to a scene (eq_document.h).
// Main thread, or any thread owning the buffer.
#pragma once

#include <cstdint>
#include <vector>

#include "equipment/model/eq_lfo.h"
#include "equipment/model/eq_step.h"
#include "foundation/four_cc.h"
#include "foundation/text/lstr.h"

class LChunkReader;

inline constexpr uint32_t kEqSceneForm = FourCC("ESCN");
inline constexpr uint32_t kEqTagEquipmentId = FourCC("EQID");
inline constexpr uint32_t kEqTagName = FourCC("NAME");
inline constexpr uint32_t kEqTagParm = FourCC("PARM");
inline constexpr uint32_t kEqUnitsList = FourCC("EUNS");
inline constexpr uint32_t kEqUnitForm = FourCC("EUNT");
inline constexpr uint32_t kEqTracksList = FourCC("EPRS");
inline constexpr uint32_t kEqTrackForm = FourCC("EPRM");
inline constexpr uint32_t kEqStepsList = FourCC("EENS");
inline constexpr uint32_t kEqEffectValuesList = FourCC("ESXS");

// One saved track: its steps in play order (levels as stored) and its LFO.
struct CEqSavedTrack {
  std::vector<CEqStepValue> steps;
  CEqLfoValue lfo;
  bool operator==(const CEqSavedTrack&) const = default;
};

class CEqSceneImport {
 public:
  CEqSceneImport() = default;
  // A buffer for a scene inside a document: it starts with the document's
  // channel list and step defaults.
  void SeedFrom(const CEqSceneImport& other);

  // Reads the chunks of an 'ESCN' form (the reader past its type code), or
  // of a document's top form for the document-level values.
  void ReadBody(LChunkReader& form);
  // One chunk of the body; false when the tag is not one of the body's.
  bool ReadBodyChunk(LChunkReader& chunk);

  LStr equipment_id;
  LStr name;
  uint32_t loop = 0;  // 0 or 1
  uint32_t mark = 0;
  std::vector<uint16_t> channels;  // the control channels the tracks were saved for
  // Per unit, its tracks in saved-channel order; a unit holds only the tracks
  // its file gave (those after them count as empty tracks).
  std::vector<std::vector<CEqSavedTrack>> units;
  std::vector<std::vector<float>> effect_values;
  // What a step read from a file starts from (the fields its form lacks).
  CEqStepValue new_step{0, 0, 20};

 private:
  void ReadUnits(LChunkReader& list);
  void ReadTrack(LChunkReader& form, CEqSavedTrack& track) const;
};
