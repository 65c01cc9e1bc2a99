// The current cue list of a cue sheet document as the player reads it: the
// main list, or the list of the current sequence. Texts are views into the
// records' shared strings, valid while the records keep them.
// Main thread only.
#pragma once

#include "cuesheet/playback/cue_play_list.h"

class CCueSheetDoc;
class LRec;

class CCueDocPlayList final : public CCuePlayList {
 public:
  explicit CCueDocPlayList(const CCueSheetDoc& doc) noexcept : m_doc(doc) {}

  size_t CueCount() const override;
  int32_t CueTime(size_t cue) const override;
  std::string_view CueNumber(size_t cue) const override;
  std::string_view CueName(size_t cue) const override;
  std::string_view CueKey(size_t cue) const override;
  size_t OperationCount(size_t cue) const override;
  SCueOpRef Operation(size_t cue, size_t op) const override;
  bool NumbersInUse() const override;

 private:
  std::string_view Text(size_t cue, uint8_t field) const;

  const CCueSheetDoc& m_doc;
};
