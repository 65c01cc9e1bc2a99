/*
 * Stacks items down a column by text baseline, across the full width less the insets. Placement
 * and font changes set an item's whole frame, while a width change rewrites only its left and
 * right edges, so the rows keep their heights and positions.
 */
#include "ui/headers/side_header_frame.h"

#include <algorithm>

void CSideHeaderFrame::PlaceItemAtBaseline(int32_t n, int32_t baseline_y) {
  LPane* item = Item(n);
  if (!item) return;
  const int32_t top = baseline_y - item->PrefHeight(LTextPane::kHintBaseline);
  // With a local right edge of 100 this gives 97; with 5, the 2 would lie left of the inset, so 4
  // is used and the item stays one pixel wide.
  const int32_t right = std::max(LocalArea().right - kInset, kInset + 1);
  item->SetFrame({kInset, top, right, top + std::max(item->PrefHeight(0), 1)});
}

void CSideHeaderFrame::SetItemFont(int32_t n, const LFont& font) {
  CRespText* item = TextItem(n);
  if (!item || item->Font() == font) return;
  // Read before SetFont, since afterwards the item answers for the new font: with top 20 and
  // baseline offsets 12, then 15, the new top is 17.
  const int32_t old_baseline = item->PrefHeight(LTextPane::kHintBaseline);
  item->SetFont(font);
  const int32_t top = item->Frame().top + old_baseline - item->PrefHeight(LTextPane::kHintBaseline);
  const int32_t right = std::max(LocalArea().right - kInset, kInset + 1);
  item->SetFrame({kInset, top, right, top + std::max(item->PrefHeight(0), 1)});
}

void CSideHeaderFrame::SetItemTextWith(CRespText& item, std::string_view text) { item.SetText(text); }

void CSideHeaderFrame::FrameChanged(const CLRect& old_frame) {
  if (Frame().Width() != old_frame.Width()) {
    const int32_t right = std::max(LocalArea().right - kInset, kInset + 1);
    for (const auto& item : Items()) {
      CLRect rect = item->Frame();
      rect.left = kInset;
      rect.right = right;
      item->SetFrame(rect);
    }
  }
  // Stacked items keep their heights: only the frame's own handling and the
  // place notification follow.
  LFrame::FrameChanged(old_frame);
  SendPlace();
}

int32_t CSideHeaderFrame::PrefWidth(int32_t hint) {
  if (hint < 0) return CHeaderFrame::PrefWidth(hint);
  int32_t widest = 0;
  for (const auto& item : Items()) widest = std::max(widest, item->PrefWidth(0));
  // A header without items still asks for 6, the two insets.
  const int32_t width = widest + 2 * kInset;
  return width > 0 ? width : 0;
}
