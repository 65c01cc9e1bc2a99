// The equipment document ('.dme', file type 'DMXE') and the standalone scene
// and effect forms that the scene clipboard and the undo snapshots share.
// Document, a 'ZOZO' form of type 'DMXE', written in this order:
//   'EQID' text            the equipment id
//   'PRCH' / 'PRCW'        the channel of each control of the channel map
//   'COMN' u8              the common flag
//   'TMPL' text            the definition the window was built from
//   'BASE' u16 each        every instrument's start address
//   'TURN'                 the base-level frame (start code, slots)
//   'LIST' 'EINS'          per instrument 'ZOZO' 'EINT' + its name as text
//   'LIST' 'EFXS'          per effect an 'EFXT' form
//   'LIST' 'ESCS'          per scene an 'ESCN' form (body only)
//   'SELS'                 the selection sets' chunks, when given
//   'ZOZO' 'EQMS'          the merge record, a typed record chunk
// Effect 'ZOZO' 'EFXT': 'FXNM' name, 'FXDF' description text, 'PARM' u16
// active flag, 'UNIT' u16 per driven instrument. Standalone scene 'ZOZO'
// 'ESCN': 'EQID', the channel list, then the body (eq_scene_import.h).
// Reading walks the chunks in any order and skips unknown ones. Tracks are
// mapped by channel onto the current definition: a saved track goes to the
// control that now has its channel (searching from the last control), is
// dropped when no control has it, and a one-channel control takes the high
// byte of the stored level. Effect values are kept only when the scene's
// effects and value counts match the saved ones. Start addresses of 0 or
// past 513 - F still add their instrument, at the free address, and
// effects' instrument indices that name no instrument are dropped, so that
// nothing in a file can make an effect write outside its instruments.
// Texts that are not UTF-8 are read as Mac OS Roman.
// Main thread; the scene set takes its worker's lock for its own changes.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/dmx/dmx_frame.h"
#include "equipment/document/eq_scene_import.h"
#include "foundation/four_cc.h"
#include "foundation/records/rec.h"
#include "foundation/text/lstr.h"

class CEqCtlChannelMap;
class CEqEffect;
class CEqScene;
class CEqScnSet;
class CSelSetList;
class LChunkReader;
class LChunkWriter;
class LStrm;

inline constexpr uint32_t kEqDocType = FourCC("DMXE");
inline constexpr uint32_t kEqEffectForm = FourCC("EFXT");
inline constexpr uint32_t kEqMergeRecordType = FourCC("EQMS");

// The values of the equipment window that travel with the scene set.
struct CEqDocHeader {
  LStr equipment_id;
  LStr template_name;
  CDmxFrame frame;  // the base levels the window gives the driver
  // The 'EQMS' merge record; null writes an empty one. Reading replaces it
  // when the record's schema is registered.
  LRecPtr merge_record;
};

// The whole document at the stream position.
void WriteEquipmentDoc(LStrm& stream, const CEqDocHeader& header, const CEqScnSet& set,
                       const CSelSetList* sets = nullptr);
// False, with nothing changed, unless the chunk at the stream position is a
// 'ZOZO' form of type 'DMXE'; the set is emptied before the rest is read.
bool ReadEquipmentDoc(LStrm& stream, CEqDocHeader& header, CEqScnSet& set, CSelSetList* sets = nullptr);
// Whether the chunk at the stream position is a 'ZOZO' form of type 'DMXE'
// that names the fixture it was made for (a non-empty equipment id or
// definition name); the stream is left after the form. A form that names
// none notes a read fault at its end (read_faults.h).
bool EquipmentDocNamesFixture(LStrm& stream);

// ---- Scenes
void WriteSceneBody(LChunkWriter& form, const CEqCtlChannelMap& map, const CEqScene& scene);
void WriteSceneChunk(LStrm& stream, std::string_view equipment_id, const CEqCtlChannelMap& map,
                     const CEqScene& scene);
// The chunk at the stream position into `import`; false (import untouched)
// when it is not an 'ESCN' form.
bool ReadSceneChunk(LStrm& stream, CEqSceneImport& import);
// Copies the buffer into `scene` (fresh from NewScene of a set with `map`),
// mapping the saved tracks by channel.
void ApplySceneImport(const CEqSceneImport& import, const CEqCtlChannelMap& map, CEqScene& scene);

// ---- Effects
void WriteEffectChunk(LChunkWriter& parent, const CEqEffect& effect);
void WriteEffectChunk(LStrm& stream, const CEqEffect& effect);
// The 'EFXT' form at the stream position, its description resolved with the
// effects library (a placeholder effect of the stored name when neither the
// stored text nor the library gives one); null when it is no 'EFXT' form.
// Instrument indices are kept as stored: a caller checks them against its
// instruments.
std::unique_ptr<CEqEffect> ReadEffectChunk(LStrm& stream);
