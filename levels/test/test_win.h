// The Test module's window: four fields that set the test frame its driver
// (engine/drivers/test_pattern_driver.h) sends: the slot count (0..512,
// default 512), the channel that is set (1..512, default 1), its level
// (0..255, default 0) and the frames per second of continuous output
// (0..840, default 0: one frame per change).
// Apply: the four values go to CTestDriver::SetPattern on every
// "CNumVol_Fix" from a field and when the Apply button (the window's default
// button, also pressed by Return and Enter) is pressed.
// Keys: "dimmers", "dimmer", "value", "contin" as integers, then the base's
// "wpos". Chunk: 'TEST' with four big-endian u16 (the same four, in that
// order), then the base's 'DMUI'. Reading either takes the current values
// for whatever is missing, clamps each to its field's range and applies only
// when the rate is above 0, so a restored module that sends once per change
// stays silent until the user fixes a field or presses Apply.
// Texts: 'CST#' "TESTWIN": 0 the window title, 1 the button, 2 to 5 the
// fields' labels. Layout 'LAYO' "TESTWIN": panes 1 the button, 2 to 5 the
// labels, 6 to 9 the fields (in the order above).
// Main thread only; the driver takes the engine lock itself.
#pragma once

#include <cstdint>

#include "engine/drivers/test_pattern_driver.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_win.h"
#include "levels/level_win.h"
#include "ui/controls/std_button.h"

class CTestWin : public CFieldLevelWin, public CModulePlace<CTestWin> {
 public:
  static constexpr uint32_t kKind = 11;
  static constexpr char kTextsName[] = "TESTWIN";
  // Where a new Test window opens while the kind has none saved.
  // From the Flow chart's top left: right of it, below the Monitor's first place.
  static constexpr CLRect kDefaultPlace{420, 300, 420 + 240, 300 + 200};
  static constexpr uint32_t kTagTest = 0x54455354;  // 'TEST'

  // The four fields, in pane, key and chunk order.
  enum Field : uint32_t { kSlots = 0, kChannel = 1, kLevel = 2, kRate = 3, kFieldCount = 4 };

  CTestWin(LHandler* manager, LPane* window_parent, CTestDriver* driver);
  ~CTestWin() override;

  // The factory's maker of kind 11: a Test driver, then its window.
  static bool Make(const SModuleMakeArgs& args, SModuleParts& parts);
  // SavedPlace and the kind's family group pair (module_kinds.h) come from
  // CModulePlace: "lastplace".

  LStdButton& ApplyButton() noexcept { return m_apply; }
  // Hands the four values to the driver.
  void Apply() override;

  LMessage Handle(const LMessage& in) override;

 protected:
  // Applies only when the rate is above 0.
  void AfterRead() override;

 private:
  CTestDriver* const m_driver;  // owned by the module manager's entry
  LStdButton m_apply;
};
