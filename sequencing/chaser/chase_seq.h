// The chase sequencer: turns a chase set into DMX levels. It keeps one
// running state per chase (current and previous step, bounce direction,
// position in the step, the chase's own fade level), advances the steps by the
// host's clock, cross-fades from one step to the next over the first `fade`
// percent of each step, fades a newly selected chase in over its fade-in and
// the others out over the new chase's fade-out, and merges every sounding
// chase into the output by the highest level per slot.
// Chase mix mode (a negative current chase) plays every chase at once, each
// scaled by the level of one input slot (slot i + 1 for chase i), so an
// upstream console drives the chases like sub-faders.
// A step is 1000 position units; a speed of 1 is one step per second. An
// advance takes floor(pos / 1000) steps at once and keeps the rest; speeds
// that are not finite, below 0 or above kMaxStepRate are clamped at use, and
// the step changes of one advance are cut to at most two rounds of the order,
// with the same end state, so a long stall or an absurd rate never holds the
// engine lock for long.
// A watchdog timer advances the steps every 100 ms while no frames are made
// (module bypassed), so fades and the step display still move.
// Threads: Generate, the timer and the set's notices run on the worker or
// under the engine lock; SelectChase, SetStep, SetFixedRate and
// SetRelativeRate take the engine lock; CurrentStep, Current and IsHeld may
// be read on the main thread without it. Step changes reach the parent as
// "CPlomChaseSeq_Step" on the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "foundation/random.h"
#include "foundation/runtime/message.h"
#include "foundation/threads/async.h"
#include "foundation/threads/async_event.h"

class CChaseSet;
class CDmxFrame;

QV_EVENT(CPlomChaseSeq_Step);

class CPlomChaseSeq final : public LHandler {
 public:
  // `current` when no chase is selected (past any chase, not negative).
  static constexpr int32_t kNoChase = 0x7FFFFFFF;
  // The `current` the window uses for chase mix mode (any negative value is).
  static constexpr int32_t kChaseMix = -1;
  static constexpr uint32_t kWatchdogMs = 100;
  // Fastest stepping honoured, in steps per second: one step per millisecond
  // is already far beyond what a frame every 23 ms can show.
  static constexpr float kMaxStepRate = 1000.0f;

  // Registers with the set; `seed` seeds the random order (tests fix it).
  CPlomChaseSeq(LHandler* parent, LAsyncHost* host, CChaseSet& set);
  CPlomChaseSeq(LHandler* parent, LAsyncHost* host, CChaseSet& set, uint32_t seed);
  ~CPlomChaseSeq() override;
  CPlomChaseSeq(const CPlomChaseSeq&) = delete;
  CPlomChaseSeq& operator=(const CPlomChaseSeq&) = delete;

  // Worker, under the engine lock: advances, then fills slots 1-512 of
  // `frame` (which holds the input) and sets its length to 513; the start
  // code stays. `mix_input` merges the input slots into the output.
  void Generate(CDmxFrame& frame, bool mix_input);

  // Main thread (each takes the engine lock). Select a chase (kNoChase for
  // none, negative for chase mix mode) and restart it; `restart` names the
  // chase to restart when the selection is unchanged or negative.
  void SelectChase(int32_t current, int32_t restart);
  // Holds `chase` on `step` (clamped at the next advance) at full level
  // until another chase is selected.
  void SetStep(int32_t chase, uint32_t step);
  // Steps per second whatever the chases' own rates.
  void SetFixedRate(float rate);
  // A factor on each chase's own rate.
  void SetRelativeRate(float factor);

  // Main thread, without the lock.
  // The chase's current step, or -1 past the running states.
  int32_t CurrentStep(uint32_t chase) const noexcept;
  int32_t Current() const noexcept { return m_current.load(std::memory_order_relaxed); }
  bool IsHeld() const noexcept { return m_held.load(std::memory_order_relaxed); }

  LMessage Handle(const LMessage& in) override;

 private:
  struct SRunState {
    std::atomic<uint32_t> cur{0};  // read by the main thread without the lock
    uint32_t prev = 0;
    int32_t dir = 1;
    float pos = 0.0f;    // 0 up to 1000 within the current step
    float level = 0.0f;  // the chase's own fade level, 0 to 1
  };

  static void OnChaseSetChanged(void* context, uint32_t kind, uint32_t index);
  void Advance();
  // Moves the state by `steps` steps of the chase's order; true when the
  // current step changed.
  bool TakeSteps(SRunState& state, uint32_t order, uint32_t step_count, uint64_t steps);
  void RestartChase(uint32_t index);
  void RenderChase(uint32_t index, std::span<uint8_t, 512> row) const;

  LAsyncHost* const m_host;
  CChaseSet& m_set;
  LAsyncEvent m_step_event;
  LAsyncTimer m_watchdog;
  LRandom m_random;
  uint32_t m_last_time = 0;
  std::atomic<int32_t> m_current{kNoChase};
  std::atomic<bool> m_held{false};
  float m_rate = 1.0f;  // under the engine lock
  bool m_fixed_rate = false;
  // One per chase of the set, in its order; changed only under the lock by
  // the set's notices (main thread).
  std::vector<std::unique_ptr<SRunState>> m_states;
};
