// Scene and step operations of the equipment scene set.
#include <algorithm>
#include <new>

#include "equipment/model/eq_effect.h"
#include "equipment/model/eq_scn_set.h"
#include "equipment/model/eq_scn_set_undo.h"
#include "equipment/model/eq_snapshot_forms.h"

using namespace eq_undo;

// ---- Scenes

std::unique_ptr<CEqScene> CEqScnSet::NewScene() const {
  // The new scene has the shape of the set: one unit per instrument and one value list per effect,
  // at the same indices. Running out of memory becomes a null result, which InsertScene turns into
  // -1.
  try {
    auto scene = std::make_unique<CEqScene>();
    for (size_t u = 0; u < m_instruments.size(); ++u) scene->InsertUnit(u, DefaultUnit());
    for (size_t e = 0; e < m_effects.size(); ++e)
      scene->InsertValues(e, DefaultValues(*m_effects[e]));
    return scene;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Takes ownership of the scene. An index past the end appends: with 3 scenes, index 10 gives
// position 3, and that position is returned. On -1 the set is unchanged and the scene is
// destroyed.
int32_t CEqScnSet::InsertScene(LHandler* undo, size_t index, std::unique_ptr<CEqScene> scene) {
  if (!scene) return -1;
  std::vector<uint8_t> snapshot;
  // Written before the list changes, so a failed snapshot can still refuse the insert. Redo
  // rebuilds the scene from these bytes; without an undo target they stay empty.
  if (undo && !EqSnapshotForms().WriteScene(*this, *scene, snapshot)) return -1;
  const size_t position = std::min(index, m_scenes.size());
  // The insert can move the vector's storage, so it happens under the lock. The snapshot, the undo
  // entry and the notification stay outside it.
  Lock();
  m_scenes.insert(m_scenes.begin() + static_cast<std::ptrdiff_t>(position), std::move(scene));
  Unlock();
  m_modified = true;
  const auto p = static_cast<uint32_t>(position);
  // Both commands carry the clamped position, not the index asked for, so undo deletes the scene
  // that was really inserted.
  Post(undo, kActInsertScene, Pack(kOpDeleteScene).Put(p).Bytes(),
       Pack(kOpInsertScene).Put(p).PutBytes(snapshot).Bytes(), nullptr);
  Notify(kEqSceneInserted, static_cast<int32_t>(position));
  return static_cast<int32_t>(position);
}

void CEqScnSet::DeleteScene(LHandler* undo, size_t index) {
  if (index >= m_scenes.size()) return;
  std::vector<uint8_t> snapshot;
  // Must run while the scene is still in the list. Unlike in InsertScene, a failed snapshot does
  // not stop the edit: the scene is deleted and Post gets a null undo target.
  const bool saved = undo && EqSnapshotForms().WriteScene(*this, *m_scenes[index], snapshot);
  Lock();
  // Moving the scene out first means erase removes only an empty pointer. The scene itself is
  // destroyed when the function returns, after the lock is released.
  std::unique_ptr<CEqScene> scene = std::move(m_scenes[index]);
  m_scenes.erase(m_scenes.begin() + static_cast<std::ptrdiff_t>(index));
  Unlock();
  m_modified = true;
  const auto i = static_cast<uint32_t>(index);
  Post(saved ? undo : nullptr, kActDeleteScene,
       Pack(kOpInsertScene).Put(i).PutBytes(snapshot).Bytes(), Pack(kOpDeleteScene).Put(i).Bytes(),
       nullptr);
  Notify(kEqSceneRemoved, static_cast<int32_t>(index));
}

// Copies name, loop, mark, LFOs and steps, but not the effect value lists. Steps go behind those
// the target track already holds: 2 there and 3 in the source make 5. Units the source lacks are
// taken off the target's end. On false the target may be partly filled.
bool CEqScnSet::CopyScene(CEqScene& target, size_t control_count, const CEqScene& source) {
  try {
    target.SetName(source.Name());
    target.SetLoop(source.Loop());
    target.SetMark(source.Mark());
    for (size_t u = 0; u < source.UnitCount(); ++u) {
      if (!target.Unit(u)) target.InsertUnit(u, std::make_unique<CEqUnit>(control_count));
      CEqUnit& to = *target.Unit(u);
      const CEqUnit& from = *source.Unit(u);
      // The smallest of the three counts decides, so units of different sizes copy only the tracks
      // they share.
      for (size_t k = 0; k < control_count && k < to.size() && k < from.size(); ++k) {
        to[k].Lfo() = from[k].Lfo();
        for (size_t i = 0; i < from[k].StepCount(); ++i)
          to[k].InsertStep(to[k].StepCount(), from[k].Step(i)->Value());
      }
    }
    while (target.UnitCount() > source.UnitCount()) (void)target.TakeUnit(target.UnitCount() - 1);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Common end of the three scene setters, called once the scene holds its new value. The caller
// passes all three old fields, the untouched ones as they stand, because each command writes name,
// loop and mark together.
void CEqScnSet::SceneFieldsChanged(LHandler* undo, size_t scene, uint32_t action, int8_t field,
                                   const LStr& old_name, bool old_loop, uint32_t old_mark) {
  m_modified = true;
  const CEqScene& now = *m_scenes[scene];
  const auto s = static_cast<uint32_t>(scene);
  // The field number keeps edits of different fields apart: 1 is name, 2 loop, 3 mark. Renaming A
  // to B and then to C can become one entry, from A to C, but a rename does not share a key with a
  // mark change.
  const EditKey key{undo, s, 0, 0, 0, field};
  Post(undo, action,
       Pack(kOpSceneFields)
           .Put(s)
           .PutText(old_name.View())
           .Put<uint8_t>(old_loop)
           .Put(old_mark)
           .Bytes(),
       Pack(kOpSceneFields)
           .Put(s)
           .PutText(now.Name().View())
           .Put<uint8_t>(now.Loop())
           .Put(now.Mark())
           .Bytes(),
       &key);
  Notify(kEqSceneChanged, static_cast<int32_t>(scene));
}

void CEqScnSet::SetSceneName(LHandler* undo, size_t scene, std::string_view name) {
  CEqScene* target = Scene(scene);
  // Setting the same name again leaves no trace: no modified flag, undo entry or notification.
  if (!target || target->Name().View() == name) return;
  const LStr old = target->Name();
  target->SetName(LStr(name));
  SceneFieldsChanged(undo, scene, kActName, 1, old, target->Loop(), target->Mark());
}

void CEqScnSet::SetSceneLoop(LHandler* undo, size_t scene, bool loop) {
  CEqScene* target = Scene(scene);
  if (!target || target->Loop() == loop) return;
  target->SetLoop(loop);
  // The early return leaves only the case where the flag flips, so the old value is simply the
  // opposite of the new one.
  SceneFieldsChanged(undo, scene, kActLoop, 2, target->Name(), !loop, target->Mark());
}

void CEqScnSet::SetSceneMark(LHandler* undo, size_t scene, uint32_t mark) {
  CEqScene* target = Scene(scene);
  if (!target || target->Mark() == mark) return;
  const uint32_t old = target->Mark();
  target->SetMark(mark);
  SceneFieldsChanged(undo, scene, kActMark, 3, target->Name(), target->Loop(), old);
}

// ---- Steps

CEqParamTrack* CEqScnSet::TrackAt(size_t s, size_t u, size_t k) {
  // The step and LFO methods reach their track through here and treat null as "do nothing". The
  // control index is checked against the set before the scene is asked.
  CEqScene* scene = Scene(s);
  return scene && k < ControlCount() ? scene->Track(u, k) : nullptr;
}

CEqStep* CEqScnSet::GetStep(size_t s, size_t u, size_t k, size_t i) {
  CEqParamTrack* track = TrackAt(s, u, k);
  return track ? track->Step(i) : nullptr;
}

CEqLfo* CEqScnSet::GetLfo(size_t s, size_t u, size_t k) {
  CEqParamTrack* track = TrackAt(s, u, k);
  return track ? &track->Lfo() : nullptr;
}

CEqUnit* CEqScnSet::GetUnit(size_t s, size_t u, size_t k) {
  CEqScene* scene = Scene(s);
  // The control index is only checked for range; it does not affect which unit is returned.
  return scene && k < ControlCount() ? scene->Unit(u) : nullptr;
}

// Posts no undo entry, unlike AddStep. An index past the end is clamped to an append, and the
// notification reports the clamped index.
void CEqScnSet::InsertStepAt(size_t s, size_t u, size_t k, size_t i, const CEqStepValue& value) {
  CEqParamTrack* track = TrackAt(s, u, k);
  if (!track) return;
  i = std::min(i, track->StepCount());
  Lock();
  track->InsertStep(i, value);
  Unlock();
  m_modified = true;
  Notify(kEqStepAdded, static_cast<int32_t>(s), static_cast<int32_t>(u), static_cast<int32_t>(k),
         static_cast<int32_t>(i));
}

namespace {

// Builds the common head of the step commands: the op byte and four 32-bit indices, 17 bytes in
// all. Callers add the step value where the op needs one.
Pack StepOp(Op op, size_t s, size_t u, size_t k, size_t i) {
  Pack pack(op);
  pack.Put(static_cast<uint32_t>(s)).Put(static_cast<uint32_t>(u)).Put(static_cast<uint32_t>(k));
  pack.Put(static_cast<uint32_t>(i));
  return pack;
}

}  // namespace

int32_t CEqScnSet::AddStep(LHandler* undo, size_t s, size_t u, size_t k) {
  CEqParamTrack* track = TrackAt(s, u, k);
  if (!track) return -1;
  // The old count is the new step's index: a track with 3 steps gets step 3.
  const size_t i = track->StepCount();
  const CEqStepValue value = NewStepValue();
  Lock();
  track->InsertStep(i, value);
  Unlock();
  m_modified = true;
  // Redo carries the value itself, so it does not depend on what NewStepValue returns later.
  Post(undo, kActAddStep, StepOp(kOpDeleteStep, s, u, k, i).Bytes(),
       StepOp(kOpInsertStep, s, u, k, i).Put(value).Bytes(), nullptr);
  Notify(kEqStepAdded, static_cast<int32_t>(s), static_cast<int32_t>(u), static_cast<int32_t>(k),
         static_cast<int32_t>(i));
  return static_cast<int32_t>(i);
}

bool CEqScnSet::DuplicateStep(LHandler* undo, size_t s, size_t u, size_t k, size_t i) {
  CEqParamTrack* track = TrackAt(s, u, k);
  if (!track || i >= track->StepCount()) return false;
  // Copied before the insert, which shifts the steps behind it. Duplicating step 2 puts the copy
  // at 3, and the former step 3 becomes 4.
  const CEqStepValue value = track->Step(i)->Value();
  Lock();
  track->InsertStep(i + 1, value);
  Unlock();
  m_modified = true;
  Post(undo, kActDuplicateStep, StepOp(kOpDeleteStep, s, u, k, i + 1).Bytes(),
       StepOp(kOpInsertStep, s, u, k, i + 1).Put(value).Bytes(), nullptr);
  Notify(kEqStepAdded, static_cast<int32_t>(s), static_cast<int32_t>(u), static_cast<int32_t>(k),
         static_cast<int32_t>(i + 1));
  return true;
}

void CEqScnSet::DeleteStep(LHandler* undo, size_t s, size_t u, size_t k, size_t i) {
  CEqParamTrack* track = TrackAt(s, u, k);
  if (!track || i >= track->StepCount()) return;
  // Undo needs this value to insert the step again, so it is read before the removal.
  const CEqStepValue value = track->Step(i)->Value();
  Lock();
  track->RemoveStep(i);
  Unlock();
  m_modified = true;
  Post(undo, kActDeleteStep, StepOp(kOpInsertStep, s, u, k, i).Put(value).Bytes(),
       StepOp(kOpDeleteStep, s, u, k, i).Bytes(), nullptr);
  Notify(kEqStepRemoved, static_cast<int32_t>(s), static_cast<int32_t>(u), static_cast<int32_t>(k),
         static_cast<int32_t>(i));
}

// Replaces an existing step or appends one. With 3 steps, index 7 adds step 3 and reports 3
// through `used`, which may be null and is left alone when the track is missing.
bool CEqScnSet::SetStep(LHandler* undo, size_t s, size_t u, size_t k, size_t i,
                        const CEqStepValue& value, size_t* used) {
  CEqParamTrack* track = TrackAt(s, u, k);
  if (!track) return false;
  if (i >= track->StepCount()) {
    i = track->StepCount();
    Lock();
    track->InsertStep(i, value);
    Unlock();
    m_modified = true;
    // Recorded as an added step, so undo deletes it instead of restoring an old value.
    Post(undo, kActAddStep, StepOp(kOpDeleteStep, s, u, k, i).Bytes(),
         StepOp(kOpInsertStep, s, u, k, i).Put(value).Bytes(), nullptr);
    Notify(kEqStepAdded, static_cast<int32_t>(s), static_cast<int32_t>(u), static_cast<int32_t>(k),
           static_cast<int32_t>(i));
  } else {
    const CEqStepValue old = track->Step(i)->Value();
    Lock();
    track->Step(i)->SetValue(value);
    Unlock();
    m_modified = true;
    // Posted without a key, so this edit offers nothing to merge by, unlike those made through
    // WriteStep.
    Post(undo, kActStep, StepOp(kOpSetStepValue, s, u, k, i).Put(old).Bytes(),
         StepOp(kOpSetStepValue, s, u, k, i).Put(value).Bytes(), nullptr);
    Notify(kEqStepChanged, static_cast<int32_t>(s), static_cast<int32_t>(u),
           static_cast<int32_t>(k), static_cast<int32_t>(i));
  }
  if (used) *used = i;
  return true;
}

// Common path of the single-step setters below. It changes a step in place, never adds or removes
// one, and ignores a missing step.
void CEqScnSet::WriteStep(LHandler* undo, size_t s, size_t u, size_t k, size_t i,
                          const CEqStepValue& value, bool merged) {
  CEqStep* step = GetStep(s, u, k, i);
  if (!step) return;
  const CEqStepValue old = step->Value();
  step->SetValue(value);  // single fields: the worker may read them meanwhile
  m_modified = true;
  // The key names one step, with field 0 for whatever part of it changed. Delay, fade, level and
  // whole-value edits of the same step therefore share a key.
  const EditKey key{undo,
                    static_cast<uint32_t>(s),
                    static_cast<uint32_t>(u),
                    static_cast<uint16_t>(k),
                    static_cast<uint16_t>(i),
                    0};
  Post(undo, kActStep, StepOp(kOpSetStepValue, s, u, k, i).Put(old).Bytes(),
       StepOp(kOpSetStepValue, s, u, k, i).Put(value).Bytes(), merged ? &key : nullptr);
  Notify(kEqStepChanged, static_cast<int32_t>(s), static_cast<int32_t>(u), static_cast<int32_t>(k),
         static_cast<int32_t>(i));
}

void CEqScnSet::SetStepDelay(LHandler* undo, size_t s, size_t u, size_t k, size_t i,
                             double seconds) {
  const CEqStep* step = GetStep(s, u, k, i);
  if (!step) return;
  // Changes one field in a copy of the whole value, because the undo commands hold complete step
  // values. The fade and level setters work the same way.
  CEqStepValue value = step->Value();
  value.delay = CEqStep::TenthsFromSeconds(seconds);
  WriteStep(undo, s, u, k, i, value, true);
}

void CEqScnSet::SetStepFade(LHandler* undo, size_t s, size_t u, size_t k, size_t i,
                            double seconds) {
  const CEqStep* step = GetStep(s, u, k, i);
  if (!step) return;
  CEqStepValue value = step->Value();
  value.fade = CEqStep::TenthsFromSeconds(seconds);
  WriteStep(undo, s, u, k, i, value, true);
}

void CEqScnSet::SetStepLevel(LHandler* undo, size_t s, size_t u, size_t k, size_t i,
                             uint16_t level) {
  const CEqStep* step = GetStep(s, u, k, i);
  if (!step) return;
  CEqStepValue value = step->Value();
  value.level = level;
  WriteStep(undo, s, u, k, i, value, true);
}

void CEqScnSet::SetStepValue(LHandler* undo, size_t s, size_t u, size_t k, size_t i,
                             const CEqStepValue& value) {
  // Merges under the same key as the single-field setters; SetStep is the one to use for a
  // separate entry or an append.
  WriteStep(undo, s, u, k, i, value, true);
}
