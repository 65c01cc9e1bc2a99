/*
 * Builds the two cell kinds of the parallel view. Each constructor sets its number range and
 * attaches a live layout through UseLayout. BaselineOf serves both cells, and the output cell also
 * passes its name field's visibility to the layout.
 */
#include "sequencing/patchbay_views/patch_para_cells.h"

#include "foundation/res/str_list_res.h"
#include "ui/layout/layout_script.h"
#include "ui/panes/text_pane.h"

namespace {

void UseLayout(LFrame& frame, const char* name) {
  LStrListResRef layout;
  layout.Open(name, nullptr, kResTypeLayout);
  frame.SetLayout(layout, LLayoutMode::kLive);
}

// The height asked with kHintBaseline is measured from the field's top, so a top of 4 and a height
// of 12 give 16.
int32_t BaselineOf(LPane& field) { return field.Frame().top + field.PrefHeight(LTextPane::kHintBaseline); }

}  // namespace

CPatchParaInCell::CPatchParaInCell(LPane* list)
    : CCellFrame(list), m_input(this, this, 0, 0), m_top(this), m_bottom(this) {
  m_input.SetRange(1, 512, 1);
  UseLayout(*this, kPatchParaInLayout);
}

CPatchParaInCell::~CPatchParaInCell() = default;

int32_t CPatchParaInCell::TextBaseline() { return BaselineOf(m_input); }

CPatchParaOutCell::CPatchParaOutCell(LPane* list)
    : CCellFrame(list), m_output(this, this, 0, 0), m_name(this, this), m_border(this, this) {
  m_output.SetRange(1, 512, 1);
  m_border.SetColor(LColorSpec::FromIndex(3));
  UseLayout(*this, kPatchParaOutLayout);
}

CPatchParaOutCell::~CPatchParaOutCell() = default;

void CPatchParaOutCell::Show(uint16_t output, std::string_view name, bool names) {
  m_output.SetValue(static_cast<float>(output));
  // Without names the field keeps its old text.
  if (names) m_name.SetText(name);
}

int32_t CPatchParaOutCell::TextBaseline() { return BaselineOf(m_output); }

void CPatchParaOutCell::SetEngineVars(LLayoutScript& engine) {
  CCellFrame::SetEngineVars(engine);
  engine.SetVar("vwname", m_name.IsVisible() ? 1 : 0);
}
