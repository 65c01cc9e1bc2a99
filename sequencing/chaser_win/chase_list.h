// The Chaser's chase list: one row per chase of the window's chase set, in
// set order, showing the number (chase mix mode only), the name, the rate
// (relative-rate mode only), the fade, the fade-in and fade-out (not in
// chase mix mode) and the order. The rows follow the set's notices: kind 0
// inserts a row, 1 removes one, 2 redraws one.
// Clipboard: Copy puts, per selected chase in row order, a 'CHSE' item (the
// single-chase chunk) and a 'CSOP' cue-sheet operation naming this module
// (the type key and number SetCueTarget gave, an empty module name) whose
// command is the chase name. Paste inserts every 'CHSE' item found at the
// first selected row (at the end without one). Delete removes exactly the
// selected rows, the last first; Cut is Copy then Delete. Clipboard data may
// come from another program: an item that is no chase ends the paste there.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/containers/handle.h"
#include "foundation/records/chunk_payload.h"
#include "foundation/res/str_list_res.h"
#include "foundation/text/lstr.h"
#include "ui/lists/text_list_pane.h"

class CChaseSet;
struct SLastUsedValues;

class CPlomChaseList final : public CTextListPane {
 public:
  // `set` must outlive the list.
  CPlomChaseList(LHandler* owner, LPane* parent, CChaseSet& set);
  ~CPlomChaseList() override;

  // The two modes the rows are drawn by; each redraws on a change.
  void SetChaseMix(bool on);
  bool ChaseMix() const noexcept { return m_chase_mix; }
  void SetFixedRate(bool on);
  bool FixedRate() const noexcept { return m_fixed_rate; }
  // Who the 'CSOP' items name: the module kind's key name and the module's
  // number.
  void SetCueTarget(std::string_view type_key, int32_t number);

  // The selected rows, ascending.
  std::vector<uint32_t> SelectedRows() const;
  // The first selected row, or -1.
  int32_t SelectedRow() const;
  // Row `row` becomes the only selected row, scrolled into view.
  void SelectRow(uint32_t row);

  // The copy payload of the selection; null without a selection.
  LHandle<LScrapData> CopyPayload() const;
  bool Copy();
  void Cut();
  void DeleteSelected();
  // The number of chases pasted; they are selected.
  uint32_t Paste();

  // The text of row `row` as drawn.
  std::string RowText(uint32_t row) const;
  void GetCellText(CLPoint cell, std::string& text, bool& dimmed) override;
  void FrameChanged(const CLRect& old_frame) override;
  LMessage Handle(const LMessage& in) override;

 private:
  static void SetChanged(void* context, uint32_t kind, uint32_t index);

  CChaseSet& m_set;
  LStrListResRef m_orders;  // CHASECELL: the order names
  bool m_chase_mix = false;
  bool m_fixed_rate = true;
  LStr m_cue_type;
  int32_t m_cue_number = 0;
};
