// The Patch bay's files: the patch document (".dmp", file type 'DMXP') and
// plain-text pairs.
// Document (tagged chunks, chunk_format.h; numbers big-endian):
//   'ZOZO' { u32 'DMXP',
//            'PATP' { per pair in list order: u16 input, u16 output },
//            'SELS' { 'LIST' { u32 'SELS' },
//                     'NAMS' { per named channel, ascending: u16 index
//                              from 0, NUL-terminated name },
//                     'COLS' { } } }
// Reading needs the top chunk 'ZOZO' beginning with 'DMXP'; it clears the
// set (pairs and names), takes the pairs through the pair checks (a
// trailing odd u16 is dropped), then the names (indexes past 511 ignored);
// unknown chunks are skipped and every length is bounded by its parent.
// Text: a UTF-8 byte-order mark that an editor put at the start is left
// out; then, per line, after blanks (spaces and tabs), two decimal integers,
// each optionally signed, separated by blanks, give the pair (first,
// second) through the pair checks; the rest of the line is ignored, up to
// and including its end (CR, LF, CR LF or LF CR); any other line adds
// nothing.
// Any thread for the text reader; the set's readers and writers on the main
// thread.
#pragma once

#include <cstdint>
#include <span>

#include "engine/dmx/patch_pairs.h"

class CPatchSet;
class LChunkReader;
class LChunkWriter;
class LStrm;

inline constexpr uint32_t kPatchDocType = 0x444D5850;  // 'DMXP'
inline constexpr uint32_t kPatchTagPairs = 0x50415450;  // 'PATP'

// The document body inside an open 'ZOZO' chunk, from its type word on.
void WritePatchDocBody(const CPatchSet& set, LChunkWriter& zozo);
// The whole document as a top chunk of `stream`.
void WritePatchDoc(const CPatchSet& set, LStrm& stream);
// Reads a document body after its type word (the chunks that follow inside
// `zozo`): clears the set first; no undo step, no modified flag change.
void ReadPatchDocBody(CPatchSet& set, LChunkReader& zozo);
// True when the stream's top chunk is 'ZOZO' beginning with 'DMXP'; only
// then is the set read (see above).
bool ReadPatchDoc(CPatchSet& set, LStrm& stream);
// The pairs of a 'PATP' chunk's data, appended through the pair checks.
void ReadPatchPairs(LChunkReader& chunk, CPatchPairList& pairs);
// The pairs of a text (see above), appended to `pairs`; how many lines gave
// a pair (refused ones included).
uint32_t ReadPatchTextPairs(std::span<const uint8_t> text, CPatchPairList& pairs);
