// The step initial-settings dialog: the delay and fade, in seconds, that new
// steps take, kept as the application settings "eqstepinid" and
// "eqstepinif". An empty field means the default times; any other text is
// stored as a decimal number with one decimal place ("0.0" when it does not
// begin with a number).
// Texts: the 'CST#' list "EQSTEPINISETDLG": 0 the title, 1 OK, 2 Cancel,
// 3 the explanation, 4 and 5 the delay and fade labels. Layout: the 'LAYO'
// resource "EQSTEPINISETDLG"; panes 1 OK, 2 Cancel, 3 the explanation, 4 and
// 5 the labels, 6 and 7 the delay and fade fields.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/res/str_list_res.h"
#include "ui/controls/std_button.h"
#include "ui/dialogs/dialog.h"
#include "ui/numeric/num_edit.h"
#include "ui/panes/text_pane.h"

class CAppSettings;

inline constexpr char kEqStepIniDlgName[] = "EQSTEPINISETDLG";
inline constexpr std::array<std::string_view, 2> kEqStepIniSettings{"eqstepinid", "eqstepinif"};

class CEqStepIniDlg : public LModalDialog {
 public:
  CEqStepIniDlg(LHandler* owner, LPane* parent);
  ~CEqStepIniDlg() override;

  void Load(const CAppSettings& settings);
  void Store(CAppSettings& settings);

  LNumEdit& DelayField() noexcept { return m_fields[0]; }
  LNumEdit& FadeField() noexcept { return m_fields[1]; }

 private:
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LStdButton m_ok;
  LStdButton m_cancel;
  LTextPane m_explanation;
  std::array<LTextPane, 2> m_labels;
  std::array<LNumEdit, 2> m_fields;
};

// Runs the dialog over `settings`; true when OK stored the fields.
bool RunEqStepIniDialog(LHandler* owner, LPane* parent, CAppSettings& settings);
