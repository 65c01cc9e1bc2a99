/*
 * Turns one set of wave fields into an LFO per instrument, with the phases spread along the unit
 * list. The fields start from the first unit's stored LFO; edits go to the effect runner under the
 * host's lock and leave the scene set alone until Write stores a record for each unit.
 */
#include "equipment/motion/chase_motion.h"

#include <algorithm>

#include "equipment/model/eq_lfo.h"
#include "equipment/model/eq_scn_set.h"
#include "equipment/motion/motion_phase.h"
#include "equipment/playback/eq_fx_runner.h"
#include "foundation/records/undo_strm.h"
#include "foundation/threads/async.h"

CEqChaseMotion::CEqChaseMotion(LAsyncHost& host, CEqFxRunner& runner, CEqScnSet& set, size_t scene,
                               size_t control, std::vector<size_t> units)
    : m_host(host), m_runner(runner), m_set(set), m_scene(scene), m_control(control), m_units(std::move(units)) {
  Load();
}

void CEqChaseMotion::Load() {
  if (m_units.empty()) return;
  const size_t reference = m_units.front();
  const CEqLfo* lfo = m_set.GetLfo(m_scene, reference, m_control);
  // With no stored LFO on the reference, the defaults of SEqChaseFields stay.
  if (!lfo) return;
  m_fields.depth = std::min<int32_t>(lfo->Depth(), 100);
  m_fields.frequency = std::clamp<double>(lfo->Frequency(), 0.0, 9.99);
  m_fields.symmetry = std::min<int32_t>(lfo->Symmetry(), 100);
  m_fields.form = std::min<int32_t>(lfo->Form(), 2);
  m_fields.start_phase = WrapDegrees(lfo->Phase());
  m_fields.delay = std::clamp<double>(lfo->Delay(), 0.0, 99.9);
  m_fields.transition = std::clamp<double>(lfo->Transition(), 0.0, 99.9);
  // The step is read back as the phase distance to the second selected unit or, with one unit
  // selected, to the unit index after it. If that unit has no LFO, the default of 60 stays.
  const size_t next = m_units.size() >= 2 ? m_units[1] : reference + 1;
  if (const CEqLfo* following = m_set.GetLfo(m_scene, next, m_control))
    m_fields.phase_step = SignedDegrees(int64_t{following->Phase()} - lfo->Phase());
}

std::string CEqChaseMotion::PeriodText() const { return MotionPeriodText(m_fields.frequency); }

void CEqChaseMotion::ApplyAll() {
  // Held across both calls so that new values and new phases go in as one batch. Both calls lock
  // the host again, so this relies on the lock being re-entrant.
  LHostLock lock(m_host);
  ApplyValues();
  ApplyPhases();
}

void CEqChaseMotion::ApplyValues() {
  LHostLock lock(m_host);
  for (const size_t unit : m_units) {
    m_runner.SetOscDepth(unit, m_control, static_cast<float>(m_fields.depth));
    m_runner.SetOscRate(unit, m_control, static_cast<float>(m_fields.frequency));
    m_runner.SetOscSymmetry(unit, m_control, static_cast<float>(m_fields.symmetry));
    m_runner.SetOscForm(unit, m_control, static_cast<uint16_t>(std::clamp(m_fields.form, 0, 2)));
  }
}

// The start_phase field plays no part here; it reaches only the records, in Write. With the first
// unit running at 300 and a step of 60, the next two get 0 and 60.
void CEqChaseMotion::ApplyPhases() {
  if (m_units.size() < 2) return;
  LHostLock lock(m_host);
  int32_t phase = WrapDegrees(m_runner.OscPhase(m_units.front(), m_control));
  for (size_t i = 1; i < m_units.size(); ++i) {
    phase = WrapDegrees(phase + m_fields.phase_step);
    m_runner.SetOscPhase(m_units[i], m_control, static_cast<float>(phase));
  }
}

void CEqChaseMotion::OnFieldChanged(Field field) {
  // Delay and transition are not driven live; they take effect through the records.
  if (field == Field::kDelay || field == Field::kTransition) return;
  LHostLock lock(m_host);
  ApplyValues();
  // While the wave runs, only a new step moves the phases, so an edit of depth or form leaves them
  // as they are.
  if (field == Field::kPhaseStep || m_fields.frequency == 0.0) ApplyPhases();
}

void CEqChaseMotion::Write(LHandler* undo, std::string_view title) {
  CUndoStrmGroup group(undo, title);
  for (size_t i = 0; i < m_units.size(); ++i) {
    CEqLfoValue value;
    value.delay = static_cast<float>(std::max(m_fields.delay, 0.0));
    value.transition = static_cast<float>(std::max(m_fields.transition, 0.0));
    value.frequency = static_cast<float>(std::max(m_fields.frequency, 0.0));
    value.depth = static_cast<uint8_t>(std::clamp(m_fields.depth, 0, 100));
    value.symmetry = static_cast<uint8_t>(std::clamp(m_fields.symmetry, 0, 100));
    value.form = static_cast<uint16_t>(std::clamp(m_fields.form, 0, 2));
    // Start 300 and step 60 store 300, 0 and 60 in the first three units. The sum is made in 64
    // bits, so a long unit list cannot overflow it before the wrap.
    value.phase = static_cast<uint16_t>(
        WrapDegrees(int64_t{m_fields.start_phase} + static_cast<int64_t>(i) * m_fields.phase_step));
    m_set.SetLfo(undo, m_scene, m_units[i], m_control, value);
  }
}

void CEqChaseMotion::Cancel() { m_runner.RestartLfos(); }
