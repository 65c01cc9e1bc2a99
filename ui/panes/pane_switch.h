// Showing and enabling a pane by a condition, as frames and dialogs do
// whenever what they offer changes. A pane already as asked is
// left alone (hiding a hidden pane would unfocus it again).
// Main thread only.
#pragma once

#include "ui/panes/pane.h"

inline void ShowPane(LPane& pane, bool shown) {
  if (pane.IsVisible() != shown) pane.ChangeState(shown ? LPaneState::kShow : LPaneState::kHide);
}

inline void EnablePane(LPane& pane, bool enabled) {
  if (pane.HasFlags(LPane::kEnabled) != enabled) pane.ChangeState(enabled ? LPaneState::kEnable : LPaneState::kDisable);
}
