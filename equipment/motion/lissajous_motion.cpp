/*
 * Edits a pair of pan and tilt LFOs over a list of instruments, with one set of fields as the
 * shared state. Load fills the fields from the first instrument's records, and the Apply methods
 * push them to the runner under the host lock. Write turns the same fields into records, so live
 * changes reach the set only through it.
 */
#include "equipment/motion/lissajous_motion.h"

#include <algorithm>
#include <cmath>

#include "equipment/model/eq_lfo.h"
#include "equipment/model/eq_scn_set.h"
#include "equipment/motion/motion_phase.h"
#include "equipment/playback/eq_fx_runner.h"
#include "foundation/records/undo_strm.h"
#include "foundation/threads/async.h"

CEqLissajousMotion::CEqLissajousMotion(LAsyncHost& host, CEqFxRunner& runner, CEqScnSet& set,
                                       size_t scene, size_t pan, size_t tilt, std::vector<size_t> units)
    : m_host(host),
      m_runner(runner),
      m_set(set),
      m_scene(scene),
      m_pan(pan),
      m_tilt(tilt),
      m_units(std::move(units)) {
  // Runs in the body because it needs the set, the indices and the moved unit list already in
  // place.
  Load();
}

void CEqLissajousMotion::Load() {
  if (m_units.empty()) return;
  const size_t reference = m_units.front();
  const CEqLfo* pan = m_set.GetLfo(m_scene, reference, m_pan);
  const CEqLfo* tilt = m_set.GetLfo(m_scene, reference, m_tilt);
  // Both records are needed to tell base from other; without them the fields keep their defaults.
  if (!pan || !tilt) return;
  // The slower axis is the base.
  m_fields.pan_base = tilt->Frequency() > pan->Frequency();
  const CEqLfo& base = m_fields.pan_base ? *pan : *tilt;
  const CEqLfo& other = m_fields.pan_base ? *tilt : *pan;
  m_fields.frequency = std::clamp<double>(base.Frequency(), 0.0, 3.0);
  // The test keeps a stopped base from dividing by zero. Base 0.5 Hz and other 1.0 Hz give 2.0; an
  // other of 2.0 Hz would give 4.0 and is held at 3.0.
  m_fields.ratio = base.Frequency() > 0.0f ? std::clamp<double>(other.Frequency() / base.Frequency(), 1.0, 3.0)
                                           : 1.0;
  m_fields.pan_depth = std::min<int32_t>(pan->Depth(), 50);
  m_fields.tilt_depth = std::min<int32_t>(tilt->Depth(), 50);
  // Takes the short way round: other 10 and base 350 differ by -340, which becomes 20.
  m_fields.phase_diff = SignedDegrees(int64_t{other.Phase()} - base.Phase());
  m_fields.start_phase = WrapDegrees(base.Phase());
  m_fields.delay = std::clamp<double>(base.Delay(), 0.0, 99.9);
  m_fields.transition = std::clamp<double>(base.Transition(), 0.0, 99.9);

  // The step is read off the second selected instrument. With a single one selected, the
  // instrument numbered after the reference serves instead, and without a record there the step
  // stays 0.
  size_t next = reference + 1;
  if (m_units.size() >= 2) next = m_units[1];
  if (const CEqLfo* following = m_set.GetLfo(m_scene, next, BaseControl()))
    m_fields.phase_step = SignedDegrees(int64_t{following->Phase()} - m_fields.start_phase);
}

std::string CEqLissajousMotion::PeriodText() const { return MotionPeriodText(m_fields.frequency); }

void CEqLissajousMotion::ApplyAll() {
  // Makes both calls one batch. Each of them takes the lock again, so this relies on the lock
  // nesting on one thread.
  LHostLock lock(m_host);
  ApplyFrequencies();
  ApplyPhases();
}

void CEqLissajousMotion::ApplyFrequencies() {
  LHostLock lock(m_host);
  const auto f = static_cast<float>(m_fields.frequency);
  const auto other = static_cast<float>(m_fields.frequency * m_fields.ratio);
  for (const size_t unit : m_units) {
    m_runner.SetOscDepth(unit, m_pan, static_cast<float>(m_fields.pan_depth));
    m_runner.SetOscDepth(unit, m_tilt, static_cast<float>(m_fields.tilt_depth));
    m_runner.SetOscRate(unit, BaseControl(), f);
    m_runner.SetOscRate(unit, OtherControl(), other);
  }
}

void CEqLissajousMotion::ApplyPhases() {
  if (m_units.empty()) return;
  LHostLock lock(m_host);
  // Starting from the reference's running phase lets it carry on where it is while the others line
  // up behind it. From 350 with a step of 45 the base phases are 350, 35 and 80.
  int32_t phase = m_fields.frequency != 0.0 ? WrapDegrees(m_runner.OscPhase(m_units.front(), BaseControl()))
                                            : WrapDegrees(m_fields.start_phase);
  const int32_t diff = WrapDegrees(m_fields.phase_diff);
  const int32_t step = WrapDegrees(m_fields.phase_step);
  for (const size_t unit : m_units) {
    m_runner.SetOscPhase(unit, BaseControl(), static_cast<float>(phase));
    m_runner.SetOscPhase(unit, OtherControl(), static_cast<float>(WrapDegrees(phase + diff)));
    phase = WrapDegrees(phase + step);
  }
}

void CEqLissajousMotion::OnFieldChanged(Field field) {
  // These two have no oscillator setting here; they take effect when Write stores them.
  if (field == Field::kDelay || field == Field::kTransition) return;
  LHostLock lock(m_host);
  ApplyFrequencies();
  // Depth and frequency edits leave the running phases alone. At 0 Hz the phases are set after any
  // live edit, since ApplyPhases then uses the start phase, which is how an edit of that field
  // shows.
  if (field == Field::kRatio || field == Field::kPhaseDiff || field == Field::kPhaseStep ||
      field == Field::kAxis || m_fields.frequency == 0.0) {
    ApplyPhases();
  }
}

void CEqLissajousMotion::ApplyPreset(EqLissajousPreset preset) {
  m_fields.pan_base = preset != EqLissajousPreset::kP2T1;
  m_fields.ratio = preset == EqLissajousPreset::kP1T1 ? 1.0 : 2.0;
  m_fields.phase_diff = 90;
  // Makes Write store form 0, matching the form set live below, instead of keeping each record's
  // own.
  m_fields.preset_applied = true;
  LHostLock lock(m_host);
  ApplyFrequencies();
  ApplyPhases();
  for (const size_t unit : m_units) {
    for (const size_t control : {m_pan, m_tilt}) {
      m_runner.SetOscSymmetry(unit, control, 50.0f);
      m_runner.SetOscForm(unit, control, 0);
    }
  }
}

void CEqLissajousMotion::Write(LHandler* undo, std::string_view title) {
  // Spans the whole loop, so all the records written below fall into one undo group.
  CUndoStrmGroup group(undo, title);
  const double base_hz = m_fields.frequency > 0.0 ? m_fields.frequency : 0.0;
  const double other_hz = m_fields.frequency * m_fields.ratio > 0.0 ? m_fields.frequency * m_fields.ratio : 0.0;
  int32_t phase = m_fields.start_phase;
  for (const size_t unit : m_units) {
    const int32_t base_phase = std::clamp(phase, 0, 359);
    for (const size_t control : {m_pan, m_tilt}) {
      const bool is_base = control == BaseControl();
      CEqLfoValue value;
      value.delay = static_cast<float>(std::max(m_fields.delay, 0.0));
      value.transition = static_cast<float>(std::max(m_fields.transition, 0.0));
      value.frequency = static_cast<float>(is_base ? base_hz : other_hz);
      const int32_t depth = control == m_pan ? m_fields.pan_depth : m_fields.tilt_depth;
      value.depth = static_cast<uint8_t>(std::clamp(depth, 0, 100));
      value.symmetry = 50;
      const CEqLfo* existing = m_set.GetLfo(m_scene, unit, control);
      // An existing record keeps its form unless a preset was applied; a new record gets 0.
      value.form = m_fields.preset_applied || !existing ? 0 : existing->Form();
      // With start 0, difference 90 and step 30 the first instrument gets 0 and 90, the second 30
      // and 120.
      value.phase = static_cast<uint16_t>(is_base ? base_phase : WrapDegrees(phase + m_fields.phase_diff));
      m_set.SetLfo(undo, m_scene, unit, control, value);
    }
    phase = WrapDegrees(phase + m_fields.phase_step);
  }
}

void CEqLissajousMotion::Cancel() { m_runner.RestartLfos(); }
