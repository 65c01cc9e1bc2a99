// The title pane: the text that labels a control, one line aligned to the
// right. Unlike a plain text pane it takes clicks. It tells its owner when it
// comes and goes ("LTitlePane_Constructing", "LTitlePane_Destructing", with
// itself as origin), so that a control that shows its own label (a native
// pop-up list) can adopt the first title built beside it.
// Main thread only.
#pragma once

#include "foundation/runtime/message.h"
#include "ui/panes/text_pane.h"

QV_EVENT(LTitlePane_Constructing);
QV_EVENT(LTitlePane_Destructing);

class LTitlePane : public LTextPane {
 public:
  LTitlePane(LHandler* owner, LPane* parent);
  ~LTitlePane() override;
};
