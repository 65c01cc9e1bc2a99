/*
 * Shows the port registry as a list and writes each edit straight back into the dialog's working
 * copy. LoadCell carries an entry into a cell's controls, and the list's Handle carries a changed
 * control back into the entry. A row number is also the registry index, so whatever adds or
 * removes entries must call Reload afterwards. The dialog owns both the copy and the list, and
 * keeps the Remove button in step with the selection.
 */
#include "remote/serctlr/ser_port_dlg.h"

#include <algorithm>

#include "engine/serial/serial_enum.h"
#include "foundation/res/res_chain.h"
#include "foundation/text/numbers.h"
#include "platform/windows/window_style.h"
#include "ui/draw/font.h"
#include "ui/layout/layout_script.h"

namespace {

constexpr char kDialogName[] = "SERPORTDLG";
constexpr char kPortCellName[] = "SERPORTCELL";
constexpr uint32_t kRemoveTitle = 3;
constexpr uint32_t kAddTitle = 4;
constexpr uint32_t kPortDlgFirstLabel = 5;

}  // namespace

CSerPortCell::CSerPortCell(CCellListPane* list)
    : CCellFrame(list),
      m_name(this, this),
      m_speed(this, {}, 0),
      m_device(this, {}, 0),
      m_separator(this) {
  // Items are added in the order of kSerPortSpeeds, because the list's Handle uses the chosen item
  // number as an index into that array.
  for (uint32_t speed : kSerPortSpeeds) m_speed.AddItem(FormatULong(speed).View());
  LStrListResRef layout;
  layout.Open(kPortCellName, nullptr, kResTypeLayout);
  SetLayout(layout, LLayoutMode::kLive);
}

CSerPortCell::~CSerPortCell() = default;

CSerPortListPane::CSerPortListPane(LHandler* owner, LPane* parent, CSerPortReg& registry)
    : CCellListPane(owner, parent, LListSelTracker::kModeRange, true, false), m_registry(registry) {
  LStrListResRef texts;
  texts.Open(kPortCellName, nullptr, kResTypeStrings);
  m_no_device = texts.GetString(0);
  // PrepareCell reads m_no_device and m_devices, so both are filled before the prototype cell is
  // asked for.
  std::unique_ptr<CSerialEnum> ports = NewSerialPortEnum();
  while (ports->Next()) m_devices.emplace_back(ports->Name());
  SetBackColor(LColorSpec::FromIndex(1));
  InsertColumns(0, 1);
  PrototypeCell();
  Reload();
}

CSerPortListPane::~CSerPortListPane() = default;

// Only the difference in row count is inserted or removed at the end, so all cells must be updated
// as well: after entry 0 of 3 goes, row 2 is dropped and rows 0 and 1 show entries that moved up.
void CSerPortListPane::Reload() {
  ReleaseCells();
  const int32_t rows = static_cast<int32_t>(m_registry.Count());
  if (Rows() > rows) RemoveRows(rows, Rows() - rows);
  if (Rows() < rows) InsertRows(Rows(), rows - Rows());
  UpdateAllCells();
}

// The rows come in ascending order, which Remove relies on.
std::vector<int32_t> CSerPortListPane::SelectedRows() const {
  std::vector<int32_t> rows;
  for (int32_t row = 0; row < Rows(); ++row) {
    if (!Selection().IsNull() && Selection().Contains({0, row})) rows.push_back(row);
  }
  return rows;
}

void CSerPortListPane::PrepareCell(CCellFrame& frame) {
  CCellListPane::PrepareCell(frame);
  LPopupList& device = static_cast<CSerPortCell&>(frame).Device();
  // The pop-up is rebuilt from empty so that items do not pile up if a cell is prepared again.
  // Item 0 stands for no device, and item k for m_devices[k - 1].
  device.RemoveAll();
  device.AddItem(m_no_device.View());
  for (const std::string& name : m_devices) device.AddItem(name);
}

bool CSerPortListPane::LoadCell(CCellFrame& frame, CLPoint position) {
  const CSerPortEntry* entry = position.y >= 0 ? m_registry.At(static_cast<uint32_t>(position.y)) : nullptr;
  if (!entry) return false;
  auto& cell = static_cast<CSerPortCell&>(frame);
  cell.Name().SetText(entry->name.View());
  // A value that no item shows selects the first item; the entry keeps it.
  cell.Speed().Select(std::max(cell.Speed().FindItem(FormatULong(entry->bps).View()), 0));
  // An entry with 14400 bit/s, for example, shows 2400 here while its bps stays 14400.
  cell.Device().Select(entry->port.IsEmpty() ? 0 : std::max(cell.Device().FindItem(entry->port.View()), 0));
  return true;
}

// Finds the cell that holds the changed control, and from its row the entry to write. Since each
// change is stored at once, the registry copy needs no gathering step when the dialog closes.
// Messages that match no entry or control go on to the base class.
LMessage CSerPortListPane::Handle(const LMessage& in) {
  if (in.Is(LEditText_Change) || in.Is(LPopupList_Changed)) {
    CLPoint position{-1, -1};
    if (auto* cell = static_cast<CSerPortCell*>(FindCellOf(in.Origin(), &position))) {
      CSerPortEntry* entry = position.y >= 0 ? m_registry.At(static_cast<uint32_t>(position.y)) : nullptr;
      if (entry && in.Origin() == &cell->Name()) {
        entry->name = LStr(cell->Name().GetText());
        return LMessage::Empty();
      }
      if (entry && in.Origin() == &cell->Speed()) {
        const int32_t item = cell->Speed().GetSelection();
        if (item >= 0 && static_cast<size_t>(item) < kSerPortSpeeds.size()) entry->bps = kSerPortSpeeds[item];
        return LMessage::Empty();
      }
      if (entry && in.Origin() == &cell->Device()) {
        const int32_t item = cell->Device().GetSelection();
        // Item 0, or no selection, stores an empty port, which LoadCell shows as item 0 again.
        entry->port = item <= 0 ? LStr() : cell->Device().GetItemText(item);
        return LMessage::Empty();
      }
    }
  }
  return CCellListPane::Handle(in);
}

std::unique_ptr<CCellFrame> CSerPortListPane::CreateCell() { return std::make_unique<CSerPortCell>(this); }

int32_t CSerPortListPane::CellSizePolicy(int32_t&, int32_t&) { return 1; }  // as wide as the list

void CSerPortListPane::FrameChanged(const CLRect& old_frame) {
  CCellListPane::FrameChanged(old_frame);
  // Cells follow the list's width and keep their height. An empty or unchanged width is skipped.
  const int32_t width = Frame().right - Frame().left;
  if (width > 0 && width != CellWidth()) SetCellSize(width, CellHeight());
}

CSerPortDlg::CSerPortDlg(LHandler* owner, LPane* parent)
    : LModalDialog(owner, parent, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(0))),
      m_ok(this),
      m_cancel(this),
      m_remove(this),
      m_add(this),
      m_labels{{{this, this}, {this, this}, {this, this}}},
      m_scroll(this, this, LScrollFrame::kVerticalBar, false),
      m_list(&m_scroll, &m_scroll, m_registry) {
  // m_list was built while m_registry was still empty, so it has to be reloaded after the copy.
  // m_registry is declared before m_list because the list holds a reference to it.
  m_registry.CopyFrom(CSerPortReg::Shared());
  m_list.Reload();
  m_texts.Open(LResKey(kDialogName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kDialogName), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(0).View());
  m_ok.SetTitle(m_texts.GetString(LDialog::kOkTitleIndex).View());
  m_cancel.SetTitle(m_texts.GetString(LDialog::kCancelTitleIndex).View());
  m_remove.SetTitle(m_texts.GetString(kRemoveTitle).View());
  m_add.SetTitle(m_texts.GetString(kAddTitle).View());
  for (uint32_t k = 0; k < m_labels.size(); ++k) {
    m_labels[k].SetFont(LFont(platform::FontKind::kSmallSystem));
    m_labels[k].SetText(m_texts.GetString(kPortDlgFirstLabel + k).View());
  }
  m_scroll.SetContent(&m_list);
  SetDefaultButton(&m_ok);
  SetCancelButton(&m_cancel);
  SetLayout(m_layout, LLayoutMode::kLive);
  Reflow();
  UpdateRemove();
}

CSerPortDlg::~CSerPortDlg() = default;

void CSerPortDlg::UpdateRemove() {
  m_remove.ChangeState(m_list.SelectedRows().empty() ? LPaneState::kDisable : LPaneState::kEnable);
}

void CSerPortDlg::Add() {
  const int32_t row = m_registry.Add();
  // A full registry answers -1, and the list then stays as it is.
  if (row < 0) return;
  // The new row must exist in the list before it can be selected.
  m_list.Reload();
  // The keys typed next name the new port.
  m_list.SelectAndEditCell({0, row});
  UpdateRemove();
}

void CSerPortDlg::Remove() {
  const std::vector<int32_t> rows = m_list.SelectedRows();
  // Erasing from the back keeps the remaining row numbers valid: with rows 1 and 3 selected,
  // erasing 1 first would turn 3 into the former entry 4.
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) m_registry.RemoveAt(static_cast<uint32_t>(*row));
  // The old row numbers would now select other entries.
  m_list.ClearSelection();
  m_list.Reload();
  UpdateRemove();
}

void CSerPortDlg::AfterEngine(LLayoutScript& engine) {
  // The base class runs first, then the labels are moved. Each keeps its width: with the scroll
  // frame at 10, a control at 120 and a label 80 wide, the label spans 130 to 210. The controls
  // array must keep the order of m_labels.
  LModalDialog::AfterEngine(engine);
  auto* cell = static_cast<CSerPortCell*>(m_list.PrototypeCell());
  if (!cell) return;
  const LPane* controls[] = {&cell->Name(), &cell->Speed(), &cell->Device()};
  const int32_t list_left = m_scroll.Frame().left;
  for (size_t k = 0; k < m_labels.size(); ++k) {
    CLRect frame = m_labels[k].Frame();
    const int32_t width = frame.right - frame.left;
    frame.left = list_left + controls[k]->Frame().left;
    frame.right = frame.left + width;
    m_labels[k].SetFrame(frame);
  }
}

LMessage CSerPortDlg::Handle(const LMessage& in) {
  // OK and Cancel are not handled here; their messages fall through to LModalDialog.
  if (in.Is(LStdCtl_Selected) && in.Origin() == &m_add) return Add(), LMessage::Empty();
  if (in.Is(LStdCtl_Selected) && in.Origin() == &m_remove) return Remove(), LMessage::Empty();
  if (in.Is(LListPane_SelChange) && in.Origin() == &m_list) {
    UpdateRemove();
    return LMessage::Empty();
  }
  return LModalDialog::Handle(in);
}
