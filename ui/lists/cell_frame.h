// The cell frame: the frame of one row (or cell) of a cell list
// (ui/lists/cell_list.h), laid out by its own layout and placed by the list
// on the cell it shows. It has no window; its parent pane and its owner are
// the list.
// While the list draws a cell through a frame that is not live (the list's
// prototype), the frame keeps a drawing environment handed to it: its
// FillDrawEnv answers that copy instead of asking up the chain, and what its
// panes invalidate meanwhile is collected (in the list's coordinates) for the
// list to take when the drawing is done.
// Tab moves the focus to the next field of the frame (Shift: the previous
// one), wrapping inside the frame; the key never leaves the cell.
// Main thread only.
#pragma once

#include <memory>

#include "ui/frames/frame.h"
#include "ui/geometry/region.h"
#include "ui/panes/draw_env.h"

class CCellFrame : public LFrame {
 public:
  // `list` is both the owner and the parent pane.
  explicit CCellFrame(LPane* list);
  ~CCellFrame() override;

  // Starts keeping the frame's present drawing environment; what the frame
  // invalidates from now on is collected instead of passed up.
  void BeginDrawCache();
  // Stops keeping it and answers what was collected (list coordinates).
  void EndDrawCache(CLRegion& redraw, CLRegion& erase);
  bool HasDrawCache() const noexcept { return m_cache != nullptr; }

  LMessage Handle(const LMessage& in) override;
  void FillDrawEnv(LDrawEnv& env) override;
  void InvalRect(const CLRegion& redraw, const CLRegion& erase) override;

 private:
  struct DrawCache {
    LDrawEnv env;
    CLRegion redraw;
    CLRegion erase;
  };

  std::unique_ptr<DrawCache> m_cache;
};
