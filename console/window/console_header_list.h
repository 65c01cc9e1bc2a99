// The side header of the console's channel list: a list of one column with
// one cell per row of the channel grid, each cell titling the parts of the
// channel cells beside it. The 15 titles come from the string list "CSLHDR"
// (items 0..2 strings 0..2; items 3..8 strings 3..5 for each of the two
// faders; items 9..14 strings 6..11) and stand at the heights the channel
// list measures (CPlomConsoleList::ColumnEdges), each from x = 3 to the
// width - 3, with a separator at the bottom. The header cell is laid out by
// "CSLHCELL" (its preferred width; the separator).
// An item shows when the channel cells show its part:
//   1 each channel has its own mode (chmd 5 or more); 2 names; 3 values;
//   4 percent; 5 always; 6, 7, 8 the second fader's value, percent and
//   slider (scene display outside single view, 6 and 7 with values and
//   percent); 9..12 four times per channel; 13, 14 one delay and one fade;
//   0 always.
// What the window calls: SetPositions with the list's ColumnEdges after
// every "CPlomConsoleList_Layout", and SetRowCount with the list's rows after
// "CPlomConsoleList_Rows".
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "console/window/console_list.h"
#include "ui/lists/cell_frame.h"
#include "ui/lists/cell_list.h"
#include "ui/panes/separator_pane.h"
#include "ui/panes/text_pane.h"

struct CConsoleContext;

class CConsoleHeaderCell final : public CCellFrame {
 public:
  static constexpr uint32_t kItems = SConsoleColumnEdges::kItems;

  explicit CConsoleHeaderCell(CCellListPane* list);
  ~CConsoleHeaderCell() override;

  LTextPane& Item(uint32_t index) noexcept { return m_items[index]; }

 private:
  std::array<LTextPane, kItems> m_items;
  CSeparatorPane m_separator;
};

class CConsoleHeaderList final : public CCellListPane {
 public:
  // `parent` is also the owner.
  CConsoleHeaderList(LPane* parent, CConsoleContext* context);
  ~CConsoleHeaderList() override;

  void SetPositions(const SConsoleColumnEdges& edges);
  void SetRowCount(int32_t rows);
  // Whether the console state shows item `index` (see the header comment).
  bool ItemShown(uint32_t index) const;

  std::unique_ptr<CCellFrame> CreateCell() override;
  bool LoadCell(CCellFrame& frame, CLPoint position) override;

 private:
  CConsoleContext* const m_context;
  SConsoleColumnEdges m_edges;
};
