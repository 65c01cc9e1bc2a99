// Writing the scene list as a cue file in one of two dialects, each a header,
// then one cue per scene, ENDDATA at the end; lines end with CR LF.
// JASCII: CUE, TEXT, LINK, WAIT, DELAY/FADE, the main CHAN line, then PART
// blocks for channels with separate times; keywords and arguments are
// separated by one space.
// USITT ASCII: IDENT 3:0, an optional PATCH, then per scene a CUE (TEXT,
// LINK, FOLLOWON, DOWN/UP with delays, CHAN, PART blocks), a GROUP (TEXT and
// CHAN) or a SUB (TEXT, DOWN/UP and CHAN), with an optional page after the
// number; the separator style chooses the characters after a keyword,
// between channel and level, before a delay and inside a patch item.
// A CHAN or PATCH line is continued on a new line of the same keyword before
// it would reach 81 characters. Levels are percent ("1@50") or two
// lower-case hex digits ("1@h80").
// Scene names become TEXT lines of at most 75 bytes, cut on a character
// boundary, with CR and LF turned into spaces so that no name starts a line.
// Main thread only (scenes are records).
#pragma once

#include <cstdint>

#include "foundation/text/text_stream.h"

class CSceneSet;
struct CPatchConvReq;

struct CAsciiExportOptions {
  bool common_fade = false;   // one fade time per scene
  bool percent = false;       // levels in percent, else hexadecimal
  bool links = false;         // LINK lines
  bool waits = false;         // WAIT lines (with a link)
  bool single_time = false;   // parts with one time per direction
  bool manual_fade = false;   // no fade or delay lines
  uint32_t parts_limit = 0;   // 0: no parts
  uint32_t separator = 0;     // USITT separator style 0-3
  uint32_t cue_kind = 0;      // USITT: 0 CUE, 1 GROUP, 2 SUB
  uint32_t page = 0;          // USITT page after the cue number, 0 none
  const CPatchConvReq* patch = nullptr;  // USITT: the patch to write, or none
};

inline constexpr uint32_t kAsciiLineLimit = 81;  // a CHAN line stays below this
inline constexpr uint32_t kAsciiTextBytes = 75;

void WriteJAscii(LTextWriter& out, const CSceneSet& set, const CAsciiExportOptions& options);
void WriteUAscii(LTextWriter& out, const CSceneSet& set, const CAsciiExportOptions& options);
