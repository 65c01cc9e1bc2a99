#include "ui/panes/title_pane.h"

LTitlePane::LTitlePane(LHandler* owner, LPane* parent) : LTextPane(owner, parent) {
  ChangeState(LPaneState::kNoClickThrough);
  SetLineMode(platform::TextLayoutMode::kHanging);
  SetAlignment(platform::TextAlign::kRight);
  LMessage(LTitlePane_Constructing, this, Parent()).Send();
}

LTitlePane::~LTitlePane() { LMessage(LTitlePane_Destructing, this, Parent()).Send(); }
