/*
 * Draws 512 levels as eight cells of 64 bars in a list whose grid can be reshaped. The list owns
 * the levels, and its cells' bar panes read them through a pointer, so a level is stored first and
 * its cell updated afterwards. LoadCell ties a cell to a group by setting the label and the bar
 * pane's first channel. Bar panes work in their cell's coordinates; BarsRect and ChannelAt convert
 * between those and the list's by the cell's place.
 */
#include "levels/monitor/mon_group_list.h"

#include <algorithm>

#include "foundation/graphics/color_cache.h"
#include "foundation/res/str_list_res.h"
#include "foundation/runtime/mouse_state.h"
#include "foundation/text/numbers.h"
#include "ui/draw/draw_context.h"
#include "ui/draw/font.h"
#include "ui/layout/layout_script.h"

namespace {

constexpr char kGroupCellLayout[] = "MONGRPCELL";
constexpr int32_t kBarPaneHeight = 68;  // a full bar of 64 pixels and the gaps around it

}  // namespace

CMonBarPane::CMonBarPane(LPane* cell, const uint8_t* levels) : LPane(cell, cell), m_levels(levels) {}

int32_t CMonBarPane::ChannelAt(CLPoint point) const noexcept {
  const CLRect frame = Frame();
  if (!frame.Contains(point)) return -1;
  const int32_t index = (point.x - frame.left) / 2;
  // The pane may be laid out wider than its 128 pixels of bars; a point beyond them belongs to no
  // channel.
  return index < kChannels ? m_first + index : -1;
}

int32_t CMonBarPane::PrefWidth(int32_t /*hint*/) { return 2; }

int32_t CMonBarPane::PrefHeight(int32_t /*hint*/) { return kBarPaneHeight; }

// Draws all 64 channels from the frame's left edge, whatever the frame's width. A bar's bottom
// edge is exclusive, so level 0 still shows one pixel, and level 255 reaches up to B - 66 in the
// 68 pixel pane.
void CMonBarPane::Draw(LDrawContext& context) {
  const LHandle<LColor> grey = LColor::FromRGB(LRGB{128, 128, 128});
  const LHandle<LColor> green = LColor::FromRGB(LRGB{0, 255, 0});
  const CLRect frame = Frame();
  for (int32_t i = 0; i < kChannels; ++i) {
    const int32_t x = frame.left + 2 * i;
    context.FillRect(CLRect{x, frame.bottom - 35, x + 1, frame.bottom - 34}, grey.Get(), 0);
  }
  for (int32_t i = 0; i < kChannels; ++i) {
    const int32_t x = frame.left + 2 * i + 1;
    const int32_t level = m_levels[static_cast<size_t>(m_first + i)];
    context.FillRect(CLRect{x, frame.bottom - 3 - level / 4, x + 1, frame.bottom - 2}, green.Get(), 0);
  }
}

CMonGroupCell::CMonGroupCell(CCellListPane* list, const uint8_t* levels)
    : CCellFrame(list), m_label(this, this), m_bars(this, levels) {
  m_label.SetFont(LFont(platform::FontKind::kSmallSystem));
  LStrListResRef layout;
  layout.Open(kGroupCellLayout, nullptr, kResTypeLayout);
  SetLayout(layout, LLayoutMode::kLive);
}

CMonGroupCell::~CMonGroupCell() = default;

void CMonGroupCell::SetEngineVars(LLayoutScript& engine) {
  CCellFrame::SetEngineVars(engine);
  // Gives the layout script the channel count as a variable, so that the number lives in
  // CMonBarPane alone.
  engine.SetVar("cols", m_bars.ChannelCount());
}

CMonGroupList::CMonGroupList(LHandler* owner, LPane* parent)
    : CCellListPane(owner, parent, LListSelTracker::kModeNone, false, false) {
  // The 4 x 2 grid holds the eight groups and is in place before the prototype cell is asked for.
  InsertColumns(0, 4);
  InsertRows(0, 2);
  PrototypeCell();
}

// Grows or shrinks the grid to the new shape; for columns and for rows at most one of the two
// calls runs. Three columns need (8 + 2) / 3 = 3 rows, which leaves the ninth position empty.
// Every cell is updated at the end because a position's group depends on the column count: column
// 0 of row 1 is group 4 with four columns but group 2 with two.
void CMonGroupList::SetGrid(int32_t cols) {
  cols = std::clamp(cols, 1, kGroups);
  const int32_t rows = (kGroups + cols - 1) / cols;
  if (cols > Columns()) InsertColumns(Columns(), cols - Columns());
  if (cols < Columns()) RemoveColumns(cols, Columns() - cols);
  if (rows > Rows()) InsertRows(Rows(), rows - Rows());
  if (rows < Rows()) RemoveRows(rows, Rows() - rows);
  UpdateAllCells();
}

void CMonGroupList::Update(const CDmxFrame& frame) {
  BatchScope batch(*this);
  for (int32_t group = 0; group < kGroups; ++group) {
    bool changed = false;
    for (int32_t i = 0; i < CMonBarPane::kChannels; ++i) {
      const uint32_t channel = static_cast<uint32_t>(group * CMonBarPane::kChannels + i);
      // Slot 0 is the start code, so channel n is read from slot n + 1.
      const uint8_t level = channel + 1 < frame.Length() ? frame[channel + 1] : 0;
      if (m_levels[channel] == level) continue;
      m_levels[channel] = level;
      changed = true;
    }
    if (changed) UpdateCell(PositionOf(group));
  }
}

// The bar pane's frame is relative to its cell, so the cell's place is added. The result is an
// empty rectangle when the list has no cell for the group.
CLRect CMonGroupList::BarsRect(int32_t group) {
  auto* cell = static_cast<CMonGroupCell*>(PrepareCellAt(PositionOf(group)));
  if (!cell) return {};
  CLRect bars = cell->Bars().Frame();
  const CLRect place = CellRect(PositionOf(group));
  bars.Offset(place.left, place.top);
  return bars;
}

// Finds the cell under the point, then asks its bar pane in cell coordinates. The cell is prepared
// for that position first, because the answer adds the first channel LoadCell sets. A point on a
// label or in a margin gives -1.
int32_t CMonGroupList::ChannelAt(CLPoint point) {
  if (!Frame().Contains(point)) return -1;
  const CLPoint position = CellAt(point);
  if (position.x < 0 || position.x >= Columns() || position.y < 0 || position.y >= Rows()) return -1;
  auto* cell = static_cast<CMonGroupCell*>(PrepareCellAt(position));
  if (!cell) return -1;
  const CLRect place = CellRect(position);
  return cell->Bars().ChannelAt({point.x - place.left, point.y - place.top});
}

LMessage CMonGroupList::Handle(const LMessage& in) {
  const LMouseState* mouse = LMouseState::Instance();
  // Moves and releases from the mouse state skip the list's own handling and take the plain
  // pane's; other messages, and all of them while there is no mouse state, go to the list as
  // usual.
  if (mouse && in.Origin() == mouse && (in.Is(LMouse_Move) || in.Is(LMouse_Release))) return LPane::Handle(in);
  return CCellListPane::Handle(in);
}

std::unique_ptr<CCellFrame> CMonGroupList::CreateCell() {
  // The cells keep a pointer into this list's array, so they must not outlive the list.
  return std::make_unique<CMonGroupCell>(this, m_levels.data());
}

bool CMonGroupList::LoadCell(CCellFrame& frame, CLPoint position) {
  const int32_t group = position.y * Columns() + position.x;
  // The column is checked as well as the group, since a column past the end would pass for a group
  // of the next row: with four columns, column 4 of row 0 also computes to 4.
  if (position.x < 0 || position.x >= Columns() || group < 0 || group >= kGroups) return false;
  auto& cell = static_cast<CMonGroupCell&>(frame);
  const int32_t first = group * CMonBarPane::kChannels;
  // The label counts from 1: group 3 starts at channel 192 and shows "193".
  cell.Label().SetText(FormatLong(first + 1).View());
  cell.Bars().SetFirstChannel(first);
  return true;
}
