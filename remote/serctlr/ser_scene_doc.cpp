/*
 * Holds an ordered list of scenes with its output settings, reports changes to listeners and
 * converts everything to and from nested chunks. A scene edit alters the stored data first, then
 * marks the document dirty and calls Notify, so a listener that asks back sees the new state.
 * Loading uses the same edits: ReadDocFile checks the header, ReadDocBody fills a scratch
 * document, and ReplaceWith replays it here. The hold given to new scenes is shared by all
 * documents.
 */
#include "remote/serctlr/ser_scene_doc.h"

#include <algorithm>
#include <utility>

#include "foundation/files/stream.h"
#include "foundation/records/chunk_format.h"

namespace {

constexpr uint32_t kTagName = 0x4E414D45;  // 'NAME'
constexpr uint32_t kTagCmnd = 0x434D4E44;  // 'CMND'
constexpr uint32_t kTagParm = 0x5041524D;  // 'PARM'
constexpr uint32_t kTagList = 0x4C495354;  // 'LIST'

// The type word and fields of a scene item, into its open 'ZOZO' chunk.
void WriteSceneItem(LChunkWriter& item, const CSerScene& scene) {
  item.PutU32(kSerSceneType);
  {
    LChunkWriter name(item, kTagName);
    name.PutText(scene.name.View());
  }
  {
    LChunkWriter command(item, kTagCmnd);
    command.PutText(scene.command.View());
  }
  // Hold comes before link because ReadSceneBody takes them in that order and can keep the hold
  // when the link is missing.
  LChunkWriter parm(item, kTagParm);
  parm.PutF32(scene.hold);
  parm.PutU16(scene.link ? 1 : 0);
}

}  // namespace

std::string_view SerEolBytes(uint32_t eol) noexcept {
  switch (eol) {
    case kSerEolLf: return "\n";
    case kSerEolCrLf: return "\r\n";
    default: return "\r";
  }
}

float& CSerScnDoc::LastHold() noexcept {
  static float hold = 0.0f;
  return hold;
}

const CSerScene* CSerScnDoc::Scene(uint32_t index) const noexcept {
  return index < m_scenes.size() ? m_scenes[index].get() : nullptr;
}

void CSerScnDoc::Notify(uint32_t kind, uint32_t index) {
  // A listener may remove itself (or another) while it is told.
  const std::vector<SListener> listeners = m_listeners;
  // The loop runs over the copy, so a listener added during it first hears the next change.
  for (const SListener& listener : listeners) listener.callback(listener.context, kind, index);
}

int32_t CSerScnDoc::InsertNew(uint32_t index) {
  if (m_scenes.size() >= kMaxScenes) return -1;
  auto scene = std::make_unique<CSerScene>();
  scene->hold = LastHold();
  const uint32_t at = std::min(index, Count());
  m_scenes.insert(m_scenes.begin() + at, std::move(scene));
  m_dirty = true;
  // Listeners find a default scene here; callers that have contents follow up with SetScene, which
  // sends a second notice.
  Notify(kInserted, at);
  return static_cast<int32_t>(at);
}

void CSerScnDoc::Remove(uint32_t index) {
  if (index >= Count()) return;
  m_scenes.erase(m_scenes.begin() + index);
  m_dirty = true;
  Notify(kRemoved, index);
}

// Working from the back, no erase shifts a scene that is still to be removed.
void CSerScnDoc::Clear() {
  while (!m_scenes.empty()) Remove(Count() - 1);
}

void CSerScnDoc::Move(uint32_t from, uint32_t to) {
  if (from >= Count()) return;
  std::unique_ptr<CSerScene> scene = std::move(m_scenes[from]);
  m_scenes.erase(m_scenes.begin() + from);
  m_dirty = true;
  Notify(kRemoved, from);
  // The erase has shifted the gaps behind `from` down by one. In A B C D, moving 1 to gap 3 gives
  // position 2 and A C B D; moving 3 to gap 1 stays at 1 and gives A D B C. Count() is already one
  // lower, so a gap past the end puts the scene last.
  const uint32_t at = std::min(from < to ? to - 1 : to, Count());
  m_scenes.insert(m_scenes.begin() + at, std::move(scene));
  Notify(kInserted, at);
}

// Equal text returns early, so writing a value back neither marks the document dirty nor notifies.
void CSerScnDoc::SetName(uint32_t index, std::string_view name) {
  if (index >= Count() || m_scenes[index]->name == name) return;
  m_scenes[index]->name = LStr(name);
  m_dirty = true;
  Notify(kChanged, index);
}

void CSerScnDoc::SetCommand(uint32_t index, std::string_view command) {
  if (index >= Count() || m_scenes[index]->command == command) return;
  m_scenes[index]->command = LStr(command);
  m_dirty = true;
  Notify(kChanged, index);
}

void CSerScnDoc::SetHold(uint32_t index, float hold) {
  if (index >= Count() || m_scenes[index]->hold == hold) return;
  m_scenes[index]->hold = hold;
  m_dirty = true;
  Notify(kChanged, index);
}

void CSerScnDoc::SetLink(uint32_t index, bool link) {
  if (index >= Count() || m_scenes[index]->link == link) return;
  m_scenes[index]->link = link;
  m_dirty = true;
  Notify(kChanged, index);
}

// Copies into the existing object, so a pointer obtained from Scene() stays valid and shows the
// new values.
void CSerScnDoc::SetScene(uint32_t index, const CSerScene& scene) {
  if (index >= Count()) return;
  *m_scenes[index] = scene;
  m_dirty = true;
  Notify(kChanged, index);
}

void CSerScnDoc::SetPort(std::string_view port) {
  m_port = LStr(port);
  m_dirty = true;
  Notify(kPortChanged, 0);
}

// Listeners get no notice of a new line end. Any number is stored as given, since SerEolBytes
// copes with unknown ones.
void CSerScnDoc::SetEol(uint32_t eol) {
  if (m_eol == eol) return;
  m_eol = eol;
  m_dirty = true;
}

void CSerScnDoc::SetEscapes(bool escapes) {
  if (m_escapes == escapes) return;
  m_escapes = escapes;
  m_dirty = true;
}

// `other` must be a different document, because Clear empties this one before anything is copied.
// The line end is set before the port, so a listener answering the port notice already reads the
// new one.
void CSerScnDoc::ReplaceWith(const CSerScnDoc& other) {
  Clear();
  SetEol(other.m_eol);
  SetPort(other.m_port.View());
  SetEscapes(other.m_escapes);
  for (const auto& scene : other.m_scenes) {
    const int32_t at = InsertNew(Count());
    if (at < 0) break;
    SetScene(static_cast<uint32_t>(at), *scene);
  }
}

void CSerScnDoc::AddListener(void* context, Listener listener) { m_listeners.push_back({context, listener}); }

void CSerScnDoc::RemoveListener(void* context, Listener listener) {
  std::erase_if(m_listeners, [&](const SListener& l) { return l.context == context && l.callback == listener; });
}

// --- chunks ---

void CSerScnDoc::WriteScene(LStrm& stream, const CSerScene& scene) {
  LChunkWriter item(stream, kSerZozo);
  WriteSceneItem(item, scene);
}

void CSerScnDoc::ReadSceneBody(LChunkReader& chunk, CSerScene& scene) {
  for (;;) {
    LChunkReader field(chunk);
    if (field.Tag() == 0) break;
    LStr text;
    switch (field.Tag()) {
      case kTagName:
        if (field.GetLegacyText(text)) scene.name = text;
        break;
      case kTagCmnd:
        if (field.GetLegacyText(text)) scene.command = text;
        break;
      case kTagParm: {
        float hold = 0.0f;
        // This break leaves only the switch: when the hold cannot be read, hold and link both stay
        // as they were and the loop goes on to the next field.
        if (!field.GetF32(hold)) break;
        scene.hold = hold;
        uint32_t link = 0;
        if (field.GetU16(link)) scene.link = link != 0;
        break;
      }
      default:
        break;
    }
  }
}

bool CSerScnDoc::ReadScene(LStrm& stream, CSerScene& scene) {
  LChunkReader item(stream);
  uint32_t type = 0;
  if (item.Tag() != kSerZozo || !item.GetU32(type) || type != kSerSceneType) return false;
  CSerScene read;
  // Reading goes into a local scene, so a false return leaves the caller's untouched. A chunk
  // without PARM ends up with the last hold.
  read.hold = LastHold();
  ReadSceneBody(item, read);
  scene = read;
  return true;
}

void CSerScnDoc::WriteDocBody(LChunkWriter& chunk) const {
  {
    LChunkWriter parm(chunk, kTagParm);
    parm.PutU16(static_cast<uint16_t>(m_eol));
    parm.PutText(m_port.View());
    parm.PutU16(m_escapes ? 1 : 0);
  }
  LChunkWriter list(chunk, kTagList);
  list.PutU32(kSerListType);
  for (const auto& scene : m_scenes) {
    LChunkWriter item(list, kSerZozo);
    WriteSceneItem(item, *scene);
  }
}

void CSerScnDoc::ReadBodyHere(LChunkReader& chunk) {
  bool list_read = false;
  for (;;) {
    LChunkReader child(chunk);
    if (child.Tag() == 0) break;
    if (child.Tag() == kTagParm) {
      uint32_t eol = 0;
      if (!child.GetU16(eol)) continue;
      SetEol(eol);
      LStr port;
      if (!child.GetLegacyText(port)) continue;
      SetPort(port.View());
      uint32_t escapes = 0;
      if (child.GetU16(escapes)) SetEscapes(escapes != 0);
      continue;
    }
    uint32_t type = 0;
    // list_read is set only once the type has matched, so a LIST of another type does not use up
    // the one that counts.
    if (child.Tag() != kTagList || list_read || !child.GetU32(type) || type != kSerListType) continue;
    list_read = true;
    for (;;) {
      LChunkReader item(child);
      if (item.Tag() == 0) break;
      uint32_t item_type = 0;
      if (item.Tag() != kSerZozo || !item.GetU32(item_type) || item_type != kSerSceneType) continue;
      CSerScene scene;
      scene.hold = LastHold();
      ReadSceneBody(item, scene);
      const int32_t at = InsertNew(Count());
      if (at < 0) break;
      SetScene(static_cast<uint32_t>(at), scene);
    }
  }
}

void CSerScnDoc::ReadDocBody(LChunkReader& chunk) {
  CSerScnDoc scratch;
  // Seeded with the current settings, so that ReplaceWith writes back the present value for a
  // field the body lacks.
  scratch.m_port = m_port;
  scratch.m_eol = m_eol;
  scratch.m_escapes = m_escapes;
  scratch.ReadBodyHere(chunk);
  ReplaceWith(scratch);
}

void CSerScnDoc::WriteDocFile(LStrm& stream) const {
  LChunkWriter top(stream, kSerZozo);
  top.PutU32(kSerDocType);
  WriteDocBody(top);
}

bool CSerScnDoc::ReadDocFile(LStrm& stream) {
  LChunkReader top(stream);
  uint32_t type = 0;
  if (top.Tag() != kSerZozo || !top.GetU32(type) || type != kSerDocType) return false;
  ReadDocBody(top);
  return true;
}
