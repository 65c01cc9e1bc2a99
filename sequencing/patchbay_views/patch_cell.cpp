/*
 * Cuts channel names to length and builds the cell that shows one patch pair. The constructor sets
 * both number ranges before it attaches the live layout. Show then fills the fields, and
 * SetEngineVars tells the layout whether the name field takes up room.
 */
#include "sequencing/patchbay_views/patch_cell.h"

#include "foundation/res/str_list_res.h"
#include "ui/layout/layout_script.h"
#include "ui/panes/text_pane.h"

std::string ClipChannelName(std::string_view name) {
  size_t characters = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    // A byte that does not continue a sequence starts a character.
    if ((static_cast<uint8_t>(name[i]) & 0xC0) == 0x80) continue;
    // The post-increment compares the count of earlier characters: at the first byte of the
    // twelfth it is 11, so the cut at i keeps eleven whole characters.
    if (characters++ == kPatchNameChars) return std::string(name.substr(0, i));
  }
  return std::string(name);
}

CPatchCell::CPatchCell(LPane* list)
    : CCellFrame(list),
      m_input(this, this, 0, 0),
      m_output(this, this, 0, 0),
      m_name(this, this),
      m_separator(this) {
  m_input.SetRange(1, 512, 1);
  m_output.SetRange(0, 512, 1);
  LStrListResRef layout;
  layout.Open(kPatchCellLayout, nullptr, kResTypeLayout);
  SetLayout(layout, LLayoutMode::kLive);
}

CPatchCell::~CPatchCell() = default;

void CPatchCell::Show(uint16_t input, uint16_t output, std::string_view output_name, bool names) {
  m_input.SetValue(static_cast<float>(input));
  m_output.SetValue(static_cast<float>(output));
  // Without names the field keeps its old text and state.
  if (!names) return;
  m_name.ChangeState(output != 0 ? LPaneState::kEnable : LPaneState::kDisable);
  m_name.SetText(output != 0 ? output_name : std::string_view());
}

int32_t CPatchCell::InputBaseline() {
  return m_input.Frame().top + m_input.PrefHeight(LTextPane::kHintBaseline);
}

int32_t CPatchCell::OutputBaseline() {
  return m_output.Frame().top + m_output.PrefHeight(LTextPane::kHintBaseline);
}

void CPatchCell::SetEngineVars(LLayoutScript& engine) {
  CCellFrame::SetEngineVars(engine);
  engine.SetVar("vwname", m_name.IsVisible() ? 1 : 0);
}
