// An empty pane that only takes room in a layout: click-through, draws
// nothing, and answers its stored size when a layout asks for the natural
// size (hint 0).
// Main thread only.
#pragma once

#include <cstdint>

#include "ui/panes/pane.h"

class CSpacerPane : public LPane {
 public:
  CSpacerPane(LHandler* owner, LPane* parent);

  void SetPrefSize(int32_t width, int32_t height) noexcept {
    m_width = width;
    m_height = height;
  }

  // The stored size for hint 0, else the pane's default.
  int32_t PrefWidth(int32_t hint) override;
  int32_t PrefHeight(int32_t hint) override;

 private:
  int32_t m_width = 0;
  int32_t m_height = 0;
};
