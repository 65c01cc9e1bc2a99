// The Lissajous dialog: the pan and tilt LFOs of the selected instruments
// set so that each beam draws a Lissajous figure (lissajous_motion.h does
// the work). It loads its fields from the reference instrument's records,
// drives the oscillators live as fields are fixed, the axis buttons change
// or a preset is chosen, and on OK writes the records as one undo step;
// Cancel restarts the oscillators from the stored records.
// Texts: the 'CST#' list "EQKLISSJ": 0 the title, 1 OK, 2 Cancel, 3 to 11
// the labels of frequency, ratio, phase difference, pan depth, tilt depth,
// start phase, phase step, delay and transition, 12 and 13 the axis buttons
// (pan base, tilt base), 14 to 16 the presets' buttons. Layout: the 'LAYO'
// resource "EQKLISSJ"; panes 1 OK, 2 Cancel, 3 to 11 the labels, 12 to 20
// the fields in the same order, 21 and 22 the axis buttons, 23 the period
// text, 24 to 26 the preset entries, each a picture of its figure over its
// button laid out by its own layout (eq_lissajous_preset.h).
// Main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "equipment/motion/eq_lissajous_preset.h"
#include "equipment/motion/lissajous_motion.h"
#include "foundation/res/str_list_res.h"
#include "ui/controls/std_button.h"
#include "ui/controls/std_radio.h"
#include "ui/dialogs/dialog.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/text_pane.h"

inline constexpr char kEqLissajousDlgName[] = "EQKLISSJ";

class CEqLissajousDlg : public LModalDialog {
 public:
  // The fields in pane order.
  enum FieldIndex : size_t {
    kFrequency, kRatio, kPhaseDiff, kPanDepth, kTiltDepth, kStartPhase, kPhaseStep, kDelay, kTransition,
    kFieldCount
  };

  CEqLissajousDlg(LHandler* owner, LPane* parent, CEqLissajousMotion& motion);
  ~CEqLissajousDlg() override;

  CNumVol& Field(FieldIndex index) noexcept { return m_fields[index]; }
  LStdRadio& PanBaseButton() noexcept { return m_pan_base; }
  LStdRadio& TiltBaseButton() noexcept { return m_tilt_base; }
  CEqLissajousPresetFrame& PresetEntry(EqLissajousPreset preset) noexcept {
    return m_presets[static_cast<size_t>(preset)];
  }
  LStdButton& PresetButton(EqLissajousPreset preset) noexcept { return PresetEntry(preset).Button(); }
  LTextPane& PeriodText() noexcept { return m_period; }

  // OK (kResultDefault) writes the records as one undo step titled
  // `title`; anything else restarts the oscillators.
  void Finish(uint32_t result, LHandler* undo, std::string_view title);

  LMessage Handle(const LMessage& in) override;

 private:
  void ShowFields();

  CEqLissajousMotion& m_motion;
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LStdButton m_ok;
  LStdButton m_cancel;
  std::array<LTextPane, kFieldCount> m_labels;
  std::array<CNumVol, kFieldCount> m_fields;
  LStdRadio m_pan_base;
  LStdRadio m_tilt_base;
  LTextPane m_period;
  std::array<CEqLissajousPresetFrame, 3> m_presets;
};

// Runs the dialog modally over `units` (the first is the reference) and the
// channel-map controls `pan` and `tilt`; true when OK wrote the records.
bool RunEqLissajousDialog(LHandler* owner, LPane* parent, LAsyncHost& host, CEqFxRunner& runner,
                          CEqScnSet& set, size_t scene, size_t pan, size_t tilt, std::vector<size_t> units,
                          LHandler* undo, std::string_view title);
