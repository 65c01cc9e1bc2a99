// The console's scene files: reading any readable form into a scene set,
// opening and merging a file into the console's scenes, and saving the
// console's own document (".dms").
// Reading tries one chain of readers, each from the file's start and into a
// fresh scene set: the native document first (result 1), then the exchange
// texts (result 2). The console's scenes change only when a reader succeeded,
// so a damaged file never costs the scenes there are.
// The document holds one top-level chunk: with separate fade off the 'ZOZO'
// chunk of type 'DMXS' (scene_xfer.h), otherwise the scene set's whole
// record ('ZOZO'/'CSNS', which carries the per-channel times). It is saved
// through LFileSave: a write that fails leaves the old file as it was.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "engine/selsets/sel_set_list.h"
#include "foundation/text/lstr.h"

class CSceneSet;
class CSelSetList;
class LHandler;
class LStrm;
struct SLastUsedValues;

// Results of LoadSceneFile and of each reader.
inline constexpr int kSceneFileUnread = 0;     // nothing read: not a scene file, or damaged
inline constexpr int kSceneFileNative = 1;     // the console's own document
inline constexpr int kSceneFileConverted = 2;  // scenes converted from an exchange text

// What readers may need besides the file.
struct SSceneFileContext {
  LHandler* handler = nullptr;             // the console window: owner of dialogs, target of requests
  const SLastUsedValues* last = nullptr;   // times for scenes a text gives none (null: the defaults)
  // The console's selection sets: those of a native document replace them
  // when it is read (null: a document's sets are passed over).
  CSelSetList* sets = nullptr;
};

// What a reader reads into: a new empty scene set it may fill or replace,
// and the selection sets the file holds (left null when it holds none).
struct SSceneFileData {
  std::unique_ptr<CSceneSet> scenes;
  std::unique_ptr<CSelSetList> sets;
};

// One reader of the chain: reads the stream (positioned at the file's start)
// into `data`. Answers one of the results above; on 0 whatever it left there
// is dropped. An exchange step whose question the user cancelled answers
// kExchangeCancelled (console/exchange/scene_import.h): the open ends with 0.
using SceneFileReader = int (*)(LStrm& stream, SSceneFileData& data, const SSceneFileContext& context);

// The native document's reader, the chain's first.
int ReadNativeSceneFile(LStrm& stream, SSceneFileData& data, const SSceneFileContext& context);

// Reads the file into `set` with the first reader that succeeds: 1 native,
// 2 converted, 0 nothing read (`set` untouched, as for a missing file).
int LoadSceneFile(const LStr& location, CSceneSet& set, const SSceneFileContext& context);

// Channel names and colour marks of a scene set as readers and the
// selection sets set and walk them (the SSelChanInfo contract). Channels
// are 0-based; indexes past 511 (from a file) are ignored.
class CSceneChanAccess {
 public:
  explicit CSceneChanAccess(CSceneSet& set) noexcept : m_set(set) {}
  // An empty name clears every name; colour 0 clears every colour.
  void SetName(uint32_t channel, std::string_view name);
  void SetColor(uint32_t channel, uint8_t color);
  // The first channel at or after `channel` (below 512) with a name (color
  // null) or a colour: `channel` and `name` or `*color` take it. False when
  // none is left.
  bool Next(uint32_t& channel, LStr& name, uint8_t* color) const;
  // The callback form for the selection sets.
  SSelChanInfo Info() noexcept { return {this, &Callback}; }

 private:
  static bool Callback(void* context, int32_t mode, uint32_t& index, LStr& name, uint8_t* color);

  CSceneSet& m_set;
};

// Opens a scene file as the console's scenes: 1 or 2 as LoadSceneFile, when
// the scenes were replaced and `clear_undo` (may be empty) was called; 0
// when nothing could be read, scenes and undo history untouched. The caller
// makes the file its scene file on 1 and has none on 2 (the next save asks
// for a name); on 0 it tells the user (string 10 of CSLWIN).
int OpenSceneFile(const LStr& location, CSceneSet& scenes, const SSceneFileContext& context,
                  const std::function<void()>& clear_undo);

// Merging a file's scenes by number text.
struct SSceneMergeChoice {
  bool keep_missing = false;  // keep console scenes whose number the file lacks
  bool add_missing = false;   // add file scenes whose number the console lacks
};
enum class SceneMerge : uint8_t {
  kUnreadable,  // nothing read: the console is unchanged (string 10 of CSLWIN)
  kCancelled,   // the user cancelled the question: unchanged
  kMerged,
};
// Asked (ASKSCNEXTRADLG) only when the numbers differ: `console_extra` when
// the console has a numbered scene the file lacks, `file_extra` the other
// way round; the two choices start checked. False cancels the merge.
using SceneMergeQuestion = std::function<bool(bool console_extra, bool file_extra, SSceneMergeChoice& choice)>;
// Console scenes whose number text the file has take the file scene's
// levels; numbered ones the file lacks go unless kept; scenes without a
// number text stay; with add_missing the file's other numbered scenes are
// appended. Every edit goes through `undo`; with a `step_name` the edits
// are one undo step of that name, and a merge that changes nothing leaves
// no step.
SceneMerge MergeSceneFile(const LStr& location, CSceneSet& scenes, LHandler* undo, const SSceneFileContext& context,
                          const SceneMergeQuestion& ask, std::string_view step_name = {});

// Writes the document: with `separate_fade` 0 'ZOZO'/'DMXS' whose body ends
// with 'SELS' { 'ZOZO' { u32 'SELS', the selection sets with the channel
// names and colours } } (no sets given: none, the names and colours still),
// else the scene set's record (which holds the names and colours).
void WriteSceneDocument(LStrm& stream, const CSceneSet& scenes, uint8_t separate_fade, const CSelSetList* sets);
using SceneDocumentWriter = void (*)(LStrm& stream, const CSceneSet& scenes, uint8_t separate_fade,
                                     const CSelSetList* sets);
// Saves the document to `location` through LFileSave: 0 on success, else
// the stream's error with the old file unchanged. `writer` is the document
// writer (tests hand in one that fails).
uint32_t SaveSceneFile(const LStr& location, const CSceneSet& scenes, uint8_t separate_fade,
                       const CSelSetList* sets = nullptr, SceneDocumentWriter writer = &WriteSceneDocument);

