/*
 * Shows the module manager's flows as columns, each a cell with a port pop-up, a title and a
 * scrolling list of the flow's modules. Edits travel one way: drags, drops, the pop-up and the
 * Delete command call the manager, whose notifications come back through Changed and refresh,
 * insert or remove columns. Cells are reused and carry no lasting state, so scroll positions live
 * in a vector shared by the flow list and its chain lists. A numbering counter, raised when
 * columns are added or removed, keeps a cell with an outdated flow number from writing to that
 * vector.
 */
#include "engine/modules/flow_list.h"

#include <algorithm>
#include <string_view>

#include "engine/modules/module_mgr.h"
#include "engine/modules/process_identity.h"
#include "engine/usb/usb_dev_list.h"
#include "foundation/byte_order.h"
#include "foundation/runtime/mouse_state.h"
#include "foundation/text/numbers.h"
#include "platform/text/text_metrics.h"
#include "ui/dnd/drop.h"
#include "ui/dnd/drop_target.h"
#include "ui/menus/menu_bar.h"
#include "ui/panes/key_state.h"
#include "ui/windows/window.h"

namespace {

constexpr std::string_view kChainStringsName = "FLWCLIST";
constexpr std::string_view kListStringsName = "FLWLIST";
constexpr uint32_t kFlowTitleString = 2;  // "Flow %0", %0 the flow's number from 1
constexpr std::string_view kChainCellLayout = "FLWCCELL";
constexpr std::string_view kFlowCellLayout = "FLWCELL";
constexpr int32_t kDefaultColumnWidth = 180;  // a cell's width while there are no flows

// Chain rows: 0 the input, closed; 1 the output, closed; 2 and 3 open.
constexpr uint32_t kInputClosed = 0;
constexpr uint32_t kOutputClosed = 1;
constexpr uint32_t kInputOpen = 2;
constexpr uint32_t kOutputOpen = 3;

const LScrapFlavor& FlowFlavor() {
  static const LScrapFlavor flavor{LStr(), kFlowDragType};
  return flavor;
}

const LScrapFlavor& ModuleFlavor() {
  static const LScrapFlavor flavor{LStr(), kModuleDragType};
  return flavor;
}

// A frame laid out by a 'LAYO' resource.
void UseLayout(LFrame& frame, std::string_view name) {
  LStrListResRef layout;
  layout.Open(LResKey(LStr(name)), nullptr, kResTypeLayout);
  frame.SetLayout(layout, LLayoutMode::kPasses);
}

// The rectangle of a cell of `list` in global coordinates.
CLRegion GlobalCellRegion(LListPane& list, CLPoint cell) {
  CLRect rect = list.CellRect(cell);
  // The global origin in local coordinates is the negated position of the list. For a list at
  // global (100, 50) it is (-100, -50), and subtracting that moves a cell at (0, 20) to (100, 70).
  const CLPoint local_origin = list.GlobalToLocal({0, 0});
  rect.Offset(-local_origin.x, -local_origin.y);
  return CLRegion::Create(rect);
}

// Wraps one drag item with an empty name; the bytes may be empty when the type alone carries the
// meaning, as for a flow drag.
LHandle<LScrapData> OneItem(uint32_t type, std::span<const uint8_t> bytes) {
  LHandle<LScrapData> payload(new LScrapData);
  AddScrapItem(*payload, "", type, bytes, 0);
  return payload;
}

}  // namespace

// ---- Module drag data

std::array<uint8_t, kModuleDragSize> SModuleDrag::Encode() const noexcept {
  std::array<uint8_t, kModuleDragSize> bytes{};
  // The fields sit at offsets 0, 8, 16 and 20, high byte first. Decode reads the same offsets, so
  // the two must change together.
  PutBigU64(&bytes[0], process);
  PutBigU64(&bytes[8], window);
  PutBigU32(&bytes[16], flow);
  PutBigU32(&bytes[20], row);
  return bytes;
}

std::optional<SModuleDrag> SModuleDrag::Decode(std::span<const uint8_t> bytes) noexcept {
  // Short data is refused; bytes beyond the fixed size are ignored.
  if (bytes.size() < kModuleDragSize) return std::nullopt;
  return SModuleDrag{GetBigU64(&bytes[0]), GetBigU64(&bytes[8]), GetBigU32(&bytes[16]),
                     GetBigU32(&bytes[20])};
}

uint64_t ModuleDragProcess() { return ProcessIdentity(); }

uint64_t ModuleDragWindow(const LWindow* window) noexcept { return WindowIdentity(window); }

// ---- Chain rows

CFlowChainCell::CFlowChainCell(CFlowChainList& list) : CCellFrame(&list), name(this, this), separator(this) {
  name.SetFont(LFont(platform::FontKind::kUser));
  UseLayout(*this, kChainCellLayout);
}

CFlowChainCell::~CFlowChainCell() = default;

// Never claiming the hit leaves clicks to the chain list, which works out the row from the mouse
// position.
LPane* CFlowChainCell::HitTest(CLPoint) { return nullptr; }

// ---- Chain list

CFlowChainList::CFlowChainList(LScrollFrame& frame, CModuleMgr& manager, std::vector<uint32_t>& scroll_rows,
                               const uint32_t& numbering)
    : CCellListPane(&frame, &frame, LListSelTracker::kModeSingle, false, false),
      m_manager(manager),
      m_scroll_rows(scroll_rows),
      m_numbering(numbering) {
  m_strings.Open(LResKey(LStr(kChainStringsName)), nullptr, kResTypeStrings);
  ChangeState(LPaneState::kFocusRingInside);
  // The single column is fixed; rows come with the first SetFlow.
  InsertColumns(0, 1);
  FitRows();
}

CFlowChainList::~CFlowChainList() = default;

// Saves the first visible row of the flow shown, so that the position survives when the cell is
// reused or released.
void CFlowChainList::StoreScroll() {
  // A flow number from before the flows were renumbered names another flow.
  if (m_shown_numbering == m_numbering && m_flow >= 0 && static_cast<size_t>(m_flow) < m_scroll_rows.size()) {
    m_scroll_rows[static_cast<size_t>(m_flow)] = static_cast<uint32_t>(std::max(FirstRow(), 0));
  }
}

void CFlowChainList::SetFlow(int32_t flow) {
  BatchScope batch(*this);
  // Must come before m_flow and m_shown_numbering change, since both say where the old position
  // belongs.
  StoreScroll();
  m_flow = flow;
  m_shown_numbering = m_numbering;
  const bool exists = flow >= 0 && static_cast<size_t>(flow) < m_manager.FlowCount();
  // Two rows are added for the input and the output: three modules give five rows, with the input
  // at 0, the modules at 1 to 3 and the output at 4. A flow that does not exist gives none.
  const int32_t rows = exists ? static_cast<int32_t>(m_manager.Flow(static_cast<size_t>(flow)).chain.Count()) + 2 : 0;
  // Rows are trimmed or added at the end only to match the count; which texts they show is settled
  // by updating all cells afterwards.
  if (Rows() > rows) RemoveRows(rows, Rows() - rows);
  if (Rows() < rows) InsertRows(Rows(), rows - Rows());
  UpdateAllCells();
  // Done after the rows are in place, so that the stored row can be reached.
  if (exists && static_cast<size_t>(flow) < m_scroll_rows.size()) {
    if (auto* const frame = dynamic_cast<LScrollFrame*>(ParentPane())) {
      frame->ScrollToRow(static_cast<int32_t>(m_scroll_rows[static_cast<size_t>(flow)]));
    }
  }
}

std::string CFlowChainList::RowText(int32_t row) const {
  if (m_flow < 0 || static_cast<size_t>(m_flow) >= m_manager.FlowCount() || row < 0) return {};
  const CModuleFlow& flow = m_manager.Flow(static_cast<size_t>(m_flow));
  const auto count = static_cast<int32_t>(flow.chain.Count());
  // The input row reads its state from holder1, the output row from the active holder, which may
  // be null and then counts as closed.
  if (row == 0) return std::string(m_strings.GetString(flow.holder1.IsOpen() ? kInputOpen : kInputClosed).View());
  if (row == count + 1) {
    const bool open = flow.holders.active && flow.holders.active->IsOpen();
    return std::string(m_strings.GetString(open ? kOutputOpen : kOutputClosed).View());
  }
  // Rows past the output have no text; from here on the row is a module, one above its index in
  // the chain.
  if (row > count) return {};
  return std::string(flow.chain.At(static_cast<size_t>(row - 1)).display_name.View());
}

std::array<uint8_t, kModuleDragSize> CFlowChainList::DragBytes(int32_t row) const {
  SModuleDrag drag;
  drag.process = ModuleDragProcess();
  drag.window = ModuleDragWindow(const_cast<CFlowChainList*>(this)->NativeWindow());
  // The fields are unsigned, so negative values become 0. A row of 0 is the input, which
  // DropModule refuses.
  drag.flow = static_cast<uint32_t>(std::max(m_flow, 0));
  drag.row = static_cast<uint32_t>(std::max(row, 0));
  return drag.Encode();
}

bool CFlowChainList::DropModule(std::span<const uint8_t> bytes, int32_t gap) {
  const std::optional<SModuleDrag> drag = SModuleDrag::Decode(bytes);
  // A gap is the row that would follow the dropped module. Gap 1 is before the first module and
  // the largest, Rows() - 1, just before the output.
  if (!drag || m_flow < 0 || gap < 1 || gap >= Rows()) return false;
  // Rows and flows mean something only in the list that made them.
  if (drag->process != ModuleDragProcess() || drag->window != ModuleDragWindow(NativeWindow())) return false;
  // The data may be older than the present state of the flows, so the flow and the row are checked
  // against the manager again.
  if (drag->flow >= m_manager.FlowCount()) return false;
  const size_t module_count = m_manager.Flow(drag->flow).chain.Count();
  if (drag->row < 1 || drag->row > module_count) return false;
  const auto target_flow = static_cast<uint32_t>(m_flow);
  const auto target_row = static_cast<uint32_t>(gap);
  // The gaps on either side of the module leave it where it is: row 2 dropped at gap 2 or 3
  // changes nothing.
  if (drag->flow == target_flow && (drag->row == target_row || drag->row + 1 == target_row)) return false;
  // Rows become chain indices by taking off the input row, so row 3 dropped at gap 1 moves index 2
  // to 0. The target is counted with the module still in its old place.
  m_manager.MoveModule(drag->flow, target_flow, drag->row - 1, target_row - 1);
  return true;
}

void CFlowChainList::StartModuleDrag(int32_t row) {
  // Selecting before asking for the focus keeps StateChanged from marking row 1, since it does so
  // only when nothing is selected.
  SelectCell({0, row});
  RequestFocus();
  // Kept for DragEnded, which needs the row if the press turns out to be a plain click.
  m_dragged_row = row;
  m_dragger = std::make_unique<CDragger>(this);
  m_dragger->SetRegion(GlobalCellRegion(*this, {0, row}));
  const std::array<uint8_t, kModuleDragSize> bytes = DragBytes(row);
  m_dragger->SetPayload(OneItem(kModuleDragType, bytes));
}

void CFlowChainList::DragEnded() {
  // Read before the dragger is destroyed, as it alone knows whether the mouse moved far enough to
  // drag.
  const bool dragged = m_dragger->DidDrag();
  const int32_t row = m_dragged_row;
  m_dragged_row = -1;
  m_dragger.reset();
  ClearSelection();
  if (dragged || m_flow < 0 || static_cast<size_t>(m_flow) >= m_manager.FlowCount()) return;
  // A click without a drag shows the module.
  const CModuleChain& chain = m_manager.Flow(static_cast<size_t>(m_flow)).chain;
  // The row is checked once more because the chain may have changed since the press. The input and
  // output rows have no window to show.
  if (row >= 1 && static_cast<size_t>(row) <= chain.Count()) {
    if (CModuleWin* const window = chain.At(static_cast<size_t>(row - 1)).window.get()) window->SelectWindow();
  }
}

LMessage CFlowChainList::Handle(const LMessage& in) {
  if (m_dragger && in.Origin() == m_dragger.get()) {
    if (in.Is(CDragger_Drag)) return LMessage::Retarget(in, in.Origin());  // the dragger runs the drag
    if (in.Is(CDragger_End)) {
      DragEnded();
      return LMessage::Empty();
    }
  }
  switch (m_drop.Track(in)) {
    case kDropStateNone:
      break;
    case kDropStateEnter:
      // A drag without module data is not accepted, but its messages still end here.
      if (LDropReader(m_drop.Drag()).HasFlavor(ModuleFlavor())) m_drop.Accept(kDropMove);
      return LMessage::Empty();
    case kDropStateDrag: {
      // Between the first module row and the output row.
      const int32_t gap = std::clamp(m_drop.DropGap().y, 1, std::max(Rows() - 1, 1));
      m_drop.UpdateMark(kDropMove, {0, gap}, CListDropHelper::kMarkRowGap);
      return LMessage::Empty();
    }
    case kDropStateDrop: {
      // Taken from the mark rather than the mouse, so the module lands where the mark was drawn,
      // within the limits applied while dragging.
      const int32_t gap = m_drop.MarkPosition().y;
      LDropReader reader(m_drop.Drag());
      if (const auto bytes = reader.GetFlavorData(ModuleFlavor(), 0)) DropModule(*bytes, gap);
      return LMessage::Empty();
    }
    default:
      return LMessage::Empty();
  }
  if (in.Is(LKeyboard_Down) && !m_dragger) {
    const auto* const keys = dynamic_cast<const LKeyState*>(in.Origin());
    if (keys && keys->Character() == LKeyState::kTab && !keys->IsControlDown()) {
      // The next column takes the focus; past the last one Tab goes on.
      for (LPane* pane = ParentPane(); pane; pane = pane->ParentPane()) {
        if (auto* const list = dynamic_cast<CFlowList*>(pane)) {
          // When no column can take the focus the key goes on to the handling below.
          if (list->MoveFocus(keys->IsShiftDown())) return LMessage::Empty();
          break;
        }
      }
    }
    const LKeyNavigation step = keys ? keys->Navigation() : LKeyNavigation::kNone;
    if (step == LKeyNavigation::kUp || step == LKeyNavigation::kDown) {
      const CLRegion& marked = Selection();
      // With nothing selected, counting starts at row 0: Down marks row 1, while Up asks for -1,
      // which MarkRow clamps to 0.
      const int32_t row = marked.IsNull() ? 0 : marked.Bounds().top;
      MarkRow(step == LKeyNavigation::kUp ? row - 1 : row + 1);
      return LMessage::Empty();
    }
  }
  const LMouseState* const mouse = LMouseState::Instance();
  if (in.Is(LMouse_Click) && mouse && in.Origin() == mouse && !m_dragger) {
    const LMousePoint where = mouse->Location();
    const CLPoint cell = CellAt(GlobalToLocal({where.x, where.y}));
    // Only module rows start a drag. With two modules those are rows 1 and 2 of 0 to 3; clicks on
    // the input and output go to the base class.
    if (cell.x == 0 && cell.y >= 1 && cell.y < Rows() - 1) {
      StartModuleDrag(cell.y);
      return LMessage::Empty();
    }
  }
  return CCellListPane::Handle(in);
}

std::unique_ptr<CCellFrame> CFlowChainList::CreateCell() { return std::make_unique<CFlowChainCell>(*this); }

bool CFlowChainList::LoadCell(CCellFrame& frame, CLPoint position) {
  if (position.y < 0 || position.y >= Rows()) return false;
  static_cast<CFlowChainCell&>(frame).name.SetText(RowText(position.y));
  return true;
}

void CFlowChainList::ApplyCellLook(CCellFrame& frame, CLPoint position, bool selected) {
  CCellListPane::ApplyCellLook(frame, position, selected);
  // Set after the base look, so the text colour matches the row's selected state.
  static_cast<CFlowChainCell&>(frame).name.SetColor(LColorSpec::FromIndex(selected ? 1 : 0));
}

int32_t CFlowChainList::CellSizePolicy(int32_t&, int32_t&) { return 1; }  // as wide as the list

void CFlowChainList::MarkRow(int32_t row) {
  // An empty list has no valid row, and the clamp below needs an upper limit of at least 0.
  if (Rows() <= 0) return;
  const int32_t clamped = std::clamp(row, 0, Rows() - 1);
  SelectCell({0, clamped});
  ScrollToSelection();
}

void CFlowChainList::StateChanged(LPaneState state) {
  CCellListPane::StateChanged(state);
  // A drag keeps its own selection.
  if (m_dragger) return;
  // Row 1 is the first module, or the output when the chain is empty. An existing selection is
  // left alone.
  if (state == LPaneState::kFocus && Selection().IsNull()) MarkRow(1);
  if (state == LPaneState::kUnfocus) ClearSelection();
}

void CFlowChainList::FitRows() {
  CCellFrame* const prototype = PrototypeCell();
  const int32_t width = std::max(Frame().right - Frame().left, 1);
  // The row height follows the cell's layout; 20 stands in when there is no prototype cell.
  const int32_t height = prototype ? std::max(prototype->PrefHeight(0), 1) : 20;
  // Setting the size only when it differs avoids needless work on each frame change.
  if (width != CellWidth() || height != CellHeight()) SetCellSize(width, height);
}

void CFlowChainList::FrameChanged(const CLRect& old_frame) {
  CCellListPane::FrameChanged(old_frame);
  FitRows();
}

// ---- Flow cells

CPortPopup::CPortPopup(CFlowList& list, LPane* parent, const CNativeCtlSpec& desc)
    : LPopupList(parent, desc), m_list(list) {}

bool CPortPopup::Press() {
  // The devices are looked up before the list opens, so a change since the last look is reported
  // to the manager first.
  m_list.RescanPorts();
  return LPopupList::Press();
}

CFlowCell::CFlowCell(CFlowList& list, CModuleMgr& manager, std::vector<uint32_t>& scroll_rows,
                     const uint32_t& numbering)
    : CCellFrame(&list),
      popup(list, this, CNativeCtlSpec::InitDefault(0, LFont(platform::FontKind::kSmallSystem))),
      scroll(this, this, LScrollFrame::kVerticalBar, true),
      chain(scroll, manager, scroll_rows, numbering),
      title(this, this),
      m_list(list),
      m_manager(manager) {
  title.SetFont(LFont(platform::FontKind::kSmallSystem));
  // The chain list scrolls inside this frame; SetFlow finds it again as its parent to restore the
  // row.
  scroll.SetContent(&chain);
  UseLayout(*this, kFlowCellLayout);
}

CFlowCell::~CFlowCell() = default;

void CFlowCell::Load(int32_t flow, std::span<const SOfferedPort> ports) {
  m_flow = flow;
  // Storing the old flow's scroll position happens inside this call, so it needs no step here when
  // a cell is reused.
  chain.SetFlow(flow);
  title.SetText(m_list.FlowTitle(flow).View());
  popup.RemoveAll();
  // The blank item stands for no interface, so the port at index i is item i + 1.
  popup.AddItem(" ");
  for (const SOfferedPort& port : ports) popup.AddItem(port.label.View());
  // The pop-up is still filled for a flow that does not exist, but nothing is selected in it.
  if (flow < 0 || static_cast<size_t>(flow) >= m_manager.FlowCount()) return;
  const LStr& name = m_manager.Flow(static_cast<size_t>(flow)).name;
  if (name.IsEmpty()) {
    popup.Select(0);
    return;
  }
  CDmxPortAddr address;
  address.Parse(name.View());
  for (size_t index = 0; index < ports.size(); ++index) {
    // Addresses are compared after parsing, not as text.
    if (ports[index].address.Equals(address)) {
      popup.Select(static_cast<int32_t>(index) + 1);
      return;
    }
  }
  // The interface is absent: its address stays visible as the top item.
  popup.SetExtraItem(0, m_list.PortLabel(address).View());
  // The added item moves the blank one and the ports down by one. PortChosen recognises this by
  // the item count and corrects for it.
  popup.Select(0);
}

LMessage CFlowCell::Handle(const LMessage& in) {
  if (in.Is(LPopupList_Changed) && in.Origin() == &popup) {
    // The item count goes along because the index alone does not tell whether an extra item is on
    // top.
    m_list.PortChosen(m_flow, popup.GetSelection(), popup.CountItems());
    return LMessage::Empty();
  }
  const LMouseState* const mouse = LMouseState::Instance();
  // A click that reaches the cell itself drags the whole flow; the modules in the chain list start
  // their own drags.
  if (in.Is(LMouse_Click) && mouse && in.Origin() == mouse && m_flow >= 0) {
    m_list.StartFlowDrag(m_flow);
    return LMessage::Empty();
  }
  return CCellFrame::Handle(in);
}

// ---- Flow list

CFlowList::CFlowList(LPane* window, CModuleMgr& manager)
    : CCellListPane(window, window, LListSelTracker::kModeSingle, false, true), m_manager(manager) {
  m_labels.Open(LResKey(LStr(kListStringsName)), nullptr, kResTypeStrings);
  SetBackColor(LColorSpec::FromIndex(1));
  // The ports and scroll rows must be ready before the columns go in, because loading a cell reads
  // both.
  BuildPorts();
  InsertRows(0, 1);
  m_scroll_rows.assign(m_manager.FlowCount(), 0);
  if (m_manager.FlowCount() > 0) InsertColumns(0, static_cast<int32_t>(m_manager.FlowCount()));
  FitCells();
  // Registered last, so notifications find a complete list.
  m_manager.AddListener(this, &CFlowList::Changed);
}

CFlowList::~CFlowList() {
  // Removed first, so no notification reaches the list while it is being taken apart.
  m_manager.RemoveListener(this, &CFlowList::Changed);
  m_dragger.reset();
}

LStr CFlowList::PortLabel(const CDmxPortAddr& address) const {
  return address.Label(m_labels.GetString(0).View(), m_labels.GetString(1).View());
}

LStr CFlowList::FlowTitle(int32_t flow) const {
  LStr text;
  FormatText(text, m_labels.GetString(kFlowTitleString).CStr(), {FormatLong(flow + 1).View()});
  return text;
}

// Rebuilds the list of ports a flow can be given, in device order. A dual device whose pair starts
// at 0 gives five entries: the range 0 to 1, then input and output for 0, and input and output for
// 1.
void CFlowList::BuildPorts() {
  m_ports.clear();
  CUsbDevList devices;
  const auto offer = [this](CUsbDevList& list, uint32_t first, uint32_t last, CDmxPortKind kind, bool numbered) {
    SOfferedPort port;
    port.address.product = list.Product();
    port.address.serial = list.Serial();
    port.address.first = first;
    port.address.last = last;
    port.address.kind = kind;
    port.address.numbered = numbered;
    port.label = PortLabel(port.address);
    m_ports.push_back(std::move(port));
  };
  while (devices.Next()) {
    const uint32_t number = devices.InterfaceNumber();
    const bool shares = devices.SharesDevice();
    if (devices.IsDual()) {
      // The range entry covers both halves and is offered once, at the first interface of the
      // pair.
      if (devices.IsPairStart()) offer(devices, number, number + 1, CDmxPortKind::kRange, true);
      offer(devices, number, number, CDmxPortKind::kInput, shares);
      offer(devices, number, number, CDmxPortKind::kOutput, shares);
    } else {
      // A port names its number when its device has others, or when it is
      // not the first: the text then says which port it is.
      offer(devices, number, number, CDmxPortKind::kRange, shares || number != 0);
    }
  }
}

void CFlowList::RescanPorts() {
  // BuildPorts clears m_ports, so the old list is copied for the comparison.
  const std::vector<SOfferedPort> offered = m_ports;
  BuildPorts();
  const auto same = [](const SOfferedPort& a, const SOfferedPort& b) {
    return a.address.Equals(b.address) && a.label == b.label;
  };
  // Compared position by position, so a changed order counts as a change too; pop-up items are
  // matched to ports by index.
  if (std::equal(offered.begin(), offered.end(), m_ports.begin(), m_ports.end(), same)) return;
  m_manager.InterfacesFoundChanged();
}

bool CFlowList::MoveFocus(bool backward, bool restart) {
  const int32_t count = Columns();
  if (count <= 0) return false;
  // No focused column, or a restart, starts at the first column, or at the last when going
  // backward. With three columns, forward from 2 gives (2 + 1) % 3 = 0 and backward from 0 gives
  // (0 + 2) % 3 = 2; adding count - 1 keeps the sum from going negative.
  const int32_t from = restart ? -1 : FocusedFlow();
  // Round from the last column to the first and back: the list is all the
  // window holds.
  const int32_t next = from < 0 ? (backward ? count - 1 : 0) : (from + (backward ? count - 1 : 1)) % count;
  CFlowCell* const cell = CellOf(next);
  if (!cell) return false;
  // The focus goes to the chain list inside the cell, not to the cell.
  cell->chain.RequestFocus();
  return true;
}

bool CFlowList::TabFocus(bool backward, bool restart) {
  // The answer is reversed: true means that no column took the focus.
  return !MoveFocus(backward, restart);
}

int32_t CFlowList::FocusedFlow() const {
  CLPoint position;
  if (!GetFocusCell(position)) return -1;
  // A focus position outside the present columns counts as no focus.
  return position.x >= 0 && position.x < Columns() ? position.x : -1;
}

CFlowCell* CFlowList::CellOf(int32_t flow) {
  if (flow < 0 || flow >= Columns()) return nullptr;
  const CellRef cell(*this, {flow, 0}, false);
  return cell.IsLive() ? dynamic_cast<CFlowCell*>(cell.Frame()) : nullptr;
}

void CFlowList::PortChosen(int32_t flow, int32_t item, int32_t item_count) {
  if (flow < 0 || static_cast<size_t>(flow) >= m_manager.FlowCount() || item < 0) return;
  // Normally there is one item per port plus the blank one; more means Load put an absent
  // interface on top. With two ports and four items, item 2 becomes 1 and names port 0.
  if (item_count > static_cast<int32_t>(m_ports.size()) + 1) {
    // The top item is the flow's own absent interface: choosing it changes
    // nothing.
    if (item == 0) return;
    --item;
  }
  // Stays empty for the blank item, which takes the interface away from the flow.
  LStr text;
  if (item > 0) {
    if (static_cast<size_t>(item) > m_ports.size()) return;
    text = m_ports[static_cast<size_t>(item - 1)].address.Format();
  }
  m_manager.SetFlowDevice(static_cast<size_t>(flow), text.View());
}

void CFlowList::StartFlowDrag(int32_t flow) {
  // One drag at a time: a second press must not replace a dragger that is still running.
  if (m_dragger || flow < 0 || flow >= Columns()) return;
  SelectCell({flow, 0});
  m_dragged = flow;
  m_dragger = std::make_unique<CDragger>(this);
  m_dragger->SetRegion(GlobalCellRegion(*this, {flow, 0}));
  // The payload carries no flow number. It is kept in m_dragged, so the drag has a meaning only
  // inside this list.
  m_dragger->SetPayload(OneItem(kFlowDragType, {}));
}

bool CFlowList::DropFlow(int32_t gap) {
  const int32_t from = m_dragged;
  // The gaps beside the dragged flow change nothing: flow 1 dropped at gap 1 or 2 stays put. A gap
  // equal to Columns() is the end.
  if (from < 0 || gap < 0 || gap > Columns() || gap == from || gap == from + 1) return false;
  m_manager.MoveFlow(static_cast<size_t>(from), static_cast<size_t>(gap));
  return true;
}

void CFlowList::FitCells() {
  const int32_t width = Frame().right - Frame().left;
  const int32_t height = std::max(Frame().bottom - Frame().top, 1);
  // The columns share the width evenly, rounded down: 500 pixels over three flows give 166 each,
  // and 2 are left over. The lower limit of 1 keeps cells from vanishing in a narrow window.
  const int32_t cell_width = Columns() > 0 ? std::max(width / Columns(), 1) : kDefaultColumnWidth;
  if (cell_width != CellWidth() || height != CellHeight()) SetCellSize(cell_width, height);
}

int32_t CFlowList::CellSizePolicy(int32_t& width, int32_t& height) {
  // Uses the same formula as FitCells; if the two differed, the cell size would depend on which
  // ran last.
  width = Columns() > 0 ? std::max((Frame().right - Frame().left) / Columns(), 1) : kDefaultColumnWidth;
  height = std::max(Frame().bottom - Frame().top, 1);
  return 5;  // the size as computed here
}

void CFlowList::FrameChanged(const CLRect& old_frame) {
  CCellListPane::FrameChanged(old_frame);
  FitCells();
}

void CFlowList::RefreshFlow(uint32_t flow) {
  if (static_cast<int32_t>(flow) >= Columns()) return;
  UpdateCell({static_cast<int32_t>(flow), 0});
}

// Run before columns are added or removed, while the cells' flow numbers still match the scroll
// vector.
void CFlowList::ReleaseFlowCells() {
  for (int32_t column = 0; column < Columns(); ++column) {
    const CellRef cell(*this, {column, 0}, true);
    if (auto* const frame = cell.IsLive() ? dynamic_cast<CFlowCell*>(cell.Frame()) : nullptr) {
      frame->chain.StoreScroll();
    }
  }
  ReleaseCells();
  // Raised only after the positions are stored, because StoreScroll compares this number. Any
  // later store from a chain list still holding an old flow number is then ignored.
  ++m_numbering;
}

void CFlowList::Changed(void* context, uint32_t kind, uint32_t a, uint32_t) {
  // The context is the list registered in the constructor.
  auto* const self = static_cast<CFlowList*>(context);
  switch (static_cast<CModuleNote>(kind)) {
    case CModuleNote::kFlowAdded: {
      self->ReleaseFlowCells();
      const size_t at = std::min<size_t>(a, self->m_scroll_rows.size());
      // The new flow starts scrolled to the top, and the stored rows of the flows behind it move
      // up by one together with their numbers.
      self->m_scroll_rows.insert(self->m_scroll_rows.begin() + static_cast<std::ptrdiff_t>(at), 0);
      self->InsertColumns(static_cast<int32_t>(a), 1);
      self->FitCells();
      break;
    }
    case CModuleNote::kFlowRemoved:
      self->ReleaseFlowCells();
      // The stored row goes with the flow; otherwise each later flow would take its left
      // neighbour's position.
      if (a < self->m_scroll_rows.size()) {
        self->m_scroll_rows.erase(self->m_scroll_rows.begin() + static_cast<std::ptrdiff_t>(a));
      }
      if (static_cast<int32_t>(a) < self->Columns()) self->RemoveColumns(static_cast<int32_t>(a), 1);
      // The width is shared among fewer columns now.
      self->FitCells();
      break;
    case CModuleNote::kModuleAdded:
    case CModuleNote::kModuleRemoved: {
      CLPoint focus;
      // Noted before the refresh, which may replace what held the focus; the column gets it back
      // afterwards.
      const bool focused = self->GetFocusCell(focus) && focus.x == static_cast<int32_t>(a);
      self->RefreshFlow(a);
      if (focused) {
        if (CFlowCell* const cell = self->CellOf(static_cast<int32_t>(a))) cell->chain.RequestFocus();
      }
      break;
    }
    case CModuleNote::kIfcConfigured:
    case CModuleNote::kIfcClosed:
    case CModuleNote::kFlowDeviceSet:
    case CModuleNote::kDocNameChanged:
      self->RefreshFlow(a);
      break;
    case CModuleNote::kIfcListChanged:
      // Rebuilt before the cells are updated, since each cell fills its pop-up from m_ports.
      self->BuildPorts();
      self->UpdateAllCells();
      break;
  }
}

LMessage CFlowList::Handle(const LMessage& in) {
  if (m_dragger && in.Origin() == m_dragger.get()) {
    if (in.Is(CDragger_Drag)) return LMessage::Retarget(in, in.Origin());  // the dragger runs the drag
    if (in.Is(CDragger_End)) {
      // The number of the dragged flow must last until the end message, because DropFlow reads it
      // at the drop.
      m_dragged = -1;
      m_dragger.reset();
      ClearSelection();
      return LMessage::Empty();
    }
  }
  switch (m_drop.Track(in)) {
    case kDropStateNone:
      break;
    case kDropStateEnter:
      // Flows are moved only inside the list they come from.
      if (m_dragged >= 0 && LDropReader(m_drop.Drag()).HasFlavor(FlowFlavor())) m_drop.Accept(kDropMove);
      return LMessage::Empty();
    case kDropStateDrag: {
      const int32_t gap = std::clamp(m_drop.DropGap().x, 0, Columns());
      m_drop.UpdateMark(kDropMove, {gap, 0}, CListDropHelper::kMarkColumnGap);
      return LMessage::Empty();
    }
    case kDropStateDrop:
      // The mark was last placed within 0 to Columns(); DropFlow checks the gap again along with
      // the dragged flow.
      DropFlow(m_drop.MarkPosition().x);
      return LMessage::Empty();
    default:
      return LMessage::Empty();
  }
  if (in.Is(LKeyboard_Down) && FocusedFlow() < 0) {
    // The list holds the focus but no column does (the columns were
    // renumbered): Tab gives it to the first or last column.
    const auto* const keys = dynamic_cast<const LKeyState*>(in.Origin());
    if (keys && keys->Character() == LKeyState::kTab && !keys->IsControlDown() &&
        MoveFocus(keys->IsShiftDown(), true)) {
      return LMessage::Empty();
    }
  }
  // Deleting needs a focused flow and at least two flows, so the last one cannot be removed this
  // way.
  const bool can_delete = m_manager.FlowCount() >= 2 && FocusedFlow() >= 0;
  if (in.Is(LMenuBar_Ready)) {
    if (auto* const bar = dynamic_cast<LMenuBar*>(in.Origin()); bar && can_delete) {
      bar->EnableCommand(LStdCmd_Delete);
    }
  } else if (in.Is(LMenuItem_Selected)) {
    auto* const item = dynamic_cast<LMenuItem*>(in.Origin());
    if (item && item->HasCommand(LStdCmd_Delete)) {
      if (can_delete) {
        const auto flow = static_cast<size_t>(FocusedFlow());
        // The manager is asked first and may refuse, in which case the flow stays.
        if (m_manager.CanCloseFlow(flow)) m_manager.RemoveFlow(flow);
      }
      // The command ends here even when nothing was deleted.
      return LMessage::Empty();
    }
  }
  return CCellListPane::Handle(in);
}

std::unique_ptr<CCellFrame> CFlowList::CreateCell() {
  // Cells keep references to the scroll rows and the numbering, so both must stay members of the
  // list and outlive the cells.
  return std::make_unique<CFlowCell>(*this, m_manager, m_scroll_rows, m_numbering);
}

bool CFlowList::LoadCell(CCellFrame& frame, CLPoint position) {
  // Checked against the manager, not the columns, because the two counts can differ while a
  // notification is being handled.
  if (position.x < 0 || static_cast<size_t>(position.x) >= m_manager.FlowCount()) return false;
  static_cast<CFlowCell&>(frame).Load(position.x, m_ports);
  return true;
}
