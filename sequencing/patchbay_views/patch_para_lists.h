// The two lists of the Patch bay's parallel view, both over one parallel set
// (patch_para_set.h), one column per parallel row.
// CPatchParaInList: one row of input cells (the view's top header). A fixed
// number moves the row's pairs to that input (consecutive fixes of one row
// merge into one step); Delete removes the selected rows' pairs as one step;
// Create gives each selected row (the focus cell when none is selected) a
// new output equal to its own input. Focus and presses highlight the input
// (side 1).
// CPatchParaOutList: the grid of outputs, column r showing row r's outputs
// from the top, one grid row per output position. A fixed number sets that
// output; a name typed names the output channel; Delete removes the
// selected outputs as one step (a row's last output becomes a pair to 0);
// Create duplicates each selected output right after itself. Focus and
// presses highlight the output (side 0). Any change of the rows except an
// output's value clears the selection and releases the live cells first.
// Both follow the parallel set's notifications; the grid also reloads the
// cells showing a renamed channel.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "sequencing/patchbay_views/patch_para_cells.h"
#include "sequencing/patchbay_views/patch_para_set.h"
#include "ui/lists/cell_list.h"

class CPatchParaInList final : public CCellListPane {
 public:
  // `owner` is also the parent (the scroll frame); `para` outlives the list.
  // Edits record their undo steps through `editor` (null: the list itself).
  CPatchParaInList(LHandler* owner, LPane* parent, CPatchParaSet& para, LHandler* editor);
  ~CPatchParaInList() override;

  CPatchParaSet& Para() const noexcept { return m_para; }
  std::vector<uint32_t> SelectedRows() const;
  bool HasSelectionOrFocus() const;
  void FixInput(uint32_t column, float value);
  bool DeleteSelected();
  // Adds the outputs; the answer is the last row and its new output's
  // position, none when no row was chosen.
  std::optional<CPatchParaSet::Place> Create();
  // The baseline of the cells' text, in the cell's coordinates.
  int32_t TextBaseline();

  std::unique_ptr<CCellFrame> CreateCell() override;
  bool LoadCell(CCellFrame& frame, CLPoint position) override;
  LMessage Handle(const LMessage& in) override;
  // Losing the focus to a pane outside the list clears the selection, so
  // that Create and Delete then work on the grid.
  void StateChanged(LPaneState state) override;

 private:
  static void ParaChanged(void* context, uint32_t kind, uint32_t row, uint32_t k);
  void UpdateFocusHighlight();

  CPatchParaSet& m_para;
  LHandler* const m_editor;
};

class CPatchParaOutList final : public CCellListPane {
 public:
  CPatchParaOutList(LHandler* owner, LPane* parent, CPatchParaSet& para, LHandler* editor);
  ~CPatchParaOutList() override;

  CPatchParaSet& Para() const noexcept { return m_para; }
  bool ShowsNames() const noexcept { return DisplayFlag() != 0; }
  void SetShowNames(bool names);
  // The selected cells that show an output, in (row, position) order.
  std::vector<CPatchParaSet::Place> SelectedPlaces() const;
  bool HasSelectionOrFocus() const;
  void FixOutput(uint32_t column, uint32_t k, float value);
  void EditName(uint32_t column, uint32_t k, std::string_view text);
  bool DeleteSelected();
  // Duplicates the outputs; the answer is the last copy's place.
  std::optional<CPatchParaSet::Place> Create();
  int32_t TextBaseline();

  std::unique_ptr<CCellFrame> CreateCell() override;
  bool LoadCell(CCellFrame& frame, CLPoint position) override;
  void PrepareCell(CCellFrame& frame) override;
  LMessage Handle(const LMessage& in) override;

 private:
  static void ParaChanged(void* context, uint32_t kind, uint32_t row, uint32_t k);
  static void SetChanged(void* context, uint32_t kind, uint32_t index);
  void UpdateFocusHighlight();
  void RedrawColumn(uint32_t row, uint32_t from);
  // Grid rows for the longest row's outputs.
  void FitRows();

  CPatchParaSet& m_para;
  LHandler* const m_editor;
};
