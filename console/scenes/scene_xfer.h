// The scene chunks: a scene set as the 'DMXS' body of the console document
// and of scene files, or as its whole record ('CSNS').
// 'DMXS' body, big-endian throughout:
//   LIST 'SCNS' { ZOZO 'SCNE' { NUMB? NAME? MISC PARM FDRS } ... }
// NUMB and NAME are NUL-terminated texts written only when not empty; MISC
// is the colour mark; PARM holds up fade, down fade, up delay, down delay
// and wait as f32 and the link as u32; FDRS holds the levels from the start
// code on. Readers take only the first LIST 'SCNS', skip unknown chunks and
// leave missing values at 0 (a PARM of one float is an up and down fade).
// Reading never touches the caller's scene set until it has succeeded.
// Main thread.
#pragma once

#include <cstdint>
#include <memory>

#include "console/scenes/scene_set.h"

class LChunkReader;
class LChunkWriter;
class LStrm;

inline constexpr uint32_t kSceneDocType = 0x444D5853;  // 'DMXS'
// The chunk beside the 'DMXS' body, in the console document and in scene
// files, that holds the selection sets.
inline constexpr uint32_t kTagSelSets = 0x53454C53;  // 'SELS'

class CSceneXfer {
 public:
  // The body inside an open chunk.
  static void WriteChunk(LChunkWriter& chunk, const CSceneSet& set);
  // A top chunk 'ZOZO' of type 'DMXS' with the body.
  static void WriteStream(LStrm& stream, const CSceneSet& set);
  // Replaces the scenes of `set` by the chunk's ('DMXS' body or 'CSNS'
  // record data, the reader standing after the type code). False, and the
  // set as it was, when the chunk is neither.
  static bool ReadChunk(LChunkReader& chunk, uint32_t type, CSceneSet& set);
  // Reads a 'CSNS' record chunk or, failing that, a 'ZOZO'/'DMXS' chunk
  // from the stream position into a fresh set, which replaces `set` only
  // then: 1 when a scene set was read, 0 otherwise (set untouched).
  static int ReadStream(LStrm& stream, std::unique_ptr<CSceneSet>& set);
  // Moves every scene, channel name and colour mark of `from` into `into`,
  // whose own are dropped first; `into` keeps its identity (owners and
  // listeners hold it) and hears each insertion. No undo.
  static void TakeScenes(CSceneSet& from, CSceneSet& into);

 private:
  static void ReadBody(LChunkReader& chunk, CSceneSet& set);
  static void ReadScene(LChunkReader& chunk, CSceneSet& set);
};
