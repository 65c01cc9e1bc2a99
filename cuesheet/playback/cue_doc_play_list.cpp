/*
 * Presents the document's current cue list as plain values and text views. Each call looks its cue
 * up again by index, so an edit or a switch of sequence shows at once, and an index kept across
 * one may mean another cue. A cue out of range reads as time 0, empty text or no operations.
 */
#include "cuesheet/playback/cue_doc_play_list.h"

#include "cuesheet/model/cue_sheet_doc.h"
#include "engine/cuesheet/cue_sheet_op.h"

size_t CCueDocPlayList::CueCount() const { return m_doc.CueCount(); }

int32_t CCueDocPlayList::CueTime(size_t cue) const {
  const LRec* record = m_doc.CueAt(static_cast<int64_t>(cue));
  return record ? record->GetI32(kCueTime) : 0;
}

// The record keeps its own reference to the shared text, so the view
// outlives the handle returned here.
std::string_view CCueDocPlayList::Text(size_t cue, uint8_t field) const {
  const LRec* record = m_doc.CueAt(static_cast<int64_t>(cue));
  return record ? record->GetString(field).View() : std::string_view();
}

std::string_view CCueDocPlayList::CueNumber(size_t cue) const { return Text(cue, kCueNumber); }
std::string_view CCueDocPlayList::CueName(size_t cue) const { return Text(cue, kCueName); }
std::string_view CCueDocPlayList::CueKey(size_t cue) const { return Text(cue, kCueKey); }

size_t CCueDocPlayList::OperationCount(size_t cue) const {
  const LRec* record = m_doc.CueAt(static_cast<int64_t>(cue));
  return record ? record->ItemCount(kCueOperations) : 0;
}

SCueOpRef CCueDocPlayList::Operation(size_t cue, size_t op) const {
  const LRec* record = m_doc.CueAt(static_cast<int64_t>(cue));
  const LRec* operation = record ? record->Item(kCueOperations, static_cast<uint32_t>(op)) : nullptr;
  // Null here means either no such cue or no such operation; both give a default reference. The
  // views returned below hold only while the operation record keeps those texts.
  if (!operation) return {};
  return {operation->GetString(kCueOpTypeKey).View(), operation->GetString(kCueOpModuleName).View(),
          operation->GetI32(kCueOpNumber), operation->GetString(kCueOpCommand).View()};
}

bool CCueDocPlayList::NumbersInUse() const { return m_doc.Param(kCsUseNumbers) != 0; }
