/*
 * Shows a list with bars and headers and keeps them at one scroll position. Bar and wheel messages
 * enter through Handle, become a target column, row or pixel offset, and go to ScrollToColumn,
 * ScrollToRow or the row offset scroll. A list that moved reports LListPane_Change, and
 * ListChanged passes its position to the bars and the other lists. After a change of size or
 * panes, Layout must run before SyncScrollBars, because the bars' pages depend on the cells that
 * fit.
 */
#include "ui/frames/scroll_frame.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/runtime/mouse_state.h"
#include "ui/draw/draw_context.h"
#include "ui/draw/list_box_frame.h"

namespace {

// The line step for cells of `cell` pixels: narrow cells move 16 pixels'
// worth of cells at a time.
int32_t LineStep(int32_t cell) noexcept { return cell < 9 ? 16 / std::max(cell, 1) : 1; }

// The highest first column (row) a bar or a scroll may reach.
int32_t ScrollLimit(int32_t max_scroll, int32_t first) noexcept { return std::max(max_scroll, first); }

int32_t Max3(int32_t a, int32_t b, int32_t c) noexcept { return std::max({a, b, c}); }

}  // namespace

LScrollFrame::LScrollFrame(LHandler* owner, LPane* parent, uint32_t options, bool focus_on_click)
    : LFrame(owner, parent), m_options(options), m_focus_on_click(focus_on_click) {
  MakeBars();
}

LScrollFrame::~LScrollFrame() {
  m_horizontal_bar.reset();
  m_vertical_bar.reset();
}

// ---- Panes and options

void LScrollFrame::MakeBars() {
  const auto make = [this](std::unique_ptr<LScrollBar>& bar, bool wanted, bool vertical) {
    if (!wanted) {
      bar.reset();
      return;
    }
    if (bar) return;
    bar = std::make_unique<LScrollBar>(this, vertical, true);
    // A bar made after the frame was shown or activated missed those state changes, so they are
    // passed to it here.
    if (HasFlags(kVisible | kShown)) bar->ChangeState(LPaneState::kShown);
    if (HasFlags(kVisible | kEnabled | kActive)) bar->ChangeState(LPaneState::kActivate);
  };
  make(m_vertical_bar, (m_options & kVerticalBar) != 0, true);
  make(m_horizontal_bar, (m_options & kHorizontalBar) != 0, false);
}

void LScrollFrame::SetScrollOptions(uint32_t options) {
  if (options == m_options) return;
  m_options = options;
  // New bars must exist before Layout can take their thickness from the area, and they get their
  // range only from SyncScrollBars.
  MakeBars();
  Layout();
  SyncScrollBars();
}

void LScrollFrame::SetContent(LListPane* list) {
  if (list == m_content) return;
  if (m_content) m_content->ChangeState(LPaneState::kHide);
  m_content = list;
  if (list) list->ChangeState(LPaneState::kShow);
  // Layout gives the list its rectangle before its limits are read. The first ScrollToBars carries
  // the old bar position over, held to what the new list allows: a bar at 40 puts a list at row 0
  // with MaxScrollRow 10 on row 10. SyncScrollBars then takes range and value from the list, and
  // the second pass applies the value the bars settled on.
  Layout();
  ScrollToBars();
  SyncScrollBars();
  ScrollToBars();
}

void LScrollFrame::SetTopHeader(LListPane* list) {
  if (list == m_top_header) return;
  if (m_top_header) m_top_header->ChangeState(LPaneState::kHide);
  m_top_header = list;
  if (list) {
    const CLRect at = list->Frame();
    // Only the height counts here: Layout reads it back from the frame and then sets the other
    // edges itself.
    list->SetFrame({at.left, at.top, at.right, SaturatingAdd(at.top, list->PrefHeight(0))});
    list->ChangeState(LPaneState::kShow);
  }
  Layout();
  if (!m_content) SyncScrollBars();
  // Brings the new header to the column the bar shows, so that it starts in line with the content.
  if (m_horizontal_bar) ScrollToColumn(m_horizontal_bar->GetValue());
}

void LScrollFrame::SetSideHeader(LListPane* list) {
  if (list == m_side_header) return;
  if (m_side_header) m_side_header->ChangeState(LPaneState::kHide);
  m_side_header = list;
  if (list) {
    const CLRect at = list->Frame();
    list->SetFrame({at.left, at.top, SaturatingAdd(at.left, list->PrefWidth(0)), at.bottom});
    list->ChangeState(LPaneState::kShow);
  }
  Layout();
  if (!m_content) SyncScrollBars();
  if (m_vertical_bar) ScrollToRow(m_vertical_bar->GetValue());
}

void LScrollFrame::SetSideHeaderWidth(int32_t width) {
  if (!m_side_header || m_side_header->Frame().Width() == width) return;
  const CLRect at = m_side_header->Frame();
  m_side_header->SetFrame({at.left, at.top, SaturatingAdd(at.left, width), at.bottom});
  Layout();
  SyncScrollBars();
}

void LScrollFrame::SetCornerPane(LPane* pane) {
  if (pane == m_corner) return;
  // Unlike the lists, the pane is neither hidden nor shown here; its visibility stays with the
  // caller.
  m_corner = pane;
  Layout();
}

// A scroll that is no LHandler leaves m_row_offset_pane null, so its going cannot be noticed in
// Handle and its owner must pass null here first.
void LScrollFrame::SetRowOffsetScroll(LRowOffsetScroll* scroll) {
  if (scroll == m_row_offset) return;
  m_row_offset = scroll;
  // A pane that is the scroll is forgotten as it goes, like the lists.
  m_row_offset_pane = dynamic_cast<LHandler*>(scroll);
  SyncScrollBars();
}

// ---- Layout and the bars

void LScrollFrame::Layout() {
  // All rectangles are in the frame's own coordinates. With a 200 x 100 frame, a top header 20
  // high and two bars 15 thick at the right and bottom, the area shrinks from {1, 1, 199, 99} to
  // {1, 21, 184, 84}; the header gets {1, 1, 184, 21}, the horizontal bar {1, 84, 184, 99} and the
  // vertical bar {184, 21, 199, 84}.
  const CLRect outer{0, 0, SizeOf(Frame().Width()), SizeOf(Frame().Height())};
  CLRect area = outer;
  area.Inset(1, 1);
  const int32_t header_height = m_top_header ? SizeOf(m_top_header->Frame().Height()) : 0;
  const int32_t header_width = m_side_header ? SizeOf(m_side_header->Frame().Width()) : 0;
  if (m_top_header) {
    if (m_options & kHeaderBelow) {
      area.bottom -= header_height;
    } else {
      area.top += header_height;
    }
  }
  if (m_side_header) {
    if (m_options & kHeaderRight) {
      area.right -= header_width;
    } else {
      area.left += header_width;
    }
  }
  const int32_t bar_height = m_horizontal_bar ? std::max(m_horizontal_bar->PrefHeight(0), 0) : 0;
  const int32_t bar_width = m_vertical_bar ? std::max(m_vertical_bar->PrefWidth(0), 0) : 0;
  if (m_horizontal_bar) {
    if (m_options & kBarTop) {
      area.top += bar_height;
    } else {
      area.bottom -= bar_height;
    }
  }
  if (m_vertical_bar) {
    if (m_options & kBarLeft) {
      area.left += bar_width;
    } else {
      area.right -= bar_width;
    }
  }
  if (m_horizontal_bar) {
    const int32_t top = (m_options & kBarTop) ? outer.top + 1 : outer.bottom - 1 - bar_height;
    m_horizontal_bar->SetFrame({area.left, top, area.right, top + bar_height});
  }
  if (m_vertical_bar) {
    const int32_t left = (m_options & kBarLeft) ? outer.left + 1 : outer.right - 1 - bar_width;
    m_vertical_bar->SetFrame({left, area.top, left + bar_width, area.bottom});
  }
  CLRect top_header;
  if (m_top_header) {
    top_header = (m_options & kHeaderBelow) ? CLRect{area.left, area.bottom, area.right, area.bottom + header_height}
                                            : CLRect{area.left, area.top - header_height, area.right, area.top};
    m_top_header->SetFrame(top_header);
  }
  CLRect side_header;
  if (m_side_header) {
    side_header = (m_options & kHeaderRight) ? CLRect{area.right, area.top, area.right + header_width, area.bottom}
                                             : CLRect{area.left - header_width, area.top, area.left, area.bottom};
    m_side_header->SetFrame(side_header);
  }
  if (m_content) m_content->SetFrame(area);
  // The corner takes its columns from the side header and its rows from the top header, so without
  // both it keeps the rectangle it had.
  if (m_corner && m_top_header && m_side_header) {
    m_corner->SetFrame({side_header.left, top_header.top, side_header.right, top_header.bottom});
  }
}

void LScrollFrame::SyncScrollBars() {
  const LListPane* const columns = ColumnList();
  if (columns) m_column_step = LineStep(columns->CellWidth());
  if (m_horizontal_bar && columns) {
    // The limit includes the first column because a list may stand past its own maximum: at column
    // 7 with a maximum of 5 the range is 0 to 7, which still covers the list's position.
    m_horizontal_bar->SetValues(columns->FirstColumn(), 0,
                                ScrollLimit(columns->MaxScrollColumn(), columns->FirstColumn()),
                                std::max(columns->FullColumns() - 1, 1));
  } else if (m_horizontal_bar) {
    m_horizontal_bar->SetValues(0, 0, 0, 1);
  }
  const LListPane* const rows = RowList();
  if (rows) m_row_step = LineStep(rows->CellHeight());
  if (m_vertical_bar && m_row_offset) {
    const int32_t limit = std::max(m_row_offset->MaxRowOffset(), 0);
    // The offset is clamped since it can exceed a maximum that has shrunk, and clamp itself needs
    // a limit of at least 0. A shown height of 100 gives a page of 84.
    m_vertical_bar->SetValues(std::clamp(m_row_offset->RowOffset(), 0, limit), 0, limit,
                              std::max(m_row_offset->RowOffsetPage() - kOffsetLine, 1));
  } else if (m_vertical_bar && rows) {
    m_vertical_bar->SetValues(rows->FirstRow(), 0, ScrollLimit(rows->MaxScrollRow(), rows->FirstRow()),
                              std::max(rows->FullRows() - 1, 1));
  } else if (m_vertical_bar) {
    m_vertical_bar->SetValues(0, 0, 0, 1);
  }
}

void LScrollFrame::ScrollToBars() {
  if (m_horizontal_bar) ScrollToColumn(m_horizontal_bar->GetValue());
  if (m_vertical_bar) ScrollToRow(m_vertical_bar->GetValue());
}

void LScrollFrame::ScrollToColumn(int32_t column) {
  LListPane* const list = ColumnList();
  if (!list) return;
  const int32_t limit = ScrollLimit(list->MaxScrollColumn(), list->FirstColumn());
  // A limit below 1 is handled apart because clamp is undefined when its upper bound is under its
  // lower one. The bar is not touched here; it follows when the list reports its change.
  column = limit < 1 ? 0 : std::clamp(column, 0, limit);
  list->ScrollTo(column, list->FirstRow());
  if (m_content && m_top_header) m_top_header->ScrollTo(column, m_top_header->FirstRow());
}

void LScrollFrame::ScrollToRow(int32_t row) {
  LListPane* const list = RowList();
  if (!list) return;
  const int32_t limit = ScrollLimit(list->MaxScrollRow(), list->FirstRow());
  row = limit < 1 ? 0 : std::clamp(row, 0, limit);
  list->ScrollTo(list->FirstColumn(), row);
  if (m_content && m_side_header) m_side_header->ScrollTo(m_side_header->FirstColumn(), row);
}

// Only the bar and wheel paths call this, so calling ScrollToColumn or ScrollToRow directly sends
// no navigation message.
void LScrollFrame::SendNavi() { LMessage(LListNavi_Navi, this, Parent()).Send(); }

// ---- Messages

LMessage LScrollFrame::Handle(const LMessage& in) {
  LHandler* const origin = in.Origin();
  if (origin && origin != this) {
    const bool bar_action = in.Is(LScrollBar_Up) || in.Is(LScrollBar_Dw) || in.Is(LScrollBar_PgUp) ||
                            in.Is(LScrollBar_PgDw) || in.Is(LScrollBar_Thumb);
    if (bar_action && m_vertical_bar && origin == m_vertical_bar.get()) {
      return m_row_offset ? RowOffsetBarAction(in) : BarAction(in, true);
    }
    if (bar_action && m_horizontal_bar && origin == m_horizontal_bar.get()) return BarAction(in, false);
    if (in.Is(LPane_Destructing)) {
      // A pane the frame shows goes: the frame forgets it.
      if (origin == m_content) m_content = nullptr;
      // The roles are tested one by one since a pane can fill more than one, such as content and
      // row offset scroll. The message is not consumed: LFrame::Handle still gets it below.
      if (origin == m_top_header) m_top_header = nullptr;
      if (origin == m_side_header) m_side_header = nullptr;
      if (origin == m_corner) m_corner = nullptr;
      if (origin == m_row_offset_pane) {
        m_row_offset = nullptr;
        m_row_offset_pane = nullptr;
      }
    }
    if (in.Is(LListPane_Change)) {
      bool handled = false;
      const LMessage out = ListChanged(in, handled);
      if (handled) return out;
    }
  }
  const LMouseState* const mouse = LMouseState::Instance();
  if (mouse && origin == mouse) {
    if (in.Is(LMouse_Wheel)) return Wheel(in);
    if (in.Is(LMouse_Click) && m_focus_on_click) return LMessage(LPane_ReqFocus, this, Parent());
  }
  return LFrame::Handle(in);
}

// The target may lie outside the list; ScrollToRow and ScrollToColumn hold it in range. With
// 4-pixel columns (step 4), 20 full columns and first column 10, a line down goes to 14 and a page
// down to 26.
LMessage LScrollFrame::BarAction(const LMessage& in, bool vertical) {
  LListPane* const list = vertical ? RowList() : ColumnList();
  if (!list) return LFrame::Handle(in);
  const int32_t step = vertical ? m_row_step : m_column_step;
  const int32_t first = vertical ? list->FirstRow() : list->FirstColumn();
  const int32_t full = vertical ? list->FullRows() : list->FullColumns();
  const int32_t line = std::max(step, 1);
  // In a list that shows no more cells than one step the difference is 0 or less, and a page would
  // stand still or run backwards.
  const int32_t page = std::max(full - step, 1);
  int32_t target = first;
  if (in.Is(LScrollBar_Up)) {
    target = SaturatingAdd(first, -line);
  } else if (in.Is(LScrollBar_Dw)) {
    target = SaturatingAdd(first, line);
  } else if (in.Is(LScrollBar_PgUp)) {
    target = SaturatingAdd(first, -page);
  } else if (in.Is(LScrollBar_PgDw)) {
    target = SaturatingAdd(first, page);
  } else {
    target = (vertical ? m_vertical_bar : m_horizontal_bar)->GetValue();
  }
  if (vertical) {
    ScrollToRow(target);
  } else {
    ScrollToColumn(target);
  }
  SendNavi();
  return LMessage(LPane_ReqFocus, this, Parent());
}

// The same actions as BarAction, in pixels, for a caller that has checked m_row_offset. At offset
// 50 with a shown height of 100 the page is 84: a line down goes to 66, a page up to -34, which is
// then held at 0.
LMessage LScrollFrame::RowOffsetBarAction(const LMessage& in) {
  const int32_t first = m_row_offset->RowOffset();
  const int32_t page = std::max(m_row_offset->RowOffsetPage() - kOffsetLine, 1);
  int32_t target = first;
  if (in.Is(LScrollBar_Up)) {
    target = SaturatingAdd(first, -kOffsetLine);
  } else if (in.Is(LScrollBar_Dw)) {
    target = SaturatingAdd(first, kOffsetLine);
  } else if (in.Is(LScrollBar_PgUp)) {
    target = SaturatingAdd(first, -page);
  } else if (in.Is(LScrollBar_PgDw)) {
    target = SaturatingAdd(first, page);
  } else {
    target = m_vertical_bar->GetValue();
  }
  m_row_offset->ScrollRowOffset(std::clamp(target, 0, std::max(m_row_offset->MaxRowOffset(), 0)));
  // LRowOffsetScroll has no change message of its own, so the bar is brought up to date by hand.
  SyncScrollBars();
  SendNavi();
  return LMessage(LPane_ReqFocus, this, Parent());
}

LMessage LScrollFrame::Wheel(const LMessage& in) {
  LMouseState* const mouse = LMouseState::Instance();
  // The deltas are widened to 64 bits so that abs and the subtraction below cannot overflow.
  const int64_t delta_x = mouse->WheelDeltaX();
  const int64_t delta_y = mouse->WheelDeltaY();
  // Shift turns a vertical turn of the wheel sideways. A platform that has
  // turned it already delivers a horizontal delta alone, which stays as it is.
  const bool shift = (mouse->Flags() & kModifierShift) != 0;
  bool sideways = shift && delta_x == 0 && delta_y != 0;
  bool rows = !sideways && std::abs(delta_y) >= std::abs(delta_x);
  // A frame that scrolls only sideways takes the vertical wheel sideways.
  if (rows && !CanWheel(true) && CanWheel(false)) {
    rows = false;
    sideways = true;
  }
  if (!CanWheel(rows)) return LFrame::Handle(in);
  LListPane* const list = rows ? RowList() : ColumnList();
  if (rows && m_row_offset) {
    const int32_t before = m_row_offset->RowOffset();
    // A positive delta moves towards the top: offset 40 and delta 30 give 10, delta 60 gives -20
    // and so 0.
    m_row_offset->ScrollRowOffset(
        std::clamp(Saturate32(int64_t{before} - delta_y), 0, std::max(m_row_offset->MaxRowOffset(), 0)));
    SyncScrollBars();
    if (m_row_offset->RowOffset() == before) return LMessage::Empty();
  } else if (rows) {
    const int32_t page = std::max(list->FullRows() - m_row_step, 1);
    // With cells 20 high, a turn of 25 pixels gives 2 rows and leaves 5 pixels for the next turn.
    const int32_t steps = mouse->WheelStepY(page, list->CellHeight() / 2);
    if (steps == 0) return LMessage::Empty();
    ScrollToRow(SaturatingAdd(list->FirstRow(), -steps));
  } else {
    const int32_t page = std::max(list->FullColumns() - m_column_step, 1);
    const int32_t divisor = list->CellWidth() / 2;
    // A sideways turn still has its distance in the vertical delta, so its steps are taken from Y.
    const int32_t steps = sideways ? mouse->WheelStepY(page, divisor) : mouse->WheelStepX(page, divisor);
    if (steps == 0) return LMessage::Empty();
    ScrollToColumn(SaturatingAdd(list->FirstColumn(), -steps));
  }
  SendNavi();
  return LMessage::Empty();
}

bool LScrollFrame::CanWheel(bool rows) const noexcept {
  // A row offset can move if its maximum is just one pixel, while a list needs two rows or
  // columns, as a single one leaves nowhere to go.
  if (rows && m_row_offset) return m_vertical_bar && m_row_offset->MaxRowOffset() > 0;
  const LListPane* const list = rows ? RowList() : ColumnList();
  const LPane* const bar = rows ? m_vertical_bar.get() : m_horizontal_bar.get();
  return bar && list && (rows ? list->Rows() : list->Columns()) >= 2;
}

// A position is passed on only when it differs. The ScrollTo can make the other list report a
// change in turn; that report finds both equal and stops, so the lists do not call each other
// without end.
LMessage LScrollFrame::ListChanged(const LMessage& in, bool& handled) {
  handled = true;
  LHandler* const origin = in.Origin();
  if (m_content && origin == m_content) {
    SyncScrollBars();
    if (m_top_header && m_top_header->FirstColumn() != m_content->FirstColumn()) {
      m_top_header->ScrollTo(m_content->FirstColumn(), m_top_header->FirstRow());
    }
    if (m_side_header && m_side_header->FirstRow() != m_content->FirstRow()) {
      m_side_header->ScrollTo(m_side_header->FirstColumn(), m_content->FirstRow());
    }
    return LMessage::Empty();
  }
  if (m_top_header && origin == m_top_header) {
    if (!m_content) {
      SyncScrollBars();
    } else if (m_content->FirstColumn() != m_top_header->FirstColumn()) {
      // The bars are not set here: moving the content brings its own change, which does that.
      m_content->ScrollTo(m_top_header->FirstColumn(), m_content->FirstRow());
    }
    return LMessage::Empty();
  }
  if (m_side_header && origin == m_side_header) {
    if (!m_content) {
      SyncScrollBars();
    } else if (m_content->FirstRow() != m_side_header->FirstRow()) {
      m_content->ScrollTo(m_content->FirstColumn(), m_side_header->FirstRow());
    }
    return LMessage::Empty();
  }
  handled = false;
  return LMessage::Empty();
}

// ---- Border, invalidation and drawing

CLRegion LScrollFrame::BorderBand(const CLRect& frame) const {
  // A frame {10, 10, 110, 60} has the inner rectangle {11, 11, 109, 59} and the outer one {7, 7,
  // 113, 63}, so the band reaches 3 pixels beyond the frame.
  CLRect inner = frame;
  inner.Inset(1, 1);
  CLRect outer = inner;
  outer.Inset(-kBorderBand, -kBorderBand);
  CLRegion band = CLRegion::Create(outer);
  band.Subtract(inner);
  return band;
}

void LScrollFrame::InvalidateBorder() {
  if (!ParentPane() || !HasFlags(kVisible | kShown)) return;
  const CLRegion band = BorderBand(Frame());
  ParentPane()->InvalRect(band, band);
}

void LScrollFrame::InvalRect(const CLRegion& redraw, const CLRegion& erase) {
  // The border band of the frame's own area, where the invalid area meets
  // it, is erased too.
  const CLRect local{0, 0, SizeOf(Frame().Width()), SizeOf(Frame().Height())};
  CLRegion border = BorderBand(local);
  border.Intersect(redraw);
  CLRegion cleared = erase;
  cleared.Union(border);
  LFrame::InvalRect(redraw, cleared);
}

void LScrollFrame::StateChanged(LPaneState state) {
  LFrame::StateChanged(state);
  switch (state) {
    case LPaneState::kShow:
    case LPaneState::kHide:
      if (HasFlags(kShown)) InvalidateBorder();
      break;
    case LPaneState::kFocus:
    case LPaneState::kUnfocus:
    case LPaneState::kKeyWindow:
    case LPaneState::kNotKeyWindow:
      if (m_focus_on_click) InvalidateBorder();
      break;
    case LPaneState::kRelayout:
      if (m_top_header || m_side_header) {
        Layout();
        SyncScrollBars();
      }
      break;
    default:
      break;
  }
}

void LScrollFrame::FrameChanged(const CLRect& old_frame) {
  // Both bands go to the parent, as the old ring would otherwise stay behind where the frame was.
  if (ParentPane() && HasFlags(kVisible | kShown)) {
    CLRegion bands = BorderBand(old_frame);
    bands.Union(BorderBand(Frame()));
    ParentPane()->InvalRect(bands, bands);
  }
  LFrame::FrameChanged(old_frame);
  Layout();
  SyncScrollBars();
}

bool LScrollFrame::NeedsDraw(const CLRegion& region) const {
  if (!IsVisible()) return false;
  CLRect reach = Frame();
  // An inset of -3 matches the outer edge of the border band, so an area that touches only the
  // ring outside the frame still gets it drawn.
  reach.Inset(1 - kBorderBand, 1 - kBorderBand);
  return region.IntersectsRect(reach);
}

void LScrollFrame::Draw(LDrawContext& context) {
  CLRect inner = Frame();
  inner.Inset(1, 1);
  uint32_t flags = LListBoxFrame::kShown | LListBoxFrame::kActive;
  if (m_focus_on_click && HasFlags(kFocused | kKeyWindow)) flags |= LListBoxFrame::kFocused;
  LListBoxFrame().DrawFrame(context, inner, flags);
  LFrame::Draw(context);
}

// ---- Size queries

int32_t LScrollFrame::PrefWidth(int32_t hint) {
  const auto width = [hint](LPane* pane) { return pane ? pane->PrefWidth(hint) : 0; };
  const int32_t bar = width(m_vertical_bar.get());
  // The side header and the corner share one strip, so the wider one counts, not their sum.
  const int32_t beside = Max3(width(m_side_header), width(m_corner), 0);
  switch (hint) {
    case -3:
      return 1;
    case -2:
      return (m_horizontal_bar ? width(m_horizontal_bar.get()) + 2 : 2) + bar;  // no grow box on this platform
    case -1:
    case 3:
      return (m_vertical_bar ? bar + 2 : 2) + beside;
    case 1:
      // Content 300, top header 280, bar 15 and side header 40 give 357; the 2 is the border's
      // pixel on each side.
      return std::max(width(m_content), width(m_top_header)) + bar + beside + 2;
    case 2:
      return (m_horizontal_bar ? width(m_horizontal_bar.get()) + 2 : 2) + bar + beside;
    default:
      return Max3(width(m_content), width(m_top_header), 0);
  }
}

int32_t LScrollFrame::PrefHeight(int32_t hint) {
  const auto height = [hint](LPane* pane) { return pane ? pane->PrefHeight(hint) : 0; };
  // Mirrors PrefWidth with the axes swapped: the horizontal bar and the top header now add to the
  // size.
  const int32_t bar = height(m_horizontal_bar.get());
  const int32_t beside = Max3(height(m_top_header), height(m_corner), 0);
  switch (hint) {
    case -3:
      return 1;
    case -2:
      return (m_vertical_bar ? height(m_vertical_bar.get()) + 2 : 2) + bar;
    case -1:
    case 3:
      return (m_horizontal_bar ? bar + 2 : 2) + beside;
    case 1:
      return std::max(height(m_content), height(m_side_header)) + bar + beside + 2;
    case 2:
      return (m_vertical_bar ? height(m_vertical_bar.get()) + 2 : 2) + bar + beside;
    default:
      return Max3(height(m_content), height(m_side_header), 0);
  }
}
