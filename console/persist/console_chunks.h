// A console's chunks inside the module-list document (and the cue sheet's):
// its channel modes, fader levels, control settings, scenes and selection
// sets. The window writes them through WriteConsoleChunks and then its own
// 'DMUI' (CModuleWin::WriteChunk); it reads them all through
// ReadConsoleChunks, which hands it what it does not know.
// Chunks, in this order (big-endian throughout):
//   'EXCL' 512 bytes: the mode of channels 1..512
//   'FDRP' 512 u16: the levels of fader group 0 (main faders)
//   'FDRS' 512 u16: the levels of fader group 1 (sub faders)
//   'CNSL' u16 unless marked: master slider, bypass, simple, 1 - snmd,
//          auto-load, scene-time, auto-fade, crossfader slider; up delay,
//          up fade, down delay, down fade (f32); link, scene mix, vwsh, vwvl,
//          vwpc, 0 (reserved), vwnm, vwsg, number mode, relative edit, vwsl,
//          auto-step, master type, dual crossfader, sub-crossfader slider;
//          master, main-crossfader, sub-crossfader and scene-mix slots,
//          command input shown; the scene file's location (NUL text); vwmt,
//          spfd, uwtm, wait (f32), automatic slot, automatic toggle, nmch,
//          chmd
//   with spfd 0: 'ZOZO' { u32 'DMXS', the scene body (scene_xfer.h) } and
//   'SELS' { the selection-set suite's chunks }; otherwise the scene set's
//   whole record 'ZOZO'/'CSNS' (per-channel times and sets included)
// Reading walks the chunks to the end, each kind as it comes: bytes past the
// 512th are ignored and a short array leaves the rest; a short 'CNSL' sets
// its leading items only, and the window's post-settings steps follow it
// either way. Out-of-range values from a file are bounded: master slider
// 0..256, master type 0..2 (else 0), slots above 512 none, spfd 0..2, nmch
// 1..512. A scene-file location that no longer names a file is looked for
// by its file name beside the document being read; failing that the console
// has no scene file.
// Main thread only.
#pragma once

#include "foundation/text/lstr.h"

class CPlomSelSetSuit;
class LChunkReader;
class LChunkWriter;
struct CConsoleContext;
struct SCslControls;

// What the window does around the chunk walk.
class CConsoleChunkHost {
 public:
  virtual ~CConsoleChunkHost() = default;
  // After a 'CNSL' chunk, whole or short: the driver's hold, master frame and
  // sub-crossfader visibility, master level, crossfader positions, snmd and
  // the scene frames, the crossfader frame's checks, the channel count, the
  // scene file (controls.scene_file).
  virtual void AfterSettings() {}
  // A chunk of another kind ('DMUI': CModuleWin::ReadBaseChunk).
  virtual void OtherChunk(LChunkReader& chunk) { (void)chunk; }
  // After the last chunk: the flags through the window's setters, the title,
  // the document-changed flag cleared.
  virtual void AfterChunks() {}
};

// The chunks up to the selection sets, nested in `parent`. `sels` may be
// null (an empty 'SELS').
void WriteConsoleChunks(LChunkWriter& parent, const CConsoleContext& context, const SCslControls& controls,
                        CPlomSelSetSuit* sels);

// Reads every chunk that follows inside `parent` into the context's state
// record and scene set, `controls` and `sels` (may be null: skipped).
// `document` is the location of the document being read (may be empty).
void ReadConsoleChunks(LChunkReader& parent, const CConsoleContext& context, SCslControls& controls,
                       CPlomSelSetSuit* sels, CConsoleChunkHost& host, const LStr& document);
