/*
 * Keeps the instruments, scenes and effects of an equipment document consistent and makes changes
 * to them undoable. The lists are tied by position: instrument i owns unit i in each scene, and
 * effects name instruments by the same index, so an edit that shifts positions adjusts all of them
 * under the worker's lock. An undoable edit changes the set, posts two packed commands (the undo
 * state, then the redo state) and notifies the listeners. Undo and redo find the set by its id,
 * unpack a command and go through the edit routines again without an undo target.
 */
#include "equipment/model/eq_scn_set.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <new>

#include "equipment/model/eq_effect.h"
#include "equipment/model/eq_model_tables.h"
#include "equipment/model/eq_scn_set_undo.h"
#include "equipment/model/eq_snapshot_forms.h"
#include "equipment/model/eq_undo_blocks.h"
#include "foundation/records/undo_strm.h"
#include "foundation/threads/async.h"

using namespace eq_undo;

namespace {

constexpr char kActionNames[] = "EQSCNSET";

// Adapts the async host's lock to CEqWorkLock, so the set locks through one interface whichever
// constructor was used. It holds a reference, so the host must outlive it.
class HostLock final : public CEqWorkLock {
 public:
  explicit HostLock(LAsyncHost& host) : m_host(host) {}
  void Lock() override { m_host.Lock(); }
  void Unlock() override { m_host.Unlock(); }

 private:
  LAsyncHost& m_host;
};

// Live sets by id. Ids count up from 1 and aren't handed out again, so an undo entry of a
// destroyed set finds nothing, even if a new set sits at the same address.
struct SetRegistry {
  std::mutex mutex;
  std::map<uint64_t, CEqScnSet*> live;
  uint64_t next = 1;
};

SetRegistry& Sets() {
  static SetRegistry registry;
  return registry;
}

// Highest instrument index an effect may name, and the most tracks, steps or
// scenes an entry may claim: bounds for reading entries back.
constexpr uint32_t kMaxListed = 1u << 20;

}  // namespace

// Runs one packed command on the set (undo and redo), without undo target.
class CEqScnSet::Command {
 public:
  static void Run(CEqScnSet& set, std::span<const uint8_t> bytes);

 private:
  static void RestoreInstrument(CEqScnSet& set, Unpack& in);
};

uint32_t CEqScnSet::CommandRestore() {
  // The static makes the registration happen once per process; later calls return the same index.
  static const uint32_t index = CUndoStrm::RegisterRestore(&CEqScnSet::RestoreCommand);
  return index;
}

void CEqScnSet::RestoreCommand(uint64_t context, CUndoStrm& stream, bool redo) {
  CEqScnSet* set = FromId(context);
  if (!set) return;
  CEqUndoBlocks blocks;
  if (!blocks.Read(stream, redo)) return;
  // The edit key is dropped before and after the command, so the next edit starts a new undo entry
  // even if it touches the same field as the last edit before the undo.
  set->ForgetEditKey();
  Command::Run(*set, blocks.Restored());
  set->ForgetEditKey();
}

// ---- Construction

CEqScnSet::CEqScnSet(LAsyncHost& owner, CEqCtlChannelMap map, const CAppSettings* settings)
    : m_own_lock(std::make_unique<HostLock>(owner)),
      m_lock(m_own_lock.get()),
      m_map(std::move(map)),
      m_settings(settings) {
  Register();
}

CEqScnSet::CEqScnSet(CEqWorkLock& lock, CEqCtlChannelMap map, const CAppSettings* settings)
    : m_lock(&lock), m_map(std::move(map)), m_settings(settings) {
  Register();
}

void CEqScnSet::Register() {
  m_names.Open(kActionNames, nullptr, kResTypeStrings);
  SetRegistry& registry = Sets();
  std::lock_guard guard(registry.mutex);
  m_id = registry.next++;
  registry.live.emplace(m_id, this);
}

// Leaves the registry first, so an undo entry can no longer look the set up while it is being
// taken apart. The lists are then emptied under the worker's lock, since the worker may be reading
// them.
CEqScnSet::~CEqScnSet() {
  {
    SetRegistry& registry = Sets();
    std::lock_guard guard(registry.mutex);
    registry.live.erase(m_id);
  }
  Lock();
  m_effects.clear();
  m_scenes.clear();
  m_instruments.clear();
  Unlock();
}

// The mutex covers only the lookup. The pointer is valid only as long as the set lives, and
// nothing here extends that.
CEqScnSet* CEqScnSet::FromId(uint64_t id) {
  SetRegistry& registry = Sets();
  std::lock_guard guard(registry.mutex);
  const auto found = registry.live.find(id);
  return found == registry.live.end() ? nullptr : found->second;
}

// ---- Conventions

void CEqScnSet::Lock() { m_lock->Lock(); }
void CEqScnSet::Unlock() { m_lock->Unlock(); }

LStr CEqScnSet::ActionName(uint32_t index) const { return m_names.GetString(index); }

// Stores the key whether or not it matched, so only directly successive edits with equal keys
// merge: address, name, address of one instrument gives three entries.
bool CEqScnSet::MergesWith(const EditKey& key) {
  const bool same = m_last_key && *m_last_key == key;
  m_last_key = key;
  return same;
}

// Records one edit as an undo block and a redo block. A null key ends a run of merging edits, even
// when there is no undo target. With a key, a repeated edit reopens the last entry: moving an
// address from 1 to 5 and then to 9 leaves one entry that leads from 1 to 9.
void CEqScnSet::Post(LHandler* undo, uint32_t action, std::span<const uint8_t> before,
                     std::span<const uint8_t> after, const EditKey* key) {
  if (!key) ForgetEditKey();
  if (!undo) return;
  const bool merge = key && MergesWith(*key);
  CUndoStrm entry(undo, m_id, CommandRestore(), ActionName(action).View(), CUndoStrm::kGroupNone,
                  merge ? CUndoStrm::kMergeContinue : CUndoStrm::kMergeNone);
  entry.WriteBlock(before);  // skipped when the entry is reopened: the first state stays
  // Lifts the skipping that a reopened entry starts with, so the newest state is written in either
  // case.
  entry.ClearSkip();
  entry.WriteBlock(after);
}

void CEqScnSet::AddListener(void* context, Listener listener) {
  if (listener) m_listeners.emplace_back(context, listener);
}

void CEqScnSet::RemoveListener(void* context, Listener listener) {
  std::erase(m_listeners, std::pair<void*, Listener>(context, listener));
}

void CEqScnSet::Notify(uint32_t code, int32_t a, int32_t b, int32_t c, int32_t d) {
  // A copy: a listener may remove itself.
  const auto listeners = m_listeners;
  // Because the round runs over the copy, a listener removed by another one during it is still
  // called this time; its context must stay valid until the round ends.
  for (const auto& [context, listener] : listeners) listener(context, code, a, b, c, d);
}

void CEqScnSet::Touch() noexcept {
  // A set without scenes doesn't count as modified, so adding instruments to an empty set leaves
  // the flag alone.
  if (!m_scenes.empty()) m_modified = true;
}

void CEqScnSet::SetCommon(bool common) {
  if (m_common == common) return;
  m_common = common;
  Notify(kEqCommonChanged);
}

// Empties the set without an undo entry and without notifying anyone. The current effect becomes
// -1, as no index is valid any more.
void CEqScnSet::Clear() {
  ForgetEditKey();
  Lock();
  while (!m_effects.empty()) m_effects.pop_back();
  while (!m_scenes.empty()) m_scenes.pop_back();
  while (!m_instruments.empty()) m_instruments.pop_back();
  Unlock();
  m_current_effect.store(-1, std::memory_order_relaxed);
  m_modified = false;
}

CEqStepValue CEqScnSet::NewStepValue() const { return EqNewStepValue(m_settings); }

// One track per channel-map entry, each without steps and with an LFO of depth 0, which means
// none.
std::unique_ptr<CEqUnit> CEqScnSet::DefaultUnit() const {
  return std::make_unique<CEqUnit>(m_map.Count());
}

// ---- Instruments

void CEqScnSet::UpdateConflicts() {
  const auto footprint = static_cast<int32_t>(Footprint());
  bool changed = false;
  for (size_t i = 0; i < m_instruments.size(); ++i) {
    const int32_t base = m_instruments[i]->Base();
    bool conflict = false;
    for (size_t j = 0; j < m_instruments.size() && !conflict; ++j) {
      const int32_t other = m_instruments[j]->Base();
      conflict = j != i && base - footprint < other && other < base + footprint;
    }
    if (m_instruments[i]->Conflict() != conflict) {
      m_instruments[i]->SetConflict(conflict);
      changed = true;
    }
  }
  if (changed) Notify(kEqConflictsChanged);
}

// Inserts an instrument together with its unit for each scene, so `units` must hold one per scene
// in scene order. Effect lists aren't renumbered here: AddInstrument appends, which shifts nobody,
// and RestoreInstrument sets the lists itself afterwards.
bool CEqScnSet::InsertInstrumentAt(size_t index, uint16_t base, std::string_view name,
                                   std::vector<std::unique_ptr<CEqUnit>> units) {
  if (index > m_instruments.size() || units.size() != m_scenes.size()) return false;
  auto instrument = std::make_unique<CEqInstrument>(base);
  instrument->SetName(LStr(name));
  Lock();
  m_instruments.insert(m_instruments.begin() + static_cast<std::ptrdiff_t>(index),
                       std::move(instrument));
  for (size_t s = 0; s < m_scenes.size(); ++s) m_scenes[s]->InsertUnit(index, std::move(units[s]));
  Unlock();
  Touch();
  return true;
}

// Appends an instrument whose units are copies of those of `copy_from`, or default ones if it is
// negative or out of range. The name isn't copied. The units are built before the lock is taken,
// so running out of memory there returns -1 with the set unchanged.
int32_t CEqScnSet::AddInstrument(LHandler* undo, int32_t copy_from, uint16_t base) {
  const size_t index = m_instruments.size();
  std::vector<std::unique_ptr<CEqUnit>> units;
  try {
    units.reserve(m_scenes.size());
    for (const auto& scene : m_scenes) {
      const CEqUnit* source =
          copy_from >= 0 ? scene->Unit(static_cast<size_t>(copy_from)) : nullptr;
      units.push_back(source ? std::make_unique<CEqUnit>(*source) : DefaultUnit());
    }
  } catch (const std::bad_alloc&) {
    return -1;  // nothing added yet
  }
  if (!InsertInstrumentAt(index, base, {}, std::move(units))) return -1;
  // Undo deletes the appended index; redo repeats the call with the same address and source, so no
  // unit data has to be stored.
  Post(undo, kActAddInstrument, Pack(kOpDeleteInstrument).Put<uint32_t>(index).Bytes(),
       Pack(kOpAddInstrument).Put<uint16_t>(base).Put<int32_t>(copy_from).Bytes(), nullptr);
  Notify(kEqInstrumentAdded, 0, static_cast<int32_t>(index));
  UpdateConflicts();
  return static_cast<int32_t>(index);
}

// Does the bare removal for DeleteInstrument, which checks the index and handles undo and notices.
// Deleting instrument 2 turns an effect's list {1, 2, 4} into {1, 3}. Units, instrument and lists
// change under one lock, so the worker can't see indices that are out of step.
void CEqScnSet::RemoveInstrument(size_t index) {
  Lock();
  for (const auto& scene : m_scenes) (void)scene->TakeUnit(index);
  m_instruments.erase(m_instruments.begin() + static_cast<std::ptrdiff_t>(index));
  // The effects keep naming the same instruments: the deleted one leaves
  // their lists and those above it move down one.
  for (const auto& effect : m_effects) {
    std::vector<uint16_t> kept;
    for (const uint16_t unit : effect->Instruments()) {
      if (unit == index) continue;
      kept.push_back(unit > index ? static_cast<uint16_t>(unit - 1) : unit);
    }
    if (kept != effect->Instruments()) effect->SetInstruments(std::move(kept));
  }
  Unlock();
  Touch();
}

void CEqScnSet::DeleteInstrument(LHandler* undo, size_t index) {
  if (index >= m_instruments.size()) return;
  if (undo) {
    // Everything that goes with the instrument: its unit in every scene and
    // the effects' instrument lists as they are now.
    Pack restore(kOpRestoreInstrument);
    // The order written here is the order Command::RestoreInstrument reads: index, address, name,
    // then per scene and track the steps and the LFO, then the effects' lists. Change both
    // together.
    restore.Put<uint32_t>(static_cast<uint32_t>(index)).Put<uint16_t>(m_instruments[index]->Base());
    restore.PutText(m_instruments[index]->Name().View());
    restore.Put<uint32_t>(static_cast<uint32_t>(m_scenes.size()));
    for (const auto& scene : m_scenes) {
      const CEqUnit& unit = *scene->Unit(index);
      restore.Put<uint32_t>(static_cast<uint32_t>(unit.size()));
      for (const CEqParamTrack& track : unit) {
        restore.Put<uint32_t>(static_cast<uint32_t>(track.StepCount()));
        for (size_t i = 0; i < track.StepCount(); ++i) restore.Put(track.Step(i)->Value());
        restore.Put(track.Lfo().Value());
      }
    }
    restore.Put<uint32_t>(static_cast<uint32_t>(m_effects.size()));
    for (const auto& effect : m_effects) {
      restore.Put<uint32_t>(static_cast<uint32_t>(effect->Instruments().size()));
      for (const uint16_t unit : effect->Instruments()) restore.Put(unit);
    }
    // Must come after the packing, since it destroys the unit and renumbers the lists that were
    // just saved.
    RemoveInstrument(index);
    Post(undo, kActDeleteInstrument, restore.Bytes(),
         Pack(kOpDeleteInstrument).Put<uint32_t>(static_cast<uint32_t>(index)).Bytes(), nullptr);
  } else {
    RemoveInstrument(index);
    // Without an undo target Post isn't called, so the run of merging edits has to be ended here.
    ForgetEditKey();
  }
  Notify(kEqInstrumentRemoved, 0, static_cast<int32_t>(index));
  UpdateConflicts();
}

// Undoes a deletion. The whole command is read and checked against the present scene, control and
// effect counts before the set is touched, so a mismatch or a short command changes nothing.
void CEqScnSet::Command::RestoreInstrument(CEqScnSet& set, Unpack& in) {
  const auto index = in.Get<uint32_t>();
  const auto base = in.Get<uint16_t>();
  const std::string_view name = in.GetText();
  const auto scene_count = in.Get<uint32_t>();
  // An index equal to the instrument count is allowed: it puts back an instrument that was last.
  if (!in.Ok() || index > set.m_instruments.size() || scene_count != set.m_scenes.size()) return;
  std::vector<std::unique_ptr<CEqUnit>> units;
  for (uint32_t s = 0; s < scene_count; ++s) {
    const auto track_count = in.Get<uint32_t>();
    if (!in.Ok() || track_count != set.ControlCount()) return;
    auto unit = std::make_unique<CEqUnit>(track_count);
    for (CEqParamTrack& track : *unit) {
      const auto step_count = in.Get<uint32_t>();
      // The count is bounded before the loop, and the loop also stops once a read fails, so a bad
      // count can't add steps without end.
      if (!in.Ok() || step_count > kMaxListed) return;
      for (uint32_t i = 0; i < step_count && in.Ok(); ++i)
        track.InsertStep(i, in.Get<CEqStepValue>());
      track.Lfo().SetValue(in.Get<CEqLfoValue>());
    }
    units.push_back(std::move(unit));
  }
  const auto effect_count = in.Get<uint32_t>();
  if (!in.Ok() || effect_count != set.m_effects.size()) return;
  std::vector<std::vector<uint16_t>> lists(effect_count);
  for (auto& list : lists) {
    const auto n = in.Get<uint32_t>();
    if (!in.Ok() || n > kMaxListed) return;
    for (uint32_t i = 0; i < n; ++i) list.push_back(in.Get<uint16_t>());
  }
  if (!in.Ok() || !set.InsertInstrumentAt(index, base, name, std::move(units))) return;
  set.Lock();
  // The saved lists replace the current ones whole, because they use the numbering from before the
  // deletion, which the insert has just brought back.
  for (size_t e = 0; e < lists.size(); ++e) set.m_effects[e]->SetInstruments(std::move(lists[e]));
  set.Unlock();
  set.Notify(kEqInstrumentAdded, 0, static_cast<int32_t>(index));
  for (size_t e = 0; e < set.m_effects.size(); ++e)
    set.Notify(kEqEffectUnitsChanged, 0, static_cast<int32_t>(e));
  set.UpdateConflicts();
}

// The address is an atomic, so no lock is taken. An unchanged address returns early, without an
// undo entry or a notice.
void CEqScnSet::SetInstrumentAddress(LHandler* undo, size_t index, uint16_t base) {
  if (index >= m_instruments.size()) return;
  const uint16_t old = m_instruments[index]->Base();
  if (old == base) return;
  m_instruments[index]->SetBase(base);
  const auto i = static_cast<uint32_t>(index);
  // The last number tells address edits (1) from name edits (2) of the same instrument, so the two
  // don't merge with each other.
  const EditKey key{undo, i, 0, 0, 0, 1};
  Post(undo, kActAddress, Pack(kOpSetAddress).Put(i).Put(old).Bytes(),
       Pack(kOpSetAddress).Put(i).Put(base).Bytes(), &key);
  Notify(kEqInstrumentMoved, 0, static_cast<int32_t>(index));
  UpdateConflicts();
}

void CEqScnSet::SetInstrumentName(LHandler* undo, size_t index, std::string_view name) {
  if (index >= m_instruments.size()) return;
  // Keeps the old name for the undo block, which is packed after SetName has replaced it.
  const LStr old = m_instruments[index]->Name();
  if (old.View() == name) return;
  m_instruments[index]->SetName(LStr(name));
  const auto i = static_cast<uint32_t>(index);
  const EditKey key{undo, i, 0, 0, 0, 2};
  Post(undo, kActName, Pack(kOpSetInstrumentName).Put(i).PutText(old.View()).Bytes(),
       Pack(kOpSetInstrumentName).Put(i).PutText(name).Bytes(), &key);
  Notify(kEqInstrumentRenamed, 0, static_cast<int32_t>(index));
}

// Selection sort on indices; the instruments stay put until ApplyOrder. Bases 30, 10, 20 give {1,
// 0, 2} after the first pass and {1, 2, 0} after the second. The strict comparison makes a list
// already in order, equal addresses included, cause no swap and so no undo entry.
void CEqScnSet::SortInstruments(LHandler* undo) {
  const size_t n = m_instruments.size();
  if (n < 2) return;
  std::vector<uint16_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = static_cast<uint16_t>(i);
  bool changed = false;
  for (size_t i = 0; i + 1 < n; ++i) {
    size_t m = i;
    for (size_t j = i + 1; j < n; ++j) {
      if (m_instruments[order[j]]->Base() < m_instruments[order[m]]->Base()) m = j;
    }
    if (m != i) {
      std::swap(order[i], order[m]);
      changed = true;
    }
  }
  if (changed) ApplyOrder(undo, order);
}

// order[k] is the old index that goes to place k, and inverse maps old to new. Order {2, 0, 1} has
// the inverse {1, 2, 0}, so an effect that named instrument 2 then names 0.
void CEqScnSet::ApplyOrder(LHandler* undo, std::span<const uint16_t> order) {
  const size_t n = m_instruments.size();
  if (order.size() != n) return;
  std::vector<uint16_t> inverse(n, UINT16_MAX);
  for (size_t k = 0; k < n; ++k) {
    // UINT16_MAX marks an old index not yet seen. The check runs before anything moves, so an
    // order with a repeated or too large index is ignored as a whole.
    if (order[k] >= n || inverse[order[k]] != UINT16_MAX) return;  // not a permutation
    inverse[order[k]] = static_cast<uint16_t>(k);
  }
  // Instruments, units and effect lists are rearranged under one lock, because the worker relates
  // them by index.
  Lock();
  std::vector<std::unique_ptr<CEqInstrument>> instruments(n);
  for (size_t i = 0; i < n; ++i) instruments[i] = std::move(m_instruments[order[i]]);
  m_instruments = std::move(instruments);
  for (const auto& scene : m_scenes) scene->PermuteUnits(order);
  for (const auto& effect : m_effects) {
    std::vector<uint16_t> units = effect->Instruments();
    for (uint16_t& unit : units) {
      if (unit < n) unit = inverse[unit];
    }
    effect->SetInstruments(std::move(units));
  }
  Unlock();
  Touch();
  Pack before(kOpApplyOrder);
  Pack after(kOpApplyOrder);
  before.Put(static_cast<uint32_t>(n));
  after.Put(static_cast<uint32_t>(n));
  for (size_t k = 0; k < n; ++k) {
    // Applying the inverse order puts everything back, so undo uses the same command as redo.
    before.Put(inverse[k]);
    after.Put(order[k]);
  }
  Post(undo, kActOrder, before.Bytes(), after.Bytes(), nullptr);
  Notify(kEqInstrumentsReordered);
}

// Looks upwards from the lowest instrument for a start at which a whole footprint is free. With a
// footprint of 10 and bases 1, 11 and 40, the candidate goes from 1 to 11 to 21 and is returned
// there.
uint16_t CEqScnSet::FindFreeAddress() const {
  if (m_instruments.empty()) return 1;
  const auto footprint = static_cast<int32_t>(Footprint());
  // The highest start whose footprint still ends by slot 512: 503 for a footprint of 10.
  const int32_t limit = 513 - footprint;
  int32_t lowest = m_instruments.front()->Base();
  for (const auto& instrument : m_instruments)
    lowest = std::min<int32_t>(lowest, instrument->Base());
  // The lowest instrument always collides with the first candidate, so the
  // search starts behind it.
  const int32_t first = std::min(limit, lowest);
  int32_t x = first;
  for (;;) {
    bool collided = false;
    for (const auto& instrument : m_instruments) {
      const int32_t base = instrument->Base();
      if (x - footprint < base && base < x + footprint) {
        // Jumps just behind the instrument that was hit and scans all of them again, since the
        // list needn't be sorted. Each jump raises the candidate until the limit caps it, which
        // ends the search.
        x = std::min(base + footprint, limit);
        collided = true;
        break;
      }
    }
    if (!collided) return static_cast<uint16_t>(std::max(x, 1));
    if (x >= limit) break;
  }
  // With nothing found above, the place right below the lowest instrument is used if it fits:
  // lowest 21 and footprint 10 give 11. Otherwise the last candidate is returned, and it may
  // overlap an instrument.
  return static_cast<uint16_t>(std::max(first > footprint ? first - footprint : x, 1));
}

// ---- Undo and redo

void CEqScnSet::Command::Run(CEqScnSet& set, std::span<const uint8_t> bytes) {
  Unpack in(bytes);
  const auto op = static_cast<Op>(in.Get<uint8_t>());
  if (!in.Ok()) return;
  switch (op) {
    case kOpAddInstrument: {
      const auto base = in.Get<uint16_t>();
      const auto copy_from = in.Get<int32_t>();
      if (in.Ok()) set.AddInstrument(nullptr, copy_from, base);
      break;
    }
    case kOpDeleteInstrument: {
      const auto index = in.Get<uint32_t>();
      if (in.Ok()) set.DeleteInstrument(nullptr, index);
      break;
    }
    case kOpRestoreInstrument:
      RestoreInstrument(set, in);
      break;
    case kOpSetAddress: {
      const auto index = in.Get<uint32_t>();
      const auto base = in.Get<uint16_t>();
      if (in.Ok()) set.SetInstrumentAddress(nullptr, index, base);
      break;
    }
    case kOpSetInstrumentName: {
      const auto index = in.Get<uint32_t>();
      const std::string_view name = in.GetText();
      if (in.Ok()) set.SetInstrumentName(nullptr, index, name);
      break;
    }
    case kOpApplyOrder: {
      const auto n = in.Get<uint32_t>();
      // The count must equal the present number of instruments, which also bounds the vector
      // before it is allocated.
      if (!in.Ok() || n != set.InstrumentCount()) break;
      std::vector<uint16_t> order(n);
      for (uint16_t& position : order) position = in.Get<uint16_t>();
      if (in.Ok()) set.ApplyOrder(nullptr, order);
      break;
    }
    case kOpInsertScene: {
      const auto index = in.Get<uint32_t>();
      const auto snapshot = in.GetBytes();
      if (!in.Ok()) break;
      std::unique_ptr<CEqScene> scene = set.NewScene();
      // The scene is filled while still outside the set, so a snapshot that can't be read is
      // discarded and the set stays as it was.
      if (scene && EqSnapshotForms().ReadScene(set, snapshot, *scene))
        set.InsertScene(nullptr, index, std::move(scene));
      break;
    }
    case kOpDeleteScene: {
      const auto index = in.Get<uint32_t>();
      if (in.Ok()) set.DeleteScene(nullptr, index);
      break;
    }
    case kOpSceneFields: {
      const auto s = in.Get<uint32_t>();
      const std::string_view name = in.GetText();
      const auto loop = in.Get<uint8_t>();
      const auto mark = in.Get<uint32_t>();
      if (!in.Ok()) break;
      // The command carries name, loop and mark together, so all three are set from it.
      set.SetSceneName(nullptr, s, name);
      set.SetSceneLoop(nullptr, s, loop != 0);
      set.SetSceneMark(nullptr, s, mark);
      break;
    }
    case kOpInsertStep:
    case kOpDeleteStep:
    case kOpSetStepValue: {
      const auto s = in.Get<uint32_t>();
      const auto u = in.Get<uint32_t>();
      const auto k = in.Get<uint32_t>();
      const auto i = in.Get<uint32_t>();
      // Deleting needs only the four indices, so no value is read for it; the other two ops expect
      // one after them.
      const auto value = op == kOpDeleteStep ? CEqStepValue{} : in.Get<CEqStepValue>();
      if (!in.Ok()) break;
      if (op == kOpDeleteStep) {
        set.DeleteStep(nullptr, s, u, k, i);
      } else if (op == kOpSetStepValue) {
        set.SetStepValue(nullptr, s, u, k, i, value);
      } else {
        set.InsertStepAt(s, u, k, i, value);
      }
      break;
    }
    case kOpSetLfo: {
      const auto s = in.Get<uint32_t>();
      const auto u = in.Get<uint32_t>();
      const auto k = in.Get<uint32_t>();
      const auto value = in.Get<CEqLfoValue>();
      if (in.Ok()) set.SetLfo(nullptr, s, u, k, value);
      break;
    }
    case kOpInsertEffect:
      // Gets the unpacker itself and reads the rest of the command there.
      set.RestoreEffect(in);
      break;
    case kOpDeleteEffect: {
      const auto index = in.Get<uint32_t>();
      if (in.Ok()) set.DeleteEffect(nullptr, index);
      break;
    }
    case kOpMoveEffect: {
      const auto from = in.Get<uint32_t>();
      const auto to = in.Get<uint32_t>();
      if (in.Ok()) set.MoveEffect(nullptr, from, to);
      break;
    }
    case kOpEffectActive: {
      const auto index = in.Get<uint32_t>();
      const auto flag = in.Get<uint8_t>();
      if (in.Ok()) set.SetEffectActive(nullptr, index, flag != 0);
      break;
    }
    case kOpEffectValue: {
      const auto s = in.Get<uint32_t>();
      const auto e = in.Get<uint32_t>();
      const auto v = in.Get<uint32_t>();
      const auto value = in.Get<float>();
      if (in.Ok()) set.SetEffectValue(nullptr, s, e, v, value);
      break;
    }
    case kOpEffectInstruments: {
      const auto e = in.Get<uint32_t>();
      const auto n = in.Get<uint32_t>();
      // Bounds the count before the vector is allocated from it; the single check after the loop
      // then covers the reads of the list.
      if (!in.Ok() || n > kMaxListed) break;
      std::vector<uint16_t> units(n);
      for (uint16_t& unit : units) unit = in.Get<uint16_t>();
      if (in.Ok()) set.SetEffectInstruments(nullptr, e, units);
      break;
    }
  }
}
