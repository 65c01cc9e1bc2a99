/*
 * Swaps the held pane; the new one gets no state change here.
 */
#include "ui/buttons/focus_slot.h"

void LFocusSlot::Set(LPane* pane) {
  if (pane == m_pane) return;
  if (m_pane) m_pane->ChangeState(LPaneState::kUnfocus);
  m_pane = pane;
}
