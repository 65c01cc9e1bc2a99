// The Patch bay's pair-list view: the pairs of the patch set as one row of
// columns, one column (a CPatchCell) per pair in pair-list order, inside a
// scroll frame; the frame CPatchAltFrame (layout "PBALTFRM") holds it.
// Edits in a cell change the patch set with undo steps: a fixed input or
// output number (consecutive fixes of one field of one column merge into one
// step), a name typed for the output channel, and Delete, which removes the
// selected pairs as one step named by string 3 of "PATCHSET".
// Highlight: pressing on a column highlights its output channel (side 0)
// until the mouse is released; a focused input field highlights its input
// (side 1), a focused output field its output (side 0), until the focus
// leaves.
// The columns follow the set: a replaced list rebuilds them, an inserted
// pair adds its column selected alone and scrolled into view, a removed one
// takes its column, a changed pair reloads it, a renamed channel reloads
// every column showing it as output.
// Names shown: the cells grow a name field and the columns widen; the list
// then asks its parent for room ("LPane_Pref"). The cells are as high as the
// list.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "foundation/res/str_list_res.h"
#include "sequencing/patchbay/patch_set.h"
#include "sequencing/patchbay/patch_view.h"
#include "sequencing/patchbay_views/patch_cell.h"
#include "ui/frames/frame.h"
#include "ui/frames/scroll_frame.h"
#include "ui/lists/cell_list.h"

inline constexpr char kPatchAltFrameLayout[] = "PBALTFRM";

class CPatchAltList final : public CCellListPane {
 public:
  // `owner` is also the parent (a scroll frame); `set` outlives the list.
  // Edits record their undo steps through `editor` (null: the list itself).
  CPatchAltList(LHandler* owner, LPane* parent, CPatchSet& set, LHandler* editor);
  ~CPatchAltList() override;

  CPatchSet& Set() const noexcept { return m_set; }
  bool ShowsNames() const noexcept { return DisplayFlag() != 0; }
  void SetShowNames(bool names);
  // The baselines of the prototype cell's input (x) and output (y) field
  // texts, in the cell's coordinates.
  CLPoint TextBaselines();

  // The selected columns, ascending.
  std::vector<uint32_t> SelectedPairs() const;
  // What the cells' fields do, by column (the value truncated towards zero).
  void FixInput(uint32_t column, float value);
  void FixOutput(uint32_t column, float value);
  void EditName(uint32_t column, std::string_view text);
  // Removes the selected pairs as one step; false when none is selected.
  bool DeleteSelected();
  // The focus highlight from the field that has the focus.
  void UpdateFocusHighlight();

  std::unique_ptr<CCellFrame> CreateCell() override;
  bool LoadCell(CCellFrame& frame, CLPoint position) override;
  void PrepareCell(CCellFrame& frame) override;
  int32_t CellSizePolicy(int32_t& width, int32_t& height) override;
  void FrameChanged(const CLRect& old_frame) override;
  LMessage Handle(const LMessage& in) override;

 private:
  static void SetChanged(void* context, uint32_t kind, uint32_t index);
  LMessage HandleCellMessage(const LMessage& in, CPatchCell& cell, uint32_t column);

  CPatchSet& m_set;
  LHandler* const m_editor;
  LStrListResRef m_set_labels;
};

class CPatchAltFrame final : public CPatchViewFrame {
 public:
  // `parent` is also the owner; edits record through `editor` (see
  // patch_view.h).
  CPatchAltFrame(LPane* parent, CPatchSet& set, LHandler* editor);
  ~CPatchAltFrame() override;
  // The maker the Patch bay window calls for its pair-list view.
  static std::unique_ptr<CPatchViewFrame> Make(LPane* parent, CPatchSet& set, LHandler* editor);

  CPatchAltList& List() noexcept { return m_list; }
  LScrollFrame& Scroll() noexcept { return m_scroll; }
  // The window's layout values for the views ("tlst", "lext").
  void SetListPlace(int32_t tlst, int32_t lext) override;
  void SetShowNames(bool names) override { m_list.SetShowNames(names); }
  // The input (x) and output (y) text baselines of the list's cells, in the
  // frame's coordinates (for the window's side captions).
  CLPoint TextBaselines();
  int32_t InputBaseline() const override;
  int32_t OutputBaseline() const override;


 protected:
  void SetEngineVars(LLayoutScript& engine) override;

 private:
  LScrollFrame m_scroll;
  CPatchAltList m_list;
  int32_t m_tlst = 0;
  int32_t m_lext = 0;
};
