/*
 * Ties the level modules into the program by giving the module registry each one's kind number,
 * factory and saved-settings group, either directly or through the module's own register function.
 */
#include "levels/module_registry.h"

#include "engine/modules/module_kinds.h"
#include "levels/attenuator/attenuator_win.h"
#include "levels/blackout/blackout_win.h"
#include "levels/colors/colors_win.h"
#include "levels/delay/delay_win.h"
#include "levels/lookout/lookout_win.h"
#include "levels/monitor/monitor_win.h"
#include "levels/regulator/regulator_win.h"
#include "levels/switch/sw_win.h"
#include "levels/test/test_win.h"

void RegisterLevelsModules() {
  RegisterModuleKind(kModuleKindMonitor, &CMonitorWin::Make);
  RegisterModuleKind(CRegulatorWin::kKind, &CRegulatorWin::Make);
  RegisterModuleKind(CTestWin::kKind, &CTestWin::Make);
  RegisterModuleKind(CDelayWin::kKind, &CDelayWin::Make);
  // Save and load go in as a pair under one group name, so a key written by one must stay readable
  // by the other.
  RegisterModuleGroup("monitor", &CMonitorWin::SaveLastSettings, &CMonitorWin::LoadLastSettings);
  RegisterModuleGroup("regulator", &CRegulatorWin::SaveLastSettings,
                      &CRegulatorWin::LoadLastSettings);
  RegisterModuleGroup("test", &CTestWin::SaveLastSettings, &CTestWin::LoadLastSettings);
  RegisterAttenuator();
  RegisterBlackout();
  RegisterSwitch();
  // Also registers the field-view schemas, so dropping this call loses more than the window kind.
  RegisterLookout();
  RegisterColors();
}
