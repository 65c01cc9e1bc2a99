// The cue sheet file (".dmq"): one top chunk 'ZOZO' of type 'DMXQ' holding
//   'ZOZO'+'SSHT'  the module setup (the module manager's document form),
//   'PARM'         u32 delay, loop start, loop end; u16 loop mode, numbers
//                  in use, sequences window open,
//   'LIST'+'CUES'  one 'ZOZO'+'CUE ' per cue of the main list: 'NAME' (text),
//                  'PARM' (u32 time, text number, text key, u8 colour mark),
//                  'LIST'+'OPRS' of 'ZOZO'+'OPRT' ('TRGT': text type key,
//                  text module name, u16 module number; 'CMDS': text command),
//   'LIST'+'TGTS'  one 'ZOZO'+'TGT ' per target holding its 'TRGT',
//   the 'CSQS' record as a typed-record chunk.
// All numbers big-endian, texts NUL-terminated with LF line ends.
// Reading takes the chunks in any order and skips unknown ones; a short
// chunk leaves the values it lacks at their defaults; cue, name, key and
// command texts that are not UTF-8 are read as Mac OS Roman; times are kept
// within one day. A file whose top chunk is not 'ZOZO'/'DMXQ' changes
// nothing. Afterwards every operation of the current list has its target,
// the undo history is cleared and the document is unmodified.
// Saving goes through LFileSave: a failed save leaves the old file as it was.
// Main thread only.
#pragma once

#include <cstdint>

#include "foundation/text/lstr.h"

class CCueSheetDoc;
class LHandler;
class LStrm;

inline constexpr uint32_t kCueSheetModuleSetup = 0x53534854;  // 'SSHT'

// Writes the whole file at the stream position. With a module manager its
// setup fills 'SSHT'; without one the chunk is empty.
void WriteCueSheet(LStrm& stream, const CCueSheetDoc& doc);
// What writes the file's bytes (WriteCueSheet, or a test's failing writer).
using CueSheetWriter = void (*)(LStrm& stream, const CCueSheetDoc& doc);
// Saves to `location`: 0, or the stream's error (the old file kept). Clears
// the modified state on success.
uint32_t SaveCueSheet(const LStr& location, CCueSheetDoc& doc, CueSheetWriter writer = &WriteCueSheet);

// What a read does with the file's 'SSHT' module setup: a sheet the user
// opens hands it to the module manager, which replaces every flow with it; a
// sheet restored at start leaves the setup the preferences hold (newer than
// any saved sheet's) and skips it.
enum class CueSheetSetup : uint8_t { kApply, kSkip };

// Reads a file from the stream position into `doc`. `document` is the
// file's own location, handed with the 'SSHT' setup to the module manager so
// that modules find files moved along with it. `undo_owner` (may be null)
// has its undo history cleared. False, with `doc` untouched, when the top
// chunk is not a cue sheet.
bool ReadCueSheet(LStrm& stream, CCueSheetDoc& doc, const LStr& document, LHandler* undo_owner = nullptr,
                  CueSheetSetup setup = CueSheetSetup::kApply);
// Opens and reads a file; false when it cannot be opened or is no cue sheet
// (a read-fault scope around the call, read_faults.h, tells which).
bool LoadCueSheet(const LStr& location, CCueSheetDoc& doc, LHandler* undo_owner = nullptr,
                  CueSheetSetup setup = CueSheetSetup::kApply);
