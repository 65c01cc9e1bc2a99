// The Patch bay's driver: moves channels by a list of patch pairs (input
// slot, output slot), with an optional highlight of one channel.
// Patching copies the frame, zeroes every pair's input channel, and then for
// each pair in order raises its output to the copy's level at its input: patched channels move,
// several sources of one target merge by highest level, unpatched channels pass unchanged. The
// highlight sets one channel to 255 (or blinks it 500 ms on, 500 ms off) before or after the patch;
// solo first sets every other slot to 0. Arriving frames with start code 0 are latched and, unless
// held, patched in place; on a turn the latched input is patched into the own frame and sent.
// Worker thread; setters take the engine lock.
#pragma once

#include <cstdint>
#include <span>

#include "engine/drivers/mod_driver.h"
#include "foundation/containers/array.h"
#include "engine/dmx/patch_pairs.h"

class CPBayDriver final : public CPacedDriver {
 public:
  static constexpr uint32_t kBlinkPeriodMs = 1000;  // 255 for the first half, 0 for the second
  static constexpr uint32_t kBlinkOnMs = 500;

  CPBayDriver(LHandler* parent, LAsyncHost* host) noexcept : CPacedDriver(parent, host) { StartTurns(); }
  ~CPBayDriver() override { Shutdown(); }

  void SetHold(bool hold);
  // Replaces the driver's copy with the pairs whose input is not 0 (pass a
  // CPatchPairList's Span()). False when memory runs out (the copy is then
  // empty).
  bool SetPatches(std::span<const SPatchPair> patches);
  // Channel 0 switches the highlight off. A change restarts the blink phase.
  void SetHighlight(bool before_patch, uint16_t channel);
  void SetSolo(bool solo);
  void SetBlink(bool blink);

 protected:
  void Arrived(CDmxFrame& frame) override;
  bool Turn() override;

 private:
  void PatchFrame(CDmxFrame& frame);
  uint8_t HighlightLevel();

  bool m_hold = false;
  LArray<SPatchPair> m_patches;
  CDmxFrame m_source_copy;
  bool m_highlight_before = false;
  uint16_t m_highlight_channel = 0;
  bool m_solo = false;
  bool m_blink = false;
  uint32_t m_blink_start = 0;  // tick of the current blink period's start
};
