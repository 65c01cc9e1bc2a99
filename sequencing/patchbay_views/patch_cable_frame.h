// The Patch bay's cable view frame: the input jack list on top, the output
// jack list below (each in a horizontally scrolling frame), the cable view
// between them, and the "divide" box (string 0 of 'CST#' "PBCBLFRM"): while
// it is off the two lists scroll together, column for column.
// The frame keeps the cable view in step with the patch set (after every
// change of the pairs it rebuilds the cables: a straight cable for each
// channel whose input has no pair, a cable for each pair with an output)
// and applies the view's drags to a copy of the pairs, handed to the set as
// one undo step (patch_cable_edit.h; the other selected jacks of the
// dragged one's list follow it, shifted, or onto the same channels with
// Control or Ctrl held).
// Layout "PBCBLFRM" (live): receives "tlst" (where the lists start below
// the frame's top) and "lext" (the room left of them, where the window's
// side captions stand; the right margin is the smaller of it and the
// standard spacing) from the window, and "cblvwt" and "cblvwb", the bottom of the input numbers and the
// top of the output numbers, between which it places the cable view; the
// frame then lines the view's jack rows up with the middles of the lists'
// jack pictures and its columns with theirs.
// Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "foundation/res/str_list_res.h"
#include "sequencing/patchbay/patch_view.h"
#include "sequencing/patchbay_views/patch_cable_list.h"
#include "sequencing/patchbay_views/patch_cable_view.h"
#include "ui/controls/std_check.h"
#include "ui/frames/scroll_frame.h"

inline constexpr char kPatchCableFrameName[] = "PBCBLFRM";

class CPatchCblFrame final : public CPatchViewFrame {
 public:
  // Pane numbers of the layout, in child order.
  static constexpr int32_t kPaneDivide = 1;
  static constexpr int32_t kPaneInputs = 2;
  static constexpr int32_t kPaneOutputs = 3;
  static constexpr int32_t kPaneView = 4;

  CPatchCblFrame(LPane* parent, CPatchSet& set, LHandler* editor);
  ~CPatchCblFrame() override;

  // The maker the Patch bay window uses for the cable view mode.
  static std::unique_ptr<CPatchViewFrame> Make(LPane* parent, CPatchSet& set, LHandler* editor);

  // The window's layout values (see the header comment).
  void SetListPlace(int32_t tlst, int32_t lext) override;

  CPlomPatchCblList& Inputs() noexcept { return m_inputs; }
  CPlomPatchCblList& Outputs() noexcept { return m_outputs; }
  CPlomPatchCblVw& View() noexcept { return m_view; }
  LScrollFrame& InputScroll() noexcept { return m_input_scroll; }
  LScrollFrame& OutputScroll() noexcept { return m_output_scroll; }
  LStdCheck& DivideBox() noexcept { return m_divide; }

  // Rebuilds the view's cables from the pairs now (a change of the set
  // does it on the next turn).
  void RebuildCables();
  // Scrolls one list by `delta` columns, held to 0 .. 512 - its whole
  // visible columns (the other follows unless divided).
  void ScrollList(bool inputs, int32_t delta);
  void ScrollListTo(bool inputs, int32_t column);

  // The view frame's hooks.
  void SetShowNames(bool show) override;
  void SelectChannels(bool inputs, std::span<const uint16_t> channels) override;
  bool Divide() const override;
  void SetDivide(bool divide) override;
  int32_t InputBaseline() const override;
  int32_t OutputBaseline() const override;

  LMessage Handle(const LMessage& in) override;
  void StateChanged(LPaneState state) override;
  void FrameChanged(const CLRect& old_frame) override;

 protected:
  void SetEngineVars(LLayoutScript& engine) override;
  void AfterEngine(LLayoutScript& engine) override;

 private:
  static void OnSetChange(void* context, uint32_t kind, uint32_t index);
  void ApplyDrag();
  // The list's selected columns.
  static std::vector<int32_t> SelectedColumns(const CPlomPatchCblList& list);
  // A list's top and left in this frame's coordinates.
  CLPoint ListOrigin(const CPlomPatchCblList& list) const;
  void PlaceView();

  LStrListResRef m_texts;
  LStdCheck m_divide;
  LScrollFrame m_input_scroll;
  CPlomPatchCblList m_inputs;
  LScrollFrame m_output_scroll;
  CPlomPatchCblList m_outputs;
  CPlomPatchCblVw m_view;
  int32_t m_tlst = 0;
  int32_t m_lext = 0;
  int32_t m_cblvwt = 0;
  int32_t m_cblvwb = 0;
  bool m_rebuild_pending = false;
  bool m_following = false;  // one list is being scrolled after the other
};

// Makes the cable view the Patch bay's view mode 0.
void RegisterPatchCableView();
