// The scroll frame: the frame that shows a list pane (ui/lists/list_pane.h)
// with scroll bars, an optional top header list (column captions that follow
// the content's columns), an optional side header list (row captions that
// follow its rows) and an optional corner pane where the headers meet. It
// keeps the three lists and both bars in step, turns bar actions and the
// scroll wheel into scrolling, and draws a list-box border (with the focus
// ring when it takes the focus on clicks).
// The lists and the corner pane are built by the caller with this frame as
// their owner and parent (their "LListPane_Change" must reach it); the frame
// does not own them and forgets each one that goes. The bars are the frame's
// own native scroll bars (ui/controls/scroll_bar.h).
// Options: 0x01 vertical bar, 0x02 horizontal bar, 0x04 vertical bar on the
// left (else right), 0x08 horizontal bar at the top (else bottom), 0x10 top
// header below the content (else above), 0x20 side header on the right
// (else left).
// Layout, inside a 1-pixel border: the headers take their height (width)
// from the area first, then the bars their thickness; the bars run along the
// area, the headers beside it, the content is what is left, and the corner
// pane sits beside both headers.
// Bars: value the list's first column (row), range 0 to max(MaxScroll, first
// column), page max(FullColumns - 1, 1). A line is one column, or 16 / cell
// width columns for cells narrower than 9 pixels; a page is the full columns
// less a line, at least 1. The wheel scrolls one row per half cell of pixels,
// at most a page, keeping the remainder for the next turn of the wheel. The
// larger delta picks the axis; Shift turns a vertical turn sideways (as a
// Linux desktop does), and a frame that can scroll only sideways scrolls
// sideways on a vertical turn too.
// A content whose one row is taller than the list shows and which moves its
// own picture up and down by pixels (LRowOffsetScroll) may take the vertical
// bar and the vertical wheel: the bar's value is that offset (range 0 to its
// maximum, a line kOffsetLine pixels, a page the shown height less a line),
// the wheel moves it by its pixel delta.
// Every scroll the user makes sends "LListNavi_Navi" to the owner.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/runtime/message.h"
#include "ui/controls/scroll_bar.h"
#include "ui/frames/frame.h"
#include "ui/lists/list_pane.h"

// Sent with the frame as origin to its owner after every scroll by the user.
QV_EVENT(LListNavi_Navi);

// The vertical scrolling of a content that moves its picture by pixels (see
// the header comment). The frame does not own it.
class LRowOffsetScroll {
 public:
  virtual int32_t RowOffset() = 0;
  virtual int32_t MaxRowOffset() = 0;
  virtual int32_t RowOffsetPage() = 0;  // the height shown
  // A scroll by the user to `offset`, held to 0 .. MaxRowOffset.
  virtual void ScrollRowOffset(int32_t offset) = 0;

 protected:
  ~LRowOffsetScroll() = default;
};

class LScrollFrame : public LFrame {
 public:
  static constexpr uint32_t kVerticalBar = 0x01;
  static constexpr uint32_t kHorizontalBar = 0x02;
  static constexpr uint32_t kBarLeft = 0x04;
  static constexpr uint32_t kBarTop = 0x08;
  static constexpr uint32_t kHeaderBelow = 0x10;
  static constexpr uint32_t kHeaderRight = 0x20;
  static constexpr int32_t kBorderBand = 4;  // the border and its focus ring around the inset rectangle
  static constexpr int32_t kOffsetLine = 16;  // pixels a bar's arrow moves a row offset

  // No lists, line steps of 1, the bars the options ask for.
  LScrollFrame(LHandler* owner, LPane* parent, uint32_t options, bool focus_on_click);
  ~LScrollFrame() override;

  // Each does nothing for the present value. Options: the bars are made or
  // deleted to match, then layout and bars follow.
  void SetScrollOptions(uint32_t options);
  // The previous content is hidden, the new one shown and laid out, and
  // scrolled to the bars' values.
  void SetContent(LListPane* list);
  // Headers keep their preferred height (width) and follow the bar.
  void SetTopHeader(LListPane* list);
  void SetSideHeader(LListPane* list);
  void SetSideHeaderWidth(int32_t width);
  void SetCornerPane(LPane* pane);
  // The vertical bar and wheel move `scroll` instead of the rows (null: the
  // rows again); the bar follows it. A pane given here is forgotten as it
  // goes.
  void SetRowOffsetScroll(LRowOffsetScroll* scroll);

  uint32_t Options() const noexcept { return m_options; }
  LListPane* Content() const noexcept { return m_content; }
  LListPane* TopHeader() const noexcept { return m_top_header; }
  LListPane* SideHeader() const noexcept { return m_side_header; }
  LPane* CornerPane() const noexcept { return m_corner; }
  LScrollBar* HorizontalBar() const noexcept { return m_horizontal_bar.get(); }
  LScrollBar* VerticalBar() const noexcept { return m_vertical_bar.get(); }
  int32_t ColumnStep() const noexcept { return m_column_step; }
  int32_t RowStep() const noexcept { return m_row_step; }

  // Held to 0 .. max(MaxScroll, first); the header follows the content.
  void ScrollToColumn(int32_t column);
  void ScrollToRow(int32_t row);
  // Places the panes and bars.
  void Layout();
  // Sets the bars from the lists (see the header comment).
  void SyncScrollBars();

  LMessage Handle(const LMessage& in) override;
  void InvalRect(const CLRegion& redraw, const CLRegion& erase) override;
  void StateChanged(LPaneState state) override;
  void FrameChanged(const CLRect& old_frame) override;
  bool NeedsDraw(const CLRegion& region) const override;
  int32_t PrefWidth(int32_t hint) override;
  int32_t PrefHeight(int32_t hint) override;
  void Draw(LDrawContext& context) override;

 private:
  // The list each axis scrolls by: the content, else that axis' header.
  LListPane* ColumnList() const noexcept { return m_content ? m_content : m_top_header; }
  LListPane* RowList() const noexcept { return m_content ? m_content : m_side_header; }
  void MakeBars();
  LMessage BarAction(const LMessage& in, bool vertical);
  LMessage RowOffsetBarAction(const LMessage& in);
  LMessage Wheel(const LMessage& in);
  // Whether the wheel can scroll the rows (else the columns): that axis has
  // its bar and a list of at least 2 rows (columns).
  bool CanWheel(bool rows) const noexcept;
  LMessage ListChanged(const LMessage& in, bool& handled);
  void ScrollToBars();
  void SendNavi();
  // The inset rectangle's border band, in the parent's coordinates.
  CLRegion BorderBand(const CLRect& frame) const;
  void InvalidateBorder();

  LListPane* m_content = nullptr;
  LListPane* m_top_header = nullptr;
  LListPane* m_side_header = nullptr;
  std::unique_ptr<LScrollBar> m_horizontal_bar;
  std::unique_ptr<LScrollBar> m_vertical_bar;
  LPane* m_corner = nullptr;
  LRowOffsetScroll* m_row_offset = nullptr;
  const LHandler* m_row_offset_pane = nullptr;  // the same object, when it is a pane
  uint32_t m_options = 0;
  int32_t m_column_step = 1;
  int32_t m_row_step = 1;
  const bool m_focus_on_click;
};
