/*
 * Describes the cue sheet's records as constant field tables, each wrapped in a schema that is
 * built on the first call of its accessor. Code addresses a field by its position in the table, so
 * tables and enums have to agree. List and nested fields name the class and type of the records
 * they hold, which ties root, sequences, cues and operations into one tree.
 */
#include "cuesheet/model/cue_schemas.h"

#include "engine/cuesheet/cue_sheet_op.h"
#include "foundation/records/rec_schema.h"

namespace {

// The position is the field number: kCueKey (3) reads the fourth entry, so an entry put in the
// middle shifts the meaning of those behind it.
constexpr LRecField kCueFields[] = {
    RecI32Field(FourCC("time"), 0),
    RecStringField(FourCC("numb"), ""),
    RecStringField(FourCC("name"), ""),
    RecStringField(FourCC("keyn"), ""),
    RecU8Field(FourCC("nmcl"), 0),
    RecListField(FourCC("cmnd"), kCueOpClass, kCueOpType),
};

constexpr LRecField kSequenceFields[] = {
    RecStringField(FourCC("name"), ""),
    RecListField(FourCC("cues"), kCueSheetClass, kCueType),
};

constexpr LRecField kSequencesFields[] = {
    RecListField(FourCC("sqes"), kCueSheetClass, kCueSequenceType),
};

// The current sequence (position 18) starts at -1, so a new sheet shows its main cue list.
constexpr LRecField kSheetFields[] = {
    RecI32Field(FourCC("tdly"), 0),
    RecI32Field(FourCC("tlpf"), 0),
    RecI32Field(FourCC("tlpt"), 0),
    RecI32Field(FourCC("loop"), 0),
    RecU8Field(FourCC("uscn"), 0),
    RecU8Field(FourCC("sqwo"), 0, kRecQuiet),
    RecListField(FourCC("cues"), kCueSheetClass, kCueType),
    RecListField(FourCC("tgts"), kCueOpClass, kCueOpType),
    RecNestedField(FourCC("sqst"), kCueSheetClass, kCueSequencesType),
    RecArrayField(0, LRecSubtype::kString),
    RecI32Field(0, -1),
    RecI32Field(0, 0),
    RecI32Field(0, 0),
    RecI32Field(0, -1),
    RecI32Field(0, -1),
    RecI32Field(0, -1),
    RecI32Field(0, -1),
    RecU8Field(0, 0),
    RecI32Field(0, -1),
    RecU8Field(0, 0),
    RecU8Field(0, 0, kRecQuiet),
    RecU8Field(0, 0),
    RecU8Field(0, 0, kRecQuiet),
    RecU8Field(0, 0),
};

}  // namespace

const LRecSchema& CueSchema() {
  static const LRecSchema schema(kCueSheetClass, kCueType, kCueFields);
  return schema;
}

const LRecSchema& CueSequenceSchema() {
  static const LRecSchema schema(kCueSheetClass, kCueSequenceType, kSequenceFields);
  return schema;
}

const LRecSchema& CueSequencesSchema() {
  static const LRecSchema schema(kCueSheetClass, kCueSequencesType, kSequencesFields);
  return schema;
}

const LRecSchema& CueSheetSchema() {
  static const LRecSchema schema(kCueSheetClass, kCueSheetType, kSheetFields);
  return schema;
}

// Calling an accessor is enough to build its schema; a second call of this function finds them
// built.
void RegisterCueSheetSchemas() {
  CueOperationSchema();
  CueSchema();
  CueSequenceSchema();
  CueSequencesSchema();
  CueSheetSchema();
}
