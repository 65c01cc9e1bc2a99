#include "ui/buttons/spacer_pane.h"

CSpacerPane::CSpacerPane(LHandler* owner, LPane* parent) : LPane(owner, parent) {
  ChangeState(LPaneState::kClickThrough);
}

int32_t CSpacerPane::PrefWidth(int32_t hint) { return hint == 0 ? m_width : LPane::PrefWidth(hint); }

int32_t CSpacerPane::PrefHeight(int32_t hint) { return hint == 0 ? m_height : LPane::PrefHeight(hint); }
