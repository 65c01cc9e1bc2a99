/*
 * Lets two number fields control a driver: the table gives their ranges and defaults, the base
 * class handles the fields, and Apply passes both values on.
 */
#include "levels/regulator/regulator_win.h"

#include <utility>

#include "engine/modules/module_mgr.h"

namespace {

// In Field order.
constexpr SLevelFieldInfo kRegulatorFields[CRegulatorWin::kFieldCount] = {
    {"dimmers", 0, CDmxFrame::kMaxSlots, CRegDriver::kDefaultSlots},
    {"ratelmt", CRegulatorWin::kMinRate, CRegulatorWin::kMaxRate, CRegDriver::kDefaultRate},
};

}  // namespace

CRegulatorWin::CRegulatorWin(LHandler* manager, LPane* window_parent, CRegDriver* driver)
    : CFieldLevelWin(manager, window_parent, &SavedPlace(), kTextsName, kTagRegulator, kRegulatorFields),
      m_driver(driver) {
  MakeFields(1);
  FinishLayout(kDefaultPlace);
  // Gives the driver the fields' starting values at once, so that the two agree before the first
  // edit.
  Apply();
}

CRegulatorWin::~CRegulatorWin() = default;

bool CRegulatorWin::Make(const SModuleMakeArgs& args, SModuleParts& parts) {
  auto driver = std::make_unique<CRegDriver>(&args.manager, args.host);
  parts.window = std::make_unique<CRegulatorWin>(&args.manager, args.window_parent, driver.get());
  parts.driver = std::move(driver);
  return true;
}

void CRegulatorWin::Apply() {
  // Without a driver the fields still work but control nothing.
  if (!m_driver) return;
  m_driver->SetSlotCount(Value(kSlots));
  m_driver->SetRate(Value(kRate));
}
