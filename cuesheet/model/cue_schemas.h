// The cue sheet's typed records, all of class 'ZOZO': a cue 'CUE ' (time,
// number, name, key, colour mark and its operations, 'OPRT' records of
// engine/cuesheet/cue_sheet_op.h), a sequence 'CSSQ' (a name and a cue list
// of its own), the set of sequences 'CSQS', and the sheet's root 'DMXQ'.
// Fields 0 to 8 of the root are stored; 9 to 23 live in memory only and
// carry the state the player and the windows share (notice channels,
// transport, current sequence).
// Times are signed milliseconds within one day (0 to kCueDayMs - 1).
// Any thread (the schemas are function-local statics).
#pragma once

#include <cstdint>

#include "foundation/four_cc.h"

class LRecSchema;

inline constexpr uint32_t kCueSheetClass = FourCC("ZOZO");
inline constexpr uint32_t kCueSheetType = FourCC("DMXQ");
inline constexpr uint32_t kCueType = FourCC("CUE ");
inline constexpr uint32_t kCueSequenceType = FourCC("CSSQ");
inline constexpr uint32_t kCueSequencesType = FourCC("CSQS");
inline constexpr int32_t kCueDayMs = 86'400'000;  // cue times lie in [0, kCueDayMs)

// Fields of a cue 'CUE '.
enum CueField : uint8_t {
  kCueTime = 0,        // 'time': ms
  kCueNumber = 1,      // 'numb': decimal text, may be empty
  kCueName = 2,        // 'name'
  kCueKey = 3,         // 'keyn': trigger key text, empty for none
  kCueNameColor = 4,   // 'nmcl': colour mark of the name
  kCueOperations = 5,  // 'cmnd': list of 'OPRT', in firing order
};

// Fields of a sequence 'CSSQ'.
enum CueSequenceField : uint8_t {
  kCsqName = 0,  // 'name'
  kCsqCues = 1,  // 'cues': list of 'CUE '
};

// Field of the set of sequences 'CSQS'.
enum CueSequencesField : uint8_t {
  kCsqsSequences = 0,  // 'sqes': list of 'CSSQ'
};

// Fields of the sheet's root 'DMXQ'.
enum CueSheetField : uint8_t {
  kCsDelay = 0,          // 'tdly': ms added to external sync source times
  kCsLoopFrom = 1,       // 'tlpf': loop range start, ms
  kCsLoopTo = 2,         // 'tlpt': loop range end, ms
  kCsLoopMode = 3,       // 'loop': 0 no loop, 1 loop the range, 2 play the range once
  kCsUseNumbers = 4,     // 'uscn': cue numbers in use
  kCsSeqWinOpen = 5,     // 'sqwo' (quiet): the sequences window is open
  kCsCues = 6,           // 'cues': main cue list
  kCsTargets = 7,        // 'tgts': every distinct module an operation uses ('OPRT')
  kCsSequences = 8,      // 'sqst': the 'CSQS' record
  kCsTargetDocs = 9,     // memory: document name of each target's module
  kCsHeldCue = 10,       // memory: cue last fired by hand in time mode, -1 none
  kCsTime = 11,          // memory: transport time, ms
  kCsPosition = 12,      // memory: index of the next cue to fire
  kCsFireNotice = 13,    // memory: cue to fire (notice channel)
  kCsKeyNotice = 14,     // memory: cue whose key was pressed (notice channel)
  kCsHandNotice = 15,    // memory: cue fired by hand (notice channel)
  kCsRunOpNotice = 16,   // memory: operation to run, its cue in field 13 (notice channel)
  kCsRunning = 17,       // memory: the transport runs
  kCsCurrentSeq = 18,    // memory: current sequence; outside the list: the main list
  kCsTimeMode = 19,      // memory: cues fire by time
  kCsFollowing = 20,     // memory (quiet): a typed time moves the later cues too
  kCsScrollByTime = 21,  // memory: scroll the cue list by time
  kCsScrollByJump = 22,  // memory (quiet): scroll the cue list by jump
  kCsSyncSource = 23,    // memory: sync source of the transport, 0 internal clock
};

const LRecSchema& CueSchema();
const LRecSchema& CueSequenceSchema();
const LRecSchema& CueSequencesSchema();
const LRecSchema& CueSheetSchema();
// Registers the four schemas above and the operation schema.
void RegisterCueSheetSchemas();
