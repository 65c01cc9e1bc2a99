// The flow list: the content of the Flow chart window. One column per flow
// of the module manager, side by side; each column is a cell with a pop-up
// that chooses the DMX interface port of the flow and, below it, a scrolled
// chain list whose rows are the flow's input, its modules in order and its
// output, named in the text font (rows take its height). Every edit goes through the module manager, and the list rebuilds
// itself from the manager's notifications:
//   0 flow added, 1 flow removed: the columns follow (and the remembered
//     scroll position of each chain);
//   2, 3, 4, 5, 6, 8: that flow's cell is loaded again;
//   7 interfaces changed: the offered ports are built again, every cell is
//     loaded again.
// Pressing a port pop-up builds the offered ports again first (see
// RescanPorts), so a device plugged in where the bus gives no device notes
// is offered when the pop-up opens.
// Offered ports come from the USB device list in its order: a dual port
// (direction can be chosen) is offered as input and as output, preceded by
// the pair of ports as a range when it is the even port of a pair; any other
// port as itself, numbered when its device has more ports or its number is
// not 0. The pop-up holds a blank (no port), then one item per offered port;
// an address whose interface is absent shows as an extra top item.
// Drags: a click on a column's free area drags the flow (one 'FLOW' item, no
// data; only this list takes it), a click on a module row drags the module
// (one 'DMCF' item of 24 big-endian bytes: process identity (pid, then the
// process start time in clock ticks), native window identity, flow, row).
// A 'DMCF' drop from another process or another window is ignored; a click
// on a module row without a drag brings the module's window to the front.
// "LStdCmd_Delete" removes the focused flow when there are two or more and
// every module of it agrees.
// Keyboard: the window shown gives the first column the focus; Tab and
// Shift+Tab move it from column to column, round at the ends; the
// focused column's chain draws a focus ring and marks one row (the first
// module, or the input row of an empty flow) as selected; the up and down
// arrows move that mark. The mark goes when the column loses the focus.
// Each column is titled with its flow's number above the pop-up.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/dmx/port_addr.h"
#include "foundation/four_cc.h"
#include "foundation/res/str_list_res.h"
#include "ui/controls/popup_list.h"
#include "ui/dnd/dragger.h"
#include "ui/dnd/list_drag_drop.h"
#include "ui/frames/scroll_frame.h"
#include "ui/lists/cell_list.h"
#include "ui/panes/separator_pane.h"
#include "ui/panes/text_pane.h"

class CModuleMgr;
class LWindow;

inline constexpr uint32_t kFlowDragType = FourCC("FLOW");
inline constexpr uint32_t kModuleDragType = FourCC("DMCF");
inline constexpr size_t kModuleDragSize = 24;  // bytes of a 'DMCF' item

// What a module drag carries.
struct SModuleDrag {
  uint64_t process = 0;  // ModuleDragProcess() of the source
  uint64_t window = 0;   // ModuleDragWindow() of the source's window
  uint32_t flow = 0;
  uint32_t row = 0;  // the chain row: module position + 1

  std::array<uint8_t, kModuleDragSize> Encode() const noexcept;
  // Nothing for fewer than kModuleDragSize bytes (more are ignored).
  static std::optional<SModuleDrag> Decode(std::span<const uint8_t> bytes) noexcept;
};

// This process: its pid in the high half, its start time (clock ticks after
// boot) in the low half, so a later process with a reused pid differs.
uint64_t ModuleDragProcess();
// A native window, as long as it exists; 0 for none.
uint64_t ModuleDragWindow(const LWindow* window) noexcept;

// One port the pop-ups offer.
struct SOfferedPort {
  CDmxPortAddr address;
  LStr label;
};

class CFlowList;

// The rows of one flow: input, modules, output.
class CFlowChainList : public CCellListPane {
 public:
  // `scroll_rows` is the flow list's remembered scroll row per flow;
  // `numbering` changes whenever the flows are renumbered.
  CFlowChainList(LScrollFrame& frame, CModuleMgr& manager, std::vector<uint32_t>& scroll_rows,
                 const uint32_t& numbering);
  ~CFlowChainList() override;

  // Shows flow `flow`: rows for its modules plus two, scrolled to its
  // remembered row (the row shown so far is remembered first).
  void SetFlow(int32_t flow);
  // Remembers the row shown for the flow (the flows are about to be
  // renumbered).
  void StoreScroll();
  int32_t Flow() const noexcept { return m_flow; }
  std::string RowText(int32_t row) const;
  // A module drag dropped at gap row `gap` (see the header comment); true
  // when a module moved.
  bool DropModule(std::span<const uint8_t> bytes, int32_t gap);
  // The bytes a drag of row `row` carries.
  std::array<uint8_t, kModuleDragSize> DragBytes(int32_t row) const;
  CDragger* Dragger() const noexcept { return m_dragger.get(); }
  const CListDropHelper& DropHelper() const noexcept { return m_drop; }

  LMessage Handle(const LMessage& in) override;
  std::unique_ptr<CCellFrame> CreateCell() override;
  bool LoadCell(CCellFrame& frame, CLPoint position) override;
  void ApplyCellLook(CCellFrame& frame, CLPoint position, bool selected) override;
  int32_t CellSizePolicy(int32_t& width, int32_t& height) override;
  void FrameChanged(const CLRect& old_frame) override;
  void StateChanged(LPaneState state) override;

 private:
  // Rows as wide as the list and as high as a row's layout asks.
  void FitRows();
  // Marks row `row` (clamped to the rows) as the focused one and scrolls it
  // into view.
  void MarkRow(int32_t row);
  void StartModuleDrag(int32_t row);
  void DragEnded();

  CModuleMgr& m_manager;
  std::vector<uint32_t>& m_scroll_rows;
  const uint32_t& m_numbering;
  uint32_t m_shown_numbering = 0;  // the numbering m_flow belongs to
  LStrListResRef m_strings;  // "FLWCLIST"
  CListDropHelper m_drop{this};
  std::unique_ptr<CDragger> m_dragger;
  int32_t m_dragged_row = -1;
  int32_t m_flow = -1;
};

// A row of the chain list: the name and a separator line below it.
class CFlowChainCell : public CCellFrame {
 public:
  explicit CFlowChainCell(CFlowChainList& list);
  ~CFlowChainCell() override;

  // Clicks go to the list.
  LPane* HitTest(CLPoint point) override;

  LTextPane name;
  CSeparatorPane separator;
};

// A flow's port pop-up. A press, which opens its menu, first has the list
// look at the interfaces present again, so the menu lists what is plugged
// in now even where no device note tells of a change.
class CPortPopup final : public LPopupList {
 public:
  CPortPopup(CFlowList& list, LPane* parent, const CNativeCtlSpec& desc);

 protected:
  bool Press() override;

 private:
  CFlowList& m_list;
};

// A column of the flow list: the port pop-up and the chain list.
class CFlowCell : public CCellFrame {
 public:
  CFlowCell(CFlowList& list, CModuleMgr& manager, std::vector<uint32_t>& scroll_rows, const uint32_t& numbering);
  ~CFlowCell() override;

  int32_t Flow() const noexcept { return m_flow; }
  // Fills the pop-up and the chain list for flow `flow`.
  void Load(int32_t flow, std::span<const SOfferedPort> ports);

  LMessage Handle(const LMessage& in) override;

  CPortPopup popup;
  LScrollFrame scroll;
  CFlowChainList chain;
  LTextPane title;  // "Flow 1": the column's flow, left of the pop-up

 private:
  CFlowList& m_list;
  CModuleMgr& m_manager;
  int32_t m_flow = -1;
};

class CFlowList : public CCellListPane {
 public:
  // The window is owner and parent; the list listens to `manager` until it
  // is destroyed.
  CFlowList(LPane* window, CModuleMgr& manager);
  ~CFlowList() override;

  // The column whose cell holds the keyboard focus, or -1.
  int32_t FocusedFlow() const;
  const std::vector<SOfferedPort>& OfferedPorts() const noexcept { return m_ports; }
  // The label the pop-ups show for an address.
  LStr PortLabel(const CDmxPortAddr& address) const;
  // The title of flow `flow`'s column ("Flow 1" for flow 0).
  LStr FlowTitle(int32_t flow) const;
  // The cell of a flow, made live for it; null outside the columns.
  CFlowCell* CellOf(int32_t flow);
  // The user chose item `item` of flow `flow`'s pop-up, which holds
  // `item_count` items.
  void PortChosen(int32_t flow, int32_t item, int32_t item_count);
  // A port pop-up is about to open: the offered ports are built again from
  // a fresh device list, and when they changed the manager hears of it
  // (InterfacesFoundChanged), which loads every cell again and runs the
  // interface pass before the menu shows.
  void RescanPorts();
  // A flow drag dropped at column gap `gap`; true when a flow moved.
  bool DropFlow(int32_t gap);
  // The flow drag starts at column `flow`.
  void StartFlowDrag(int32_t flow);
  int32_t DraggedFlow() const noexcept { return m_dragged; }
  CDragger* Dragger() const noexcept { return m_dragger.get(); }

  LMessage Handle(const LMessage& in) override;
  std::unique_ptr<CCellFrame> CreateCell() override;
  bool LoadCell(CCellFrame& frame, CLPoint position) override;
  int32_t CellSizePolicy(int32_t& width, int32_t& height) override;
  void FrameChanged(const CLRect& old_frame) override;
  // Gives the focus to the next column's chain (`backward`: the previous
  // one; the first or last when no column has it or on `restart`), round
  // from the last to the first; false without columns.
  bool MoveFocus(bool backward, bool restart = false);
  // Tab from outside the list: as MoveFocus; true when it passes on.
  bool TabFocus(bool backward, bool restart) override;

 private:
  static void Changed(void* context, uint32_t kind, uint32_t a, uint32_t b);
  // Every live cell's chain remembers its scroll row, then the cells are
  // released (flows are about to be renumbered).
  void ReleaseFlowCells();
  void BuildPorts();
  void FitCells();
  void RefreshFlow(uint32_t flow);

  CModuleMgr& m_manager;
  CListDropHelper m_drop{this};
  std::unique_ptr<CDragger> m_dragger;
  int32_t m_dragged = -1;
  std::vector<uint32_t> m_scroll_rows;
  uint32_t m_numbering = 0;  // counts the renumberings of the flows
  std::vector<SOfferedPort> m_ports;
  LStrListResRef m_labels;  // "FLWLIST": the input and the output word
};
