// The equipment scene set: everything the user edits in an equipment
// document. It holds the fixture's channel map (fixed for the set's life),
// the instruments (copies of the fixture at their own start addresses), the
// effect instances, the scenes (per instrument and control a track of steps
// and an LFO, per effect a value list) and a listener list.
// Invariants: every scene holds one unit per instrument, in instrument
// order, each of as many tracks as the map has entries, and one value list
// per effect, in effect order. An instrument's conflict flag is set exactly
// when another one starts less than F channels away (F = the map's highest
// channel); it is recomputed after every instrument change.
// Every edit takes an undo handler (null: not recorded) and posts one undo
// entry named from the string list EQSCNSET; edits of one field of one
// object in a row (a slider drag) merge into one entry. Listeners hear a
// numbered change (EqChange) after each edit.
// Threads: edits on the main thread. Every change of a list the worker reads
// (instruments, scenes, units, steps, effects, an effect's instrument list)
// is made between the owner's Lock and Unlock; undo and notifications follow
// after the unlock. Field setters store single atomic fields without the
// lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "equipment/definitions/eq_ctl_channel_map.h"
#include "equipment/model/eq_instrument.h"
#include "equipment/model/eq_scene.h"
#include "foundation/res/str_list_res.h"

class CAppSettings;
class CEqEffect;
class LAsyncHost;
class LHandler;
class CUndoStrm;
struct LScrapItem;
class SSLinkList;
namespace eq_undo {
class Unpack;
}

// What a listener hears: (code, a, b, c, d); arguments not named are 0.
enum EqChange : uint32_t {
  kEqSceneInserted = 0,      // a: scene
  kEqSceneRemoved = 1,       // a: scene
  kEqSceneChanged = 2,       // a: scene (name, loop flag or mark)
  kEqInstrumentAdded = 3,    // b: instrument
  kEqInstrumentRemoved = 4,  // b: instrument
  kEqInstrumentMoved = 5,    // b: instrument (its address changed)
  kEqInstrumentsReordered = 6,
  kEqConflictsChanged = 7,
  kEqStepAdded = 8,             // a: scene, b: unit, c: control, d: step
  kEqStepRemoved = 9,           // a, b, c, d as above
  kEqStepChanged = 10,          // a, b, c, d as above
  kEqLfoChanged = 11,           // a: scene, b: unit, c: control
  kEqEffectInserted = 12,       // b: effect
  kEqEffectRemoved = 13,        // b: effect
  kEqEffectUnitsChanged = 14,   // b: effect
  kEqEffectActiveChanged = 15,  // b: effect, or -1 when the current effect changed
  kEqEffectValueChanged = 16,   // a: scene, b: effect, c: value index
  kEqInstrumentRenamed = 17,    // b: instrument
  kEqCommonChanged = 18,
};

// The lock that keeps the worker out while lists change: the owner host's
// work lock in the program; tests may give one that watches its use.
class CEqWorkLock {
 public:
  virtual ~CEqWorkLock() = default;
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
};

class CEqScnSet {
 public:
  using Listener = void (*)(void* context, uint32_t code, int32_t a, int32_t b, int32_t c,
                            int32_t d);

  // LFO fields, numbered as in the editor and the undo merge key.
  enum class LfoField : uint8_t {
    kDelay = 1,
    kTransition = 2,
    kDepth = 3,
    kFrequency = 4,
    kPhase = 5,
    kSymmetry = 6,
    kForm = 7,
    kWhole = 8
  };

  // `owner` is the worker whose lock guards the lists. `settings` (the
  // application's, usually) may override the step-in times of new steps;
  // without it new steps take the process-wide defaults.
  CEqScnSet(LAsyncHost& owner, CEqCtlChannelMap map, const CAppSettings* settings = nullptr);
  CEqScnSet(CEqWorkLock& lock, CEqCtlChannelMap map, const CAppSettings* settings = nullptr);
  ~CEqScnSet();
  CEqScnSet(const CEqScnSet&) = delete;
  CEqScnSet& operator=(const CEqScnSet&) = delete;

  // The number naming this set while it lives (undo entries keep it); null
  // once it is gone.
  uint64_t Id() const noexcept { return m_id; }
  static CEqScnSet* FromId(uint64_t id);

  const CEqCtlChannelMap& ChannelMap() const noexcept { return m_map; }
  size_t ControlCount() const noexcept { return m_map.Count(); }
  uint32_t Footprint() const noexcept { return m_map.HighestChannel(); }
  const CAppSettings* Settings() const noexcept { return m_settings; }

  bool Modified() const noexcept { return m_modified; }
  void SetModified(bool modified) noexcept { m_modified = modified; }
  bool Common() const noexcept { return m_common; }
  void SetCommon(bool common);

  // Deletes the effects, the scenes and the instruments (each last first),
  // without undo, and clears the modified flag.
  void Clear();

  void AddListener(void* context, Listener listener);
  void RemoveListener(void* context, Listener listener);
  void Notify(uint32_t code, int32_t a = 0, int32_t b = 0, int32_t c = 0, int32_t d = 0);

  // The action name of undo entry `index` (the EQSCNSET list).
  LStr ActionName(uint32_t index) const;

  // ---- Instruments
  size_t InstrumentCount() const noexcept { return m_instruments.size(); }
  const CEqInstrument* Instrument(size_t index) const noexcept {
    return index < m_instruments.size() ? m_instruments[index].get() : nullptr;
  }
  // Appends an instrument at `base` with an empty name; every scene gets a
  // unit for it: a copy of unit `copy_from` when that is one, else default
  // tracks. Result: the new index, or -1 when it could not be made.
  int32_t AddInstrument(LHandler* undo, int32_t copy_from, uint16_t base);
  // Removes the instrument, its unit in every scene, and its index from every
  // effect's instrument list (higher indices move down).
  void DeleteInstrument(LHandler* undo, size_t index);
  void SetInstrumentAddress(LHandler* undo, size_t index, uint16_t base);
  void SetInstrumentName(LHandler* undo, size_t index, std::string_view name);
  // Orders the instruments by base address (stable selection sort); nothing
  // is recorded when they already are.
  void SortInstruments(LHandler* undo);
  // New position i receives old instrument order[i]; every scene's units
  // follow. `order` must be a permutation of the instrument indices.
  void ApplyOrder(LHandler* undo, std::span<const uint16_t> order);
  // The base address proposed for a new instrument.
  uint16_t FindFreeAddress() const;

  // ---- Scenes
  size_t SceneCount() const noexcept { return m_scenes.size(); }
  CEqScene* Scene(size_t index) noexcept {
    return index < m_scenes.size() ? m_scenes[index].get() : nullptr;
  }
  const CEqScene* Scene(size_t index) const noexcept {
    return index < m_scenes.size() ? m_scenes[index].get() : nullptr;
  }
  // A scene that fits the set (one unit of default tracks per instrument,
  // default values per effect), not yet in it; null when it cannot be made.
  std::unique_ptr<CEqScene> NewScene() const;
  // Result: the position used (at most the count), or -1 for a null scene.
  int32_t InsertScene(LHandler* undo, size_t index, std::unique_ptr<CEqScene> scene);
  void DeleteScene(LHandler* undo, size_t index);
  // Copies name, loop flag, mark and every unit's tracks of `source` into
  // `target` (fresh from NewScene); no lock, undo or notification.
  static bool CopyScene(CEqScene& target, size_t control_count, const CEqScene& source);
  void SetSceneName(LHandler* undo, size_t scene, std::string_view name);
  void SetSceneLoop(LHandler* undo, size_t scene, bool loop);
  void SetSceneMark(LHandler* undo, size_t scene, uint32_t mark);

  // ---- Steps (scene s, unit u, control k, step i)
  // A new step's values: level 0, the step-in delay and fade.
  CEqStepValue NewStepValue() const;
  // Result: the new step's index, or -1.
  int32_t AddStep(LHandler* undo, size_t s, size_t u, size_t k);
  bool DuplicateStep(LHandler* undo, size_t s, size_t u, size_t k, size_t i);
  void DeleteStep(LHandler* undo, size_t s, size_t u, size_t k, size_t i);
  // Replaces step i, or appends when i is at or past the end; `used`
  // receives the index written. False when nothing was written.
  bool SetStep(LHandler* undo, size_t s, size_t u, size_t k, size_t i, const CEqStepValue& value,
               size_t* used = nullptr);
  void SetStepDelay(LHandler* undo, size_t s, size_t u, size_t k, size_t i, double seconds);
  void SetStepFade(LHandler* undo, size_t s, size_t u, size_t k, size_t i, double seconds);
  void SetStepLevel(LHandler* undo, size_t s, size_t u, size_t k, size_t i, uint16_t level);
  void SetStepValue(LHandler* undo, size_t s, size_t u, size_t k, size_t i,
                    const CEqStepValue& value);
  CEqStep* GetStep(size_t s, size_t u, size_t k, size_t i);
  CEqLfo* GetLfo(size_t s, size_t u, size_t k);
  // The unit's tracks (the control only checked against the map).
  CEqUnit* GetUnit(size_t s, size_t u, size_t k);

  // ---- LFOs (clamped as their fields allow; SetLfo stores as given)
  void SetLfoDelay(LHandler* undo, size_t s, size_t u, size_t k, float seconds);
  void SetLfoTransition(LHandler* undo, size_t s, size_t u, size_t k, float seconds);
  void SetLfoDepth(LHandler* undo, size_t s, size_t u, size_t k, int32_t percent);
  void SetLfoFrequency(LHandler* undo, size_t s, size_t u, size_t k, float hertz);
  void SetLfoPhase(LHandler* undo, size_t s, size_t u, size_t k, int32_t degrees);
  void SetLfoSymmetry(LHandler* undo, size_t s, size_t u, size_t k, int32_t percent);
  void SetLfoForm(LHandler* undo, size_t s, size_t u, size_t k, int32_t form);
  void SetLfo(LHandler* undo, size_t s, size_t u, size_t k, const CEqLfoValue& value);

  // ---- Effects
  size_t EffectCount() const noexcept { return m_effects.size(); }
  CEqEffect* Effect(size_t index) noexcept;
  const CEqEffect* Effect(size_t index) const noexcept;
  int32_t CurrentEffect() const noexcept {
    return m_current_effect.load(std::memory_order_relaxed);
  }
  // Result: the position used, or -1 (the effect is then freed).
  int32_t InsertEffect(LHandler* undo, size_t index, std::unique_ptr<CEqEffect> effect);
  void DeleteEffect(LHandler* undo, size_t index);
  void MoveEffect(LHandler* undo, size_t from, size_t to);
  void SetEffectActive(LHandler* undo, size_t index, bool active);
  void SetEffectValue(LHandler* undo, size_t scene, size_t effect, size_t value_index, float value);
  void SetEffectInstruments(LHandler* undo, size_t effect, std::span<const uint16_t> instruments);
  void SetCurrentEffect(int32_t index);

  // ---- Clipboard forms
  // 'EFXP' (the values as an 'ESXT' form) and 'EFXI' (the effect's name).
  bool CopyEffectValues(SSLinkList& items, size_t scene, size_t effect) const;
  // Only onto an effect of the copied name; true when values were read.
  bool PasteEffectValues(LHandler* undo, const SSLinkList& items, size_t scene, size_t effect);
  // 'EFXL' (an 'ELFO' form per unit) and 'EINS' (the unit, u16 host order).
  bool CopyLfos(SSLinkList& items, size_t scene, size_t control,
                std::span<const size_t> units) const;
  // Each copied LFO lands at its unit - the first copied unit + first_unit.
  // Result: the units written.
  std::vector<size_t> PasteLfos(LHandler* undo, const SSLinkList& items, size_t scene,
                                size_t first_unit, size_t control);

 private:
  struct EditKey {
    const LHandler* target = nullptr;
    uint32_t a = 0, b = 0;
    uint16_t c = 0, d = 0;
    int8_t field = 0;
    bool operator==(const EditKey&) const = default;
  };
  class Command;
  friend class Command;
  static void RestoreCommand(uint64_t context, CUndoStrm& stream, bool redo);
  static uint32_t CommandRestore();
  void Register();

  void Lock();
  void Unlock();
  // Whether an entry keyed so merges with the last one; stores the key.
  bool MergesWith(const EditKey& key);
  void ForgetEditKey() noexcept { m_last_key.reset(); }
  void Post(LHandler* undo, uint32_t action, std::span<const uint8_t> before,
            std::span<const uint8_t> after, const EditKey* key);
  void UpdateConflicts();
  void Touch() noexcept;  // modified, when there are scenes
  std::unique_ptr<CEqUnit> DefaultUnit() const;
  std::unique_ptr<CEqValueList> DefaultValues(const CEqEffect& effect) const;
  CEqParamTrack* TrackAt(size_t s, size_t u, size_t k);
  bool InsertInstrumentAt(size_t index, uint16_t base, std::string_view name,
                          std::vector<std::unique_ptr<CEqUnit>> units);
  void RemoveInstrument(size_t index);
  void WriteStep(LHandler* undo, size_t s, size_t u, size_t k, size_t i, const CEqStepValue& value,
                 bool merged);
  void StoreLfo(LHandler* undo, size_t s, size_t u, size_t k, LfoField field,
                const CEqLfoValue& value);
  void InsertStepAt(size_t s, size_t u, size_t k, size_t i, const CEqStepValue& value);
  void RestoreEffect(eq_undo::Unpack& in);
  void SceneFieldsChanged(LHandler* undo, size_t scene, uint32_t action, int8_t field,
                          const LStr& old_name, bool old_loop, uint32_t old_mark);

  std::unique_ptr<CEqWorkLock> m_own_lock;
  CEqWorkLock* m_lock;
  const CEqCtlChannelMap m_map;
  const CAppSettings* m_settings;
  uint64_t m_id = 0;
  LStrListResRef m_names;
  bool m_modified = false;
  std::vector<std::unique_ptr<CEqEffect>> m_effects;
  std::atomic<int32_t> m_current_effect{-1};  // -1: none
  bool m_common = false;
  std::vector<std::unique_ptr<CEqInstrument>> m_instruments;
  std::vector<std::unique_ptr<CEqScene>> m_scenes;
  std::vector<std::pair<void*, Listener>> m_listeners;
  std::optional<EditKey> m_last_key;
};
