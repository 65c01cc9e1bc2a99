// Effect, LFO and clipboard operations of the equipment scene set.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "equipment/model/eq_effect.h"
#include "equipment/model/eq_scn_set.h"
#include "equipment/model/eq_scn_set_undo.h"
#include "equipment/model/eq_snapshot_forms.h"
#include "foundation/four_cc.h"
#include "foundation/records/chunk_payload.h"
#include "foundation/records/undo_strm.h"

using namespace eq_undo;

namespace {

// Copying effect values writes this item together with the EFXI name, copying LFOs writes EFXL
// together with EINS; each paste refuses to work unless both items of its pair are there.
constexpr uint32_t kEffectValuesItem = FourCC("EFXP");
constexpr uint32_t kEffectNameItem = FourCC("EFXI");
constexpr uint32_t kLfosItem = FourCC("EFXL");
constexpr uint32_t kLfoUnitsItem = FourCC("EINS");

// Undo merge key fields of the effect edits (the LFO fields use 1..8).
constexpr int8_t kKeyEffectActive = 20;
// An active edit and an instrument-list edit of effect 1 both give the key a = 1, b = c = d = 0,
// as does an LFO edit in scene 1, unit 0, control 0. Only the field number keeps them from merging
// into one undo entry.
constexpr int8_t kKeyEffectUnits = 21;
constexpr int8_t kKeyEffectValue = 22;

// When several items carry the code, the first one wins; null when none does.
const LScrapItem* FindItem(const SSLinkList& items, uint32_t code) {
  for (const LScrapItem& item : items.Items<LScrapItem>()) {
    if (item.type_code == code) return &item;
  }
  return nullptr;
}

// The test is written as value > 0 because a comparison with NaN is false, so NaN ends at 0 like a
// negative number. Positive infinity passes unchanged.
float NonNegative(float value) { return value > 0.0f ? value : 0.0f; }  // NaN too

}  // namespace

// Callers test the pointer instead of the index. A "no effect" index of -1 converted to size_t is
// huge and so gives null as well.
CEqEffect* CEqScnSet::Effect(size_t index) noexcept {
  return index < m_effects.size() ? m_effects[index].get() : nullptr;
}

const CEqEffect* CEqScnSet::Effect(size_t index) const noexcept {
  return index < m_effects.size() ? m_effects[index].get() : nullptr;
}

// One value per parameter of the effect. The allocations may throw, so InsertEffect calls this
// inside its try block, before it changes the set.
std::unique_ptr<CEqValueList> CEqScnSet::DefaultValues(const CEqEffect& effect) const {
  std::vector<float> values(effect.ParamCount());
  for (size_t i = 0; i < values.size(); ++i) values[i] = effect.Desc().DefaultValue(i);
  return std::make_unique<CEqValueList>(values);
}

// Works in two phases: everything that is prepared per scene is built first, then the effect and
// its value lists go in under a single lock, so the worker does not meet an effect without its
// values.
int32_t CEqScnSet::InsertEffect(LHandler* undo, size_t index, std::unique_ptr<CEqEffect> effect) {
  if (!effect) return -1;
  std::vector<uint8_t> snapshot;
  // With undo on, an effect that can't be written is refused, since redo rebuilds the effect from
  // this snapshot. Without undo no snapshot is needed and it stays empty.
  if (undo && !EqSnapshotForms().WriteEffect(*effect, snapshot)) return -1;
  // An index past the end appends: index 9 with 2 effects gives p = 2. From here on p, not index,
  // is used, also in the undo entry and the result.
  const size_t p = std::min(index, m_effects.size());
  const CEqEffect& added = *effect;
  std::vector<std::unique_ptr<CEqValueList>> lists;
  try {
    for (const auto& scene : m_scenes) {
      // The effect is not inserted yet, so one list more than there are effects (3 lists for 2
      // effects) means that the list at p already belongs to the new one.
      if (scene->ValueListCount() == m_effects.size() + 1) {
        // The scene already holds values for it: filled up to the parameter
        // count with defaults.
        std::vector<float> values = scene->Values(p)->Values();
        // A scene list of 3 values for an effect of 5 parameters gets the defaults of parameters 3
        // and 4. A list that is longer than the parameter count keeps its extra values.
        for (size_t i = values.size(); i < added.ParamCount(); ++i)
          values.push_back(added.Desc().DefaultValue(i));
        lists.push_back(std::make_unique<CEqValueList>(values));
      } else {
        lists.push_back(DefaultValues(added));
      }
    }
  } catch (const std::bad_alloc&) {
    // Up to here neither the effects nor the scenes were touched, so giving up leaves the set as
    // it was; the effect is freed with the argument.
    return -1;
  }
  Lock();
  m_effects.insert(m_effects.begin() + static_cast<std::ptrdiff_t>(p), std::move(effect));
  for (size_t s = 0; s < m_scenes.size(); ++s) {
    CEqScene& scene = *m_scenes[s];
    // This is the same test as in the preparation loop: m_effects has grown by one in the
    // meantime, so the + 1 is gone. It must stay after the insertion above, or the wrong branch
    // would be taken.
    if (scene.ValueListCount() == m_effects.size()) {
      scene.ReplaceValues(p, std::move(lists[s]));
    } else {
      scene.InsertValues(p, std::move(lists[s]));
    }
  }
  Unlock();
  Touch();
  Notify(kEqEffectInserted, 0, static_cast<int32_t>(p));
  const auto at = static_cast<uint32_t>(p);
  // The trailing 0 tells RestoreEffect that no value lists follow the snapshot; DeleteEffect
  // writes a 1 there and appends them.
  Post(undo, kActInsertEffect, Pack(kOpDeleteEffect).Put(at).Bytes(),
       Pack(kOpInsertEffect).Put(at).PutBytes(snapshot).Put<uint8_t>(0).Bytes(), nullptr);
  return static_cast<int32_t>(p);
}

// Reads what InsertEffect and DeleteEffect packed: index, effect snapshot, a flag and, if that is
// set, the scene count and a counted float list per scene. All of it is parsed before the set is
// changed, so a damaged entry has no effect.
void CEqScnSet::RestoreEffect(Unpack& in) {
  const auto index = in.Get<uint32_t>();
  const auto snapshot = in.GetBytes();
  const auto has_values = in.Get<uint8_t>();
  if (!in.Ok()) return;
  std::vector<std::vector<float>> lists;
  if (has_values) {
    const auto scenes = in.Get<uint32_t>();
    // The lists are matched to scenes by position alone, so a differing scene count makes them
    // unusable.
    if (!in.Ok() || scenes != m_scenes.size()) return;
    lists.resize(scenes);
    for (auto& values : lists) {
      // The count comes from the stream; the limit bounds the allocation made before the floats
      // have been read.
      const auto n = in.Get<uint32_t>();
      if (!in.Ok() || n > 0xFFFF) return;
      values.resize(n);
      for (float& value : values) value = in.Get<float>();
    }
    if (!in.Ok()) return;
  }
  // A null handler keeps the replay from recording a new entry. InsertEffect gives every scene a
  // list at p, which is why the saved values below replace lists instead of inserting them.
  const int32_t p = InsertEffect(nullptr, index, EqSnapshotForms().ReadEffect(snapshot));
  if (p < 0 || lists.empty()) return;
  Lock();
  for (size_t s = 0; s < m_scenes.size(); ++s) {
    m_scenes[s]->ReplaceValues(static_cast<size_t>(p), std::make_unique<CEqValueList>(lists[s]));
  }
  Unlock();
}

void CEqScnSet::DeleteEffect(LHandler* undo, size_t index) {
  if (index >= m_effects.size()) return;
  std::vector<uint8_t> snapshot;
  // If the snapshot fails the effect is still deleted, but `saved` stays false and the Post below
  // gets a null handler, so the deletion is not recorded.
  const bool saved = undo && EqSnapshotForms().WriteEffect(*m_effects[index], snapshot);
  Pack restore(kOpInsertEffect);
  if (saved) {
    // Must keep the field order that RestoreEffect reads. It is packed before the lock because the
    // values are gone from the scenes afterwards.
    restore.Put(static_cast<uint32_t>(index)).PutBytes(snapshot).Put<uint8_t>(1);
    restore.Put(static_cast<uint32_t>(m_scenes.size()));
    for (const auto& scene : m_scenes) {
      const CEqValueList* values = scene->Values(index);
      // A scene without a list here is written with count 0, so that the lists after it still line
      // up with their scenes.
      const std::vector<float> held = values ? values->Values() : std::vector<float>{};
      restore.Put(static_cast<uint32_t>(held.size()));
      for (const float value : held) restore.Put(value);
    }
  }
  Lock();
  for (const auto& scene : m_scenes) (void)scene->TakeValues(index);
  // Moving the pointer out first means erase drops only an empty one; the effect itself is
  // destroyed when the function returns, after the unlock.
  std::unique_ptr<CEqEffect> gone = std::move(m_effects[index]);
  m_effects.erase(m_effects.begin() + static_cast<std::ptrdiff_t>(index));
  Unlock();
  Touch();
  Notify(kEqEffectRemoved, 0, static_cast<int32_t>(index));
  Post(saved ? undo : nullptr, kActDeleteEffect, restore.Bytes(),
       Pack(kOpDeleteEffect).Put(static_cast<uint32_t>(index)).Bytes(), nullptr);
  // The current effect keeps naming an effect that exists.
  SetCurrentEffect(CurrentEffect());
}

void CEqScnSet::MoveEffect(LHandler* undo, size_t from, size_t to) {
  const size_t count = m_effects.size();
  if (from >= count) return;
  // `to` is a gap in the list as it stands before the move. Moving down, the removal shifts that
  // gap by one: from 1 to 4 of 5 effects lands at 3, and from 1 to 2 changes nothing. Moving up, 3
  // to 1 lands at 1.
  const size_t t = std::min(from < to ? to - 1 : to, count - 1);
  if (t == from) return;
  Lock();
  std::unique_ptr<CEqEffect> effect = std::move(m_effects[from]);
  m_effects.erase(m_effects.begin() + static_cast<std::ptrdiff_t>(from));
  m_effects.insert(m_effects.begin() + static_cast<std::ptrdiff_t>(t), std::move(effect));
  for (const auto& scene : m_scenes) {
    // Every scene's value list makes the same move inside the same lock, since lists belong to
    // effects by position.
    std::unique_ptr<CEqValueList> values = scene->TakeValues(from);
    scene->InsertValues(t, std::move(values));
  }
  Unlock();
  Touch();
  // A move is told as a removal and an insertion, with t counted after the removal. Both are sent
  // when the move is complete, so a listener that looks at the set during the first one already
  // sees the final order.
  Notify(kEqEffectRemoved, 0, static_cast<int32_t>(from));
  Notify(kEqEffectInserted, 0, static_cast<int32_t>(t));
  // Back: from t to where it lands at `from` again.
  const size_t back_to = t < from ? from + 1 : from;
  // For a move from 3 to 1 the undo is (1, 4), as the downward rule takes one off and lands at 3.
  // For 1 to 4, which landed at 3, it is (3, 1).
  Post(
      undo, kActMoveEffect,
      Pack(kOpMoveEffect).Put(static_cast<uint32_t>(t)).Put(static_cast<uint32_t>(back_to)).Bytes(),
      Pack(kOpMoveEffect).Put(static_cast<uint32_t>(from)).Put(static_cast<uint32_t>(to)).Bytes(),
      nullptr);
}

void CEqScnSet::SetEffectActive(LHandler* undo, size_t index, bool active) {
  CEqEffect* effect = Effect(index);
  // The stored byte is compared as a truth value, so any nonzero state counts as active and
  // setting it again does nothing.
  if (!effect || (effect->Active() != 0) == active) return;
  const uint8_t old = effect->Active();
  effect->SetActive(active ? 1 : 0);
  const auto e = static_cast<uint32_t>(index);
  const EditKey key{undo, e, 0, 0, 0, kKeyEffectActive};
  Post(undo, kActEffect, Pack(kOpEffectActive).Put(e).Put(old).Bytes(),
       Pack(kOpEffectActive).Put(e).Put<uint8_t>(active ? 1 : 0).Bytes(), &key);
  Notify(kEqEffectActiveChanged, 0, static_cast<int32_t>(index));
}

void CEqScnSet::SetEffectValue(LHandler* undo, size_t scene, size_t effect, size_t value_index,
                               float value) {
  CEqScene* target = Scene(scene);
  CEqValueList* values = target ? target->Values(effect) : nullptr;
  // The index must be valid in the scene's lists and in the set's effects; the value index is
  // checked against the length of the scene's list, not the effect's parameter count.
  if (!values || effect >= m_effects.size() || value_index >= values->Count()) return;
  const float old = values->Get(value_index);
  if (old == value) return;
  values->Set(value_index, value);
  m_modified = true;
  Notify(kEqEffectValueChanged, static_cast<int32_t>(scene), static_cast<int32_t>(effect),
         static_cast<int32_t>(value_index));
  const auto s = static_cast<uint32_t>(scene);
  const auto e = static_cast<uint32_t>(effect);
  const auto v = static_cast<uint32_t>(value_index);
  // Scene, effect and value index are all in the key, so dragging one value merges while moving on
  // to another value starts a new entry.
  const EditKey key{undo, s, e, static_cast<uint16_t>(v), 0, kKeyEffectValue};
  Post(undo, kActEffect, Pack(kOpEffectValue).Put(s).Put(e).Put(v).Put(old).Bytes(),
       Pack(kOpEffectValue).Put(s).Put(e).Put(v).Put(value).Bytes(), &key);
}

void CEqScnSet::SetEffectInstruments(LHandler* undo, size_t effect,
                                     std::span<const uint16_t> instruments) {
  CEqEffect* target = Effect(effect);
  // The comparison respects order: the same instruments in another sequence count as a change.
  if (!target || std::ranges::equal(target->Instruments(), instruments)) return;
  // This has to be a copy, because the undo data is packed after the list has been replaced.
  const std::vector<uint16_t> old = target->Instruments();
  Lock();
  target->SetInstruments(std::vector<uint16_t>(instruments.begin(), instruments.end()));
  Unlock();
  Touch();
  const auto e = static_cast<uint32_t>(effect);
  Pack before(kOpEffectInstruments);
  Pack after(kOpEffectInstruments);
  before.Put(e).Put(static_cast<uint32_t>(old.size()));
  for (const uint16_t unit : old) before.Put(unit);
  after.Put(e).Put(static_cast<uint32_t>(instruments.size()));
  for (const uint16_t unit : instruments) after.Put(unit);
  const EditKey key{undo, e, 0, 0, 0, kKeyEffectUnits};
  Post(undo, kActEffect, before.Bytes(), after.Bytes(), &key);
  Notify(kEqEffectUnitsChanged, 0, static_cast<int32_t>(effect));
}

void CEqScnSet::SetCurrentEffect(int32_t index) {
  const auto count = static_cast<int32_t>(m_effects.size());
  int32_t current = index;
  // Out-of-range requests go to the nearest valid index. With 2 effects left, 2 becomes 1; with
  // none left, 0 becomes -1. DeleteEffect relies on this by passing the current index again after
  // the removal.
  if (index < -1 || index >= count) current = std::max(std::min(index, count - 1), -1);
  if (current == CurrentEffect()) return;
  m_current_effect.store(current, std::memory_order_relaxed);
  Notify(kEqEffectActiveChanged, 0, -1);
}

// ---- LFOs

void CEqScnSet::StoreLfo(LHandler* undo, size_t s, size_t u, size_t k, LfoField field,
                         const CEqLfoValue& value) {
  // All LFO setters end here with a complete value, and undo stores the complete old and new
  // values. `field` serves only the merge key: a depth drag merges with itself, while a phase edit
  // after it opens a new entry.
  CEqLfo* lfo = GetLfo(s, u, k);
  if (!lfo) return;
  const CEqLfoValue old = lfo->Value();
  if (old == value) return;
  lfo->SetValue(value);  // single fields: the worker may read them meanwhile
  m_modified = true;
  const auto a = static_cast<uint32_t>(s);
  const auto b = static_cast<uint32_t>(u);
  const auto c = static_cast<uint32_t>(k);
  const EditKey key{undo, a, b, static_cast<uint16_t>(c), 0, static_cast<int8_t>(field)};
  Post(undo, kActLfo, Pack(kOpSetLfo).Put(a).Put(b).Put(c).Put(old).Bytes(),
       Pack(kOpSetLfo).Put(a).Put(b).Put(c).Put(value).Bytes(), &key);
  Notify(kEqLfoChanged, static_cast<int32_t>(s), static_cast<int32_t>(u), static_cast<int32_t>(k));
}

// The single-field setters all work alike: take the present value, replace one limited field and
// hand the whole to StoreLfo. Where there is no LFO they do nothing.
void CEqScnSet::SetLfoDelay(LHandler* undo, size_t s, size_t u, size_t k, float seconds) {
  const CEqLfo* lfo = GetLfo(s, u, k);
  if (!lfo) return;
  CEqLfoValue value = lfo->Value();
  value.delay = NonNegative(seconds);
  StoreLfo(undo, s, u, k, LfoField::kDelay, value);
}

void CEqScnSet::SetLfoTransition(LHandler* undo, size_t s, size_t u, size_t k, float seconds) {
  const CEqLfo* lfo = GetLfo(s, u, k);
  if (!lfo) return;
  CEqLfoValue value = lfo->Value();
  value.transition = NonNegative(seconds);
  StoreLfo(undo, s, u, k, LfoField::kTransition, value);
}

void CEqScnSet::SetLfoFrequency(LHandler* undo, size_t s, size_t u, size_t k, float hertz) {
  const CEqLfo* lfo = GetLfo(s, u, k);
  if (!lfo) return;
  CEqLfoValue value = lfo->Value();
  value.frequency = NonNegative(hertz);
  StoreLfo(undo, s, u, k, LfoField::kFrequency, value);
}

void CEqScnSet::SetLfoDepth(LHandler* undo, size_t s, size_t u, size_t k, int32_t percent) {
  const CEqLfo* lfo = GetLfo(s, u, k);
  if (!lfo) return;
  CEqLfoValue value = lfo->Value();
  // The clamp must come before the narrowing cast: 300 cast directly to uint8_t would become 44.
  value.depth = static_cast<uint8_t>(std::clamp<int32_t>(percent, 0, CEqLfo::kMaxPercent));
  StoreLfo(undo, s, u, k, LfoField::kDepth, value);
}

void CEqScnSet::SetLfoPhase(LHandler* undo, size_t s, size_t u, size_t k, int32_t degrees) {
  const CEqLfo* lfo = GetLfo(s, u, k);
  if (!lfo) return;
  CEqLfoValue value = lfo->Value();
  // Clamped while still signed; -1 cast directly to uint16_t would become 65535.
  value.phase = static_cast<uint16_t>(std::clamp<int32_t>(degrees, 0, CEqLfo::kMaxPhase));
  StoreLfo(undo, s, u, k, LfoField::kPhase, value);
}

void CEqScnSet::SetLfoSymmetry(LHandler* undo, size_t s, size_t u, size_t k, int32_t percent) {
  const CEqLfo* lfo = GetLfo(s, u, k);
  if (!lfo) return;
  CEqLfoValue value = lfo->Value();
  value.symmetry = static_cast<uint8_t>(std::clamp<int32_t>(percent, 0, CEqLfo::kMaxPercent));
  StoreLfo(undo, s, u, k, LfoField::kSymmetry, value);
}

void CEqScnSet::SetLfoForm(LHandler* undo, size_t s, size_t u, size_t k, int32_t form) {
  const CEqLfo* lfo = GetLfo(s, u, k);
  if (!lfo) return;
  CEqLfoValue value = lfo->Value();
  value.form = static_cast<uint16_t>(std::clamp<int32_t>(form, 0, CEqLfo::kMaxForm));
  StoreLfo(undo, s, u, k, LfoField::kForm, value);
}

// Bypasses the clamping of the single-field setters, so the caller answers for the ranges.
void CEqScnSet::SetLfo(LHandler* undo, size_t s, size_t u, size_t k, const CEqLfoValue& value) {
  StoreLfo(undo, s, u, k, LfoField::kWhole, value);
}

// ---- Clipboard forms

bool CEqScnSet::CopyEffectValues(SSLinkList& items, size_t scene, size_t effect) const {
  const CEqScene* source = Scene(scene);
  const CEqValueList* values = source ? source->Values(effect) : nullptr;
  if (!values || effect >= m_effects.size()) return false;
  std::vector<uint8_t> bytes;
  bytes.reserve(256);
  if (!EqSnapshotForms().WriteEffectValues(values->Values(), bytes)) return false;
  // The name goes along because PasteEffectValues uses it to decide whether the values fit the
  // target effect.
  const std::string_view name = m_effects[effect]->Name().View();
  return AddScrapItem(items, {}, kEffectValuesItem, bytes, 0) &&
         AddScrapItem(items, {}, kEffectNameItem,
                      {reinterpret_cast<const uint8_t*>(name.data()), name.size()}, 0);
}

bool CEqScnSet::PasteEffectValues(LHandler* undo, const SSLinkList& items, size_t scene,
                                  size_t effect) {
  const CEqEffect* target = Effect(effect);
  const LScrapItem* name = FindItem(items, kEffectNameItem);
  const LScrapItem* values_item = FindItem(items, kEffectValuesItem);
  if (!target || !Scene(scene) || !name || !values_item) return false;
  const auto bytes = name->Bytes();
  // Names are compared byte for byte, so a difference in case alone already refuses the paste.
  if (std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()) !=
      target->Name().View()) {
    return false;
  }
  std::vector<float> values;
  if (!EqSnapshotForms().ReadEffectValues(values_item->Bytes(), values)) return false;
  // Otherwise the first pasted value could merge with a slider drag of the same value just before.
  // The call after the group does the same for an edit that follows.
  ForgetEditKey();
  {
    CUndoStrmGroup group(undo, ActionName(kActPasteValues).View());
    // SetEffectValue ignores indices past the target's list and values that are already equal.
    // Five values pasted onto three write at most the first three; fewer values leave the rest
    // alone.
    for (size_t i = 0; i < values.size(); ++i) SetEffectValue(undo, scene, effect, i, values[i]);
  }
  ForgetEditKey();
  return true;
}

bool CEqScnSet::CopyLfos(SSLinkList& items, size_t scene, size_t control,
                         std::span<const size_t> units) const {
  const CEqScene* source = Scene(scene);
  if (!source || control >= ControlCount()) return false;
  std::vector<uint8_t> lfos;
  std::vector<uint8_t> indices;
  lfos.reserve(256);
  indices.reserve(256);
  for (const size_t unit : units) {
    const CEqParamTrack* track =
        unit < source->UnitCount() ? source->Track(unit, control) : nullptr;
    // A unit that is skipped must be missing from both buffers, since PasteLfos pairs them by
    // position. Units 0, 9 and 2 in a scene of 4 units give two LFOs and the indices 0 and 2.
    if (!track || unit > UINT16_MAX || !EqSnapshotForms().WriteLfo(track->Lfo().Value(), lfos))
      continue;
    const auto index = static_cast<uint16_t>(unit);
    const auto* raw =
        reinterpret_cast<const uint8_t*>(&index);  // host order, as the item is defined
    indices.insert(indices.end(), raw, raw + sizeof index);
  }
  // When no unit could be copied, no item is added at all.
  if (indices.empty()) return false;
  return AddScrapItem(items, {}, kLfosItem, lfos, 0) &&
         AddScrapItem(items, {}, kLfoUnitsItem, indices, 0);
}

std::vector<size_t> CEqScnSet::PasteLfos(LHandler* undo, const SSLinkList& items, size_t scene,
                                         size_t first_unit, size_t control) {
  std::vector<size_t> written;
  const LScrapItem* lfo_item = FindItem(items, kLfosItem);
  const LScrapItem* unit_item = FindItem(items, kLfoUnitsItem);
  if (!Scene(scene) || control >= ControlCount() || !lfo_item || !unit_item) return written;
  const std::vector<CEqLfoValue> lfos = EqSnapshotForms().ReadLfos(lfo_item->Bytes());
  const auto unit_bytes = unit_item->Bytes();
  // Only complete pairs count: 3 LFOs with 5 index bytes give 2 pairs, as the odd byte is dropped
  // by the division.
  const size_t pairs = std::min(lfos.size(), unit_bytes.size() / sizeof(uint16_t));
  ForgetEditKey();
  {
    CUndoStrmGroup group(undo, ActionName(kActPasteLfos).View());
    int64_t origin = 0;
    for (size_t n = 0; n < pairs; ++n) {
      uint16_t unit = 0;
      // Copied bytewise because the item's bytes need not be aligned for a uint16_t.
      std::memcpy(&unit, unit_bytes.data() + n * sizeof unit, sizeof unit);
      if (n == 0) origin = unit;
      // Distances count from the first copied unit, not the lowest. Units 4, 6, 3 pasted at 1 land
      // at 1, 3, 0; pasted at 0 the last would land at -1 and is skipped. The signed type is what
      // lets that be seen.
      const int64_t target = int64_t{unit} - origin + static_cast<int64_t>(first_unit);
      if (target < 0 || !GetLfo(scene, static_cast<size_t>(target), control)) continue;
      SetLfo(undo, scene, static_cast<size_t>(target), control, lfos[n]);
      ForgetEditKey();  // each unit its own step inside the group
      // Recorded even if the unit already had this value and SetLfo changed nothing.
      written.push_back(static_cast<size_t>(target));
    }
  }
  ForgetEditKey();
  return written;
}
