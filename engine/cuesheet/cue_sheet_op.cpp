/*
 * Defines the record schema of a cue-sheet operation and encodes one operation for drag or
 * clipboard. PutCueSheetOp fills a record, writes it through a form stream into a memory buffer
 * and adds the result to the caller's scrap data.
 */
#include "engine/cuesheet/cue_sheet_op.h"

#include <span>

#include "foundation/containers/grow_buffer.h"
#include "foundation/records/chunk_payload.h"
#include "foundation/records/rec.h"
#include "foundation/records/rec_schema.h"

namespace {

// The order must match CCueOpField, whose values index these fields. The label comes last and has
// code 0.
constexpr LRecField kCueOpFields[] = {
    RecStringField(FourCC("mdkd"), "", kRecQuiet),
    RecStringField(FourCC("mdsi"), "", kRecQuiet),
    RecI32Field(FourCC("mdsx"), 0, kRecQuiet),
    RecStringField(FourCC("cmnd"), "", kRecQuiet),
    RecStringField(0, "", kRecQuiet),
};

}  // namespace

const LRecSchema& CueOperationSchema() {
  static const LRecSchema schema(kCueOpClass, kCueOpType, kCueOpFields);
  return schema;
}

bool PutCueSheetOp(LScrapData& provider, std::string_view type_key, std::string_view module_name,
                   int32_t number, std::string_view command) {
  LRecPtr operation = LRec::Create(&CueOperationSchema());
  if (!operation) return false;
  operation->SetStringRaw(kCueOpTypeKey, LStr(type_key));
  operation->SetStringRaw(kCueOpModuleName, LStr(module_name));
  // The sign survives as a bit pattern: -1 is stored as 0xFFFFFFFF.
  operation->SetSlotRaw(kCueOpNumber, static_cast<uint32_t>(number));
  operation->SetStringRaw(kCueOpCommand, LStr(command));

  LGrowBuffer<uint8_t> buffer;
  {
    LFormStrm form(kCueSheetOpPayloadType, kCueSheetOpPayloadVersion, buffer);
    form.PutRecord(operation.get());
    // Checked before anything is added, so a failed write leaves the provider unchanged.
    if (form.Close() != 0) return false;
  }
  return AddScrapItem(provider, "", kCueSheetOpScrapType,
                      std::span<const uint8_t>(buffer.Data(), buffer.Capacity()), 0);
}
