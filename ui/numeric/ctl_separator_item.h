// The separator item of an equipment control description: an element whose
// "type" is "separator" becomes a separator line across the control panel.
// It reads "channel", "channels" and "lsb" as every channel-bound item does
// (ctl_chan_desc.h). Its layout text, for pane i of the panel, puts the line
// at x 2 and the panel's current top t1, as wide as the panel less 2
// (hc + hc - 2, hc being the panel's centre) and as high as the line's
// preferred height: "PlaceSize(i,2,t1,hc+hc-2,hp(i));".
// Main thread only, while a layout is built and its panes are used.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/numeric/ctl_chan_desc.h"
#include "ui/panes/separator_pane.h"

class CCtlSeparatorItem : public CCtlChanDesc {
 public:
  explicit CCtlSeparatorItem(const LNodeTree& description) : CCtlChanDesc(description) {}

  void PlaceText(uint32_t pane, LTextWriter& out) const override;

  // The line (a CSeparatorPane), in `panel` (its owner and parent).
  std::unique_ptr<LPane> CreatePane(LPane* panel) const override;
};
