// Plays the current scene of an equipment scene set onto the equipment
// driver's frames. One entry per (unit, control) walks the track's envelope
// steps in time (wait the step's delay, then fade in 1/1024 steps from the
// value found in the frame to the step's level; the next step's delay counts
// from the due end of the fade) and carries the track's LFO oscillator, whose
// offset is added afresh to the step levels every turn.
// A control's value is big-endian over its channels: slot = the instrument's
// start address - 1 + the entry's channel, then every lsb-stride slots. A
// unit whose instrument no longer exists is never read or written (the worker
// may tick between an instrument's removal and the runner hearing of it).
// Every entry sits in exactly one of four intrusive lists: reset (a value to
// write once), waiting (sorted by due time, stable for equal times), fading,
// idle. The per-turn path allocates nothing.
// Threads: Tick and ApplyLfo run on the worker inside the driver's turn,
// under the work lock. Every other call is the main thread's and takes the
// work lock itself; the change listeners are called on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "equipment/playback/eq_lfo_osc.h"
#include "foundation/runtime/message.h"
#include "foundation/threads/async_event.h"

class CDmxFrame;
class CEqScnSet;
class LAsyncHost;

class CEqFxRunner final : public LHandler {
 public:
  // Told on the main thread when step positions may have changed.
  using ChangeListener = void (*)(void* context);

  // `host` is the worker whose lock guards the scene set's lists and whose
  // clock times the steps. The driver registers Tick as its frame listener
  // and ApplyLfo as its first effect listener, and stops calling them before
  // the runner goes.
  CEqFxRunner(LHandler* parent, LAsyncHost& host, CEqScnSet& set);
  ~CEqFxRunner() override;
  CEqFxRunner(const CEqFxRunner&) = delete;
  CEqFxRunner& operator=(const CEqFxRunner&) = delete;

  // ---- Worker, under the work lock
  // Writes reset values, starts due steps, advances fades, loops the scene.
  // True when it wrote a level into `frame` (the generated frame, which keeps
  // the envelope levels from turn to turn).
  bool Tick(CDmxFrame& frame);
  // Advances every oscillator; while the LFOs are enabled, adds each non-zero
  // offset to its control in `frame` (the turn's copy): o / 64 on a
  // one-channel control (0..255), o × 4 on a wider one (0..65535).
  void ApplyLfo(CDmxFrame& frame);

  // ---- Main thread (each takes the work lock)
  // Stops every envelope, restarts the LFOs from the scene's records and
  // starts every track's step 0. -1 (or a scene that does not exist) stops
  // the envelopes; the oscillators keep running.
  void StartScene(int32_t scene);
  int32_t CurrentScene() const;
  // Every envelope stops where it is (the entries go idle).
  void ResetAll();
  // Restarts the oscillators of the idle entries from the current scene.
  void RestartLfos();
  // The next turn writes `value` into the control once; its envelope stops.
  void SetValue(size_t unit, size_t control, uint32_t value);

  void SetLfoEnabled(bool enabled);
  bool LfoEnabled() const;
  // The running oscillator of (unit, control), heard at once; no-ops when
  // there is no such entry.
  void SetOscDepth(size_t unit, size_t control, float percent);
  void SetOscRate(size_t unit, size_t control, float hertz);
  void SetOscPhase(size_t unit, size_t control, float degrees);
  void SetOscSymmetry(size_t unit, size_t control, float percent);
  void SetOscForm(size_t unit, size_t control, uint16_t form);
  // Whole degrees, truncated; 0 when there is no such entry.
  int32_t OscPhase(size_t unit, size_t control) const;

  // positions[u] = the step index of (u, control) for every unit below the
  // instrument count and the span's size; -1 where no step has run or a
  // value was set.
  void StepPositions(size_t control, std::span<int32_t> positions) const;

  // Called in registration order when the change event arrives.
  void AddChangeListener(void* context, ChangeListener listener);
  void RemoveChangeListener(void* context, ChangeListener listener);

  LMessage Handle(const LMessage& in) override;

 private:
  enum class ListId : uint8_t { kReset, kWaiting, kFading, kIdle };
  struct Entry {
    Entry* prev = nullptr;
    Entry* next = nullptr;
    ListId list = ListId::kIdle;
    uint32_t due = 0;        // when the current step is due
    CEqLfoOsc osc;
    int32_t step = -1;       // -1: no step running
    uint32_t start = 0;      // the fade's start value, or the value to write once
    uint16_t unit = 0;
    uint16_t control = 0;
  };
  struct List {
    Entry* head = nullptr;
    Entry* tail = nullptr;
  };

  static void SceneSetChanged(void* context, uint32_t code, int32_t a, int32_t b, int32_t c,
                              int32_t d);
  List& ListOf(ListId id) noexcept { return m_lists[static_cast<size_t>(id)]; }
  void Unlink(Entry& entry) noexcept;
  void Append(ListId id, Entry& entry) noexcept;
  void InsertWaiting(Entry& entry) noexcept;
  void MoveAllToIdle(ListId from) noexcept;
  Entry* Find(size_t unit, size_t control) const noexcept;
  void MatchInstruments();
  void ResetAllLocked() noexcept;
  void RestartLfosLocked(uint32_t now) noexcept;
  void StartStepsLocked(uint32_t now);

  // The control's slot index in the frame, or 0 when its instrument is gone.
  uint32_t FirstSlot(const Entry& entry) const noexcept;
  bool ReadValue(const CDmxFrame& frame, const Entry& entry, uint32_t& value) const noexcept;
  void WriteValue(CDmxFrame& frame, const Entry& entry, uint32_t value) const noexcept;

  LAsyncHost& m_host;
  CEqScnSet& m_set;
  LAsyncEvent m_event;
  int32_t m_scene = -1;
  bool m_lfo_enabled = false;
  size_t m_controls;                            // the channel map's entries
  std::vector<std::unique_ptr<Entry>> m_entries;  // unit × controls + control
  List m_lists[4];
  std::vector<std::pair<void*, ChangeListener>> m_listeners;
};
