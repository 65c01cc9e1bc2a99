// The scene import dialog: how the cues of an imported console scene file
// are spaced. Two linked radio buttons, each followed by a time in seconds
// (two decimals, 0 to 999.99 in steps of 0.01): the first adds a pad to each
// scene's longest transition, the second spaces the cues by a fixed step.
// The choice (radio and both times) is remembered while the program runs,
// also after Cancel (first: padded, 0.00 and 10.00).
// Texts: the 'CST#' list "CSSCNIMPDLG": 0 the title, 1 OK, 2 Cancel, 3 the
// explanation, 4 and 5 the two radio titles. Layout: the 'LAYO' resource
// "CSSCNIMPDLG"; panes 1 OK, 2 Cancel, 3 the explanation, 4 and 5 the
// radios, 6 and 7 their times.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "cuesheet/print/scene_import.h"
#include "foundation/res/str_list_res.h"
#include "ui/controls/std_button.h"
#include "ui/controls/std_radio.h"
#include "ui/dialogs/dialog.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/text_pane.h"

inline constexpr char kSceneImportDlgName[] = "CSSCNIMPDLG";

class CSceneImportDlg final : public LModalDialog {
 public:
  static constexpr float kMaxSeconds = 999.99f;
  static constexpr float kStepSeconds = 0.01f;

  // Shows `remembered`, and writes the choice back into it when it goes.
  CSceneImportDlg(LHandler* owner, LPane* parent, SSceneImportStep& remembered);
  ~CSceneImportDlg() override;

  // The choice shown: the radio that is on and both times, within range.
  SSceneImportStep Step();

  LStdRadio& Radio(uint32_t index) noexcept { return m_radios[index]; }
  CNumVol& Seconds(uint32_t index) noexcept { return m_seconds[index]; }

 private:
  SSceneImportStep& m_remembered;
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LStdButton m_ok;
  LStdButton m_cancel;
  LTextPane m_explanation;
  std::array<LStdRadio, 2> m_radios;
  std::array<CNumVol, 2> m_seconds;
};

// The choice remembered for the program's run.
SSceneImportStep& RememberedSceneImportStep();

// Runs the dialog on `remembered`: true on OK (the choice is then in it).
bool RunSceneImportDialog(LHandler* owner, LPane* parent, SSceneImportStep& remembered);
