#include "ui/panes/separator_pane.h"

#include "ui/draw/draw_context.h"

CSeparatorPane::CSeparatorPane(LPane* owner) : LPane(owner, owner) {
  ChangeState(LPaneState::kClickThrough);
  SetOpaque(true);
}

int32_t CSeparatorPane::PrefWidth(int32_t /*hint*/) { return kThickness; }

int32_t CSeparatorPane::PrefHeight(int32_t /*hint*/) { return kThickness; }

void CSeparatorPane::Draw(LDrawContext& context) { context.DrawSeparator(Frame()); }
