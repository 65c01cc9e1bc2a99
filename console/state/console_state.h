// The console's state record ('ZOZO'/'PFCN') and its holder CCslState: view
// settings, the mode of all channels, the channel count, and the fader set
// ('FDST': a mode byte per channel and two fader groups 'FDGP' of 512 levels
// each, group 0 the main faders and group 1 the sub faders). Untagged fields
// hold run-time state that is neither saved nor reset: the selected scene,
// the scene in the crossfader, and the remaining times of a running
// per-channel fade.
// Accessors read 0 for an index outside an array and write nothing there.
// Main thread only, like every record; the level banks and the crossfader
// copy what the worker needs under the engine lock.
#pragma once

#include <cstdint>

#include "foundation/records/rec.h"

inline constexpr uint32_t kConsoleClass = 0x5A4F5A4F;  // 'ZOZO'
inline constexpr uint32_t kConsoleChannels = 512;
inline constexpr uint8_t kAllModesPerChannel = 5;  // 'chmd' at or above this: each channel has its own mode

// Fields of the console state record.
enum ConsoleStateField : uint8_t {
  kCslSceneDisplay = 0,   // snmd
  kCslSeparateFade = 1,   // spfd: 0 off, 1 four times per channel, 2 one delay and one fade
  kCslAllModes = 2,       // chmd: 0..4 that mode for every channel
  kCslSingleView = 3,     // vwsg
  kCslShowSliders = 4,    // vwsl
  kCslShowValues = 5,     // vwvl
  kCslShowPercent = 6,    // vwpc
  kCslShowMeters = 7,     // vwmt
  kCslShowNames = 8,      // vwnm
  kCslSliderHeight = 9,   // vwsh
  kCslUseWait = 10,       // uwtm
  kCslChannelCount = 11,  // nmch
  kCslFaderSet = 12,      // fdrs
  kCslBothGroups = 13,
  kCslSelectedScene = 14,
  kCslXfadeScene = 15,
  kCslSceneFading = 16,
  kCslUpDelayLeft = 17,
  kCslDownDelayLeft = 18,
  kCslUpFadeLeft = 19,
  kCslDownFadeLeft = 20,
};
// Fields of the fader set and of one fader group.
enum FaderSetField : uint8_t { kFdsModes = 0, kFdsGroups = 1 };
enum FaderGroupField : uint8_t { kFdgLevels = 0 };

// Channel modes: how a console level L meets the input level I.
enum class ChannelMode : uint8_t {
  kMix = 0,   // max(L, I)
  kExc = 1,   // L
  kAtt = 2,   // I scaled by L
  kThru = 3,  // I, untouched by any master
  kAdd = 4,   // min(I + L, 255)
};

const LRecSchema& ConsoleStateSchema();
const LRecSchema& FaderSetSchema();
const LRecSchema& FaderGroupSchema();
void RegisterConsoleStateSchemas();

class CCslState : public CRecNotifier {
 public:
  CCslState();

  LRec* FaderSet() const noexcept;
  // Group 0 or 1; null when missing.
  LRec* FaderGroup(uint32_t group) const noexcept;

  uint8_t AllModes() const noexcept;
  uint32_t ChannelCount() const noexcept;
  uint8_t GetChannelMode(uint32_t channel) const noexcept;
  uint8_t GetGroupLevel(uint32_t group, uint32_t channel) const noexcept;
  void SetChannelMode(LHandler* undo, uint32_t channel, uint8_t mode);
  void SetGroupLevel(LHandler* undo, uint32_t group, uint32_t channel, uint8_t level);

  // Remaining times of a separate fade (fields 17..20), whole seconds.
  int32_t GetRunValue(uint32_t channel, uint8_t field) const noexcept;
  // Grows the array with zeros up to the channel and stores the seconds
  // rounded up (no undo).
  void SetRunValueCeil(uint32_t channel, uint8_t field, float seconds);
};
