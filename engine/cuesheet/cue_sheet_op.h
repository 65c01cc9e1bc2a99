// Cue-sheet operations: one module operation (which module, by type key,
// name and number, and the command text it runs) as the typed record
// 'ZOZO'/'OPRT', and the one encoder every module window uses to offer such
// an operation to the cue sheet by drag or clipboard.
// Payload: an LFormStrm of payload type 1, version 1, holding one 'OPRT'
// record chunk, added to the scrap data as one item under the code 'CSOP'
// (its type name left empty, so it travels under the code's text).
// Record fields are all quiet (no change notices); field 4 is the display
// label, kept in memory only.
// Any thread (the schema is a function-local static); a scrap data object is
// used by one thread at a time.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/four_cc.h"

class LRecSchema;
class LScrapData;

inline constexpr uint32_t kCueOpClass = FourCC("ZOZO");
inline constexpr uint32_t kCueOpType = FourCC("OPRT");
inline constexpr uint32_t kCueSheetOpScrapType = FourCC("CSOP");
inline constexpr uint32_t kCueSheetOpPayloadType = 1;
inline constexpr uint32_t kCueSheetOpPayloadVersion = 1;

// Fields of 'ZOZO'/'OPRT'.
enum CCueOpField : uint8_t {
  kCueOpTypeKey = 0,     // 'mdkd': the module kind's key name ("Console")
  kCueOpModuleName = 1,  // 'mdsi': empty means the module kind's label
  kCueOpNumber = 2,      // 'mdsx': module number, zero-based
  kCueOpCommand = 3,     // 'cmnd': text for the module's run-operation entry
  kCueOpLabel = 4,       // memory only: the target's display label
};

const LRecSchema& CueOperationSchema();

// Adds one 'CSOP' item holding the operation to `provider`; false when the
// record or the item cannot be made (memory) or the payload fails to write.
bool PutCueSheetOp(LScrapData& provider, std::string_view type_key, std::string_view module_name,
                   int32_t number, std::string_view command);
