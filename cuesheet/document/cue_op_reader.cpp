#include "cuesheet/document/cue_op_reader.h"

#include "cuesheet/model/cue_sheet_doc.h"
#include "engine/cuesheet/cue_sheet_op.h"
#include "foundation/records/chunk_payload.h"

LRecPtr ReadCueSheetOp(std::span<const uint8_t> bytes, const CModuleMgr* modules) {
  CueOperationSchema();
  LFormStrm form(bytes);
  if (!form.IsValid() || form.Type() != kCueSheetOpPayloadType || form.Version() != kCueSheetOpPayloadVersion) {
    return nullptr;
  }
  LRecPtr operation = form.GetRecord();
  if (!operation || !operation->Is(kCueOpClass, kCueOpType)) return nullptr;
  operation->SetStringRaw(kCueOpLabel, CueTargetLabel(operation.get(), modules));
  return operation;
}
