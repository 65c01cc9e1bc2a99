/*
 * Keeps the four captions lined up with the columns of the cue list. The texts are read once at
 * construction; Place then takes the field frames of the list's prototype cell and runs again
 * whenever this frame changes.
 */
#include "cuesheet/lists/cue_list_header.h"

#include <algorithm>

#include "cuesheet/lists/cue_list.h"
#include "foundation/res/str_list_res.h"

CCsCueHeader::CCsCueHeader(LPane* parent, CCsCueList& list)
    : LFrame(parent, parent), m_list(list), m_captions{{{this, this}, {this, this}, {this, this}, {this, this}}} {
  LStrListResRef texts;
  texts.Open(kCueHeaderStrings, nullptr, kResTypeStrings);
  for (uint32_t caption = 0; caption < kCaptions; ++caption) {
    m_captions[caption].SetText(texts.GetString(caption).View());
  }
}

CCsCueHeader::~CCsCueHeader() = default;

void CCsCueHeader::FrameChanged(const CLRect& old_frame) {
  LFrame::FrameChanged(old_frame);
  Place();
}

void CCsCueHeader::Place() {
  auto* const cell = dynamic_cast<CCsCueCell*>(m_list.PrototypeCell());
  if (!cell) return;
  const CLRect row = cell->Frame();
  // Same order as the Caption enum, since one index picks both the caption pane and its field.
  const LPane* const fields[kCaptions] = {&cell->Time(), &cell->Trigger(), &cell->Number(), &cell->Name()};
  const int32_t height = Frame().Height();
  for (uint32_t caption = 0; caption < kCaptions; ++caption) {
    const CLRect field = fields[caption]->Frame();
    const bool shown = fields[caption]->IsVisible() && field.Width() > 0;
    LTextPane& pane = m_captions[caption];
    // The caption sits at the foot of the corner, over its field.
    const int32_t line = std::min(pane.PrefHeight(LTextPane::kHintOneLine), height);
    // Field frames are taken relative to the cell's left edge: a cell at 10 with a field from 50
    // to 90 puts the caption at 40 to 80.
    pane.SetFrame({field.left - row.left, height - line, field.right - row.left, height});
    pane.ChangeState(shown ? LPaneState::kShow : LPaneState::kHide);
  }
}
