/*
 * Titles the parts of the channel cells in a one-column list that stands beside the channel grid.
 * The title texts are filled in once when a cell is made; LoadCell then only places them and shows
 * or hides them. A title shows when it has a measured height from SetPositions and when the
 * display settings in the console state, read by ItemShown at each load, call for it. The heights
 * are kept here as a copy, so SetPositions has to run again after the channel cells are laid out
 * anew.
 */
#include "console/window/console_header_list.h"

#include <algorithm>

#include "console/state/console_state.h"
#include "console/window/console_context.h"
#include "foundation/res/str_list_res.h"
#include "ui/draw/font.h"

namespace {

constexpr char kHeaderLayout[] = "CSLHCELL";
constexpr char kHeaderTitles[] = "CSLHDR";
constexpr int32_t kItemMargin = 3;

// The title string of each item.
constexpr uint32_t kTitleOf[CConsoleHeaderCell::kItems] = {0, 1, 2, 3, 4, 5, 3, 4, 5, 6, 7, 8, 9, 10, 11};

}  // namespace

CConsoleHeaderCell::CConsoleHeaderCell(CCellListPane* list)
    : CCellFrame(list),
      m_items{{{this, this}, {this, this}, {this, this}, {this, this}, {this, this},
               {this, this}, {this, this}, {this, this}, {this, this}, {this, this},
               {this, this}, {this, this}, {this, this}, {this, this}, {this, this}}},
      m_separator(this) {
  LStrListResRef titles;
  titles.Open(kHeaderTitles, nullptr, kResTypeStrings);
  for (uint32_t i = 0; i < kItems; ++i) {
    m_items[i].SetFont(LFont(platform::FontKind::kSmallSystem));
    m_items[i].SetAlignment(platform::TextAlign::kRight);
    m_items[i].SetText(titles.GetString(kTitleOf[i]).View());
  }
  LStrListResRef layout;
  layout.Open(kHeaderLayout, nullptr, kResTypeLayout);
  SetLayout(layout, LLayoutMode::kLive);
}

CConsoleHeaderCell::~CConsoleHeaderCell() = default;

CConsoleHeaderList::CConsoleHeaderList(LPane* parent, CConsoleContext* context)
    : CCellListPane(parent, parent, LListSelTracker::kModeNone, false, false), m_context(context) {
  // At -1 LoadCell hides a title, so nothing shows until SetPositions brings measured heights.
  m_edges.baselines.fill(-1);
  InsertColumns(0, 1);
  InsertRows(0, 1);
  PrototypeCell();
}

CConsoleHeaderList::~CConsoleHeaderList() = default;

bool CConsoleHeaderList::ItemShown(uint32_t index) const {
  const LRec* root = m_context && m_context->state ? m_context->state->Root() : nullptr;
  // Without a state root, the two titles that depend on no setting remain.
  if (!root) return index == 0 || index == 5;
  const bool scenes = root->GetU8(kCslSceneDisplay) != 0;
  const bool second = scenes && root->GetU8(kCslSingleView) == 0;
  const bool values = root->GetU8(kCslShowValues) != 0;
  const bool percent = root->GetU8(kCslShowPercent) != 0;
  const uint8_t times = root->GetU8(kCslSeparateFade);
  switch (index) {
    case 0:
    case 5:
      return true;
    case 1:
      return root->GetU8(kCslAllModes) >= kAllModesPerChannel;
    case 2:
      return root->GetU8(kCslShowNames) != 0;
    case 3:
      return values;
    case 4:
      return percent;
    case 6:
      return second && values;
    case 7:
      return second && percent;
    case 8:
      return second;
    case 9:
    case 10:
    case 11:
    case 12:
      // ColumnEdges gives items 13 and 14 the heights of items 9 and 11, so the exact value 1 or 2
      // has to pick one set; otherwise the titles would lie on top of each other.
      return scenes && times == 1;
    case 13:
    case 14:
      return scenes && times == 2;
    default:
      return false;
  }
}

void CConsoleHeaderList::SetPositions(const SConsoleColumnEdges& edges) {
  // Stored first, because the cells that UpdateAllCells loads read these heights. The width is the
  // header's own preferred width, but the height is that of the channel cells, so that the rows
  // line up.
  m_edges = edges;
  ReleaseCells();
  CCellFrame* prototype = PrototypeCell();
  const int32_t width = prototype ? prototype->PrefWidth(0) : CellWidth();
  SetCellSize(width, edges.cell_height);
  UpdateAllCells();
}

void CConsoleHeaderList::SetRowCount(int32_t rows) {
  ReleaseCells();
  if (rows < 0) rows = 0;
  if (Rows() > rows) RemoveRows(rows, Rows() - rows);
  if (Rows() < rows) InsertRows(Rows(), rows - Rows());
}

std::unique_ptr<CCellFrame> CConsoleHeaderList::CreateCell() {
  return std::make_unique<CConsoleHeaderCell>(this);
}

bool CConsoleHeaderList::LoadCell(CCellFrame& frame, CLPoint position) {
  if (position.x != 0 || position.y < 0 || position.y >= Rows()) return false;
  auto& cell = static_cast<CConsoleHeaderCell&>(frame);
  const int32_t right = CellWidth() - kItemMargin;
  for (uint32_t i = 0; i < CConsoleHeaderCell::kItems; ++i) {
    LTextPane& item = cell.Item(i);
    const int32_t centre = m_edges.baselines[i];
    const bool shown = centre >= 0 && ItemShown(i);
    if (item.IsVisible() != shown) item.ChangeState(shown ? LPaneState::kShow : LPaneState::kHide);
    if (!shown) continue;
    const int32_t line = item.PrefHeight(LTextPane::kHintOneLine);
    // Centres the title on the measured height: with centre 40 and a line of 13 it runs from 34 to
    // 47. In a very narrow cell the right edge stops at the left margin.
    item.SetFrame({kItemMargin, centre - line / 2, std::max(right, kItemMargin), centre - line / 2 + line});
  }
  return true;
}
