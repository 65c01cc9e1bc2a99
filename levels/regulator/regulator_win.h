// The Regulator module's window: two fields that set its driver
// (engine/drivers/regulator_driver.h): the slot count passed on (0..512,
// default 512) and the most frames per second (2..100, default 100).
// Both values go to the driver on every "CNumVol_Fix" and after keys or the
// chunk were read. Values read are clamped to the fields' ranges first, so a
// stored rate of 0 or 500 reaches the driver as 2 or 100.
// Keys: "dimmers", "ratelmt" as integers, then the base's "wpos". Chunk:
// 'REGL' with two big-endian u16 (the same two), then the base's 'DMUI';
// reading takes the current value for whatever is missing.
// Texts: 'CST#' "RGLTRWIN": 0 the window title, 1 and 2 the labels. Layout
// 'LAYO' "RGLTRWIN": panes 1 and 2 the labels, 3 and 4 the fields.
// Main thread only; the driver takes the engine lock itself.
#pragma once

#include <cstdint>

#include "engine/drivers/regulator_driver.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_win.h"
#include "levels/level_win.h"

class CRegulatorWin : public CFieldLevelWin, public CModulePlace<CRegulatorWin> {
 public:
  static constexpr uint32_t kKind = 7;
  static constexpr char kTextsName[] = "RGLTRWIN";
  // Where a new Regulator window opens while the kind has none saved.
  // From the Flow chart's top left: right of the Test's first place.
  static constexpr CLRect kDefaultPlace{680, 300, 680 + 220, 300 + 110};
  static constexpr uint32_t kTagRegulator = 0x5245474C;  // 'REGL'
  static constexpr uint32_t kMinRate = 2;
  static constexpr uint32_t kMaxRate = 100;

  enum Field : uint32_t { kSlots = 0, kRate = 1, kFieldCount = 2 };

  CRegulatorWin(LHandler* manager, LPane* window_parent, CRegDriver* driver);
  ~CRegulatorWin() override;

  // The factory's maker of kind 7: a Regulator driver, then its window.
  static bool Make(const SModuleMakeArgs& args, SModuleParts& parts);
  // SavedPlace and the kind's family group pair (module_kinds.h) come from
  // CModulePlace: "lastplace".

  // Hands both values to the driver.
  void Apply() override;

 private:
  CRegDriver* const m_driver;  // owned by the module manager's entry
};
