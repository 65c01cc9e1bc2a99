// The chase dialog: one control's LFO on the selected instruments with a
// phase step between them (chase_motion.h does the work). It loads its
// fields from the reference instrument's record, drives the oscillators
// live as fields are fixed, and on OK writes the records as one undo step;
// Cancel restarts the oscillators from the stored records.
// Texts: the 'CST#' list "EQKCHASE": 0 the title, 1 OK, 2 Cancel, 3 to 10
// the labels of depth, frequency, symmetry, form, start phase, phase step,
// delay and transition, 11 to 13 the forms (sine, triangle, square).
// Layout: the 'LAYO' resource "EQKCHASE"; panes 1 OK, 2 Cancel, 3 to 10 the
// labels, 11 depth, 12 frequency, 13 symmetry, 14 the form pop-up, 15 start
// phase, 16 phase step, 17 delay, 18 transition, 19 the period text.
// Main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "equipment/motion/chase_motion.h"
#include "foundation/res/str_list_res.h"
#include "ui/controls/popup_list.h"
#include "ui/controls/std_button.h"
#include "ui/dialogs/dialog.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/text_pane.h"

inline constexpr char kEqChaseDlgName[] = "EQKCHASE";

class CEqChaseDlg : public LModalDialog {
 public:
  CEqChaseDlg(LHandler* owner, LPane* parent, CEqChaseMotion& motion);
  ~CEqChaseDlg() override;

  CNumVol& DepthField() noexcept { return m_depth; }
  CNumVol& FrequencyField() noexcept { return m_frequency; }
  CNumVol& SymmetryField() noexcept { return m_symmetry; }
  LPopupList& FormPopup() noexcept { return m_form; }
  CNumVol& StartPhaseField() noexcept { return m_start; }
  CNumVol& PhaseStepField() noexcept { return m_step; }
  CNumVol& DelayField() noexcept { return m_delay; }
  CNumVol& TransitionField() noexcept { return m_transition; }
  LTextPane& PeriodText() noexcept { return m_period; }

  // What the dialog's end does: OK (kResultDefault) writes the records as
  // one undo step titled `title`; anything else restarts the oscillators.
  void Finish(uint32_t result, LHandler* undo, std::string_view title);

  LMessage Handle(const LMessage& in) override;

 private:
  void ShowFields();
  void ShowPeriod();

  CEqChaseMotion& m_motion;
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LStdButton m_ok;
  LStdButton m_cancel;
  std::array<LTextPane, 8> m_labels;
  CNumVol m_depth;
  CNumVol m_frequency;
  CNumVol m_symmetry;
  LPopupList m_form;
  CNumVol m_start;
  CNumVol m_step;
  CNumVol m_delay;
  CNumVol m_transition;
  LTextPane m_period;
};

// Runs the dialog modally over `units` (the first is the reference) and
// the channel-map control `control`; true when OK wrote the records.
bool RunEqChaseDialog(LHandler* owner, LPane* parent, LAsyncHost& host, CEqFxRunner& runner, CEqScnSet& set,
                      size_t scene, size_t control, std::vector<size_t> units, LHandler* undo,
                      std::string_view title);
