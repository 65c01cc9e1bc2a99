// The Delay module's window: one field, the delay in seconds (0 to 5 in
// steps of 0.01, default 0), by which the module holds back the DMX frames
// that pass through it (levels/delay/delay_queue.h; its engine side is the
// shared network driver).
// The delay reaches the queue as whole milliseconds, seconds x 1000 rounded
// half away from zero, on every "CNumVol_Fix" and after keys or the chunk
// were read; 0 lets the driver pass its input straight through.
// Keys: "dlytm" as a number of seconds, then the base's "wpos". Chunk:
// 'DLYI' with one big-endian 32-bit float (seconds), then the base's 'DMUI'.
// Reading takes the current value when the stored one is missing or not a
// finite number, and clamps it to the field's range.
// Texts: 'CST#' "QVDELAYWIN": 0 the window title, 1 the label. Layout 'LAYO'
// "QVDELAYWIN": pane 1 the label (in the text font), 2 the field.
// Main thread only; the queue lives on the worker and takes the engine lock.
#pragma once

#include <cstdint>

#include "engine/drivers/net_driver.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_win.h"
#include "levels/delay/delay_queue.h"
#include "levels/level_win.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/text_pane.h"

class CDelayWin : public CLevelWin, public CModulePlace<CDelayWin> {
 public:
  static constexpr uint32_t kKind = 21;
  static constexpr char kTextsName[] = "QVDELAYWIN";
  // Where a new Delay window opens while the kind has none saved.
  // From the Flow chart's top left: below the Test's first place.
  static constexpr CLRect kDefaultPlace{420, 540, 420 + 200, 540 + 60};
  static constexpr uint32_t kTagDelay = 0x444C5949;  // 'DLYI'
  static constexpr float kMaxSeconds = 5.0f;
  static constexpr float kStepSeconds = 0.01f;

  CDelayWin(LHandler* manager, LPane* window_parent, LAsyncHost* host, CNetDriver* driver);
  ~CDelayWin() override;

  // The factory's maker of kind 21: a network driver, then its window.
  static bool Make(const SModuleMakeArgs& args, SModuleParts& parts);
  // SavedPlace comes from CModulePlace; the kind has no family group.
  // Seconds to whole milliseconds, half away from zero; anything that is
  // not a number above 0 gives 0, and more than 5 s gives 5000.
  static uint32_t DelayMsFromSeconds(double seconds) noexcept;

  CNumVol& Field() noexcept { return m_field; }
  CDelayQueue& Queue() noexcept { return m_queue; }
  // The delay the queue applies, in ms.
  uint32_t DelayMs() const noexcept { return m_queue.DelayMs(); }
  // Hands the field's delay to the queue.
  void Apply();

  void WriteKeys(LPrefNode& node) override;
  void ReadKeys(LPrefNode& node) override;
  void WriteChunk(LChunkWriter& parent) override;
  void ReadChunk(LChunkReader& parent) override;

  LMessage Handle(const LMessage& in) override;

 private:
  // Sets the field to a stored value, unless it is not a finite number.
  void SetStoredSeconds(double seconds);

  LTextPane m_label;
  CNumVol m_field;
  CDelayQueue m_queue;
};
