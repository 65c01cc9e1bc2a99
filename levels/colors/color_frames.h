// The Colors module's frames as a typed-record document: the 'CLES' record
// whose 'frms' list holds one 'CLFR' record per colour frame (see
// color_changer.h), made with two white frames at value 0. Every edit takes
// an undo source (null: no undo) and is announced to the record's
// listeners; an index beyond the list changes nothing.
// SetCount appends white frames, or drops frames from the end, until there
// are n. Spread sets the values evenly from 0 to 255 as one undo step.
// Main thread only.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/records/rec.h"
#include "levels/colors/color_changer.h"

inline constexpr uint8_t kColorFrameName = 0;   // 'name'
inline constexpr uint8_t kColorFrameValue = 1;  // 'valu'
inline constexpr uint8_t kColorFrameRgb = 2;    // 'rgb '
inline constexpr uint8_t kColorFrames = 0;      // 'frms' of 'CLES'

class CColorFrames final : public CRecNotifier {
 public:
  CColorFrames();

  uint32_t Count() const noexcept;
  const LRec* Frame(uint32_t index) const noexcept;
  // Red | green << 8 | blue << 16; 0 beyond the list.
  uint32_t GetColor(uint32_t index) const noexcept;
  // The frames as plain values, and back (the count, names, values and
  // colours; as one undo step).
  std::vector<SColorFrame> Frames() const;
  void SetFrames(LHandler* undo_source, const std::vector<SColorFrame>& frames);

  void SetCount(LHandler* undo_source, uint32_t count);
  void SetName(LHandler* undo_source, uint32_t index, std::string_view name);
  void SetValue(LHandler* undo_source, uint32_t index, uint8_t value);
  void SetColor(LHandler* undo_source, uint32_t index, uint8_t red, uint8_t green, uint8_t blue);
  void MoveFrame(LHandler* undo_source, uint32_t from, uint32_t to);
  void Spread(LHandler* undo_source);
};
