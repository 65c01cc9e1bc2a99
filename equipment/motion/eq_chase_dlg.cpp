/*
 * Connects the dialog's controls with the fields of a CEqChaseMotion. Construction shows the
 * fields the motion has loaded and applies them live; after that, Handle takes each fixed number
 * or new form into the fields and reports it through OnFieldChanged. RunEqChaseDialog keeps the
 * order: motion, dialog, modal run, then Finish, which stores the fields or drops the live state.
 */
#include "equipment/motion/eq_chase_dlg.h"

#include <algorithm>
#include <cmath>

#include "foundation/res/res_chain.h"

namespace {

constexpr uint32_t kFormTexts = 11;  // the first form's text
constexpr int32_t kForms = 3;

// The clamp comes before the rounding; the fields read this way have whole bounds, so rounding a
// clamped value cannot push it outside them.
int32_t Whole(CNumVol& field) { return static_cast<int32_t>(std::lround(field.Clamp(field.GetValue()))); }
// Keeps the fraction for frequency, delay and transition, which the motion holds as doubles.
double Exact(CNumVol& field) { return field.Clamp(field.GetValue()); }

}  // namespace

CEqChaseDlg::CEqChaseDlg(LHandler* owner, LPane* parent, CEqChaseMotion& motion)
    : LModalDialog(owner, parent, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(LDialog::kStandardStyle))),
      m_motion(motion),
      m_ok(this),
      m_cancel(this),
      m_labels{{LTextPane(this, this), LTextPane(this, this), LTextPane(this, this), LTextPane(this, this),
                LTextPane(this, this), LTextPane(this, this), LTextPane(this, this), LTextPane(this, this)}},
      m_depth(this, this, 0, 0),
      m_frequency(this, this, 2, 0),
      m_symmetry(this, this, 0, 0),
      m_form(this),
      m_start(this, this, 0, 0),
      m_step(this, this, 0, 0),
      m_delay(this, this, 1, 0),
      m_transition(this, this, 1, 0),
      m_period(this, this) {
  m_texts.Open(LResKey(kEqChaseDlgName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kEqChaseDlgName), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(0).View());
  m_ok.SetTitle(m_texts.GetString(1).View());
  m_cancel.SetTitle(m_texts.GetString(2).View());
  // The eight labels use texts 3 to 10, which is why kFormTexts starts at 11; another label would
  // shift the forms.
  for (size_t i = 0; i < m_labels.size(); ++i) m_labels[i].SetText(m_texts.GetString(3 + static_cast<uint32_t>(i)).View());
  for (int32_t form = 0; form < kForms; ++form) m_form.AddItem(m_texts.GetString(kFormTexts + form).View());
  // These ranges match the limits CEqChaseMotion::Load applies to the stored values, so a change
  // to one needs the same change in the other. They are set before ShowFields fills in the values.
  m_depth.SetRange(0, 100, 1);
  m_frequency.SetRange(0, 9.99f, 0.01f);
  m_symmetry.SetRange(0, 100, 1);
  m_start.SetRange(0, 359, 1);
  m_step.SetRange(-180, 180, 1);
  m_delay.SetRange(0, 99.9f, 0.1f);
  m_transition.SetRange(0, 99.9f, 0.1f);
  SetDefaultButton(&m_ok);
  SetCancelButton(&m_cancel);
  ShowFields();
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
  // From here on the oscillators run on the dialog's fields, so even an untouched dialog has to
  // end through Finish.
  m_motion.ApplyAll();
}

CEqChaseDlg::~CEqChaseDlg() = default;

void CEqChaseDlg::ShowFields() {
  const SEqChaseFields& fields = m_motion.Fields();
  m_depth.SetValue(static_cast<float>(fields.depth));
  m_frequency.SetValue(static_cast<float>(fields.frequency));
  m_symmetry.SetValue(static_cast<float>(fields.symmetry));
  m_form.Select(fields.form);
  m_start.SetValue(static_cast<float>(fields.start_phase));
  m_step.SetValue(static_cast<float>(fields.phase_step));
  m_delay.SetValue(static_cast<float>(fields.delay));
  m_transition.SetValue(static_cast<float>(fields.transition));
  ShowPeriod();
}

void CEqChaseDlg::ShowPeriod() { m_period.SetText(m_motion.PeriodText()); }

void CEqChaseDlg::Finish(uint32_t result, LHandler* undo, std::string_view title) {
  if (result == kResultDefault) {
    m_motion.Write(undo, title);
  } else {
    // Needed even when no field was edited, since the constructor has already driven the
    // oscillators.
    m_motion.Cancel();
  }
}

LMessage CEqChaseDlg::Handle(const LMessage& in) {
  using Field = CEqChaseMotion::Field;
  SEqChaseFields& fields = m_motion.Fields();
  if (in.Is(CNumVol_Fix)) {
    const LHandler* from = in.Origin();
    // Left unset here: each matching branch assigns it, and an origin that matches none returns
    // before it is used.
    Field field;
    if (from == &m_depth) {
      fields.depth = Whole(m_depth), field = Field::kDepth;
    } else if (from == &m_frequency) {
      fields.frequency = Exact(m_frequency), field = Field::kFrequency;
    } else if (from == &m_symmetry) {
      fields.symmetry = Whole(m_symmetry), field = Field::kSymmetry;
    } else if (from == &m_start) {
      fields.start_phase = Whole(m_start), field = Field::kStartPhase;
    } else if (from == &m_step) {
      fields.phase_step = Whole(m_step), field = Field::kPhaseStep;
    } else if (from == &m_delay) {
      fields.delay = Exact(m_delay), field = Field::kDelay;
    } else if (from == &m_transition) {
      fields.transition = Exact(m_transition), field = Field::kTransition;
    } else {
      return LModalDialog::Handle(in);
    }
    m_motion.OnFieldChanged(field);
    // The period text is made from the frequency alone, so no other field needs it refreshed.
    if (field == Field::kFrequency) ShowPeriod();
    return LMessage::Empty();
  }
  if (in.Is(LPopupList_Changed) && in.Origin() == &m_form) {
    // A negative selection becomes form 0, the sine; the upper end is held to 2 by the motion when
    // it applies or writes the form.
    fields.form = std::max(m_form.GetSelection(), 0);
    m_motion.OnFieldChanged(Field::kForm);
    return LMessage::Empty();
  }
  return LModalDialog::Handle(in);
}

bool RunEqChaseDialog(LHandler* owner, LPane* parent, LAsyncHost& host, CEqFxRunner& runner, CEqScnSet& set,
                      size_t scene, size_t control, std::vector<size_t> units, LHandler* undo,
                      std::string_view title) {
  // Declared before the dialog, which keeps a reference to it, so that it is destroyed after the
  // dialog.
  CEqChaseMotion motion(host, runner, set, scene, control, std::move(units));
  CEqChaseDlg dialog(owner, parent, motion);
  const uint32_t result = dialog.DoModal();
  dialog.Finish(result, undo, title);
  return result == LModalDialog::kResultDefault;
}
