#include "engine/modules/flow_chart_win.h"

#include <algorithm>
#include <array>

#include "engine/modules/flow_signal_cmds.h"
#include "engine/modules/module_mgr.h"
#include "foundation/prefs/pref_node.h"
#include "platform/text_metrics.h"
#include "platform/window_style.h"
#include "ui/draw/draw_context.h"

namespace {

LWindowSpec FlowChartSpec() {
  using namespace platform;
  return LWindowSpec(LWindowSpec::kModule,
                     LWindowStyle(kWindowTitled | kWindowClosable | kWindowMiniaturizable | kWindowResizable,
                                  kWindowLevelNormal));
}

constexpr int32_t kTextInset = 6;

}  // namespace

CFlowListPane::CFlowListPane(LHandler* owner, LPane* parent, CModuleMgr& manager)
    : LListPane(owner, parent, 1), m_manager(manager) {
  SetCellSize(kColumnWidth, kRowHeight);
  Refresh();
}

void CFlowListPane::Refresh() {
  std::vector<std::vector<std::string>> names(m_manager.FlowCount());
  size_t rows = 0;
  for (size_t flow = 0; flow < names.size(); ++flow) {
    const CModuleChain& chain = m_manager.Flow(flow).chain;
    for (size_t position = 0; position < chain.Count(); ++position) {
      names[flow].emplace_back(chain.At(position).display_name.View());
    }
    rows = std::max(rows, names[flow].size());
  }
  m_names = std::move(names);
  const auto columns = static_cast<int32_t>(m_names.size());
  if (Columns() > columns) RemoveColumns(columns, Columns() - columns);
  if (Columns() < columns) InsertColumns(Columns(), columns - Columns());
  const auto row_count = static_cast<int32_t>(rows);
  if (Rows() > row_count) RemoveRows(row_count, Rows() - row_count);
  if (Rows() < row_count) InsertRows(Rows(), row_count - Rows());
  const CLRegion all = CLRegion::Create(Frame());
  InvalRect(all, all);
}

std::string CFlowListPane::CellText(CLPoint cell) const {
  if (cell.x < 0 || cell.y < 0 || static_cast<size_t>(cell.x) >= m_names.size()) return {};
  const auto& column = m_names[static_cast<size_t>(cell.x)];
  if (static_cast<size_t>(cell.y) >= column.size()) return {};
  return column[static_cast<size_t>(cell.y)];
}

void CFlowListPane::DrawCell(LDrawContext& context, CLPoint cell, const CLRect& cell_rect) {
  const std::string text = CellText(cell);
  if (text.empty()) return;
  platform::TextRun run;
  run.text = text;
  run.rect = platform::Rect{cell_rect.left + kTextInset, cell_rect.top + 2, cell_rect.right - kTextInset,
                            cell_rect.bottom};
  context.DrawText(run);
}

CFlowChartWin::CFlowChartWin(LHandler* owner, CModuleMgr& manager)
    : LFrame(owner, nullptr, FlowChartSpec()), m_manager(manager) {
  SetTitle("Flow chart");
  m_list = std::make_unique<CFlowListPane>(this, this, manager);
  SetWindowContentRect(kDefaultPlace);
  m_list->SetFrame(CLRect{0, 0, Frame().right - Frame().left, Frame().bottom - Frame().top});
  m_manager.AddListener(this, &CFlowChartWin::Changed);
  m_signals = std::make_unique<CFlowSignalCmds>(*this, manager, [this] { return FocusedFlow(); });
}

CFlowChartWin::~CFlowChartWin() {
  m_signals.reset();
  m_manager.RemoveListener(this, &CFlowChartWin::Changed);
  m_list.reset();
}

void CFlowChartWin::Changed(void* context, uint32_t kind, uint32_t, uint32_t) {
  auto* const self = static_cast<CFlowChartWin*>(context);
  switch (static_cast<CModuleNote>(kind)) {
    case CModuleNote::kFlowAdded:
    case CModuleNote::kFlowRemoved:
    case CModuleNote::kModuleAdded:
    case CModuleNote::kModuleRemoved:
    case CModuleNote::kDocNameChanged:
      self->m_list->Refresh();
      break;
    default:
      break;
  }
}

LMessage CFlowChartWin::Handle(const LMessage& in) {
  if (m_signals && m_signals->Handle(in)) return LMessage::Empty();
  return LFrame::Handle(in);
}

void CFlowChartWin::WriteKeys(LPrefNode& node) {
  const CLRect rect = WindowContentRect();
  node.PutRect("wpos", {rect.left, rect.top, rect.right, rect.bottom});
}

void CFlowChartWin::ReadKeys(LPrefNode& node) {
  std::array<int32_t, 4> rect{};
  if (node.GetRect("wpos", rect) && rect[2] > rect[0] && rect[3] > rect[1]) {
    SetWindowContentRect(CLRect{rect[0], rect[1], rect[2], rect[3]});
    m_list->SetFrame(CLRect{0, 0, rect[2] - rect[0], rect[3] - rect[1]});
  }
}
