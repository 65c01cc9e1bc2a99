// The console's output computation: every turn of its driver it turns the
// latched input frame, in place, into the output frame. Input slots may drive
// the master, both crossfaders, an automatic trigger (go on a rising edge,
// and on a falling one when asked) and the scene mix (each cached scene at
// the level of one input slot, merged highest-takes-precedence). The banks
// are mixed by the running timed fade, else by the manual crossfader
// positions, scaled by the master as its type says (1: the console levels,
// 2: the whole output) and combined with the input by each channel's mode.
// The engine side tells the main thread what changed through change flags
// and the console's engine notifier, never by calling it.
// Non-widget: the console window owns one, hands ComputeOutput to its
// driver and makes it the crossfader's parent, so that the positions follow
// a timed fade; "CPlomCrossFader_ChangeA" then goes on to the window. The
// crossfader, its child, is destroyed before it.
// Threads: ComputeOutput and the crossfader's message run on the worker
// under the engine lock; every setter takes that lock; TakeChangeFlags may
// be called from any thread. The channel count, scene display and single
// view are mirrored from the state record under the lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/dmx/dmx_frame.h"
#include "foundation/runtime/message.h"
#include "foundation/threads/async.h"

class CCslSceneLevelCache;
class CCslState;
class CCslXfadeBanks;
class CPlomCrossFader;
class LAsyncEvent;
struct LRecChange;

// Input slots (1..512) that drive the console; 0 is none.
struct SCslInputSlots {
  uint16_t master = 0;        // "slchmaster"
  uint16_t main_xfade = 0;    // "slchmainx"
  uint16_t sub_xfade = 0;     // "slchsubx"
  uint16_t auto_trigger = 0;  // "slchauto"
  uint16_t scene_mix = 1;     // "slchscnmix": the slot of the first scene
};

enum class MasterType : uint8_t {
  kNone = 0,
  kLevels = 1,  // the master scales the console levels
  kOutput = 2,  // the master scales the whole output
};

class CCslOutput final : public LHandler {
 public:
  static constexpr uint32_t kUnity = 256;
  // Change flags.
  static constexpr uint16_t kPositionsChanged = 1;
  static constexpr uint16_t kBothZeroByInput = 2;
  static constexpr uint16_t kBothZero = 4;
  static constexpr uint16_t kBothFullByInput = 8;
  static constexpr uint16_t kBothFull = 16;
  static constexpr uint16_t kFromInput = 32;
  static constexpr uint16_t kPositionAChanged = 64;
  static constexpr uint16_t kAutoWentHigh = 128;  // the window runs go
  static constexpr uint16_t kAutoWentLow = 256;   // go only with the automatic toggle on

  // `notifier` (may be null) is posted whenever the main thread has
  // something to show.
  CCslOutput(LHandler* parent, LAsyncHost* host, CCslState& state, CCslXfadeBanks& banks, CPlomCrossFader& fader,
             CCslSceneLevelCache& cache, LAsyncEvent* notifier);
  ~CCslOutput() override;
  CCslOutput(const CCslOutput&) = delete;
  CCslOutput& operator=(const CCslOutput&) = delete;

  // The driver's output callback (context: this object).
  static void Compute(void* context, CDmxFrame& frame);
  void ComputeOutput(CDmxFrame& frame);

  // Crossfader positions 0..256 (256 = bank 0 in full).
  void SetXfadePositions(uint32_t a, uint32_t b, bool from_input);
  uint32_t PositionA() const;
  uint32_t PositionB() const;

  // A timed crossfade towards bank n (0 or 1) with the levels of `frame`
  // (none: fader group n). The fade starts from the levels being output and
  // from the progress the manual positions stand at; the caller has set the
  // crossfader's times.
  void StartCrossfade(uint32_t n, const CDmxFrame* frame);

  // Main-thread settings (each takes the engine lock).
  void SetMaster(uint32_t level);
  uint32_t Master() const;
  void SetMasterType(MasterType type);
  void SetInputSlots(const SCslInputSlots& slots);
  SCslInputSlots InputSlots() const;
  void SetDualXfade(bool dual);
  void SetSceneMix(bool on);
  bool SceneMix() const;
  void SetInputWatch(bool on);
  void SetAutoToggle(bool on);
  bool AutoToggle() const;

  // The flags raised since the last call, cleared.
  uint16_t TakeChangeFlags() noexcept { return m_change_flags.exchange(0, std::memory_order_acq_rel); }
  // The input frame the notifier was last posted for (under the lock).
  const CDmxFrame& InputShown() const noexcept { return m_input_shown; }

  LMessage Handle(const LMessage& in) override;

 private:
  static void OnStateChange(void* context, LRecChange& change);
  void ReadStateMirrors();
  void Notify();
  void RaiseFlags(uint16_t flags);
  uint32_t XfadeFromInput(const CDmxFrame& frame, uint16_t slot, uint32_t position, uint8_t& last_seen);
  void AutoTrigger(const CDmxFrame& frame);
  // The scene mix into `mix`; false when there is none (off, or every
  // scene at 0).
  bool SceneMix(const CDmxFrame& frame, uint8_t* mix) const;
  void FollowFade();

  LAsyncHost* const m_host;
  CCslState& m_state;
  CCslXfadeBanks& m_banks;
  CPlomCrossFader& m_fader;
  CCslSceneLevelCache& m_cache;
  LAsyncEvent* const m_notifier;

  // Controller state, under the engine lock.
  bool m_input_watch = false;
  uint32_t m_position_a = kUnity;
  uint32_t m_position_b = kUnity;
  uint32_t m_master = kUnity;
  SCslInputSlots m_slots;
  uint8_t m_last_master_byte = 0;
  uint8_t m_last_main_byte = 0;
  uint8_t m_last_sub_byte = 0;
  MasterType m_master_type = MasterType::kNone;
  uint8_t m_auto_state = 0;  // 0 unknown, 1 low, 2 high
  bool m_auto_toggle = false;
  bool m_dual_xfade = false;
  bool m_scene_mix = false;
  uint32_t m_fade_target = 0;  // the bank the running fade moves towards
  // Mirrors of the state record.
  uint32_t m_channel_count = 512;
  bool m_scene_display = false;
  bool m_single_view = false;

  std::atomic<uint16_t> m_change_flags{0};
  CDmxFrame m_input_shown;
};
