// The quick-zero dialog: asks whether the LFO depths of the selected scene
// or of every scene go to 0. It changes nothing itself.
// Texts: the 'CST#' list "EQKZERO": 0 the title, 1 OK, 2 Cancel, 3 the
// explanation, 4 the selected scene, 5 every scene. Layout: the 'LAYO'
// resource "EQKZERO"; panes 1 OK, 2 Cancel, 3 the explanation, 4 and 5 the
// ring of two choices (the first on).
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "foundation/res/str_list_res.h"
#include "ui/controls/std_button.h"
#include "ui/controls/std_radio.h"
#include "ui/dialogs/dialog.h"
#include "ui/panes/text_pane.h"

inline constexpr char kEqQuickZeroDlgName[] = "EQKZERO";

class CEqQuickZeroDlg : public LModalDialog {
 public:
  CEqQuickZeroDlg(LHandler* owner, LPane* parent);
  ~CEqQuickZeroDlg() override;

  // True when every scene is chosen.
  bool AllScenes() const { return m_choices[1].IsChecked(); }
  LStdRadio& Choice(uint32_t index) noexcept { return m_choices[index]; }

 private:
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LStdButton m_ok;
  LStdButton m_cancel;
  LTextPane m_explanation;
  std::array<LStdRadio, 2> m_choices;
};

// Runs the dialog: on OK whether every scene is chosen; nothing on Cancel.
std::optional<bool> RunEqQuickZeroDialog(LHandler* owner, LPane* parent);
