// Reading a JASCII cue file into the scene list.
// The file is read line by line; lines before the "JASCII" header line are
// skipped. Each line's first word is a keyword (abbreviations read, "!"
// starts a comment): CUE appends a scene, and after it CHAN sets levels,
// DELAY and FADE set times ("t" for both directions, "up/down" apart), WAIT,
// TEXT and LINK set the rest, PART starts a group of channels with their own
// times. CLEAR ALL or CUES empties the list, ENDDATA ends the file.
// A CHAN item is "channel@level" (spaces or "@" between, in any mix) with the
// level in percent or as "h" and hexadecimal digits; an item with a level
// above full or a stray character is dropped with the rest of its line, and
// so is a time that cannot be read. Channels outside 1-512 and cues outside
// 0.1-9999.9 are skipped. Scenes end up sorted by number and linked in turn
// unless the file links them.
// A TEXT that is not UTF-8 is read as Windows-1252, the 8-bit encoding of
// the desks and PCs that write these files.
// Main thread only (scenes are records).
#pragma once

#include "foundation/text/char_src.h"

class CSceneSet;
class LHandler;

// True when the header line was seen. The scenes read are added to `set`
// (a CLEAR line empties it first); a caller that wants its scenes kept on
// failure hands in a fresh set.
bool ReadJAscii(LCharSrc& src, LHandler* undo, CSceneSet& set);
