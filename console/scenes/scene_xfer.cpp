/*
 * Turns a scene set into nested tagged chunks and back, inside an open chunk or as a whole stream.
 * Both read paths fill a fresh set first, through ReadBody and ReadScene for the chunk form or in
 * one step for the record form, and tidy it before it is handed on. ReadChunk then moves the
 * contents into the caller's set object, while ReadStream replaces the object itself. PARM values
 * carry no names, so WriteChunk and ReadScene must keep the same order.
 */
#include "console/scenes/scene_xfer.h"

#include <utility>

#include "foundation/files/stream.h"
#include "foundation/four_cc.h"
#include "foundation/records/chunk_format.h"

namespace {

constexpr uint32_t kList = FourCC("LIST");
constexpr uint32_t kScns = FourCC("SCNS");
constexpr uint32_t kScne = FourCC("SCNE");
constexpr uint32_t kCsns = FourCC("CSNS");

}  // namespace

// Each writer is a child of the one it is given, so the inner blocks end one field's writer before
// its sibling opens. The levels writer comes last in the loop body and needs no block. Per-channel
// times, channel names and colour marks are not part of this form.
void CSceneXfer::WriteChunk(LChunkWriter& chunk, const CSceneSet& set) {
  LChunkWriter list(chunk, kList);
  list.PutU32(kScns);
  for (uint32_t i = 0; i < set.Count(); ++i) {
    const LRec* scene = set.Scene(i);
    LChunkWriter one(list, kSceneClass);
    one.PutU32(kScne);
    const LStr number = scene->GetString(kScnNumb);
    if (!number.IsEmpty()) {
      LChunkWriter numb(one, FourCC("NUMB"));
      numb.PutText(number.View());
    }
    const LStr name = scene->GetString(kScnName);
    if (!name.IsEmpty()) {
      LChunkWriter field(one, FourCC("NAME"));
      field.PutText(name.View());
    }
    {
      LChunkWriter misc(one, FourCC("MISC"));
      misc.PutU8(scene->GetU8(kScnColor));
    }
    {
      LChunkWriter parm(one, FourCC("PARM"));
      parm.PutF32(scene->GetFloat(kScnUpFade));
      parm.PutF32(scene->GetFloat(kScnDownFade));
      parm.PutF32(scene->GetFloat(kScnUpDelay));
      parm.PutF32(scene->GetFloat(kScnDownDelay));
      parm.PutF32(scene->GetFloat(kScnWait));
      // The link is a signed offset and the cast keeps its bits: -2 goes out as 0xFFFFFFFE, and
      // GetI32 in ReadScene gets -2 back.
      parm.PutU32(static_cast<uint32_t>(scene->GetI32(kScnLink)));
    }
    LChunkWriter levels(one, FourCC("FDRS"));
    levels.PutBytes(scene->U8Items(kScnTurn));
  }
}

void CSceneXfer::WriteStream(LStrm& stream, const CSceneSet& set) {
  LChunkWriter top(stream, kSceneClass);
  top.PutU32(kSceneDocType);
  WriteChunk(top, set);
}

// The scene is appended first and then filled by index, so sub-chunks may come in any order and a
// repeated one overwrites the earlier values. Without a new scene nothing is read.
void CSceneXfer::ReadScene(LChunkReader& chunk, CSceneSet& set) {
  const int32_t index = set.AppendNew(nullptr);
  if (index < 0) return;
  const auto n = static_cast<uint32_t>(index);
  for (;;) {
    LChunkReader sub(chunk);
    const uint32_t tag = sub.Tag();
    if (tag == 0) break;
    if (tag == FourCC("NUMB") || tag == FourCC("NAME")) {
      LStr text;
      sub.GetLegacyText(text);
      if (tag == FourCC("NUMB")) set.SetNumber(nullptr, n, text.View());
      else set.SetName(nullptr, n, text.View());
    } else if (tag == FourCC("MISC")) {
      uint32_t mark = 0;
      sub.GetU8(mark);
      set.SetColor(nullptr, n, static_cast<uint8_t>(mark));
    } else if (tag == FourCC("PARM")) {
      float up_fade = 0, down_fade = 0, up_delay = 0, down_delay = 0, wait = 0;
      int32_t link = 0;
      // The chain stops at the first missing float. A PARM holding only 2.5 gives both fades 2.5
      // and the rest 0; with 3 and 1 the copied down fade is replaced by 1.
      if (sub.GetF32(up_fade)) {
        down_fade = up_fade;
        if (sub.GetF32(down_fade) && sub.GetF32(up_delay) && sub.GetF32(down_delay) &&
            sub.GetF32(wait)) {
          sub.GetI32(link);
        }
      }
      set.SetLink(nullptr, n, link);
      set.SetUpDelay(nullptr, n, up_delay);
      set.SetUpFade(nullptr, n, up_fade);
      set.SetDownDelay(nullptr, n, down_delay);
      set.SetDownFade(nullptr, n, down_fade);
      set.SetWait(nullptr, n, wait);
    } else if (tag == FourCC("FDRS")) {
      // A short FDRS sets only the slots it covers: 100 bytes reach slots 0 to 99, and the others
      // stay as AppendNew left them.
      uint8_t turn[kSceneTurnSize] = {};
      uint64_t got = 0;
      sub.GetBytes(turn, &got);
      // Bytes past the frame have no level to land on.
      for (uint32_t k = 0; k < got; ++k) set.SetLevel(nullptr, n, k, turn[k]);
    }
  }
}

void CSceneXfer::ReadBody(LChunkReader& chunk, CSceneSet& set) {
  for (;;) {
    LChunkReader child(chunk);
    if (child.Tag() == 0) break;
    uint32_t kind = 0;
    // GetU32 also consumes the list type, so the inner loop starts at the first scene. The tag is
    // tested first, so other chunks are not read into.
    if (child.Tag() != kList || !child.GetU32(kind) || kind != kScns) continue;
    for (;;) {
      LChunkReader scene(child);
      if (scene.Tag() == 0) break;
      uint32_t type = 0;
      if (scene.Tag() == kSceneClass && scene.GetU32(type) && type == kScne) ReadScene(scene, set);
    }
    break;  // only the first scene list counts
  }
}

bool CSceneXfer::ReadChunk(LChunkReader& chunk, uint32_t type, CSceneSet& set) {
  CSceneSet fresh;
  // ReadBody reports no failure: a body without a scene list still counts as read and leaves the
  // caller's set without scenes.
  if (type == kSceneDocType) {
    ReadBody(chunk, fresh);
  } else if (type != kCsns || !LRec::ReadChunkInto(chunk, kCsns, fresh)) {
    return false;
  }
  fresh.TidyAfterRead();
  TakeScenes(fresh, set);
  return true;
}

// Taking from the front and adding at the end keeps the order, so link offsets stay right without
// being rewritten. The local pointer owns each scene between the two lists. The sets must be
// different objects, because the target is emptied first.
void CSceneXfer::TakeScenes(CSceneSet& from, CSceneSet& into) {
  into.RemoveAll();
  while (from.Count() > 0) {
    LRecPtr scene = LRecRef(from.Root()).DetachItem(nullptr, kCsnScenes, 0);
    LRecRef(into.Root()).InsertItem(nullptr, kCsnScenes, into.Count(), std::move(scene));
  }
  // Announced, so that whatever shows the channel names and colours shows
  // the new ones.
  const auto names = from.Root()->StringItems(kCsnChanNames);
  LRecRef(into.Root()).SetArrayUndo(nullptr, kCsnChanNames, names.data(), static_cast<uint32_t>(names.size()));
  const auto marks = from.Root()->U8Items(kCsnChanColors);
  LRecRef(into.Root()).SetArrayUndo(nullptr, kCsnChanColors, marks.data(), static_cast<uint32_t>(marks.size()));
}

int CSceneXfer::ReadStream(LStrm& stream, std::unique_ptr<CSceneSet>& set) {
  auto fresh = std::make_unique<CSceneSet>();
  uint64_t data_end = 0;
  {
    LChunkReader top(stream);
    uint32_t type = 0;
    if (top.Tag() != kSceneClass || !top.GetU32(type)) return 0;
    if (type == kCsns) {
      if (!LRec::ReadChunkInto(top, kCsns, *fresh)) return 0;
    } else if (type == kSceneDocType) {
      ReadBody(top, *fresh);
    } else {
      return 0;
    }
    data_end = top.DataEnd();
  }
  // A chunk that claims more bytes than the stream holds was cut short: the
  // scenes read from it are not the document's.
  if (data_end > 0) {
    // Reads the last byte claimed: with a data end of 1000 in a stream of 800 bytes, the read at
    // 999 gets nothing and the result is 0. The position is put back either way. The test for zero
    // above keeps the subtraction from wrapping.
    const uint64_t after = stream.Pos();
    uint8_t last = 0;
    stream.SetPos(data_end - 1);
    const bool whole = stream.Read({&last, 1}) == 1;
    stream.SetPos(after);
    if (!whole) return 0;
  }
  if (stream.Error() != 0) return 0;
  fresh->TidyAfterRead();
  set = std::move(fresh);
  return 1;
}
