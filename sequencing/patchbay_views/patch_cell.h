// The Patch bay's pair cell: one patch pair as an input number field (1-512),
// an output number field (0-512, 0 for no output), the output channel's
// name and a separator, laid out by the 'LAYO' resource "PATCELL".
// Layout: line 0 names the panes, line 1 gives the preferred rectangle with
// the variable "vwname" set to 1 while the name field is shown and 0 while
// it is hidden (so showing names widens the cell), line 2 places the panes.
// The layout runs again only when the cell's size changes, not when the
// cell merely moves.
// The fields send "CNumVol_Fix" and "LEditText_Change" to the cell, which
// passes them to its list.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/lists/cell_frame.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/separator_pane.h"
#include "ui/text/edit_text.h"

inline constexpr char kPatchCellLayout[] = "PATCELL";
// The most characters a channel name keeps.
inline constexpr size_t kPatchNameChars = 11;

// `name` cut after kPatchNameChars characters (UTF-8 sequences kept whole).
std::string ClipChannelName(std::string_view name);

class CPatchCell final : public CCellFrame {
 public:
  explicit CPatchCell(LPane* list);
  ~CPatchCell() override;

  CNumVol& Input() noexcept { return m_input; }
  CNumVol& Output() noexcept { return m_output; }
  LEditText& Name() noexcept { return m_name; }

  // Shows a pair: each number clamped to its field's range; with names the
  // output's name, the field disabled and empty for output 0.
  void Show(uint16_t input, uint16_t output, std::string_view output_name, bool names);

  // The baselines of the input and output fields' text (their top plus their
  // line height), in the cell's coordinates.
  int32_t InputBaseline();
  int32_t OutputBaseline();

 protected:
  void SetEngineVars(LLayoutScript& engine) override;

 private:
  CNumVol m_input;
  CNumVol m_output;
  LEditText m_name;
  CSeparatorPane m_separator;
};
