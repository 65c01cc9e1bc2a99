// The effect engine of an equipment scene set: one script holder (CEqDef) per
// effect of the set, in the set's effect order, run on every DMX frame of the
// equipment driver after the effect runner's LFO offsets.
// Each effect's "controls" words map to channel-map entries of the fixture:
// PAN and TILT the profile's Pan and Tilt, DIMMER its Dimmer (else
// Intensity) or, when that has no mapped channel, the colour controls as
// COLORCOMPO (Red, Green, Blue, Cyan, Magenta, Yellow, those present); any
// other word, or a control whose channel is not in the map, a control the
// script sees but that never touches the frame.
// Per frame (Compute): every holder hears DELTA, whether its effect runs or
// not. An effect runs while the engine is enabled and it is the set's current
// effect, or there is no current effect and its active flag is set. For each
// instrument of a running effect, in list order, IN takes the controls'
// levels (1 slot / 255, 2 slots / 65535) as the frame held them before this
// effect, CALC runs, and OUT (a NaN or infinity read as 0, then clamped to
// 0 ... 1) is written over the same slots; the next effect reads this one's
// result. An instrument index the set no longer has, or a refused CALC,
// writes nothing, and no value reaches a slot outside 1 ... 512.
// Scene start and parameter change hand each effect its value list of that
// scene (PARAM), then START or UPDATE; an effect without parameters is
// started too, with an empty PARAM.
// Threads: Compute on the worker inside the driver's turn, which holds the
// engine lock. Everything else on the main thread; the holders' list changes
// and every call into a holder from there happen under the engine lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/dmx/dmx_frame.h"
#include "equipment/playback/eq_def.h"

class CEqEffect;
class CEqProfile;
class CEqScnSet;
class LAsyncHost;

class CEqFxEngine {
 public:
  // `host` is the worker whose lock guards the holders and whose clock the
  // scripts' time follows; `set` and `profile` outlive the engine. Listens
  // to the set's effect insertions and removals and builds a holder for
  // each effect the set already has. Disabled at construction.
  CEqFxEngine(LAsyncHost& host, CEqScnSet& set, const CEqProfile& profile);
  ~CEqFxEngine();
  CEqFxEngine(const CEqFxEngine&) = delete;
  CEqFxEngine& operator=(const CEqFxEngine&) = delete;

  // The window's "use effects" switch; any thread.
  bool Enabled() const noexcept { return m_enabled.load(std::memory_order_relaxed); }
  void SetEnabled(bool enabled) noexcept { m_enabled.store(enabled, std::memory_order_relaxed); }

  // A scene starts: every effect gets DELTA, PARAM with its values in that
  // scene, then START. Nothing when the scene does not exist.
  void StartScene(size_t scene);
  // The user changed a value of `effect` in `scene`: DELTA, PARAM, UPDATE.
  void ParamsChanged(size_t scene, size_t effect);
  // Drops every holder and builds one per effect of the set again (after the
  // set was cleared or loaded without notifications).
  void Rebuild();

  // One frame of the driver's effect pass, in place.
  void Compute(CDmxFrame& frame);
  // Compute as an effect listener of the driver: `context` is the engine.
  // Take it off the driver before the engine goes.
  static void ComputeListener(void* context, CDmxFrame& frame);

  // The holder of effect `index`, or null. The engine lock keeps it alive.
  CEqDef* Def(size_t index) noexcept;
  size_t DefCount() const noexcept { return m_holders.size(); }

 private:
  struct Holder {
    std::unique_ptr<CEqDef> def;
    const CEqEffect* effect = nullptr;  // the effect it was built for
  };

  static void Heard(void* context, uint32_t code, int32_t a, int32_t b, int32_t c, int32_t d);
  Holder Build(const CEqEffect& effect) const;
  void AddControls(CEqDef& def, const CEqEffect& effect) const;
  // PARAM with the values of `effect` in `scene`, then START or UPDATE, under
  // the lock.
  void Begin(size_t scene, size_t effect, bool start);
  void RunEffect(CEqDef& def, const CEqEffect& effect, CDmxFrame& frame);

  LAsyncHost& m_host;
  CEqScnSet& m_set;
  const CEqProfile& m_profile;
  std::atomic<bool> m_enabled{false};
  std::vector<Holder> m_holders;  // worker's: changed under the lock
  CDmxFrame m_work;               // the frame an effect writes into
};
