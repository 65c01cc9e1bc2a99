/*
 * Moves scenes between files and the console. Opening and merging both load through LoadSceneFile,
 * which lets each reader fill a private scene set and passes on only a successful one; opening
 * then replaces the console's scenes, while merging loads into a set of its own and edits the
 * console's scenes one by one through undo. Saving hands a writer the stream of a file save.
 * ReadNativeSceneFile and WriteSceneDocument must agree on the chunk layout, and CSceneChanAccess
 * links channel names and colours to the selection set code on both sides.
 */
#include "console/persist/scene_file.h"

#include <optional>
#include <set>
#include <string>
#include <utility>

#include "console/exchange/scene_import.h"
#include "console/scenes/scene_set.h"
#include "console/scenes/scene_xfer.h"
#include "foundation/files/file_save.h"
#include "foundation/files/stream.h"
#include "foundation/records/chunk_format.h"
#include "foundation/records/rec.h"
#include "foundation/records/undo_strm.h"

namespace {

// The readers, tried in this order on every load: the native document, then
// the exchange texts (added after it, in the order they are to be tried).
// This is the one chain every scene file is read through.
constexpr SceneFileReader kReaders[] = {
    &ReadNativeSceneFile, &ReadJAsciiSceneFile, &ReadUAsciiSceneFile, &ReadCmsSceneFile, &ReadCsvSceneFile,
};

// Numbers are compared as text, so "1" and "1.0" differ. Scenes without a number are left out and
// so never count as missing; a number used twice counts once.
std::set<std::string> NumberTexts(const CSceneSet& set) {
  std::set<std::string> numbers;
  for (uint32_t i = 0; i < set.Count(); ++i) {
    const LStr number = set.Scene(i)->GetString(kScnNumb);
    if (!number.IsEmpty()) numbers.insert(std::string(number.View()));
  }
  return numbers;
}

// Whether `set` has a numbered scene whose number `other` lacks.
bool HasNumberMissingIn(const std::set<std::string>& set, const std::set<std::string>& other) {
  // Looks one way only, so the merge calls it twice with the arguments swapped. For {1, 2} and {2,
  // 3} both calls answer true.
  for (const std::string& number : set) {
    if (!other.count(number)) return true;
  }
  return false;
}

// Replaces the contents of `into`. A set that cannot be fetched is skipped; a failed insert ends
// the copy and keeps the sets copied so far.
void CopySets(const CSelSetList& from, CSelSetList& into) {
  into.RemoveAll();
  CSelSetRec set;
  for (int32_t i = 0; i < from.Count(); ++i) {
    if (!from.GetSet(i, set)) continue;
    const int32_t at = into.InsertNew(-1);
    if (at < 0) break;
    into.SetSet(at, set);
  }
}

}  // namespace

int ReadNativeSceneFile(LStrm& stream, SSceneFileData& data, const SSceneFileContext&) {
  if (CSceneXfer::ReadStream(stream, data.scenes) != 1) return kSceneFileUnread;
  // The body form keeps the channel names and colours, and the selection
  // sets, in its 'SELS' chunk.
  stream.SetPos(0);
  LChunkReader top(stream);
  uint32_t type = 0;
  // The scenes are already read at this point, so the other document form, which has another type
  // here, still counts as native and just brings no sets.
  if (!top.GetU32(type) || type != kSceneDocType) return kSceneFileNative;
  for (;;) {
    LChunkReader chunk(top);
    if (chunk.Tag() == 0) break;
    if (chunk.Tag() != kTagSelSets) continue;
    for (;;) {
      LChunkReader list(chunk);
      if (list.Tag() == 0) break;
      uint32_t kind = 0;
      // Reading the type also moves past it, which leaves the list reader at the first chunk of
      // the selection sets.
      if (list.Tag() != kSelClass || !list.GetU32(kind) || kind != kSelListType) continue;
      // Made only once a list is found: null means the file holds none and the console keeps its
      // sets, while an empty list replaces them with nothing.
      data.sets = std::make_unique<CSelSetList>(nullptr);
      // Must follow the reading of the scenes: the names and colours go into the set just read,
      // not into the console's.
      CSceneChanAccess channels(*data.scenes);
      data.sets->ReadChunks(list, channels.Info());
      break;
    }
    break;
  }
  return kSceneFileNative;
}

int LoadSceneFile(const LStr& location, CSceneSet& set, const SSceneFileContext& context) {
  LBufForkStrm stream(location, 0);
  if (stream.Error() != 0) return kSceneFileUnread;
  for (const SceneFileReader reader : kReaders) {
    stream.SetPos(0);
    // Made anew for each reader, so what a failed one left behind cannot mix with the next one's
    // scenes.
    SSceneFileData data;
    data.scenes = std::make_unique<CSceneSet>();
    const int result = reader(stream, data, context);
    if (stream.Error() != 0) return kSceneFileUnread;  // the file could not be read: no reader can tell
    if (result == kExchangeCancelled) return kSceneFileUnread;  // the user ended the open
    if (result == kSceneFileUnread || !data.scenes) continue;
    data.scenes->TidyAfterRead();
    CSceneXfer::TakeScenes(*data.scenes, set);
    if (data.sets && context.sets) CopySets(*data.sets, *context.sets);
    return result;
  }
  return kSceneFileUnread;
}

void CSceneChanAccess::SetName(uint32_t channel, std::string_view name) {
  // The empty name is tested before the channel, so it clears all names even when the channel is
  // out of range.
  if (name.empty()) {
    m_set.ClearChanNames();
  } else if (channel < kSceneChannels) {
    m_set.SetChanName(nullptr, channel, name);
  }
}

void CSceneChanAccess::SetColor(uint32_t channel, uint8_t color) {
  if (color == 0) {
    m_set.ClearChanColors();
  } else if (channel < kSceneChannels) {
    m_set.SetChanColor(nullptr, channel, color);
  }
}

bool CSceneChanAccess::Next(uint32_t& channel, LStr& name, uint8_t* color) const {
  // The search includes `channel` itself: after a hit at 5 the caller must go on with 6, or it
  // finds 5 again. With no hit the arguments stay as they were.
  for (uint32_t n = channel; n < kSceneChannels; ++n) {
    if (color) {
      const uint8_t mark = m_set.GetChanColor(n);
      if (mark == 0) continue;
      *color = mark;
    } else {
      LStr text = m_set.GetChanName(n);
      if (text.IsEmpty()) continue;
      name = std::move(text);
    }
    channel = n;
    return true;
  }
  return false;
}

bool CSceneChanAccess::Callback(void* context, int32_t mode, uint32_t& index, LStr& name, uint8_t* color) {
  // `context` is the object whose Info() made the callback, so that object must outlive its use. A
  // null `color` selects names; any mode other than get stores.
  auto& self = *static_cast<CSceneChanAccess*>(context);
  if (mode == kSelInfoGet) return self.Next(index, name, color);
  if (color) {
    self.SetColor(index, *color);
  } else {
    self.SetName(index, name.View());
  }
  return true;
}

int OpenSceneFile(const LStr& location, CSceneSet& scenes, const SSceneFileContext& context,
                  const std::function<void()>& clear_undo) {
  const int result = LoadSceneFile(location, scenes, context);
  // Older undo steps belong to scenes that are now gone, so they go too, but only after a
  // successful load.
  if (result != kSceneFileUnread && clear_undo) clear_undo();
  return result;
}

SceneMerge MergeSceneFile(const LStr& location, CSceneSet& scenes, LHandler* undo, const SSceneFileContext& context,
                          const SceneMergeQuestion& ask, std::string_view step_name) {
  CSceneSet file;
  if (LoadSceneFile(location, file, context) == kSceneFileUnread) return SceneMerge::kUnreadable;
  // Taken before any edit and not updated later, so two file scenes sharing a number the console
  // lacks are both appended.
  const std::set<std::string> ours = NumberTexts(scenes);
  const std::set<std::string> theirs = NumberTexts(file);
  const bool console_extra = HasNumberMissingIn(ours, theirs);
  const bool file_extra = HasNumberMissingIn(theirs, ours);
  SSceneMergeChoice choice;
  if (console_extra || file_extra) {
    choice = {true, true};
    if (!ask || !ask(console_extra, file_extra, choice)) return SceneMerge::kCancelled;
  }
  std::optional<CUndoStrmGroup> step;
  // Opened after the question, so that cancelling leaves no step, and kept to the end of the
  // function to cover all the edits.
  if (!step_name.empty()) step.emplace(undo, step_name);
  uint8_t levels[kSceneTurnSize];
  // Runs from the last scene down, so removing one does not shift the indexes still to be visited.
  for (uint32_t i = scenes.Count(); i-- > 0;) {
    const LStr number = scenes.Scene(i)->GetString(kScnNumb);
    if (number.IsEmpty()) continue;
    const int32_t match = file.FindByNumber(number.View());
    if (match >= 0) {
      // Only the levels are copied; the console scene keeps its name and times.
      const uint32_t length = CSceneHandle(file.Scene(static_cast<uint32_t>(match))).GetLevels(levels, kSceneTurnSize);
      scenes.SetLevels(undo, i, levels, length);
    } else if (!choice.keep_missing) {
      scenes.Remove(undo, i);
    }
  }
  if (choice.add_missing) {
    for (uint32_t j = 0; j < file.Count(); ++j) {
      const LStr number = file.Scene(j)->GetString(kScnNumb);
      if (!number.IsEmpty() && !ours.count(std::string(number.View()))) {
        scenes.InsertScene(undo, scenes.Count(), file.Scene(j));
      }
    }
  }
  return SceneMerge::kMerged;
}

void WriteSceneDocument(LStrm& stream, const CSceneSet& scenes, uint8_t separate_fade, const CSelSetList* sets) {
  if (separate_fade != 0) {
    LRec::WriteChunkTop(stream, scenes.Root());
    return;
  }
  // The writers are nested by scope and destroyed in reverse order, the innermost chunk first. The
  // type must come first in the body, since reading checks it before looking for chunks.
  LChunkWriter top(stream, kSceneClass);
  top.PutU32(kSceneDocType);
  CSceneXfer::WriteChunk(top, scenes);
  LChunkWriter extra(top, kTagSelSets);
  LChunkWriter list(extra, kSelClass);
  list.PutU32(kSelListType);
  // The channel access only reads here.
  CSceneChanAccess channels(const_cast<CSceneSet&>(scenes));
  const CSelSetList none(nullptr);
  (sets ? *sets : none).WriteChunks(list, channels.Info());
}

uint32_t SaveSceneFile(const LStr& location, const CSceneSet& scenes, uint8_t separate_fade, const CSelSetList* sets,
                       SceneDocumentWriter writer) {
  LFileSave save(location);
  // The writer returns nothing, so a failed write shows only in the result of the commit.
  writer(save.Stream(), scenes, separate_fade, sets);
  return save.Commit();
}
