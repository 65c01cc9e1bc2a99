/*
 * Runs the Lissajous editor's numeric fields from tables indexed by FieldIndex, so that single
 * loops set up, fill and read them. Handle puts each edit into the fields of the
 * CEqLissajousMotion and then reports it through OnFieldChanged; a preset goes through ApplyPreset
 * instead, and the controls are filled again from the result. RunEqLissajousDialog builds the
 * motion, runs the dialog on it and calls Finish to write or cancel.
 */
#include "equipment/motion/eq_lissajous_dlg.h"

#include <cmath>

#include "foundation/res/res_chain.h"

namespace {

// One row per numeric field: the precision goes to the field's constructor, the other three to
// SetRange. Rows, labels and fields share one index, so the rows must stay in FieldIndex order.
struct FieldSpec {
  uint32_t precision;
  float min, max, step;
};

// Ranges, steps and decimals of the fields, in pane order.
constexpr FieldSpec kFieldSpecs[CEqLissajousDlg::kFieldCount] = {
    {2, 0, 3, 0.01f},        // frequency
    {2, 1, 3, 0.01f},        // ratio
    {0, -180, 180, 1},       // phase difference
    {0, 0, 50, 1},           // pan depth
    {0, 0, 50, 1},           // tilt depth
    {0, 0, 359, 1},          // start phase
    {0, -180, 180, 1},       // phase step
    {1, 0, 99.9f, 0.1f},     // delay
    {1, 0, 99.9f, 0.1f},     // transition
};
// Nine labels from text 3 end at 11, so the two axis buttons start at 12 and the presets at 14.
// Another field would shift both later starts.
constexpr uint32_t kLabelTexts = 3;
constexpr uint32_t kAxisTexts = 12;
constexpr uint32_t kPresetTexts = 14;

}  // namespace

// The label and field arrays are spelled out element by element, so a new FieldIndex entry needs
// its own LTextPane and CNumVol here as well as a row in kFieldSpecs.
CEqLissajousDlg::CEqLissajousDlg(LHandler* owner, LPane* parent, CEqLissajousMotion& motion)
    : LModalDialog(owner, parent, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(LDialog::kStandardStyle))),
      m_motion(motion),
      m_ok(this),
      m_cancel(this),
      m_labels{{LTextPane(this, this), LTextPane(this, this), LTextPane(this, this), LTextPane(this, this),
                LTextPane(this, this), LTextPane(this, this), LTextPane(this, this), LTextPane(this, this),
                LTextPane(this, this)}},
      m_fields{{CNumVol(this, this, kFieldSpecs[0].precision, 0), CNumVol(this, this, kFieldSpecs[1].precision, 0),
                CNumVol(this, this, kFieldSpecs[2].precision, 0), CNumVol(this, this, kFieldSpecs[3].precision, 0),
                CNumVol(this, this, kFieldSpecs[4].precision, 0), CNumVol(this, this, kFieldSpecs[5].precision, 0),
                CNumVol(this, this, kFieldSpecs[6].precision, 0), CNumVol(this, this, kFieldSpecs[7].precision, 0),
                CNumVol(this, this, kFieldSpecs[8].precision, 0)}},
      m_pan_base(this),
      m_tilt_base(this),
      m_period(this, this),
      m_presets{{CEqLissajousPresetFrame(this, this, EqLissajousPreset::kP1T1),
                 CEqLissajousPresetFrame(this, this, EqLissajousPreset::kP1T2),
                 CEqLissajousPresetFrame(this, this, EqLissajousPreset::kP2T1)}} {
  m_texts.Open(LResKey(kEqLissajousDlgName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kEqLissajousDlgName), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(0).View());
  m_ok.SetTitle(m_texts.GetString(1).View());
  m_cancel.SetTitle(m_texts.GetString(2).View());
  for (size_t i = 0; i < kFieldCount; ++i) {
    m_labels[i].SetText(m_texts.GetString(kLabelTexts + static_cast<uint32_t>(i)).View());
    m_fields[i].SetRange(kFieldSpecs[i].min, kFieldSpecs[i].max, kFieldSpecs[i].step);
  }
  m_pan_base.SetTitle(m_texts.GetString(kAxisTexts).View());
  m_tilt_base.SetTitle(m_texts.GetString(kAxisTexts + 1).View());
  // Each radio button names the other as its next, which closes the pair into one group. Indices
  // are counted from m_pan_base: 0 is pan, 1 is tilt, as ShowFields and Handle use them.
  m_pan_base.LinkNext(&m_tilt_base);
  m_tilt_base.LinkNext(&m_pan_base);
  for (size_t i = 0; i < m_presets.size(); ++i)
    m_presets[i].Button().SetTitle(m_texts.GetString(kPresetTexts + static_cast<uint32_t>(i)).View());
  SetDefaultButton(&m_ok);
  SetCancelButton(&m_cancel);
  ShowFields();
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
  // Makes the loaded figure live before the first edit, so closing the dialog without OK has
  // something to take back.
  m_motion.ApplyAll();
}

CEqLissajousDlg::~CEqLissajousDlg() = default;

void CEqLissajousDlg::ShowFields() {
  const SEqLissajousFields& f = m_motion.Fields();
  // Listed in FieldIndex order, with the whole numbers widened to double so that one loop can set
  // all nine; a swapped pair would show values in the wrong fields.
  const double values[kFieldCount] = {f.frequency,  f.ratio,       static_cast<double>(f.phase_diff),
                                      static_cast<double>(f.pan_depth), static_cast<double>(f.tilt_depth),
                                      static_cast<double>(f.start_phase), static_cast<double>(f.phase_step),
                                      f.delay,       f.transition};
  for (size_t i = 0; i < kFieldCount; ++i) m_fields[i].SetValue(static_cast<float>(values[i]));
  m_pan_base.SelectIndex(f.pan_base ? 0 : 1);
  m_period.SetText(m_motion.PeriodText());
}

void CEqLissajousDlg::Finish(uint32_t result, LHandler* undo, std::string_view title) {
  if (result == kResultDefault) {
    m_motion.Write(undo, title);
  } else {
    // The oscillators have followed the dialog since its constructor, so they need this restart
    // even when nothing was changed.
    m_motion.Cancel();
  }
}

LMessage CEqLissajousDlg::Handle(const LMessage& in) {
  using Changed = CEqLissajousMotion::Field;
  SEqLissajousFields& f = m_motion.Fields();
  if (in.Is(CNumVol_Fix)) {
    // The sender is found by its address. One that is none of the nine fields leaves the loop and
    // ends up in the base class.
    for (size_t i = 0; i < kFieldCount; ++i) {
      if (in.Origin() != &m_fields[i]) continue;
      const double value = m_fields[i].Clamp(m_fields[i].GetValue());
      // Degrees and depths take the rounded value, halves away from zero (45.5 gives 46);
      // frequency, ratio and the two times keep their fraction.
      const auto whole = static_cast<int32_t>(std::lround(value));
      // Translates the dialog's index into the motion's own enum, so the two enums need not share
      // an order, but this table must follow FieldIndex.
      static constexpr Changed kChanged[kFieldCount] = {
          Changed::kFrequency, Changed::kRatio,      Changed::kPhaseDiff, Changed::kPanDepth,  Changed::kTiltDepth,
          Changed::kStartPhase, Changed::kPhaseStep, Changed::kDelay,     Changed::kTransition};
      switch (static_cast<FieldIndex>(i)) {
        case kFrequency: f.frequency = value; break;
        case kRatio: f.ratio = value; break;
        case kPhaseDiff: f.phase_diff = whole; break;
        case kPanDepth: f.pan_depth = whole; break;
        case kTiltDepth: f.tilt_depth = whole; break;
        case kStartPhase: f.start_phase = whole; break;
        case kPhaseStep: f.phase_step = whole; break;
        case kDelay: f.delay = value; break;
        case kTransition: f.transition = value; break;
        // The loop keeps i below kFieldCount, so this case only completes the list of enumerators.
        case kFieldCount: break;
      }
      m_motion.OnFieldChanged(kChanged[i]);
      if (i == kFrequency) m_period.SetText(m_motion.PeriodText());
      return LMessage::Empty();
    }
  }
  if (in.Is(LStdCheck_Change) && (in.Origin() == &m_pan_base || in.Origin() == &m_tilt_base)) {
    const bool pan_base = m_pan_base.SelectedIndex() == 0;
    // A change message may come from either button; the comparison lets only a real switch of the
    // base axis reach the motion, and a repeat for the same choice does nothing.
    if (pan_base != f.pan_base) {
      f.pan_base = pan_base;
      m_motion.OnFieldChanged(Changed::kAxis);
    }
    return LMessage::Empty();
  }
  if (in.Is(LStdCtl_Selected)) {
    for (size_t i = 0; i < m_presets.size(); ++i) {
      if (in.Origin() != &m_presets[i].Button()) continue;
      // The button's index is taken as the preset's value, so m_presets must be built in the order
      // of EqLissajousPreset.
      m_motion.ApplyPreset(static_cast<EqLissajousPreset>(i));
      // The preset is applied in the motion, not typed into the controls, so they must be filled
      // again to show its fields.
      ShowFields();
      return LMessage::Empty();
    }
  }
  return LModalDialog::Handle(in);
}

bool RunEqLissajousDialog(LHandler* owner, LPane* parent, LAsyncHost& host, CEqFxRunner& runner,
                          CEqScnSet& set, size_t scene, size_t pan, size_t tilt, std::vector<size_t> units,
                          LHandler* undo, std::string_view title) {
  // Must outlive the dialog, which refers to it, and still holds the edited fields when Finish
  // writes them.
  CEqLissajousMotion motion(host, runner, set, scene, pan, tilt, std::move(units));
  CEqLissajousDlg dialog(owner, parent, motion);
  const uint32_t result = dialog.DoModal();
  dialog.Finish(result, undo, title);
  return result == LModalDialog::kResultDefault;
}
