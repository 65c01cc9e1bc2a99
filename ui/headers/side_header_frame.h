// The side header: a header frame whose text items are stacked down its
// full width (3 pixels in from each side) and placed by baseline, as the
// labels beside a module's rows. Changing an item's font keeps its baseline
// where it was. A width change stretches every item across again; the items
// are never arranged side by side as in a plain header.
// Main thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/headers/header_frame.h"

class CSideHeaderFrame : public CHeaderFrame {
 public:
  static constexpr int32_t kInset = 3;  // pixels between the items and either side

  CSideHeaderFrame(LPane* parent, uint32_t alignment, bool selectable, uint8_t item_style)
      : CHeaderFrame(parent, alignment, selectable, item_style) {}

  // Item n (counting all items) across the width, its baseline at
  // `baseline_y`, at its preferred height.
  void PlaceItemAtBaseline(int32_t n, int32_t baseline_y);
  void SetItemFont(int32_t n, const LFont& font) override;

  void FrameChanged(const CLRect& old_frame) override;
  // The largest preferred width among the items plus both insets; 0 when
  // that is not positive.
  int32_t PrefWidth(int32_t hint) override;

 protected:
  // The text alone; the item keeps its place.
  void SetItemTextWith(CRespText& item, std::string_view text) override;
};
