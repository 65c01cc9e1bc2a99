// The Patch bay's parallel view (layout "PBPRLFRM"): the parallel set of the
// patch set shown in a scroll frame whose top header is the input list and
// whose content is the output grid (patch_para_lists.h); both take the wider
// of their two cells' preferred widths so that the columns line up.
// The frame listens to the patch set and synchronises the parallel set on
// the next turn ("LPane_Deferred") after every change but a renamed channel,
// so a burst of edits costs one synchronisation.
// Commands: "CAppCmd_Create" (enabled, titled with string 0 of "PBPARASET",
// while either list has a selection or a focus cell) runs the input list's
// create when it has a selection or focus cell, else the grid's; the set is
// synchronised at once and the focus goes to the grid cell of the new output.
// Arrow keys: down from an input cell goes to the first output below it; up
// from the grid's first row goes to the input cell of the column. Inside
// the grid the arrows move from cell to cell.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "sequencing/patchbay/patch_set.h"
#include "sequencing/patchbay/patch_view.h"
#include "sequencing/patchbay_views/patch_para_lists.h"
#include "sequencing/patchbay_views/patch_para_set.h"
#include "ui/frames/frame.h"
#include "ui/frames/scroll_frame.h"

inline constexpr char kPatchParaFrameLayout[] = "PBPRLFRM";

class CPatchParaFrame final : public CPatchViewFrame {
 public:
  // `parent` is also the owner; `set` outlives the frame; edits record
  // through `editor` (see patch_view.h).
  CPatchParaFrame(LPane* parent, CPatchSet& set, LHandler* editor);
  ~CPatchParaFrame() override;
  // The maker the Patch bay window calls for its parallel view.
  static std::unique_ptr<CPatchViewFrame> Make(LPane* parent, CPatchSet& set, LHandler* editor);

  CPatchParaSet& Para() noexcept { return m_para; }
  CPatchParaInList& Inputs() noexcept { return m_inputs; }
  CPatchParaOutList& Outputs() noexcept { return m_outputs; }
  LScrollFrame& Scroll() noexcept { return m_scroll; }

  // The window's layout values for the views ("tlst", "lext").
  void SetListPlace(int32_t tlst, int32_t lext) override;
  void SetShowNames(bool names) override;
  // The input (x) and output (y) text baselines of the first column, in the
  // frame's coordinates (for the window's side captions).
  CLPoint TextBaselines();
  int32_t InputBaseline() const override;
  int32_t OutputBaseline() const override;
  // Sorts the outputs of every row as one step.
  bool SortOutputs() override;
  // Brings the parallel set in line now instead of on the next turn.
  void SyncNow();
  // Whether Create has a place to work on, and Create itself (true when it
  // added outputs).
  bool CanCreate() const;
  bool Create();

  LMessage Handle(const LMessage& in) override;

 protected:
  void SetEngineVars(LLayoutScript& engine) override;

 private:
  static void SetChanged(void* context, uint32_t kind, uint32_t index);
  // Both lists take the wider of their preferred cell widths.
  void AlignColumns();
  // An arrow key that left a list: down from an input cell to the first
  // output of its column, left, right or up from an output cell to the input
  // cell of its column. True when the key was taken.
  bool MoveFocusBetweenLists(const LMessage& in);

  CPatchParaSet m_para;
  LScrollFrame m_scroll;
  CPatchParaInList m_inputs;
  CPatchParaOutList m_outputs;
  int32_t m_tlst = 0;
  int32_t m_lext = 0;
  bool m_sync_pending = false;
};
