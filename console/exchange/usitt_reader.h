// Reading a USITT ASCII cue file (the public plain-text exchange format of
// lighting desks) into the scene list, and scanning one for what it holds.
// Words on a line are separated by any run of space, tab, ",", "/", ";",
// "<", "=", ">" or "@"; "!" starts a comment; a line's first word is its
// keyword (abbreviations read). CUE, GROUP and SUB begin a record (number,
// then an optional page); inside one CHAN pairs set levels (percent, or
// "h" and hexadecimal digits, four or more of them a 16-bit level spread
// over the channel and the next), DOWN and UP set fades with optional
// delays, PART starts channels with their own times, LINK, FOLLOWON and TEXT
// set the rest. PATCH lines give (channel, dimmer, level) triples after
// their page. A "$" keyword (a maker's own record) ends the current record;
// other unknown keywords are skipped.
// Channels outside 1-512 and cues outside 0.1-9999.9 are skipped; a percent
// level above 100 is full.
// A TEXT that is not UTF-8 is read as Windows-1252, the 8-bit encoding of
// the desks and PCs that write these files.
// Main thread only (scenes are records).
#pragma once

#include <cstdint>

#include "foundation/text/char_src.h"

class CSceneSet;
class LHandler;
struct CPatchConvReq;

inline constexpr uint32_t kMaxCuePage = 9999;

// What a scan found: the highest page of each record kind (0 when the file
// has none of that kind; a record without a page is on page 1).
struct SUAsciiScan {
  uint32_t cue_page = 0;
  uint32_t group_page = 0;
  uint32_t sub_page = 0;
  uint32_t patch_page = 0;

  // The file leaves a choice: more than one kind of record, a record past
  // page 1, or a patch.
  bool OffersChoice() const noexcept;
  uint32_t HighestPage() const noexcept;
};

struct CUAsciiLoadOptions {
  bool cues = true;
  bool groups = true;
  bool subs = true;
  uint32_t page = 1;
  // CUE lines find or make their scene (and nothing else) while only GROUP
  // or SUB records are read.
  bool locate = false;
  // Receives the PATCH data (none: PATCH lines are skipped); its create flag
  // is set when the file resets the patch.
  CPatchConvReq* patch = nullptr;
};

// True when any MANUFACTURER, CONSOLE, CLEAR, IDENT, PATCH, CUE, GROUP or
// SUB line, or ENDDATA (which ends the scan), was seen.
bool ProbeUAscii(LCharSrc& src, SUAsciiScan& scan);

// Reads the records the options choose into `set`: a CUE, GROUP or SUB
// finds the scene of its number or inserts one in number order. True when
// any MANUFACTURER, CONSOLE, IDENT, CLEAR, PATCH, CUE, GROUP or SUB line,
// or SET PATCH DEFAULT, was read. A caller that wants its scenes kept on
// failure hands in a fresh set.
bool ReadUAscii(LCharSrc& src, LHandler* undo, CSceneSet& set, const CUAsciiLoadOptions& options);
