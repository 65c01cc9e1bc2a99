// The cells of the Patch bay's parallel view.
// CPatchParaInCell (layout "PATPARAIN"): the input channel of one parallel
// row, a number field (1-512) between two separators; it heads its column.
// CPatchParaOutCell (layout "PATPARAOUT"): one output of a row, a number
// field (1-512), the output channel's name (shown with names; the layout
// reads "vwname") and a border in standard colour 3.
// Both lay out again only when their size changes.
// Main thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/lists/cell_frame.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/border_pane.h"
#include "ui/panes/separator_pane.h"
#include "ui/text/edit_text.h"

inline constexpr char kPatchParaInLayout[] = "PATPARAIN";
inline constexpr char kPatchParaOutLayout[] = "PATPARAOUT";

class CPatchParaInCell final : public CCellFrame {
 public:
  explicit CPatchParaInCell(LPane* list);
  ~CPatchParaInCell() override;

  CNumVol& Input() noexcept { return m_input; }
  // The baseline of the field's text, in the cell's coordinates.
  int32_t TextBaseline();

 private:
  CNumVol m_input;
  CSeparatorPane m_top;
  CSeparatorPane m_bottom;
};

class CPatchParaOutCell final : public CCellFrame {
 public:
  explicit CPatchParaOutCell(LPane* list);
  ~CPatchParaOutCell() override;

  CNumVol& Output() noexcept { return m_output; }
  LEditText& Name() noexcept { return m_name; }
  // Shows an output; with names, its channel's name.
  void Show(uint16_t output, std::string_view name, bool names);
  int32_t TextBaseline();

 protected:
  void SetEngineVars(LLayoutScript& engine) override;

 private:
  CNumVol m_output;
  LEditText m_name;
  LBorderPane m_border;
};
