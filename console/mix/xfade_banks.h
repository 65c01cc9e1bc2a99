// The console's two level banks (the crossfader's A and B sides) and how they
// become the output frame. Each turn the banks are crossfaded per channel,
// either by a running timed fade (each channel by its rising or falling
// factor) or by the two manual crossfader positions; the result is scaled by
// the level master, raised to the scene mix, and combined with the channel's
// input slot by its mode:
//   Mix max(L, I), Exc L, Att (I x L + 127) / 255, Thru I (no output master),
//   Add min(I + L, 255); any other mode mixes as Mix.
// The output master then scales every slot but Thru ones. Slots past the
// channel count keep their input; the frame is always 513 long, the start
// code untouched.
// Fader levels and channel modes of the console state reach the banks through
// the state's change notices: a level of fader group 0 or 1 at once, a mode
// once the state's mode of all channels is 5 or more.
// Threads: the Mix calls run on the worker under the engine host's work lock;
// every main-thread write (SetBank, Refresh, SetActiveBank, the state
// listener) takes that lock, so a render never sees a bank half switched.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "console/mix/cross_fader.h"
#include "engine/dmx/dmx_frame.h"
#include "foundation/threads/async.h"

class CCslState;
struct LRecChange;

class CCslXfadeBanks {
 public:
  static constexpr uint32_t kChannels = 512;
  static constexpr uint32_t kUnity = 256;  // a master or position that leaves levels unchanged
  using Bank = std::array<uint8_t, kChannels>;

  // Loads the modes and listens to `owner`; the banks start at 0 and the
  // active bank at 1 until SetBank or Refresh.
  CCslXfadeBanks(LAsyncHost* host, CCslState* owner);
  ~CCslXfadeBanks();
  CCslXfadeBanks(const CCslXfadeBanks&) = delete;
  CCslXfadeBanks& operator=(const CCslXfadeBanks&) = delete;

  // Main thread (each takes the engine lock).
  // A fade towards bank n begins: the levels last rendered become the other
  // bank, and bank n takes slots 1..512 of `frame` (zeros past its length),
  // or fader group n without a frame.
  void SetBank(uint32_t n, const CDmxFrame* frame);
  // Both banks from their fader groups.
  void Refresh();
  void LoadModes();
  void SetActiveBank(uint32_t n);

  // Worker, engine lock held. `mix` is the scene-mix buffer or null.
  void MixTimed(CDmxFrame& frame, uint32_t count, uint32_t level_master, uint32_t output_master,
                std::span<const SFadeFactors, kChannels> factors, const uint8_t* mix);
  void MixManual(CDmxFrame& frame, uint32_t count, uint32_t level_master, uint32_t output_master,
                 uint32_t a, uint32_t b, const uint8_t* mix);

  // Under the lock (tests and the console's display).
  uint32_t ActiveBank() const noexcept { return m_active; }
  const Bank& BankLevels(uint32_t n) const noexcept { return m_banks[n & 1]; }
  const Bank& Current() const noexcept { return m_current; }
  uint8_t Mode(uint32_t channel) const noexcept { return m_modes[channel]; }

 private:
  static void OnStateChange(void* context, LRecChange& change);
  // Fader group n into `bank`; false (bank untouched) when the group is
  // missing.
  bool LoadBankFromGroup(uint32_t n, Bank& bank) const;
  void ReadModes(std::array<uint8_t, kChannels>& modes) const;
  // Channel c's mode and its masks (engine lock held).
  void SetModeUnlocked(uint32_t c, uint8_t mode) noexcept;
  // The shared tail of both mixes: master, scene mix and mode per channel,
  // into slots 1..count.
  void Finish(CDmxFrame& frame, uint32_t count, uint32_t level_master, uint32_t output_master,
              const uint8_t* mix);

  LAsyncHost* const m_host;
  CCslState* const m_owner;
  uint32_t m_active = 1;
  Bank m_current{};
  std::array<Bank, 2> m_banks{};
  std::array<uint8_t, kChannels> m_modes{};
  // Each channel's mode as byte masks (0 or 0xff) that pick its result
  // without a branch: with v the console level raised to the scene mix and
  // `in` the input slot,
  //   result = max(min((in & sum_input) + (v & take_level), 255),
  //                in & take_input, attenuated & take_attenuated)
  // (Mix: take_level and take_input; Exc: take_level; Att:
  // take_attenuated; Thru: take_input; Add: sum_input and take_level), and
  // `thru` keeps the input past the output master.
  struct ModeMasks {
    std::array<uint8_t, kChannels> sum_input{};
    std::array<uint8_t, kChannels> take_level{};
    std::array<uint8_t, kChannels> take_input{};
    std::array<uint8_t, kChannels> take_attenuated{};
    std::array<uint8_t, kChannels> thru{};
  };
  ModeMasks m_masks;
};
