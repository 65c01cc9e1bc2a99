// The reading side of the cue-sheet operation payload 'CSOP' that module
// windows offer by drag or clipboard (the encoder is PutCueSheetOp,
// engine/cuesheet/cue_sheet_op.h): a record payload of type 1, version 1,
// holding one 'OPRT' record.
// The bytes may come from another process: a payload of another type or
// version, a record of another kind or one that does not read whole is
// refused.
// Main thread (the label asks the module manager).
#pragma once

#include <cstdint>
#include <span>

#include "foundation/records/rec.h"

class CModuleMgr;

// The operation, detached, with its display label filled in; null when the
// payload is refused.
LRecPtr ReadCueSheetOp(std::span<const uint8_t> bytes, const CModuleMgr* modules);
