// The timing engine of the console's automatic crossfade. It touches no
// levels: every 23 ms it advances its ramps (a global up ramp for rising
// slots, a global down ramp for falling ones, a wait ramp, and per-channel up
// and down ramps of the target scene) and publishes, for each of the 512
// slots, how far a rising and a falling slot have travelled (0..1). The
// console's output computation mixes its banks with these factors.
// A ramp waits out its delay, then moves linearly from where it stood to 1.0
// at the end of its fade. Changing a time while its phase runs rescales the
// rest of that phase, so the fraction done is kept. Ticks are the host's
// 32-bit milliseconds, compared by signed difference.
// The engine sends "CPlomCrossFader_ChangeA" to its parent after every tick
// and when it stops or pauses.
// Threads: ticks run on the host's thread under the work lock; every public
// call takes that lock itself (StopUnlocked and Tick expect it held).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/runtime/message.h"
#include "foundation/threads/async.h"

class CCslState;
class LRec;

QV_EVENT(CPlomCrossFader_ChangeA);

// One timed ramp.
struct FadeSegment {
  enum State : uint32_t { kIdle = 0, kDelay = 1, kFading = 2 };

  uint32_t state = kIdle;
  uint32_t delay_ms = 0;
  uint32_t fade_ms = 1000;
  uint32_t last_tick = 0;  // of the last advance, or of the phase start
  uint32_t end_tick = 0;   // where the current phase ends
  float value = 1.0f;      // 0..1

  // Restarts the ramp at `now` in its delay phase, at 0.
  void Begin(uint32_t now) noexcept;
  void Advance(uint32_t now) noexcept;
  // Milliseconds until the ramp ends (delay and fade), 0 when idle.
  uint32_t TimeLeftMs() const noexcept;
  // Seconds left of the delay (only while in it) and of the fade (the whole
  // fade while still in the delay).
  float DelayLeft() const noexcept;
  float FadeLeft() const noexcept;
  // Moves every tick of the ramp `ms` later (a pause).
  void Shift(uint32_t now) noexcept;
  void SetDelay(uint32_t ms) noexcept;
  void SetFade(uint32_t ms) noexcept;
};

struct ChannelFadeTimes {
  uint32_t channel = 0;  // 0..511
  FadeSegment up;
  FadeSegment down;
};

// How far a slot has moved from the source level to the target level.
struct SFadeFactors {
  float up = 0.0f;    // taken when the target level is higher
  float down = 0.0f;  // otherwise
};

class CPlomCrossFader final : public LHandler {
 public:
  static constexpr uint32_t kTickMs = 23;
  static constexpr uint32_t kChannels = 512;

  CPlomCrossFader(LHandler* parent, LAsyncHost* host);
  ~CPlomCrossFader() override;

  // Every ramp restarts from 0 in its delay; the overall progress starts at
  // `start_progress` (0..1).
  void Start(float start_progress);
  void Stop();
  // Stop with the lock held: every ramp goes idle where it stands.
  void StopUnlocked();
  void Pause();
  // Continues a paused fade with every remaining time intact.
  void Resume();

  // True when every ramp is in state `state`.
  bool AllInState(uint32_t state) const;
  bool IsIdle() const { return AllInState(FadeSegment::kIdle); }
  bool IsRunning() const;
  // Not idle and not running.
  bool IsPaused() const;

  // Seconds; negative times count as 0.
  void SetUpDelay(float seconds);
  void SetUpFade(float seconds);
  void SetDownDelay(float seconds);
  void SetDownFade(float seconds);
  void SetWaitTime(float seconds);

  float GetUpDelayLeft() const;
  float GetUpFadeLeft() const;
  float GetDownDelayLeft() const;
  float GetDownFadeLeft() const;
  float GetWaitLeft() const;

  // Per-channel times from a scene record's per-channel time list (none:
  // no channel has its own times). With `down_from_up` the falling ramps
  // take the up times.
  void LoadChannelTimes(const LRec* scene, bool down_from_up);
  // Creates or updates one channel's times from a per-channel time record.
  void SetChannelTimes(const LRec* times, bool down_from_up);
  // The remaining times of each channel into the state's run-time arrays.
  void WriteChannelTimesLeft(CCslState& state) const;

  // Overall progress 0..1 and the published factors: read under the lock.
  float Progress() const noexcept { return m_progress; }
  std::span<const SFadeFactors, kChannels> Factors() const noexcept { return m_factors; }
  size_t ChannelTimesCount() const noexcept { return m_channels.size(); }

  // One tick at the host's current time (lock held).
  void Tick();

  LMessage Handle(const LMessage& in) override;

 private:
  template <typename Fn>
  void ForEachSegment(Fn&& fn);
  void SendChange();

  LAsyncHost* const m_host;
  LAsyncTimer m_timer;
  uint32_t m_now_tick = 0;
  bool m_running = false;
  float m_progress = 0.0f;
  FadeSegment m_up;
  FadeSegment m_down;
  FadeSegment m_wait;
  std::vector<ChannelFadeTimes> m_channels;  // ascending by channel, one entry each
  std::array<SFadeFactors, kChannels> m_factors{};
};

// Seconds as whole milliseconds: max(0, s) x 1000, halves away from zero.
uint32_t FadeMs(float seconds) noexcept;
