/*
 * Holds the colour frames as items of one record list and turns them into plain values and back.
 * An edit reaches the list through an LRecRef that carries the caller's undo source. SetFrames and
 * Spread are built from the single edits, wrapped in a CUndoStrm group so that they undo as one
 * step. Colours are stored as three bytes and handed out packed in one integer.
 */
#include "levels/colors/color_frames.h"

#include <algorithm>

#include "foundation/records/undo_strm.h"

namespace {

constexpr uint64_t kColorUndoContext = 0x434C4553;  // 'CLES'

}  // namespace

CColorFrames::CColorFrames() : CRecNotifier(LRec::Create(&ColorChangerSchema())) {
  // The two starting frames go in without undo, and the modified mark is cleared after them, so a
  // new document starts out unmodified.
  SetCount(nullptr, kColorMinFrames);
  SetModified(false);
}

uint32_t CColorFrames::Count() const noexcept {
  return Root() ? Root()->ItemCount(kColorFrames) : 0;
}

const LRec* CColorFrames::Frame(uint32_t index) const noexcept {
  return Root() ? Root()->Item(kColorFrames, index) : nullptr;
}

uint32_t CColorFrames::GetColor(uint32_t index) const noexcept {
  const LRec* frame = Frame(index);
  if (!frame) return 0;
  const auto rgb = frame->U8Items(kColorFrameRgb);
  // A byte the record lacks counts as 255. Red 255, green 128 and blue 0 give 0x0080FF.
  const auto part = [&](size_t i) -> uint32_t { return i < rgb.size() ? rgb[i] : 255u; };
  return part(0) | part(1) << 8 | part(2) << 16;
}

std::vector<SColorFrame> CColorFrames::Frames() const {
  std::vector<SColorFrame> frames;
  for (uint32_t i = 0; i < Count(); ++i) {
    const LRec* frame = Frame(i);
    const uint32_t color = GetColor(i);
    frames.push_back({std::string(frame->GetString(kColorFrameName).View()),
                      frame->GetU8(kColorFrameValue),
                      {static_cast<uint8_t>(color), static_cast<uint8_t>(color >> 8),
                       static_cast<uint8_t>(color >> 16)}});
  }
  return frames;
}

void CColorFrames::SetFrames(LHandler* undo_source, const std::vector<SColorFrame>& frames) {
  CUndoStrm group(undo_source, kColorUndoContext, CUndoStrm::kReplayGroup, "Frames",
                  CUndoStrm::kGroupInside);
  // The count is set first, so that the indices written below have their records.
  SetCount(undo_source, static_cast<uint32_t>(frames.size()));
  for (uint32_t i = 0; i < frames.size(); ++i) {
    SetName(undo_source, i, frames[i].name);
    SetValue(undo_source, i, frames[i].value);
    SetColor(undo_source, i, frames[i].rgb[0], frames[i].rgb[1], frames[i].rgb[2]);
  }
}

void CColorFrames::SetCount(LHandler* undo_source, uint32_t count) {
  LRecRef root(Root());
  if (!root) return;
  while (Count() < count) {
    // Count() is read anew on each turn, so a failed insert has to leave: the loop would otherwise
    // never end.
    if (!root.InsertItem(undo_source, kColorFrames, Count(), LRec::Create(&ColorFrameSchema())))
      return;
  }
  while (Count() > count) root.DeleteItem(undo_source, kColorFrames, Count() - 1);
}

void CColorFrames::SetName(LHandler* undo_source, uint32_t index, std::string_view name) {
  if (LRecRef frame = Root() ? Root()->Item(kColorFrames, index) : nullptr) {
    frame.SetString(undo_source, kColorFrameName, LStr(name));
  }
}

void CColorFrames::SetValue(LHandler* undo_source, uint32_t index, uint8_t value) {
  if (LRecRef frame = Root() ? Root()->Item(kColorFrames, index) : nullptr) {
    frame.SetU8(undo_source, kColorFrameValue, value);
  }
}

void CColorFrames::SetColor(LHandler* undo_source, uint32_t index, uint8_t red, uint8_t green,
                            uint8_t blue) {
  LRecRef frame = Root() ? Root()->Item(kColorFrames, index) : nullptr;
  if (!frame) return;
  const uint8_t rgb[3] = {red, green, blue};
  const auto now = frame->U8Items(kColorFrameRgb);
  // An unchanged colour stops here, before anything is written or an undo step is made.
  if (now.size() == 3 && std::equal(now.begin(), now.end(), rgb)) return;
  frame.SetArrayUndo(undo_source, kColorFrameRgb, rgb, 3);
}

void CColorFrames::MoveFrame(LHandler* undo_source, uint32_t from, uint32_t to) {
  if (from >= Count() || from == to) return;
  // DropRowAt gives `to` as a gap counted before the move: frame 1 sent to 4 is expected at index
  // 3 afterwards.
  LRecRef(Root()).MoveItem(undo_source, kColorFrames, from, to);
}

void CColorFrames::Spread(LHandler* undo_source) {
  const uint32_t count = Count();
  if (count < 2) return;
  CUndoStrm group(undo_source, kColorUndoContext, CUndoStrm::kReplayGroup, "Spread",
                  CUndoStrm::kGroupInside);
  // Four frames get the values 0, 85, 170 and 255.
  for (uint32_t k = 0; k < count; ++k) SetValue(undo_source, k, SpreadColorValue(k, count));
}
