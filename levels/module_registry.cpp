#include "levels/module_registry.h"

#include "engine/modules/module_kinds.h"
#include "levels/monitor/monitor_win.h"

void RegisterLevelsModules() { RegisterModuleKind(kModuleKindMonitor, &CMonitorWin::Make); }
