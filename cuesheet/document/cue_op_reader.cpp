#include "cuesheet/document/cue_op_reader.h"

#include "cuesheet/model/cue_sheet_doc.h"
#include "engine/cuesheet/cue_sheet_op.h"
#include "foundation/records/chunk_payload.h"

namespace {

uint32_t BigEndian32(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at]) << 24 | static_cast<uint32_t>(bytes[at + 1]) << 16 |
         static_cast<uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

// The payload chunk (8-byte header, then the version) and the record chunk
// after the version are both there whole: the chunk readers would otherwise
// read a cut record as far as it goes.
bool IsWhole(std::span<const uint8_t> bytes) {
  constexpr size_t kRecordAt = 12;
  if (bytes.size() < kRecordAt + 8) return false;
  const uint64_t payload_end = 8 + uint64_t{BigEndian32(bytes, 4)};
  const uint64_t record_end = kRecordAt + 8 + uint64_t{BigEndian32(bytes, kRecordAt + 4)};
  return payload_end <= bytes.size() && record_end <= payload_end;
}

}  // namespace

LRecPtr ReadCueSheetOp(std::span<const uint8_t> bytes, const CModuleMgr* modules) {
  CueOperationSchema();
  if (!IsWhole(bytes)) return nullptr;
  LFormStrm form(bytes);
  if (!form.IsValid() || form.Type() != kCueSheetOpPayloadType || form.Version() != kCueSheetOpPayloadVersion) {
    return nullptr;
  }
  LRecPtr operation = form.GetRecord();
  if (!operation || !operation->Is(kCueOpClass, kCueOpType)) return nullptr;
  operation->SetStringRaw(kCueOpLabel, CueTargetLabel(operation.get(), modules));
  return operation;
}
