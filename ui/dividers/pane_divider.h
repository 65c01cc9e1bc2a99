// The pane divider: a frame without a window that lays its shown children
// out side by side (orientation 0) or stacked (1) with a 5-pixel band between
// neighbours. Dragging a band shares the room differently; the owner hears
// "CPaneDivider_Change" when the drag ends.
// Distribution: every size change (the divider resized, a band moved) is
// spread over a range of panes. Panes below their preferred size are served
// first; pixels to take come from the panes' surplus over their preferred
// size in proportion to it, and only once every surplus is gone from the
// preferred sizes in proportion to them; pixels to give restore the deficits first, then are
// shared in proportion to size. Shares are rounded, the last pane of the
// range takes what is left, so the sizes always add up exactly.
// A drag is held between limits that keep every pane on both sides at its
// preferred size when there is room for them. Hidden children take no part.
// Bands are drawn as bevels; the dragged band as a dark strip.
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/runtime/message.h"
#include "ui/frames/frame.h"

QV_EVENT(CPaneDivider_Change);  // a band drag ended; origin the divider

// Sets the resize cursor of an orientation (left-right for 0, up-down for
// 1), made once from the cursor resources and shared by both dividers.
void SetDividerCursor(int32_t orientation);

class CPaneDivider : public LFrame {
 public:
  static constexpr int32_t kBand = 5;
  static constexpr int32_t kSideBySide = 0;
  static constexpr int32_t kStacked = 1;

  // The parent is also the owner.
  explicit CPaneDivider(LPane* parent);

  void SetOrientation(int32_t orientation) noexcept { m_orientation = orientation == kStacked ? kStacked : kSideBySide; }
  int32_t Orientation() const noexcept { return m_orientation; }

  // The position of the band after shown pane n (the leading edge of pane
  // n + 1 minus the band); -1 when there is no such band.
  int32_t GetSplitPos(int32_t n) const;
  // Moves band n to `position`, held to the drag limits (the minimum wins),
  // both neighbours adjusted. Owners restore remembered splits with it.
  void SetSplitPos(int32_t n, int32_t position);
  // Shows or hides child n (counting all children) and lays the panes out
  // afresh.
  void ShowPane(int32_t n, bool show);
  // Spreads no change over all shown panes (brings panes below their
  // preferred size back when there is slack).
  void RelayoutAll();
  // The shown panes first..last take `change` pixels more (fewer when
  // negative) than now; see the header comment.
  void RelayoutRange(int32_t change, int32_t first, int32_t last);

  // The band being dragged: its position, -1 when idle.
  int32_t DragPos() const noexcept { return m_drag_pos; }
  int32_t DragMin() const noexcept { return m_drag_min; }
  int32_t DragMax() const noexcept { return m_drag_max; }
  // The band under a point of the divider's own coordinates: n for the band
  // after shown pane n, -1 for none.
  int32_t BandAt(CLPoint local) const;

  LMessage Handle(const LMessage& in) override;
  void FrameChanged(const CLRect& old_frame) override;
  // Along the axis the shown panes' answers plus the bands; across it the
  // largest answer.
  int32_t PrefWidth(int32_t hint) override;
  int32_t PrefHeight(int32_t hint) override;
  // Children as a frame; the divider itself only on a band.
  LPane* HitTest(CLPoint point) override;
  void Draw(LDrawContext& context) override;

 private:
  std::vector<LPane*> ShownPanes() const;
  int32_t Start(const LPane& pane) const noexcept;
  int32_t End(const LPane& pane) const noexcept;
  int32_t Length() const noexcept;  // the divider's size along the axis
  int32_t Preferred(LPane& pane) const;
  void Place(LPane& pane, int32_t start, int32_t size);
  void InitialLayout();
  // Drag limits and position for band n.
  void SetLimits(int32_t n);
  void BeginDrag(int32_t n);
  void ApplyDrag(bool adjust_both);
  CLRect BandRect(int32_t position) const noexcept;
  void InvalBand(int32_t position);
  void InvalBands();
  int32_t MouseAlongAxis() const;

  int32_t m_orientation = kSideBySide;
  int32_t m_drag_pos = -1;
  int32_t m_drag_min = 0;
  int32_t m_drag_max = 0;
  int32_t m_drag_index = 0;
  int32_t m_click_along = 0;  // the mouse-down's global position along the axis
  bool m_needs_layout = true;
};
