// Holds the one pane that has the focus among a few (the fields of a cell
// that edit in turn): setting another pane first unfocuses the one held
// (state kUnfocus). The holder sets null before the held pane goes.
// Main thread only.
#pragma once

#include "ui/panes/pane.h"

class LFocusSlot {
 public:
  void Set(LPane* pane);
  LPane* Get() const noexcept { return m_pane; }

 private:
  LPane* m_pane = nullptr;
};
